#pragma once

#include "audio_doctor/engine/CriticalBand.h"
#include "audio_doctor/engine/LayerFitSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** Bark value of a frequency (Zwicker): 13 atan(0.00076 f) + 3.5 atan((f / 7500)^2); f < 0 counts as 0. */
double barkOfFrequency (double hz) noexcept;

/** ERB-rate-like value: 21.4 log10(1 + 0.00437 f). */
double erbRateOfFrequency (double hz) noexcept;

/** "bark_24", "erb_like" or "log_like" for a scale name and a figure key ("crystal" and
    "dodecahedron" figures always use the Bark scale). */
juce::String resolveBandScale (const juce::String& scaleName, const juce::String& figureType);

/** 24 for the Bark scale; otherwise the requested count mapped to 12..72 (0 or less: 40). */
int resolveBandCount (const LayerFitSettings& settings);

/** Band edges of the resolved scale over 20 Hz .. min(20 kHz, Nyquist) (at least 200 Hz).
    The bands are contiguous and cover that whole range. */
std::vector<CriticalBand> computeBandEdges (double sampleRate, const LayerFitSettings& settings);

/** JSON description of the layout (48000 Hz when the sample rate is not above 0). */
juce::var bandLayoutToVar (double sampleRate, const LayerFitSettings& settings);

} // namespace veldranix::audio_doctor
