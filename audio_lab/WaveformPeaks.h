#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace veldranix::audio_lab
{

/** The peak envelope of the Holo-PSR view: m = min (samples, 512) peaks with step = samples / m (integer);
    peak k is the largest absolute sample of any channel in [k step, (k + 1) step). Samples after m x step are
    not looked at. Empty for no samples or no channels, and when cancel (looked at before each peak) is raised. */
std::vector<float> computeWaveformPeaks (const juce::AudioBuffer<float>& recording,
                                         const std::atomic<bool>* cancel = nullptr);

} // namespace veldranix::audio_lab
