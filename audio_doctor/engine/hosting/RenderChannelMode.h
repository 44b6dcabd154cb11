#pragma once

#include "audio_doctor/engine/hosting/PluginModule.h"

namespace veldranix::audio_doctor
{

/** How an offline render feeds the two channels of the dry audio to a plug-in, decided by the
    main buses the prepared instance ended up with. */
enum class RenderChannelMode
{
    stereo,       // two or more channels in and out: left and right as they are
    dualMono,     // one channel out: one instance per channel, same state and parameters
    monoInputSum, // one channel in, two out: the mean of left and right in, both outputs kept
};

RenderChannelMode renderChannelModeFor (const juce::AudioPluginInstance& instance);

/** The mode as the manifest writes it: "stereo", "dual_mono" or "mono_input_sum". */
juce::String renderChannelModeName (RenderChannelMode mode);

} // namespace veldranix::audio_doctor
