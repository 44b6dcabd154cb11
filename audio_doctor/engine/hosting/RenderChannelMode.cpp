/*
 * Chooses how a render feeds its two channels to a plug-in, from the channel counts of the
 * instance's main buses, and gives each mode its text name.
 */
#include "audio_doctor/engine/hosting/RenderChannelMode.h"

namespace veldranix::audio_doctor
{

RenderChannelMode renderChannelModeFor (const juce::AudioPluginInstance& instance)
{
    const int inputs = instance.getMainBusNumInputChannels();
    const int outputs = instance.getMainBusNumOutputChannels();
    // Tested before the inputs, so one channel in and one out is dualMono, while one in and two
    // out is monoInputSum.
    if (outputs == 1)
        return RenderChannelMode::dualMono;
    if (inputs == 1 && outputs >= 2)
        return RenderChannelMode::monoInputSum;
    return RenderChannelMode::stereo;
}

juce::String renderChannelModeName (RenderChannelMode mode)
{
    switch (mode)
    {
        case RenderChannelMode::dualMono:
            return "dual_mono";
        case RenderChannelMode::monoInputSum:
            return "mono_input_sum";
        case RenderChannelMode::stereo:
            break;
    }
    return "stereo";
}

} // namespace veldranix::audio_doctor
