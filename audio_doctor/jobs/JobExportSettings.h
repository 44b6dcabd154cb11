#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The fixed description of every analysis method ("analysisSettings" of the manifest). */
juce::var analysisSettingsToVar();

} // namespace veldranix::audio_doctor
