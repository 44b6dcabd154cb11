#include "audio_doctor/jobs/JobPluginObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DryWetComparison.h"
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
    const auto routeIndex = sourceSlotForKey (wetKey) - wetA;
    const auto& jobRoute = runner.getParsedJob().render.routes[(size_t) juce::jlimit (0, 2, routeIndex)];
    const auto& inputs = jobRoute.inputs;
    juce::Array<juce::var> inputList;
    for (const auto& key : inputs)
        inputList.add (key);

    const auto& chain = jobRoute.chain;

    juce::DynamicObject::Ptr route (new juce::DynamicObject());
    route->setProperty ("inputs", inputList);
    route->setProperty ("chain", chain);
    route->setProperty ("mixMode", inputs.size() > 1 ? "mixed_then_rendered" : "single_input_rendered");
    route->setProperty ("rendered", wet != nullptr);
    route->setProperty ("latencySamples", record.rendered ? record.latencySamples : 0);
    route->setProperty ("tailSeconds", record.rendered ? record.tailSeconds : 0.0);

    if (wet != nullptr)
    {
        const auto letter = sourceSlotForKey (wetKey) - AudioDoctorJobRunner::wetAIndex;
        const Asset* reference =
            letter >= 0 && letter < 3 ? runner.getAsset (AudioDoctorJobRunner::referenceAIndex + letter) : nullptr;
        // Without a render reference the WET has no input to be compared with; an empty
        // envelope gives an invalid summary rather than a comparison with the wrong source.
        static const std::vector<CurvePoint> none;
        route->setProperty ("apparentAttenuation",
                            apparentAttenuationToVar (summariseApparentAttenuation (
                                reference != nullptr ? reference->rmsEnvelope : none, wet->rmsEnvelope)));
    }

    routing.setProperty (wetKey, juce::var (route.get()));
}

} // namespace veldranix::audio_doctor
