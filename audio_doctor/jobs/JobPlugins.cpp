#include "audio_doctor/jobs/JobPlugins.h"

#include "audio_doctor/export/PluginRouteObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobViewOptions.h"
#include "platform/FileAttributes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace veldranix::audio_doctor
{

namespace
{
    /** State files larger than this are not plug-in states (and would not fit the framework's
        state call, which takes an int size). */
    constexpr std::int64_t maximumStateFileBytes = std::int64_t (1) << 30;

    const juce::String invalidBase64Message ("pluginStateBase64 is not valid base64.");
} // namespace

bool isMixRoutingMode (const juce::var& job)
{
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

juce::String wetKeyForPluginKey (const juce::String& pluginKey)
{
    const auto slot = pluginSlotForKey (pluginKey);
    return slot < 0 ? juce::String() : sourceSlotKey (wetSlotOf ((PluginSlot) slot));
}

juce::String jobPluginPathText (const juce::var& slotObject)
{
    if (jobJsonHas (slotObject, "path"))
        return jobJsonString (slotObject, "path", {});
    return jobJsonString (slotObject, "plugin_id_or_path", {});
}

bool isBeamPresetFile (const juce::var& slotObject, const juce::File& stateFile)
{
    const auto extension = stateFile.getFileExtension().toLowerCase();
    if (extension != ".preset" && extension != ".nodepreset")
        return false;

    const auto slotText = (jobJsonString (slotObject, "path", {}) + " " + jobJsonString (slotObject, "plugin", {})
                           + " " + jobJsonString (slotObject, "name", {})).toLowerCase();
    if (slotText.contains ("beam") || slotText.contains ("lunacy audio"))
        return true;

    const auto fileText = (stateFile.getFullPathName() + " " + stateFile.getFileName()).toLowerCase();
    return fileText.contains ("lunacy audio/beam");
}

bool readPluginStateSource (const juce::var& slotObject, const JobPathResolver& resolve,
                            PluginStateSource& state, juce::String& cause)
{
    state = {};

    // The state or preset path the slot names.
    auto stateText = jobJsonHas (slotObject, "statePath")  ? jobJsonString (slotObject, "statePath", {})
                   : jobJsonHas (slotObject, "presetPath") ? jobJsonString (slotObject, "presetPath", {})
                                                           : juce::String();
    const auto presetText = jobJsonString (slotObject, "preset", {});

    // A preset name that is not a file is only a label.
    if (stateText.isEmpty() && presetText.isNotEmpty())
    {
        const auto presetFile = resolve (presetText);
        if (presetFile.getFullPathName().isNotEmpty() && presetFile.existsAsFile())
            stateText = presetText;
        else
            state.label = presetText;
    }

    // A state file: read whole, after its size is checked.
    if (stateText.isNotEmpty())
    {
        const auto file = resolve (stateText);
        if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.exists())
        {
            cause = "State/preset file not found: " + stateText;
            return false;
        }

        if (isBeamPresetFile (slotObject, file))
        {
            cause = "BEAM .preset/.nodepreset files are not native plugin state. Load the preset in BEAM, "
                    "capture/export pluginStateBase64 or a VELDRANIX state file, then use that state for Job Runner.";
            return false;
        }

        // Only a regular file is read (a device or a named pipe would never end), with its size
        // checked before reading.
        if (! platform::FileAttributes::readRegularFile (file.getFullPathName(), maximumStateFileBytes, state.data))
        {
            state.data.reset();
            cause = "Could not read state/preset file: " + stateText;
            return false;
        }

        state.loaded = true;
        state.source = jobJsonString (slotObject, "statePath", {}).isNotEmpty()  ? "statePath"
                     : jobJsonString (slotObject, "presetPath", {}).isNotEmpty() ? "presetPath"
                                                                                 : "preset";
        state.path = file.getFullPathName();
        state.bytes = (std::int64_t) state.data.getSize();
        state.hash = hashMemoryBlock (state.data);
        if (state.label.isEmpty())
            state.label = file.getFileNameWithoutExtension();
        cause = {};
        return true;
    }

    // Or the state as text.
    const auto base64 = jobJsonString (slotObject, "pluginStateBase64", {});
    if (base64.isNotEmpty())
    {
        if (! pluginStateFromText (base64, state.data))
        {
            state.data.reset();
            cause = invalidBase64Message;
            return false;
        }

        state.loaded = true;
        state.source = "pluginStateBase64";
        state.bytes = (std::int64_t) state.data.getSize();
        state.hash = hashMemoryBlock (state.data);
        state.label = jobJsonHas (slotObject, "preset")    ? jobJsonString (slotObject, "preset", {})
                    : jobJsonHas (slotObject, "stateName") ? jobJsonString (slotObject, "stateName", {})
                                                           : juce::String ("base64_state");
    }

    cause = {};
    return true;
}

bool applyJobPluginParameters (HostedPlugin& plugin, const juce::var& params, juce::String& message)
{
    message = {};
    auto* entries = params.getArray();
    if (entries == nullptr)
        return true;

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto& entry = entries->getReference (i);
        const bool byId = jobJsonHas (entry, "id");
        const auto text = byId                        ? jobJsonString (entry, "id", {})
                        : jobJsonHas (entry, "name")  ? jobJsonString (entry, "name", {})
                        : jobJsonHas (entry, "index") ? jobJsonString (entry, "index", {})
                                                      : juce::String();

        if (text.trim().isEmpty())
        {
            message = "params[" + juce::String (i) + "] has no id, name or index.";
            return false;
        }

        // Limited in double precision first: a huge number must not become an infinite float.
        auto value = jobJsonDouble (entry, "value", 0.0);
        value = std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : 0.0;

        // An id is the plug-in's own parameter id before it is anything else: a digit-only id
        // must not select the parameter at that position when the ids differ from positions.
        if (! (byId ? plugin.setParameterById (text, (float) value, message)
                    : plugin.setParameter (text, (float) value, message)))
            return false;
    }

    return true;
}

bool readRenderTailSeconds (const juce::var& job, double& tailSeconds, juce::String& error)
{
    static const juce::String key ("render.tailSeconds");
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
    if (! render.isObject())
        return true;

    const auto slot = jobJsonString (render, "slot", {});
    return slot.isEmpty() || slot.equalsIgnoreCase (pluginSlotLetter (pluginSlotForKey (pluginKey)))
           || normaliseSlotToken (slot) == wetKeyForPluginKey (pluginKey);
}

void AudioDoctorJobRunner::startPluginProbes()
{
    for (size_t slot = 0; slot < pluginProbesAhead.size(); ++slot)
    {
        const auto& pathText = parsedJob.plugins[slot].path;
        if (pathText.isEmpty())
            continue;

        juce::String ignored;
        const auto bundle = resolveJobPath (pathText, true);
        if (! checkVst3BundlePath (bundle, pathText, ignored) || ! bundle.exists())
            continue;

        pluginProbesAhead[slot].bundle = bundle;
        pluginProbesAhead[slot].outcome = std::async (std::launch::async, [bundle] { return probePluginBundleOutcome (bundle); });
    }
}

//==============================================================================
bool AudioDoctorJobRunner::loadPlugins()
{
    // The tail is one setting of the whole job: a bad value stops the step before any slot.
    if (parsedJob.render.tailError.isNotEmpty())
    {
        setError (parsedJob.render.tailError);
        return false;
    }

    // Every slot is processed whatever the ones before did; the last failure stays in "error".
    bool ok = true;
    for (int slot = 0; slot < 3; ++slot)
        if (! runPluginSlot (pluginSlotKey (slot), plugins[(size_t) slot], assets[(size_t) (wetAIndex + slot)],
                             pluginRecords[(size_t) slot]))
            ok = false;

    return ok;
}

bool AudioDoctorJobRunner::runPluginSlot (const juce::String& key, HostedPlugin& plugin,
                                          std::shared_ptr<Asset>& wetSlot, JobPluginRecord& record)
{
    // The slot's plug-in path; a slot without one is skipped.
    const auto slotIndex = (size_t) juce::jmax (0, pluginSlotForKey (key));
    const auto& slot = parsedJob.plugins[slotIndex];
    const auto& pathText = slot.path;
    if (pathText.isEmpty())
        return true;

    // Load the bundle (only a .vst3 bundle is ever loaded).
    juce::String message;
    const auto bundle = resolveJobPath (pathText, true);
    // A bundle is test-loaded in a process of its own before it is loaded into this one, so a
    // bundle that crashes or hangs while loading ends this slot with an error, not the job. The
    // probe started while the sources loaded is used when it was started for this bundle.
    std::optional<PluginProbeOutcome> probedAhead;
    if (auto& ahead = pluginProbesAhead[slotIndex]; ahead.outcome.valid())
    {
        const auto outcome = ahead.outcome.get();
        if (ahead.bundle == bundle)
            probedAhead = outcome;
    }
    if (! loadCheckedPluginBundle (plugin, bundle, pathText, message, probedAhead ? &*probedAhead : nullptr))
    {
        setError ("Load " + key + " failed: " + message);
        return false;
    }

    // The state the slot names.
    PluginStateSource state;
    const JobPathResolver resolve = [this] (const juce::String& text) { return resolveJobPath (text, true); };
    if (! readPluginStateSource (slot.object, resolve, state, message))
    {
        setError ("Load " + key + " state failed: " + message);
        return false;
    }

    // Apply it.
    if (state.loaded && ! applyPluginStateBytes (plugin, state.data, message))
    {
        setError ("Apply " + key + " state failed: " + message);
        return false;
    }

    // The parameters the job sets.
    if (! applyJobPluginParameters (plugin, jobJsonValue (slot.object, "params"), message))
    {
        setError ("Set " + key + " parameter failed: " + message);
        return false;
    }

    // Capture the state the render will start from.
    juce::MemoryBlock captured;
    if (! plugin.captureState (captured, message))
    {
        setError ("Capture " + key + " state failed: " + message);
        return false;
    }

    // Record what was loaded.
    auto fillStateFields = [&record, &state]
    {
        record.stateLoaded = state.loaded;
        record.stateSource = state.source;
        record.statePath = state.path;
        record.stateHash = state.hash;
        record.stateBytes = state.bytes;
        record.stateLabel = state.label;
    };
    record.description = plugin.getDescription();
    fillStateFields();

    // Whether this slot renders at all.
    if (! parsedJob.render.rendersSlot[slotIndex])
        return true;

    // The render input from the routed DRY sources (a single one is rendered from where it is).
    const auto wetKey = wetKeyForPluginKey (key);
    std::shared_ptr<Asset> input;
    if (! prepareRenderInput (wetKey, input, message))
    {
        setError ("Render " + key + " input failed: " + message);
        return false;
    }

    // Render with the job's tail.
    auto result = plugin.renderOffline (*input, &captured, parsedJob.render.tailSeconds);
    if (result.error.isNotEmpty())
    {
        setError ("Render " + key + " failed: " + result.error);
        return false;
    }

    // The WET and its render reference.
    auto wet = std::make_unique<Asset> (std::move (result.asset));
    wet->name = slotTokenLabel (wetKey) + " " + wet->name;
    wetSlot = std::move (wet);

    const auto letter = sourceSlotForKey (wetKey) - wetAIndex;
    assets[(size_t) (referenceAIndex + letter)] = std::move (input);

    record.description = result.description;
    record.latencySamples = result.latencySamples;
    record.tailSeconds = result.tailSeconds;
    record.channelMode = result.channelMode;
    fillStateFields();
    record.rendered = true;
    return true;
}

bool AudioDoctorJobRunner::prepareRenderInput (const juce::String& wetKey, std::shared_ptr<Asset>& input,
                                               juce::String& cause)
{
    juce::StringArray usedKeys;
    std::vector<std::shared_ptr<Asset>> sources;

    const auto letter = juce::jlimit (0, 2, sourceSlotForKey (wetKey) - wetA);
    for (const auto& key : parsedJob.render.routes[(size_t) letter].inputs)
    {
        const auto index = sourceSlotForKey (key);
        if (index >= dryAIndex && index <= dryCIndex && assets[(size_t) index] != nullptr)
        {
            usedKeys.add (key);
            sources.push_back (assets[(size_t) index]);
        }
    }

    // A reference run shares nothing: it renders a single source from a copy, as the workspace does.
    if (referenceRun && sources.size() == 1)
        sources.front() = std::make_shared<Asset> (*sources.front());

    return buildRenderInput (wetKey, usedKeys, sources, input, cause);
}

void AudioDoctorJobRunner::computeWetComparisons()
{
    for (int letter = 0; letter < 3; ++letter)
    {
        auto& wet = assets[(size_t) (wetAIndex + letter)];
        if (wet == nullptr)
            continue;

        const Asset* reference = assets[(size_t) (referenceAIndex + letter)].get();
        if (reference == nullptr)
            reference = assets[dryAIndex].get();
        if (reference == nullptr)
            continue;

        wet->groupDelay = computeGroupDelay (reference->buffer, wet->buffer, reference->sampleRate);
    }
}

} // namespace veldranix::audio_doctor
