#include "audio_doctor/jobs/JobPlugins.h"

#include "audio_doctor/export/PluginRouteObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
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

    /** Records the state a slot loaded. */
    void recordPluginState (JobPluginRecord& record, const PluginStateSource& state)
    {
        record.stateLoaded = state.loaded;
        record.stateSource = state.source;
        record.statePath = state.path;
        record.stateHash = state.hash;
        record.stateBytes = state.bytes;
        record.stateLabel = state.label;
    }
} // namespace

juce::String wetKeyForPluginKey (const juce::String& pluginKey)
{
    const auto slot = pluginSlotForKey (pluginKey);
    return slot < 0 ? juce::String() : sourceSlotKey (wetSlotOf ((PluginSlot) slot));
}

bool isBeamPresetFile (const JobPluginState& slotState, const juce::File& stateFile)
{
    const auto extension = stateFile.getFileExtension().toLowerCase();
    if (extension != ".preset" && extension != ".nodepreset")
        return false;

    const auto slotText = slotState.slotText.toLowerCase();
    if (slotText.contains ("beam") || slotText.contains ("lunacy audio"))
        return true;

    const auto fileText = (stateFile.getFullPathName() + " " + stateFile.getFileName()).toLowerCase();
    return fileText.contains ("lunacy audio/beam");
}

namespace
{
    /** Reads a state file the slot names, whole, after its size is checked. */
    bool readPluginStateFile (const JobPluginState& slotState, const juce::String& stateText,
                              const JobPathResolver& resolve, PluginStateSource& state, juce::String& cause)
    {
        const auto file = resolve (stateText);
        if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.exists())
        {
            cause = "State/preset file not found: " + stateText;
            return false;
        }

        if (isBeamPresetFile (slotState, file))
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
        state.source = slotState.statePath.value_or (juce::String()).isNotEmpty()  ? "statePath"
                     : slotState.presetPath.value_or (juce::String()).isNotEmpty() ? "presetPath"
                                                                                   : "preset";
        state.path = file.getFullPathName();
        state.bytes = (std::int64_t) state.data.getSize();
        state.hash = hashMemoryBlock (state.data);
        if (state.label.isEmpty())
            state.label = file.getFileNameWithoutExtension();
        cause = {};
        return true;
    }

    /** Reads the state the slot gives as text. */
    bool readPluginStateText (const JobPluginState& slotState, PluginStateSource& state, juce::String& cause)
    {
        const auto& base64 = slotState.pluginStateBase64;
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
        state.label = slotState.preset.has_value()    ? *slotState.preset
                    : slotState.stateName.has_value() ? *slotState.stateName
                                                      : juce::String ("base64_state");
        cause = {};
        return true;
    }
} // namespace

bool readPluginStateSource (const JobPluginState& slotState, const JobPathResolver& resolve,
                            PluginStateSource& state, juce::String& cause)
{
    state = {};

    // The state or preset path the slot names.
    auto stateText = slotState.statePath.has_value()  ? *slotState.statePath
                   : slotState.presetPath.has_value() ? *slotState.presetPath
                                                      : juce::String();
    const auto presetText = slotState.preset.value_or (juce::String());

    // A preset name that is not a file is only a label.
    if (stateText.isEmpty() && presetText.isNotEmpty())
    {
        const auto presetFile = resolve (presetText);
        if (presetFile.getFullPathName().isNotEmpty() && presetFile.existsAsFile())
            stateText = presetText;
        else
            state.label = presetText;
    }

    // A state file, or the state as text.
    if (stateText.isNotEmpty())
        return readPluginStateFile (slotState, stateText, resolve, state, cause);

    if (slotState.pluginStateBase64.isNotEmpty())
        return readPluginStateText (slotState, state, cause);

    cause = {};
    return true;
}

bool applyJobPluginParameters (HostedPlugin& plugin, const std::vector<JobPluginParameter>& params,
                               juce::String& message)
{
    message = {};

    for (size_t i = 0; i < params.size(); ++i)
    {
        const bool byId = params[i].byId;
        const auto& text = params[i].key;

        if (text.trim().isEmpty())
        {
            message = "params[" + juce::String (i) + "] has no id, name or index.";
            return false;
        }

        // Limited in double precision first: a huge number must not become an infinite float.
        auto value = params[i].value;
        value = std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : 0.0;

        // An id is the plug-in's own parameter id before it is anything else: a digit-only id
        // must not select the parameter at that position when the ids differ from positions.
        if (! (byId ? plugin.setParameterById (text, (float) value, message)
                    : plugin.setParameter (text, (float) value, message)))
            return false;
    }

    return true;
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
    if (slot.path.isEmpty())
        return true;

    PluginStateSource state;
    juce::MemoryBlock captured;
    if (! preparePluginSlot (key, slot, pluginProbesAhead[slotIndex], plugin, state, captured))
        return false;

    // Record what was loaded.
    record.description = plugin.getDescription();
    recordPluginState (record, state);

    // Whether this slot renders at all.
    if (! parsedJob.render.rendersSlot[slotIndex])
        return true;

    return renderPluginSlot (key, plugin, captured, wetSlot, record);
}

bool AudioDoctorJobRunner::preparePluginSlot (const juce::String& key, const JobPluginSlot& slot, ProbeAhead& ahead,
                                              HostedPlugin& plugin, PluginStateSource& state,
                                              juce::MemoryBlock& captured)
{
    // Load the bundle (only a .vst3 bundle is ever loaded).
    const auto& pathText = slot.path;
    juce::String message;
    const auto bundle = resolveJobPath (pathText, true);
    // A bundle is test-loaded in a process of its own before it is loaded into this one, so a
    // bundle that crashes or hangs while loading ends this slot with an error, not the job. The
    // probe started while the sources loaded is used when it was started for this bundle.
    std::optional<PluginProbeOutcome> probedAhead;
    if (ahead.outcome.valid())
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
    const JobPathResolver resolve = [this] (const juce::String& text) { return resolveJobPath (text, true); };
    if (! readPluginStateSource (slot.state, resolve, state, message))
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
    if (! applyJobPluginParameters (plugin, slot.params, message))
    {
        setError ("Set " + key + " parameter failed: " + message);
        return false;
    }

    // Capture the state the render will start from.
    if (! plugin.captureState (captured, message))
    {
        setError ("Capture " + key + " state failed: " + message);
        return false;
    }

    return true;
}

bool AudioDoctorJobRunner::renderPluginSlot (const juce::String& key, HostedPlugin& plugin,
                                             const juce::MemoryBlock& captured, std::shared_ptr<Asset>& wetSlot,
                                             JobPluginRecord& record)
{
    // The render input from the routed DRY sources (a single one is rendered from where it is).
    const auto wetKey = wetKeyForPluginKey (key);
    std::shared_ptr<Asset> input;
    juce::String message;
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
