#pragma once

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/figures/PluginFigureInfo.h"

namespace veldranix::audio_doctor
{

/** What a figure shows of one plug-in slot: nothing when no plug-in is loaded; otherwise its
    name and format, the latency and tail of its last render (0 when it has not rendered), one
    row per changed parameter in list order, and, when the slot's output gain differs from 0 by
    0.001 dB or more, the row "OUTPUT GAIN" with the gain's text and its place in -24..+24 dB as
    0..1. The caller refreshes the plug-in's changed-parameter list first when it needs to. */
PluginFigureInfo pluginSlotFigureInfo (const HostedPlugin& plugin, int latencySamples, double tailSeconds,
                                       double outputGainDb = 0.0);

} // namespace veldranix::audio_doctor
