#include "audio_doctor/export/PluginRouteObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SourceSlot.h"

#include <cmath>

namespace veldranix::audio_doctor
{

juce::String exportParameterFallbackId (int index) { return "param_" + juce::String (index).paddedLeft ('0', 2); }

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
        const auto exportName = (nameUnavailable || name.isEmpty()) ? exportParameterFallbackId (index) : name;
        const auto text = displayValue.isNotEmpty() ? displayValue : juce::String ((double) value * 100.0, 1) + "%";

        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("index", index);
        object->setProperty ("id", exportId);
        object->setProperty ("name", exportName);
        object->setProperty ("label", label);
        object->setProperty ("normalizedValue", (double) value);
        object->setProperty ("displayValue", text);
        object->setProperty ("nameUnavailable", nameUnavailable || name.isEmpty());
        object->setProperty ("valueText", text);
        object->setProperty ("normalisedValue", (double) value);
        return object;
    }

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
    object->setProperty ("defaultValue", (double) parameter.defaultValue);
    return juce::var (object.get());
}

juce::var changedParameterToVar (const ChangedParameter& parameter)
{
    return juce::var (parameterObject (parameter.index, parameter.id, parameter.name, parameter.nameUnavailable,
                                       parameter.label, parameter.normalizedValue, parameter.displayValue)
                          .get());
}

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

juce::String pluginStateToText (const juce::MemoryBlock& state) { return state.toBase64Encoding(); }

bool pluginStateFromText (const juce::String& text, juce::MemoryBlock& bytes)
{
    const auto dot = text.indexOfChar ('.');
    if (dot < 0)
        return false;

    const auto countText = text.substring (0, dot);
    if (countText.length() > 10 || ! countText.containsOnly ("0123456789"))
        return false;

    const auto count = countText.getLargeIntValue();
    std::int64_t characters = 0;
    for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.')
            ++characters;
    }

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
    if (! std::isfinite (gainDb))
        return 0.0;
    return juce::jlimit (-24.0, 24.0, gainDb);
}

juce::String formatOutputGain (double gainDb)
{
    const auto gain = clampOutputGainDb (gainDb);
    auto text = juce::String (gain, 1);
    if (text == "-0.0")
        text = "0.0";
    return (gain > 0.0 ? "+" : "") + text + " dB";
}

juce::String routeLabelFor (const juce::StringArray& inputLabels)
{
    return inputLabels.isEmpty() ? juce::String ("none") : inputLabels.joinIntoString ("+");
}

juce::var pluginSlotToExportVar (const PluginSlotExport& slot)
{
    if (! slot.rendered)
        return {};

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("name", slot.description.name);
    object->setProperty ("inputSource", slot.routeLabel);
    object->setProperty ("manufacturer", slot.description.manufacturerName);
    object->setProperty ("format", slot.description.pluginFormatName);
    object->setProperty ("identifier", slot.description.createIdentifierString());
    object->setProperty ("latencySamples", slot.latencySamples);
    object->setProperty ("tailSeconds", slot.tailSeconds);
    object->setProperty ("outputGainDb", gainVar (slot.outputGainDb));
    object->setProperty ("outputGainDisplay", formatOutputGain (slot.outputGainDb));

    juce::MemoryBlock state;
    juce::String error = "No plugin loaded.";
    const bool captured = slot.plugin != nullptr && slot.plugin->captureState (state, error);

    if (captured && state.getSize() > 0)
    {
        object->setProperty ("stateCaptured", true);
        object->setProperty ("stateSource", "uiExportCurrentState");
        object->setProperty ("stateHash", hashMemoryBlock (state));
        object->setProperty ("stateBytes", (juce::int64) state.getSize());
        object->setProperty ("pluginStateBase64", pluginStateToText (state));
    }
    else
    {
        object->setProperty ("stateCaptured", false);
        object->setProperty ("stateCaptureError", (! captured && error.isNotEmpty())
                                                      ? error
                                                      : juce::String ("Plugin returned an empty state."));
    }

    object->setProperty ("parameters", slot.plugin != nullptr ? parametersToVar (slot.plugin->getParameters())
                                                              : juce::var (juce::Array<juce::var>()));
    object->setProperty ("changedParameters", slot.plugin != nullptr
                                                  ? changedParametersToVar (slot.plugin->changedParameters)
                                                  : juce::var (juce::Array<juce::var>()));
    return juce::var (object.get());
}

juce::var wetRouteToVar (const WetRouteExport& route)
{
    juce::Array<juce::var> inputs, names;
    for (const auto& input : route.inputs)
        inputs.add (input);
    for (const auto& name : route.inputNames)
        names.add (name);

    const bool job = route.form == ManifestForm::job;
    auto attenuation = juce::var::undefined();
    if (route.wet != nullptr && (route.reference != nullptr || job))
    {
        static const std::vector<CurvePoint> none;
        attenuation = apparentAttenuationToVar (summariseApparentAttenuation (
            route.reference != nullptr ? route.reference->rmsEnvelope : none, route.wet->rmsEnvelope));
    }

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
