#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/ChangedParameter.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/ParameterInfo.h"

#include "audio_doctor/engine/hosting/PluginModule.h"
#include "audio_doctor/export/ManifestForm.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** The plug-in and WET route objects that export manifests write for each plug-in slot.

    The functions take plain descriptions of a slot instead of the workspace, so that the
    workspace's export and the headless job runner build the same objects. */

/** "param_" followed by the index written with at least two digits ("param_07", "param_123"). */
juce::String exportParameterFallbackId (int index);

/** The id a report writes for a parameter: its own id, or the two-digit fallback when the
    slot gave it only the index form ("param_7"). Both forms find the same parameter again
    (HostedPlugin::findParameter accepts them). */
juce::String exportParameterId (int index, const juce::String& id);

/** One "parameters" entry: index, id, name, label, normalizedValue, displayValue,
    nameUnavailable, valueText, normalisedValue, defaultValue. */
juce::var parameterToVar (const ParameterInfo& parameter);

/** One "changedParameters" entry: the same keys without defaultValue. */
juce::var changedParameterToVar (const ChangedParameter& parameter);

juce::var parametersToVar (const std::vector<ParameterInfo>& parameters);
juce::var changedParametersToVar (const std::vector<ChangedParameter>& parameters);

/** A state block as text in the framework's memory-block form ("<bytes>.<6-bit characters>"). */
juce::String pluginStateToText (const juce::MemoryBlock& state);

/** Reads that text form back, but only when its byte count is a plain decimal number that the
    characters after the "." can actually carry: a count taken on trust would let a short text
    ask for gigabytes or a negative size. False (bytes unchanged) otherwise. */
bool pluginStateFromText (const juce::String& text, juce::MemoryBlock& bytes);

/** The output gain limited to -24..+24 dB; a non-finite gain gives 0. */
double clampOutputGainDb (double gainDb);

/** "+3.0 dB", "-6.5 dB", "0.0 dB": the clamped gain with one decimal and a plus sign only above 0. */
juce::String formatOutputGain (double gainDb);

/** "DRY A" ... "WET C" labels joined by "+", or "none" when the list is empty. */
juce::String routeLabelFor (const juce::StringArray& inputLabels);

/** The three files that describe a slot's plug-in: the workspace's export manifest, the job's
    manifest and a project. One writer builds the object for all three from the same values; each
    form keeps the keys and order its readers rely on (report scripts, earlier program versions):
    - workspaceExport: name, inputSource, manufacturer, format, identifier, latencySamples,
      tailSeconds, outputGainDb, outputGainDisplay, the captured state (stateCaptured, stateSource,
      stateHash, stateBytes, pluginStateBase64), parameters, changedParameters;
    - job: name, manufacturer, format, identifier, latencySamples, tailSeconds, the state the job
      supplied (stateLoaded, stateSource, statePath, stateHash, stateBytes, stateLabel), the captured
      state (stateCaptured, currentStateHash, currentStateBytes, pluginStateBase64), parameters,
      changedParameters, renderChannelMode;
    - project: slot, name, manufacturer, format, identifier, fileOrIdentifier, outputGainDb,
      outputGainDisplay, rendered, latencySamples, tailSeconds, renderInputs (where known), the captured state (stateCaptured,
      stateHash, stateBytes, pluginStateBase64), parameters and changedParameters as the project
      reader takes them back.
    A state that could not be captured gives stateCaptured false and stateCaptureError (the
    plug-in's reason, or "Plugin returned an empty state.") in place of the captured members. */
enum class PluginObjectForm
{
    workspaceExport,
    job,
    project
};

/** What the plug-in objects say of one slot's plug-in; each form takes the members it writes. */
struct PluginObjectValues
{
    HostedPlugin* plugin = nullptr;      // its state is captured first, then its parameters listed; may be null
    juce::PluginDescription description; // the plug-in described
    juce::String slotLetter;             // "A", "B" or "C"
    juce::String inputSource;            // the route's label (routeLabelFor)
    bool rendered = false;
    int latencySamples = 0;
    double tailSeconds = 0.0;
    double outputGainDb = 0.0;
    // The state a job supplied, and how its render fed the channels.
    bool stateLoaded = false;
    juce::String stateSource, statePath, stateHash, stateLabel;
    std::int64_t stateBytes = 0;
    juce::String renderChannelMode;
    // The DRY slots ("dryA" ...) whose mix the WET was rendered from, as far as the routing still rebuilds it.
    juce::StringArray renderInputs;
};

/** The plug-in object in the given form. Captures the plug-in's state, which refreshes its saved
    state and changed parameters. */
juce::var pluginObjectToVar (PluginObjectForm form, const PluginObjectValues& values);

/** What an export knows about one plug-in slot. */
struct PluginSlotExport
{
    HostedPlugin* plugin = nullptr;      // the slot (its state is captured); may be null
    bool rendered = false;               // the last render of the slot completed
    juce::PluginDescription description; // the plug-in that rendered
    int latencySamples = 0;
    double tailSeconds = 0.0;
    juce::String routeLabel = "none"; // routeLabelFor of the routed DRY labels
    double outputGainDb = 0.0;
};

/** The plug-in object of a slot, or a void value (null) when the slot has not rendered.
    Captures the slot's state, which refreshes its saved state and changed parameters. */
juce::var pluginSlotToExportVar (const PluginSlotExport& slot);

/** What a manifest knows about the WET route of one plug-in slot. */
struct WetRouteExport
{
    ManifestForm form = ManifestForm::workspaceExport;
    int slotIndex = 0; // 0, 1, 2 for WET A, B, C
    bool rendered = false;

    // The routed DRY slots in DRY order: their labels ("DRY A" ...), in the job's form their keys ("dryA" ...).
    juce::StringArray inputs;

    // The export's form only.
    juce::String routeLabel = "none";
    double outputGainDb = 0.0;
    juce::StringArray inputNames; // names of the routed slots that hold an asset

    // The job's form only.
    juce::String chain; // the job's name of the slot's plug-in chain
    int latencySamples = 0;
    double tailSeconds = 0.0;

    const Asset* wet = nullptr;
    const Asset* reference = nullptr; // what the WET is compared with (wetComparisonReference)
};

/** The WET route object of a slot. The export's form describes the route as the workspace shows it:
    the WET's label, the input label, whether it rendered, the output gain, the routed DRY labels and
    their sources' names, the mix mode, and the apparent attenuation when the WET and its reference are
    both there. The job's form describes the render the job asked for: the routed DRY keys, the chain,
    the mix mode, whether it rendered, the render's latency and tail and, for any WET, the apparent
    attenuation (an invalid summary when it has no reference). */
juce::var wetRouteToVar (const WetRouteExport& route);

} // namespace veldranix::audio_doctor
