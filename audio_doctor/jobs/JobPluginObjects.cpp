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
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    if (! plugin.loaded || plugin.description.name.isEmpty())
        return juce::var (object.get());

    const auto& description = plugin.description;
    object->setProperty ("name", description.name);
    object->setProperty ("manufacturer", description.manufacturerName);
    object->setProperty ("format", description.pluginFormatName);
    object->setProperty ("identifier", description.createIdentifierString());
    object->setProperty ("latencySamples", record.rendered ? record.latencySamples : 0);
    object->setProperty ("tailSeconds", record.rendered ? record.tailSeconds : 0.0);
    object->setProperty ("stateLoaded", record.stateLoaded);
    object->setProperty ("stateSource", record.stateSource);
    object->setProperty ("statePath", record.statePath);
    object->setProperty ("stateHash", record.stateHash);
    object->setProperty ("stateBytes", (juce::int64) record.stateBytes);
    object->setProperty ("stateLabel", record.stateLabel);

    juce::MemoryBlock state;
    juce::String error;
    const bool captured = plugin.captureState (state, error);

    if (captured && state.getSize() > 0)
    {
        object->setProperty ("stateCaptured", true);
        object->setProperty ("currentStateHash", hashMemoryBlock (state));
        object->setProperty ("currentStateBytes", (juce::int64) state.getSize());
        object->setProperty ("pluginStateBase64", pluginStateToText (state));
    }
    else
    {
        object->setProperty ("stateCaptured", false);
        object->setProperty ("stateCaptureError", (! captured && error.isNotEmpty())
                                                      ? error
                                                      : juce::String ("Plugin returned an empty state."));
    }

    object->setProperty ("parameters", parametersToVar (plugin.getParameters()));
    object->setProperty ("changedParameters", changedParametersToVar (plugin.changedParameters));
    // How the render fed the plug-in: "stereo", "dual_mono" (a mono plug-in, one instance per
    // channel) or "mono_input_sum"; empty before a render.
    object->setProperty ("renderChannelMode", record.rendered ? record.channelMode : juce::String());
    return juce::var (object.get());
}

void jobWetRouteToVar (const AudioDoctorJobRunner& runner, juce::DynamicObject& routing, const juce::String& wetKey,
                       const Asset* wet, const JobPluginRecord& record)
{
    const auto routeIndex = juce::jlimit (0, 2, sourceSlotForKey (wetKey) - wetA);
    const auto& jobRoute = runner.getParsedJob().render.routes[(size_t) routeIndex];

    WetRouteExport route;
    route.form = ManifestForm::job;
    route.slotIndex = routeIndex;
    route.rendered = wet != nullptr;
    route.inputs = jobRoute.inputs;
    route.chain = jobRoute.chain;
    route.latencySamples = record.rendered ? record.latencySamples : 0;
    route.tailSeconds = record.rendered ? record.tailSeconds : 0.0;
    route.wet = wet;

    // The WET is compared with the input its render used; without one the summary says it is invalid
    // rather than comparing with another source.
    const auto letter = sourceSlotForKey (wetKey) - AudioDoctorJobRunner::wetAIndex;
    if (wet != nullptr && letter >= 0 && letter < 3)
        route.reference = runner.getAsset (AudioDoctorJobRunner::referenceAIndex + letter);

    routing.setProperty (wetKey, wetRouteToVar (route));
}

} // namespace veldranix::audio_doctor
