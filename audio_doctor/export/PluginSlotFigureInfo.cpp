/*
 * Copies the description and the already listed changed parameters of a loaded plug-in into plain
 * figure rows, then adds the output gain as a last row.
 */
#include "audio_doctor/export/PluginSlotFigureInfo.h"

#include "audio_doctor/export/PluginRouteObjects.h"

#include <cmath>

namespace veldranix::audio_doctor
{

PluginFigureInfo pluginSlotFigureInfo (const HostedPlugin& plugin, int latencySamples, double tailSeconds,
                                       double outputGainDb)
{
    PluginFigureInfo info;
    if (! plugin.loaded)
        return info;

    info.loaded = true;
    info.name = plugin.description.name;
    info.format = plugin.description.pluginFormatName;
    info.latencySamples = latencySamples;
    info.tailSeconds = tailSeconds;
    for (const auto& changed : plugin.changedParameters)
        info.parameters.push_back ({ changed.name, changed.displayValue, changed.normalizedValue });

    if (std::abs (outputGainDb) >= 0.001)
    {
        // Maps -24..+24 dB onto 0..1: +6 dB gives (6 + 24) / 48 = 0.625. An infinite gain counts
        // as 0 and gives 0.5, while NaN fails the test above and adds no row.
        const auto position = (clampOutputGainDb (outputGainDb) + 24.0) / 48.0;
        info.parameters.push_back ({ "OUTPUT GAIN", formatOutputGain (outputGainDb), (float) position });
    }

    return info;
}

} // namespace veldranix::audio_doctor
