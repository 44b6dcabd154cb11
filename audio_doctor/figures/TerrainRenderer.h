#pragma once

#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

/** The 2.5D terrain of a spatial heatmap: time along one horizontal axis, log frequency along
    the other, stereo energy as height and stereo width as colour, seen through one of the five
    TerrainCamera presets. Also the band-highlight colour rules every spatial drawing shares.
    Nothing is cached between calls; colours follow the caller's dark flag and the current
    figure look. */
namespace veldranix::audio_doctor
{

/** The 2.5D projection of a preset (a table of constants, not a rotation). All three inputs are
    fractions 0..1; a camera value outside 0..4 projects like diagonal. */
juce::Point<float> projectTerrainPoint (juce::Rectangle<float> area, float timeFraction, float frequencyFraction,
                                        float height, int camera) noexcept;

/** Smoothed energy 0..1 of the heatmap image around (timeFraction, frequencyFraction), where the
    frequency fraction runs from the image's bottom row (0) to its top row (1). With a valid scale
    the energy is re-normalised from the heatmap's own dB range to the scale's. */
float sampleHeatmapEnergy (const SpatialHeatmap& heatmap, float timeFraction, float frequencyFraction,
                           const TerrainScale& scale);

/** The base colour tinted towards the active band that holds hz, or dimmed when hz lies in no
    active band; unchanged without highlighting. */
juce::Colour tintForBand (juce::Colour base, const BandHighlightSettings& bands, float hz, const FigureLook& look,
                          float strength) noexcept;

/** The neutral colour of cells outside the active bands. */
juce::Colour outOfBandCellColour (const FigureLook& look, float level, float depth) noexcept;

/** Top frequency of the terrain axis: maxFrequencyHz raised to at least 1000 Hz, 24000 Hz when 0. */
float terrainTopFrequency (const SpatialHeatmap& heatmap) noexcept;

/** The frequency of the heatmap image's top row. The image holds FFT bins from 0 Hz at its
    bottom row upwards, so this is (rows - 1) x sampleRate / fftSize for the asset's own sample
    rate. Without a positive rate the image is read as spanning 0..terrainTopFrequency. */
float heatmapImageTopFrequency (const SpatialHeatmap& heatmap, double sampleRate) noexcept;

/** The terrain box: base edges, time and frequency grid lines and, with labels, their texts. */
void drawTerrainFrame (juce::Graphics& g, juce::Rectangle<float> area, const SpatialHeatmap& heatmap,
                       float maxDurationSeconds, const FigureLook& look, int camera, bool timeReversed, bool allLines,
                       bool labels);

/** The terrain surface of one heatmap. sampleRate is the asset's own rate, which places the
    image rows on the frequency axis. maxDurationSeconds is the longest duration among the
    figure's series (at least 0.001). With bandMask off cells outside the active bands are
    lowered; with it on they keep their height and take the neutral out-of-band colour. */
void drawTerrainSurface (juce::Graphics& g, juce::Rectangle<float> area, const SpatialHeatmap& heatmap,
                         double sampleRate, float maxDurationSeconds, const FigureLook& look, int camera,
                         bool timeReversed, const TerrainScale& scale, const BandHighlightSettings& bands,
                         juce::Colour tintColour, float tintAmount, float opacity, bool drawFrame, bool bandMask);

/** The height (0..1) of a flat stretch of terrain whose level lies at share (0..1) of its scale's range above the
    scale's floor. */
float terrainHeightAtScaleShare (float share) noexcept;

/** The shade of a flat stretch of terrain at share (0..1) of its scale's range above the floor, untinted: the colours
    of a level key. */
juce::Colour terrainLevelColour (const FigureLook& look, float share) noexcept;

/** A key of the terrain's levels in one row: the shades of a flat stretch of surface from the scale's floor to its
    top, with their dB relative to the loudest bin (of all the sources with a valid shared scale, else of each); worded
    shorter where the row is narrow, left out where even that does not fit. */
void drawTerrainLevelKey (juce::Graphics& g, juce::Rectangle<float> area, const TerrainScale& scale,
                          const FigureLook& look);

/** The vertex grid of drawTerrainSurface (time rows N by frequency columns M) for an image of
    the given size: N = width / 7 when that is at least 48 (at most 96), else 48; M = height / 5
    within 56..118; 48 x 56 without an image. */
juce::Point<int> terrainGridSize (int imageWidth, int imageHeight) noexcept;

} // namespace veldranix::audio_doctor
