#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <vector>

/** The spatial sub-views of the Layer Fit figure (left-centre-right impressions and 2.5D terrain
    overlays of the stems beside their bounce) and the automatic bounce they compare against. */
namespace veldranix::audio_doctor
{

/** The plain sum of the series' stems (those with audio), as the layer-fit analysis forms its
    automatic bounce: at the first positive sample rate among them, stems at other rates
    linearly resampled to it, as long as the longest stem, with at least two channels (a stem
    with fewer channels repeats its last one). No scaling and no clipping. Only the buffer,
    sample rate, stats and spatial heatmap are filled. None when no series has audio or no
    positive rate is found. */
std::unique_ptr<Asset> buildAutoBounceAsset (const std::vector<FigureSeries>& series);

/** The spatial-image sub-view: the shown stems in one impression plane on the left, the bounce
    on the right, on one shared dB scale. */
void drawLayerFitSpatialView (juce::Graphics& g, juce::Rectangle<float> left, juce::Rectangle<float> right,
                              const FigureSnapshot& snapshot, const std::array<const Asset*, 3>& stems,
                              const std::array<juce::String, 3>& stemLabels, const FigureLook& look);

/** The 2.5D time-frequency terrain sub-view: the stems with a spatial image overlaid on the left, the bounce on the
    right (titled bounceTitle), on one shared dB scale and time axis. */
void drawLayerFitTerrainView (juce::Graphics& g, juce::Rectangle<float> left, juce::Rectangle<float> right,
                              const FigureSnapshot& snapshot, const std::vector<FigureSeries>& series,
                              const juce::String& bounceTitle, const FigureLook& look);

/** All series of the list in one left-centre-right plane. */
void drawStemsImpressionPanel (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                               const FigureSnapshot& snapshot, const FigureLook& look, const TerrainScale& scale);

/** All series of the list overlaid in one 2.5D terrain box. */
void drawTerrainOverlayPanel (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<FigureSeries>& series,
                              const FigureSnapshot& snapshot, const juce::String& title, const FigureLook& look,
                              const TerrainScale& scale, float maxDurationSeconds);

/** True when the asset's spatial heatmap is valid and has an image. */
bool hasSpatialImage (const Asset* asset) noexcept;

/** The series whose assets have a spatial image, in order. */
std::vector<FigureSeries> seriesWithSpatialImage (const std::vector<FigureSeries>& series);

/** The bounce beside the stems of a spatial sub-view, as a list of none or one series: with auto bounce the
    automatic bounce of the series ("Auto Bounce", kept alive in autoBounce), else the snapshot's bounce; none when
    that has no spatial image. */
std::vector<FigureSeries> layerFitBounceSeries (const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot,
                                                const FigureLook& look, std::unique_ptr<Asset>& autoBounce);

} // namespace veldranix::audio_doctor
