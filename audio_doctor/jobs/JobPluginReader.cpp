/*
 * Reads the plug-in, routing and render parts of a job's JSON into plain values, which the plug-in
 * step then uses. Absent keys fall back to defaults, and only the tail reader reports an error;
 * the others pass doubtful values on for later steps to judge. The readers share no changing
 * state, so their order does not matter, though the input routing relies on the mode reader.
 */
#include "audio_doctor/jobs/JobPluginReader.h"

#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobPlugins.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace veldranix::audio_doctor
{

bool isMixRoutingMode (const juce::var& job)
{
    // Each later key overrides the one before: a top-level "mix" with "controlled" under
    // "renderRouting"'s "mode" ends as controlled. Text that matches none of the three names below
    // counts as mixing, misspellings included.
    auto mode = jobJsonString (job, "routingMode", "mix");
    const auto routing = jobJsonValue (job, "renderRouting");
    if (jobJsonHas (routing, "routingMode"))
        mode = jobJsonString (routing, "routingMode", mode);
    if (jobJsonHas (routing, "mode"))
        mode = jobJsonString (routing, "mode", mode);

    mode = mode.trim().toLowerCase();
    return ! (mode == "controlled" || mode == "one_to_one" || mode == "one-to-one");
}

juce::StringArray routedInputsForPlugin (const juce::var& job, const juce::String& wetKey)
{
    std::vector<SourceSlot> routed;
    const auto entry = jobJsonValue (jobJsonValue (job, "renderRouting"), wetKey);

    auto consider = [&routed] (const juce::var& value)
    {
        const auto slot = sourceSlotForToken (value.toString());
        // Tokens that name no DRY slot are dropped without an error. The order of first mention is
        // kept because it decides which input survives when the routing does not mix: dryB, dryA,
        // dryB becomes dryB, dryA, and then dryB alone.
        if (isDrySlot (slot) && std::find (routed.begin(), routed.end(), (SourceSlot) slot) == routed.end())
            routed.push_back ((SourceSlot) slot);
    };

    if (entry.isObject())
    {
        if (auto* inputs = jobJsonValue (entry, "inputs").getArray())
            for (const auto& value : *inputs)
                consider (value);
        if (jobJsonHas (entry, "input"))
            consider (jobJsonValue (entry, "input"));
    }

    juce::StringArray keys;
    for (const auto slot : RenderRouting::ruledInputs (routed, isMixRoutingMode (job)))
        keys.add (sourceSlotKey (slot));
    return keys;
}

juce::String jobPluginPathText (const juce::var& slotObject)
{
    // A "path" that is present but empty still wins, so the slot then counts as having no plug-in
    // and the other key is not consulted.
    if (jobJsonHas (slotObject, "path"))
        return jobJsonString (slotObject, "path", {});
    return jobJsonString (slotObject, "plugin_id_or_path", {});
}

JobPluginState readJobPluginState (const juce::var& slotObject)
{
    // Keeps an absent key apart from an empty one. readPluginStateSource takes the first path key
    // that is present, so the difference decides whether "presetPath" is looked at.
    auto textOf = [&slotObject] (const char* key) -> std::optional<juce::String>
    {
        if (! jobJsonHas (slotObject, key))
            return std::nullopt;
        return jobJsonString (slotObject, key, {});
    };

    JobPluginState state;
    state.statePath = textOf ("statePath");
    state.presetPath = textOf ("presetPath");
    state.preset = textOf ("preset");
    state.stateName = textOf ("stateName");
    state.pluginStateBase64 = jobJsonString (slotObject, "pluginStateBase64", {});
    // Joined into one text so that isBeamPresetFile can search the three names at once; absent
    // ones add only spaces.
    state.slotText = jobJsonString (slotObject, "path", {}) + " " + jobJsonString (slotObject, "plugin", {}) + " "
                     + jobJsonString (slotObject, "name", {});
    return state;
}

std::vector<JobPluginParameter> readJobPluginParameters (const juce::var& params)
{
    std::vector<JobPluginParameter> parameters;
    if (auto* entries = params.getArray())
    {
        for (const auto& entry : *entries)
        {
            JobPluginParameter parameter;
            parameter.byId = jobJsonHas (entry, "id");
            // An id beats a name, and a name beats an index. An entry with none of them is kept
            // with an empty key, so that applyJobPluginParameters can reject it by its position in
            // the array.
            parameter.key = parameter.byId                ? jobJsonString (entry, "id", {})
                            : jobJsonHas (entry, "name")  ? jobJsonString (entry, "name", {})
                            : jobJsonHas (entry, "index") ? jobJsonString (entry, "index", {})
                                                          : juce::String();
            parameter.value = jobJsonDouble (entry, "value", 0.0);
            parameters.push_back (parameter);
        }
    }
    return parameters;
}

bool readRenderTailSeconds (const juce::var& job, double& tailSeconds, juce::String& error)
{
    static const juce::String key ("render.tailSeconds");
    // Set before the first return, so the caller holds 1 s after a failure too.
    tailSeconds = 1.0;
    error = {};

    const auto render = jobJsonValue (job, "render");
    if (! jobJsonHas (render, "tailSeconds"))
        return true;

    const auto value = jobJsonValue (render, "tailSeconds");
    if (value.isString() && value.toString().trim().equalsIgnoreCase ("auto"))
        return true;

    if (! isNumericJobValue (value))
    {
        error = "Job value is not a number: " + key;
        return false;
    }

    const auto seconds = jobVarToDouble (value);
    // The finite test is needed because NaN compares false with both bounds and would pass them.
    // The bounds themselves are allowed: 0 and 60 pass, -0.1 and 60.5 fail.
    if (! std::isfinite (seconds) || seconds < 0.0 || seconds > maximumJobTailSeconds)
    {
        error = "Job value is out of range: " + key + " (0 to 60 s)";
        return false;
    }

    tailSeconds = seconds;
    return true;
}

bool jobRendersPluginSlot (const juce::var& job, const juce::String& pluginKey)
{
    const auto render = jobJsonValue (job, "render");
    // Without a "render" object there is nothing to restrict the slots, so each one renders.
    if (! render.isObject())
        return true;

    const auto slot = jobJsonString (render, "slot", {});
    // An empty slot text lets any plug-in slot render. Otherwise the text must be this slot's
    // letter, in either case, or a token that normalises to the key of its WET.
    return slot.isEmpty() || slot.equalsIgnoreCase (pluginSlotLetter (pluginSlotForKey (pluginKey)))
           || normaliseSlotToken (slot) == wetKeyForPluginKey (pluginKey);
}

} // namespace veldranix::audio_doctor
