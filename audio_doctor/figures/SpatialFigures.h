#pragma once

#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The display sources (slots 0, 1, 2 in order) whose spatial heatmap is valid with an image,
    in the series colours of the current style. */
std::vector<FigureSeries> spatialFigureSeries (const FigureSnapshot& snapshot, const FigureLook& look);

/** One dB range over the series' valid heatmaps (lowest floor, highest ceiling) when sharing is
    on and there are at least two series; not valid when the range is 1 dB or less. */
TerrainScale sharedTerrainScale (const std::vector<FigureSeries>& series, bool sharedScale) noexcept;

/** The longest heatmap duration of the series, at least 0.001 s. */
float longestHeatmapDuration (const std::vector<FigureSeries>& series) noexcept;

/** Panels of sources whose lengths are at most this many times apart share one time axis, the longest one's; beyond
    it (2 s beside an hour) each panel spans its own length. */
inline constexpr float maxSharedTimeAxisRatio = 8.0f;

/** The time axis of a series' terrain panel: the longest heatmap's while the series' lengths share one axis
    (maxSharedTimeAxisRatio), else the series' own (at least 0.001 s). */
float terrainPanelDuration (const std::vector<FigureSeries>& series, const FigureSeries& panel) noexcept;

/** FigureKind 12: "Spatial Energy Terrain", the 2.5D terrain of up to two display sources. */
void drawSpatialEnergyTerrainFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                     const FigureLook& look);

/** FigureKind 13: "Spatial Impression L-C-R" of up to two display sources over the chosen window. */
void drawSpatialImpressionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                  const FigureLook& look);

/** One labelled terrain panel: header, gradient body and the terrain with its frame. */
void drawTerrainPanel (juce::Graphics& g, juce::Rectangle<float> area, const FigureSeries& series,
                       float maxDurationSeconds, const FigureLook& look, int camera, bool timeReversed,
                       const TerrainScale& scale, const BandHighlightSettings& bands);

/** Chips of the highlight bands (nothing unless enabled, with bands, in at least 220 x 24). */
void drawBandHighlightLegend (juce::Graphics& g, juce::Rectangle<float> area, const BandHighlightSettings& bands,
                              const FigureLook& look);

/** The left-centre-right colour bar with its labels (nothing below 280 x 42). */
void drawImpressionColourKey (juce::Graphics& g, juce::Rectangle<float> area, const FigureLook& look);

/** Stereo metrics of the first two series, one column each. */
void drawSpatialMetrics (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                         const FigureLook& look);

/** Text of a legend chip: label, min and max frequency, kHz from 1 kHz on ("Mid 200-2k", "High 2k-20k"). */
juce::String bandLegendText (const BandHighlightBand& band);

} // namespace veldranix::audio_doctor
