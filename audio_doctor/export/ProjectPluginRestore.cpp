/*
 * Brings a plug-in slot back from its saved project object: load the bundle, apply the saved
 * state, then set single parameters over it. The order matters, since a state applied last could
 * overwrite those values. A missing or failing bundle ends the restore with a warning and a record
 * that is not loaded; a bad state only warns, and the parameters are still applied.
 */
#include "audio_doctor/export/ProjectPluginRestore.h"

#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/JsonValues.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/export/ProjectPaths.h"

namespace veldranix::audio_doctor
{

void applyProjectParameter (HostedPlugin& plugin, const juce::var& entry)
{
    // Either spelling of the key is accepted, the "z" form first. An entry with neither is
    // skipped, so the parameter keeps its present value.
    const char* valueKey = jsonHas (entry, "normalizedValue")   ? "normalizedValue"
                           : jsonHas (entry, "normalisedValue") ? "normalisedValue"
                                                                : nullptr;
    if (valueKey == nullptr)
        return;
    const auto value = toClampedFloat (jsonDouble (entry, valueKey, 0.0));
    // Only NaN differs from itself; such an entry is dropped before it can reach the plug-in.
    if (value != value)
        return;

    const auto id = jsonString (entry, "id", {});
    const auto name = jsonString (entry, "name", {});
    juce::String ignored;

    // A plug-in's own ids need not be its positions ("2" may be the fourth parameter), so an id is
    // looked up as an id first.
    if (id.isNotEmpty() && ! id.startsWithIgnoreCase ("param_"))
    {
        plugin.setParameterById (id, value, ignored);
        return;
    }

    // Reached when the id is empty or has the "param_" form. A usable name wins over the position;
    // with id "param_07", no name and index 7, the key is "7".
    juce::String key;
    if (name.isNotEmpty() && ! jsonFlag (entry, "nameUnavailable", false))
        key = name;
    else if (jsonHas (entry, "index") && jsonDouble (entry, "index", -1.0) >= 0.0)
        key = juce::String (clampToInt (jsonDouble (entry, "index", -1.0), 0, 1 << 30, 0));
    else
        return;

    plugin.setParameter (key, value, ignored);
}

ProjectPluginRecord restoreProjectPlugin (HostedPlugin& plugin, const juce::var& pluginObject, int pluginSlot,
                                          juce::StringArray& warnings)
{
    ProjectPluginRecord record;
    if (! pluginObject.isObject() || pluginObject.isArray())
        return record;

    const auto pathText = jsonString (pluginObject, "fileOrIdentifier", {}).trim();
    if (pathText.isEmpty())
        return record;

    const auto prefix = "Plugin " + pluginSlotLetter (juce::jlimit (0, 2, pluginSlot));

    // A path of another machine (a drive letter, "\" separators) or a relative one names no
    // bundle here: only an absolute path of this system is looked at.
    const juce::File bundle =
        juce::File::isAbsolutePath (pathText) && ! pathText.containsChar ('\\') ? juce::File (pathText) : juce::File();
    if (bundle == juce::File() || ! bundle.exists())
    {
        warnings.add (prefix + " not found: " + lastPathComponentAnyPlatform (pathText));
        return record;
    }

    juce::String message;
    if (! loadCheckedPluginBundle (plugin, bundle, pathText, message))
    {
        warnings.add (prefix + " could not load: " + message);
        return record;
    }

    record.loaded = true;
    record.description = plugin.getDescription();

    // Stays false when the state is absent, unreadable or refused, which selects the parameter
    // list below.
    bool stateRestored = false;
    const auto stateText = jsonString (pluginObject, "pluginStateBase64", {});
    if (stateText.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! pluginStateFromText (stateText, state))
            warnings.add (prefix + " state is not valid base64.");
        else if (applyPluginStateBytes (plugin, state, message))
            stateRestored = true;
        else
            warnings.add (prefix + " state could not apply: " + message);
    }

    // With the state in place, only the changed values are set again; without it, the full list
    // has to rebuild the settings.
    const auto parameters = jsonValue (pluginObject, stateRestored ? "changedParameters" : "parameters");
    if (parameters.isArray())
        for (const auto& entry : *parameters.getArray())
            applyProjectParameter (plugin, entry);

    // Has to follow the last parameter set, because pluginSlotFigureInfo reads this list as it
    // stands.
    plugin.refreshChangedParameters();
    return record;
}

} // namespace veldranix::audio_doctor
