#pragma once

#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/* What the layer-fit figure and its sub-views (crystals, band terrain, spatial views) share: the stem
   series, the bounce colour, the band focus test and the shared terrain scale. */

namespace veldranix::audio_doctor
{

/** One series per stem that holds audio, in stem order, in the series colour of its slot. */
std::vector<FigureSeries> buildStemSeries (const std::array<const Asset*, 3>& stems,
                                           const std::array<juce::String, 3>& labels, const FigureLook& look);

/** The bounce colour of the layer-fit figures in the current style. */
juce::Colour layerFitBounceColour (const FigureLook& look) noexcept;

/** True when the frequency is in focus: no highlighting, no active band, or the first band
    (list order) holding it is active. */
bool isFrequencyInFocus (const BandHighlightSettings& bands, float hz) noexcept;

/** The shared dB range of the layer-fit 2.5D panels (see sharedTerrainScale). */
TerrainScale layerFitTerrainScale (const std::vector<FigureSeries>& series, const FigureSnapshot& snapshot) noexcept;

} // namespace veldranix::audio_doctor
