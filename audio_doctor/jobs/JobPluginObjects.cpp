/*
 * Builds the manifest's objects for a plug-in slot and its route. The plug-in object takes its
 * identity from the live plug-in and its render facts from the slot's record, so the plug-in step
 * must have filled that record first. The route object joins the parsed job's routing with the
 * same record and the WET, and asks the runner for the comparison reference.
 */
#include "audio_doctor/jobs/JobPluginObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobPlugins.h"

namespace veldranix::audio_doctor
{

juce::var jobPluginToVar (HostedPlugin& plugin, const JobPluginRecord& record)
{
    if (! plugin.loaded || plugin.description.name.isEmpty())
        return juce::var (new juce::DynamicObject());

    PluginObjectValues values;
    values.plugin = &plugin;
    values.description = plugin.description;
    values.rendered = record.rendered;
    values.latencySamples = record.latencySamples;
    values.tailSeconds = record.tailSeconds;
    values.stateLoaded = record.stateLoaded;
    values.stateSource = record.stateSource;
    values.statePath = record.statePath;
    values.stateHash = record.stateHash;
    values.stateBytes = record.stateBytes;
    values.stateLabel = record.stateLabel;
    // How the render fed the plug-in: "stereo", "dual_mono" (a mono plug-in, one instance per
    // channel) or "mono_input_sum"; empty before a render.
    values.renderChannelMode = record.channelMode;
    return pluginObjectToVar (PluginObjectForm::job, values);
}

void jobWetRouteToVar (const AudioDoctorJobRunner& runner, juce::DynamicObject& routing, const juce::String& wetKey,
                       const Asset* wet, const JobPluginRecord& record)
{
    // The clamp keeps the index inside the three routes: "wetC" gives 2, and a key outside the WET
    // slots lands on the nearest end instead of reading past the array.
    const auto routeIndex = juce::jlimit (0, 2, sourceSlotForKey (wetKey) - wetA);
    const auto& jobRoute = runner.getParsedJob().render.routes[(size_t) routeIndex];

    WetRouteExport route;
    route.form = ManifestForm::job;
    route.slotIndex = routeIndex;
    route.rendered = wet != nullptr;
    route.inputs = jobRoute.inputs;
    route.chain = jobRoute.chain;
    // Latency and tail depend on the record, while the rendered flag above depends on the WET
    // asset, so a WET without a finished plug-in render is written with zeros here.
    route.latencySamples = record.rendered ? record.latencySamples : 0;
    route.tailSeconds = record.rendered ? record.tailSeconds : 0.0;
    route.wet = wet;

    // The WET is compared with what the comparison step compared it with.
    if (wet != nullptr)
        route.reference = runner.getWetComparisonReference (routeIndex);

    routing.setProperty (wetKey, wetRouteToVar (route));
}

} // namespace veldranix::audio_doctor
