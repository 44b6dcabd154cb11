/*
 * Turns plugins, their parameters and states, and WET routes into the JSON objects of the
 * workspace export, the job manifest and projects. pluginObjectToVar and wetRouteToVar work alike:
 * each fills one table with the values for its forms, marks what does not apply as undefined, and
 * lets jsonObjectInOrder pick the keys of the wanted form. Project entries keep ids and names as
 * they are, while the other forms replace missing ones with a fallback made from the index. States
 * travel as text, written by pluginStateToText and read back by pluginStateFromText.
 */
#include "audio_doctor/export/PluginRouteObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SourceSlot.h"

#include <cmath>

namespace veldranix::audio_doctor
{

// Pads to two digits and never cuts: index 7 gives "param_07", index 123 gives "param_123".
juce::String exportParameterFallbackId (int index) { return "param_" + juce::String (index).paddedLeft ('0', 2); }

// Keeps the id unless it is empty or merely the one parameterIdForIndex derives from the position;
// both of those become the fallback id.
juce::String exportParameterId (int index, const juce::String& id)
{
    if (id.isEmpty() || id == parameterIdForIndex (index))
        return exportParameterFallbackId (index);
    return id;
}

namespace
{
    /** The common members of both parameter forms, in their order. */
    juce::DynamicObject::Ptr parameterObject (int index, const juce::String& id, const juce::String& name,
                                              bool nameUnavailable, const juce::String& label, float value,
                                              const juce::String& displayValue)
    {
        const auto exportId = exportParameterId (index, id);
        // An empty name counts as unavailable even when the flag is false, so the exported name is
        // not blank and the nameUnavailable written below agrees with it.
        const auto exportName = (nameUnavailable || name.isEmpty()) ? exportParameterFallbackId (index) : name;
        // Without a display text the normalized value is shown as a percentage with one decimal:
        // 0.256 gives "25.6%".
        const auto text = displayValue.isNotEmpty() ? displayValue : juce::String ((double) value * 100.0, 1) + "%";

        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("index", index);
        object->setProperty ("id", exportId);
        object->setProperty ("name", exportName);
        object->setProperty ("label", label);
        object->setProperty ("normalizedValue", (double) value);
        object->setProperty ("displayValue", text);
        object->setProperty ("nameUnavailable", nameUnavailable || name.isEmpty());
        // The text and the value each stand under two keys (displayValue and valueText,
        // normalizedValue and normalisedValue); a change to one of a pair must be made to the
        // other.
        object->setProperty ("valueText", text);
        object->setProperty ("normalisedValue", (double) value);
        return object;
    }

    // Finite gains pass unclamped: 30 is written as 30, while formatOutputGain shows it as "+24.0
    // dB".
    juce::var gainVar (double gainDb)
    {
        // A stored gain that is not finite has no JSON number; it is written as 0 like its text.
        return std::isfinite (gainDb) ? gainDb : 0.0;
    }
} // namespace

juce::var parameterToVar (const ParameterInfo& parameter)
{
    auto object = parameterObject (parameter.index, parameter.id, parameter.name, parameter.nameUnavailable,
                                   parameter.label, parameter.normalizedValue, parameter.displayValue);
    // Properties keep the order in which they were set, so defaultValue comes last, after the
    // shared members.
    object->setProperty ("defaultValue", (double) parameter.defaultValue);
    // The var takes its own reference, so the object outlives the local pointer.
    return juce::var (object.get());
}

// Gives the members of parameterToVar without defaultValue. The temporary pointer lives until the
// end of the return expression, when the var already holds a reference of its own.
juce::var changedParameterToVar (const ChangedParameter& parameter)
{
    return juce::var (parameterObject (parameter.index, parameter.id, parameter.name, parameter.nameUnavailable,
                                       parameter.label, parameter.normalizedValue, parameter.displayValue)
                          .get());
}

// An empty list gives an empty array, not an undefined value, so a key holding it is still
// written.
juce::var parametersToVar (const std::vector<ParameterInfo>& parameters)
{
    juce::Array<juce::var> list;
    for (const auto& parameter : parameters)
        list.add (parameterToVar (parameter));
    return list;
}

juce::var changedParametersToVar (const std::vector<ChangedParameter>& parameters)
{
    juce::Array<juce::var> list;
    for (const auto& parameter : parameters)
        list.add (changedParameterToVar (parameter));
    return list;
}

// This is JUCE's own form, not standard Base64: the byte count in decimal, a dot, then characters
// of six bits each.
juce::String pluginStateToText (const juce::MemoryBlock& state) { return state.toBase64Encoding(); }

// Reads the form pluginStateToText writes. bytes is assigned only after decoding has succeeded, so
// a refusal leaves the caller's block as it was.
bool pluginStateFromText (const juce::String& text, juce::MemoryBlock& bytes)
{
    const auto dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    // Digits only, so a sign or a space is refused, and at most ten of them, which keeps the
    // multiplication by 8 below far within 64 bits.
    const auto countText = text.substring (0, dot);
    if (countText.length() > 10 || ! countText.containsOnly ("0123456789"))
        return false;

    const auto count = countText.getLargeIntValue();
    // Counts the characters that carry data. The dot belongs to JUCE's alphabet as well, so any
    // dot after the first one counts, while line breaks do not.
    std::int64_t characters = 0;
    for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.')
            ++characters;
    }

    // The decoder sizes the block from the count alone, so a text cut short would come back at
    // full size with zeros at its end. 4 bytes are 32 bits and need 6 characters (36 bits); 5
    // characters give only 30 and are refused. Surplus characters pass.
    if (count * 8 > characters * 6)
        return false;

    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text))
        return false;
    bytes = std::move (decoded);
    return true;
}

double clampOutputGainDb (double gainDb)
{
    // Tested first because jlimit hands NaN back unchanged. Both infinities become 0 here too, not
    // the nearest limit.
    if (! std::isfinite (gainDb))
        return 0.0;
    return juce::jlimit (-24.0, 24.0, gainDb);
}

juce::String formatOutputGain (double gainDb)
{
    const auto gain = clampOutputGainDb (gainDb);
    auto text = juce::String (gain, 1);
    // A small negative gain such as -0.04 rounds to "-0.0"; the sign is dropped.
    if (text == "-0.0")
        text = "0.0";
    // Only the plus has to be added, as a negative number brings its own sign: 3 gives "+3.0 dB",
    // -3 gives "-3.0 dB".
    return (gain > 0.0 ? "+" : "") + text + " dB";
}

// Labels "A" and "B" give "A+B".
juce::String routeLabelFor (const juce::StringArray& inputLabels)
{
    return inputLabels.isEmpty() ? juce::String ("none") : inputLabels.joinIntoString ("+");
}

namespace
{
    /** A project's parameter entries: what the project reader takes back, with the value as the
        float it was. */
    juce::var projectParameterToVar (const ParameterInfo& parameter)
    {
        // Id, name and display text go in unchanged, without the fallbacks of parameterObject, so
        // an empty name stays empty.
        auto* object = new juce::DynamicObject();
        object->setProperty ("index", parameter.index);
        object->setProperty ("id", parameter.id);
        object->setProperty ("name", parameter.name);
        object->setProperty ("label", parameter.label);
        // Widening a float to double is exact, so casting it back gives the same float.
        object->setProperty ("normalizedValue", (double) parameter.normalizedValue);
        object->setProperty ("displayValue", parameter.displayValue);
        object->setProperty ("nameUnavailable", parameter.nameUnavailable);
        return juce::var (object);
    }

    juce::var projectChangedParameterToVar (const ChangedParameter& parameter)
    {
        // The members of projectParameterToVar, except label.
        auto* object = new juce::DynamicObject();
        object->setProperty ("index", parameter.index);
        object->setProperty ("id", parameter.id);
        object->setProperty ("name", parameter.name);
        object->setProperty ("normalizedValue", (double) parameter.normalizedValue);
        object->setProperty ("displayValue", parameter.displayValue);
        object->setProperty ("nameUnavailable", parameter.nameUnavailable);
        return juce::var (object);
    }
} // namespace

// Builds one plugin's object in any of the three forms. It also works without a plugin: both
// parameter lists are then empty and stateCaptureError reads "No plugin loaded."
juce::var pluginObjectToVar (PluginObjectForm form, const PluginObjectValues& values)
{
    const auto none = juce::var::undefined();
    const bool job = form == PluginObjectForm::job;
    const bool project = form == PluginObjectForm::project;

    // The state first: capturing it refreshes the changed parameters listed below.
    juce::MemoryBlock state;
    juce::String error = values.plugin != nullptr ? juce::String() : juce::String ("No plugin loaded.");
    const bool captured = values.plugin != nullptr && values.plugin->captureState (state, error);
    // A capture that succeeds but yields no bytes counts as having no state.
    const bool hasState = captured && state.getSize() > 0;
    // The second text covers an empty capture as well as a failure that gave no reason. It is used
    // only when hasState is false.
    const auto captureError =
        (! captured && error.isNotEmpty()) ? error : juce::String ("Plugin returned an empty state.");
    const auto stateHash = hasState ? juce::var (hashMemoryBlock (state)) : none;
    const auto stateBytes = hasState ? juce::var ((juce::int64) state.getSize()) : none;

    // A project lists getRecordedParameters(), the other forms getParameters(); changedParameters
    // is the same source for all three, only written differently.
    juce::Array<juce::var> parameters, changed;
    if (values.plugin != nullptr && project)
    {
        for (const auto& parameter : values.plugin->getRecordedParameters())
            parameters.add (projectParameterToVar (parameter));
        for (const auto& parameter : values.plugin->changedParameters)
            changed.add (projectChangedParameterToVar (parameter));
    }
    else if (values.plugin != nullptr)
    {
        for (const auto& parameter : values.plugin->getParameters())
            parameters.add (parameterToVar (parameter));
        for (const auto& parameter : values.plugin->changedParameters)
            changed.add (changedParameterToVar (parameter));
    }

    const auto& description = values.description;
    // Values for all forms are gathered here, but a member reaches the output only when its key is
    // also in the list of that form. Each form lists both pluginStateBase64 and stateCaptureError,
    // and exactly one of them is defined. A plugin that was not rendered gets latency 0, tail 0
    // and an empty channel mode, whatever values holds.
    const std::vector<JsonMember> members {
        { "slot", values.slotLetter },
        { "name", description.name },
        { "inputSource", values.inputSource },
        { "manufacturer", description.manufacturerName },
        { "format", description.pluginFormatName },
        { "identifier", description.createIdentifierString() },
        { "fileOrIdentifier", description.fileOrIdentifier },
        // A project keeps the gain as stored.
        { "outputGainDb", project ? juce::var (values.outputGainDb) : gainVar (values.outputGainDb) },
        { "outputGainDisplay", formatOutputGain (values.outputGainDb) },
        { "rendered", values.rendered },
        { "latencySamples", values.rendered ? values.latencySamples : 0 },
        { "tailSeconds", values.rendered ? values.tailSeconds : 0.0 },
        { "renderInputs", values.renderInputs.isEmpty() ? none : juce::var (values.renderInputs) },
        { "stateLoaded", values.stateLoaded },
        // The job's state members tell of the state it was given; the others' of the state captured now.
        { "stateSource", job        ? juce::var (values.stateSource)
                         : hasState ? juce::var ("uiExportCurrentState")
                                    : none },
        { "statePath", values.statePath },
        { "stateHash", job ? juce::var (values.stateHash) : stateHash },
        { "stateBytes", job ? juce::var ((juce::int64) values.stateBytes) : stateBytes },
        { "stateLabel", values.stateLabel },
        { "stateCaptured", hasState },
        { "currentStateHash", stateHash },
        { "currentStateBytes", stateBytes },
        { "pluginStateBase64", hasState ? juce::var (pluginStateToText (state)) : none },
        { "stateCaptureError", hasState ? none : juce::var (captureError) },
        { "parameters", parameters },
        { "changedParameters", changed },
        { "renderChannelMode", values.rendered ? values.renderChannelMode : juce::String() },
    };

    // These lists fix both the choice and the order of keys, and each key must occur in members.
    // They are static, so they are built once, on the first call.
    static const std::vector<const char*> exportKeys {
        "name",        "inputSource",       "manufacturer",      "format",        "identifier",       "latencySamples",
        "tailSeconds", "outputGainDb",      "outputGainDisplay", "stateCaptured", "stateSource",      "stateHash",
        "stateBytes",  "pluginStateBase64", "stateCaptureError", "parameters",    "changedParameters"
    };
    // Only the job form writes the state it was given (stateHash, stateBytes) beside the one
    // captured now (currentStateHash, currentStateBytes). It lists no output gain.
    static const std::vector<const char*> jobKeys { "name",
                                                    "manufacturer",
                                                    "format",
                                                    "identifier",
                                                    "latencySamples",
                                                    "tailSeconds",
                                                    "stateLoaded",
                                                    "stateSource",
                                                    "statePath",
                                                    "stateHash",
                                                    "stateBytes",
                                                    "stateLabel",
                                                    "stateCaptured",
                                                    "currentStateHash",
                                                    "currentStateBytes",
                                                    "pluginStateBase64",
                                                    "stateCaptureError",
                                                    "parameters",
                                                    "changedParameters",
                                                    "renderChannelMode" };
    // Only the project form writes slot, fileOrIdentifier, rendered and renderInputs; the last
    // drops out when there are no render inputs.
    static const std::vector<const char*> projectKeys { "slot",
                                                        "name",
                                                        "manufacturer",
                                                        "format",
                                                        "identifier",
                                                        "fileOrIdentifier",
                                                        "outputGainDb",
                                                        "outputGainDisplay",
                                                        "rendered",
                                                        "latencySamples",
                                                        "tailSeconds",
                                                        "renderInputs",
                                                        "stateCaptured",
                                                        "stateHash",
                                                        "stateBytes",
                                                        "pluginStateBase64",
                                                        "stateCaptureError",
                                                        "parameters",
                                                        "changedParameters" };
    return jsonObjectInOrder (members, job ? jobKeys : project ? projectKeys : exportKeys);
}

juce::var pluginSlotToExportVar (const PluginSlotExport& slot)
{
    // A void var, which JSON writes as null, stands for a slot without a render. It is not
    // undefined, so jsonObjectInOrder would keep a key holding it.
    if (! slot.rendered)
        return {};

    // The state fields of values are left at their defaults, because this form takes source, hash
    // and size from the capture inside pluginObjectToVar.
    PluginObjectValues values;
    values.plugin = slot.plugin;
    values.description = slot.description;
    values.inputSource = slot.routeLabel;
    values.rendered = slot.rendered;
    values.latencySamples = slot.latencySamples;
    values.tailSeconds = slot.tailSeconds;
    values.outputGainDb = slot.outputGainDb;
    return pluginObjectToVar (PluginObjectForm::workspaceExport, values);
}

// Describes one WET route for either manifest, with the same table and key lists as
// pluginObjectToVar.
juce::var wetRouteToVar (const WetRouteExport& route)
{
    juce::Array<juce::var> inputs, names;
    for (const auto& input : route.inputs)
        inputs.add (input);
    for (const auto& name : route.inputNames)
        names.add (name);

    const bool job = route.form == ManifestForm::job;
    // Stays undefined, and so leaves its key out, when there is no WET, or when an export has no
    // reference. A job with a WET but no reference gets a default summary instead.
    auto attenuation = juce::var::undefined();
    if (route.wet != nullptr && (route.reference != nullptr || job))
    {
        // a job's WET with nothing to be compared with still says so
        attenuation = apparentAttenuationToVar (route.reference != nullptr
                                                    ? summariseApparentAttenuation (*route.reference, *route.wet)
                                                    : ApparentAttenuationSummary());
    }

    // The slot index is held to 0 to 2, so 5 is labelled like 2. Two inputs give
    // "mixed_then_rendered"; one or none gives "single_input_rendered". Latency and tail are
    // passed on as given, without the zeroing pluginObjectToVar does for an unrendered plugin.
    const std::vector<JsonMember> members {
        { "wet", sourceSlotLabel (wetA + juce::jlimit (0, 2, route.slotIndex)) },
        { "input", route.routeLabel },
        { "rendered", route.rendered },
        { "outputGainDb", gainVar (route.outputGainDb) },
        { "outputGainDisplay", formatOutputGain (route.outputGainDb) },
        { "inputs", inputs },
        { "inputNames", names },
        { "chain", route.chain },
        { "mixMode", route.inputs.size() > 1 ? "mixed_then_rendered" : "single_input_rendered" },
        { "latencySamples", route.latencySamples },
        { "tailSeconds", route.tailSeconds },
        { "apparentAttenuation", attenuation },
    };

    // The export names the route and its gain, while chain, latency and tail are written for a job
    // only.
    static const std::vector<const char*> exportKeys {
        "wet",    "input",      "rendered", "outputGainDb",       "outputGainDisplay",
        "inputs", "inputNames", "mixMode",  "apparentAttenuation"
    };
    static const std::vector<const char*> jobKeys {
        "inputs", "chain", "mixMode", "rendered", "latencySamples", "tailSeconds", "apparentAttenuation"
    };
    return jsonObjectInOrder (members, job ? jobKeys : exportKeys);
}

} // namespace veldranix::audio_doctor
