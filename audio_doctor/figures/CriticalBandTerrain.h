#pragma once

#include "audio_doctor/engine/LayerFitResult.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The critical-band terrain of the Layer Fit figure: per-band, per-time energy densities of the
    stems (or the mix) as reliefs over a time x band plane, with fins where stems mask or fuse. */
namespace veldranix::audio_doctor
{

/** One panel: the stems side (bounceSide false: every stem and the fins) or the bounce side
    (the mix density). */
void drawCriticalBandTerrainPanel (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                                   const std::vector<FigureSeries>& series, bool bounceSide, const juce::String& title,
                                   const FigureLook& look, int camera, bool timeReversed,
                                   const BandHighlightSettings& bands);

/** (lowDb, highDb): 72 dB below to 3 dB above the loudest density of the series' stems (and the
    mix when includeBounce); (-72, 3) without cells or levels. */
std::pair<float, float> layerFitDbRange (const LayerFitResult& result, const std::vector<FigureSeries>& series,
                                         bool includeBounce) noexcept;

/** The density of a cell for a stem slot (1 -> stem 2, 2 -> stem 3, otherwise stem 1). */
float stemDensityDb (const LayerFitCell& cell, int stemIndex) noexcept;

/** The terrain's floor: its edges and the grid lines of the time and band ticks. */
void drawBandTerrainFrame (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                           const FigureLook& look, int camera, bool timeReversed);

/** The time and band tick labels of the floor, each on a plate; drawn after the bars. */
void drawBandTerrainLabels (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                            const FigureLook& look, int camera, bool timeReversed);

void drawBandTerrainSeries (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                            const FigureSeries& series, bool isBounce, const FigureLook& look, int camera,
                            bool timeReversed, std::pair<float, float> range, const BandHighlightSettings& bands);

void drawBandTerrainRiskMarks (juce::Graphics& g, juce::Rectangle<float> plot, const LayerFitResult& result,
                               const FigureLook& look, int camera, bool timeReversed, std::pair<float, float> range,
                               const BandHighlightSettings& bands);

/** Largest cell end time (at least 0.001) and largest band index + 1 (at least 1). */
float layerFitDuration (const LayerFitResult& result) noexcept;
int layerFitBandCount (const LayerFitResult& result) noexcept;

} // namespace veldranix::audio_doctor
