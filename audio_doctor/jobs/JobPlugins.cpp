/*
 * Finds and checks the state a job names for a plug-in slot, sets the job's parameters, and gives
 * the runner its plug-in and WET comparison steps. State comes from a file or from base64 text and
 * ends in one PluginStateSource, whose loaded flag tells the plug-in step whether there are bytes
 * to apply. The runner's methods share its assets array: the plug-in step fills in WETs and render
 * references, and the comparisons read them afterwards, so loadPlugins must come before
 * computeWetComparisons for rendered WETs.
 */
#include "audio_doctor/jobs/JobPlugins.h"

#include "audio_doctor/export/PluginRouteObjects.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/WetComparison.h"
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
} // namespace

juce::String wetKeyForPluginKey (const juce::String& pluginKey)
{
    // The negative result for an unknown key is caught before the cast to PluginSlot, and the
    // caller gets an empty key.
    const auto slot = pluginSlotForKey (pluginKey);
    return slot < 0 ? juce::String() : sourceSlotKey (wetSlotOf ((PluginSlot) slot));
}

bool isBeamPresetFile (const JobPluginState& slotState, const juce::File& stateFile)
{
    // The extension alone does not decide, since other plug-ins may use the same ones. The slot's
    // names or the file's path must also match, and a file that matches neither goes on to be read
    // as ordinary state.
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

        // Tested before reading, so the user gets this explanation instead of a later failure when
        // the plug-in is handed bytes it cannot use.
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
            // Drops any bytes a failed read left behind, so that a state with loaded still false
            // carries no data.
            state.data.reset();
            cause = "Could not read state/preset file: " + stateText;
            return false;
        }

        state.loaded = true;
        state.source = slotState.statePath.value_or (juce::String()).isNotEmpty()    ? "statePath"
                       : slotState.presetPath.value_or (juce::String()).isNotEmpty() ? "presetPath"
                                                                                     : "preset";
        state.path = file.getFullPathName();
        state.bytes = (std::int64_t) state.data.getSize();
        state.hash = hashMemoryBlock (state.data);
        // With no label set yet, the file names the state: "Warm Pad.state" gives "Warm Pad".
        if (state.label.isEmpty())
            state.label = file.getFileNameWithoutExtension();
        cause = {};
        return true;
    }

    /** Reads the state the slot gives as text. */
    bool readPluginStateText (const JobPluginState& slotState, PluginStateSource& state, juce::String& cause)
    {
        const auto& base64 = slotState.pluginStateBase64;
        // The text is decoded straight into the state's data, so the size and hash below describe
        // the decoded bytes, not the base64 characters.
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
        // The first key that is present gives the label, even when its text is empty;
        // "base64_state" is used only when both are absent.
        state.label = slotState.preset.has_value()      ? *slotState.preset
                      : slotState.stateName.has_value() ? *slotState.stateName
                                                        : juce::String ("base64_state");
        cause = {};
        return true;
    }
} // namespace

bool readPluginStateSource (const JobPluginState& slotState, const JobPathResolver& resolve, PluginStateSource& state,
                            juce::String& cause)
{
    // Clears what the caller passed in, so a failure or a slot without state cannot leave an
    // earlier slot's bytes or loaded flag in place.
    state = {};

    // The state or preset path the slot names.
    auto stateText = slotState.statePath.has_value()    ? *slotState.statePath
                     : slotState.presetPath.has_value() ? *slotState.presetPath
                                                        : juce::String();
    const auto presetText = slotState.preset.value_or (juce::String());

    // A preset name that is not a file is only a label.
    if (stateText.isEmpty() && presetText.isNotEmpty())
    {
        // A preset "Warm Pad" that resolves to no file is not an error: the text becomes the
        // label, and the base64 state below still gets its turn. If it does resolve to a file,
        // that file is read as the state and the base64 text is ignored.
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

    // Having no state is a success. The loaded flag stays false, so the plug-in step skips
    // applying and the plug-in keeps the state it loaded with, possibly with a label set above.
    cause = {};
    return true;
}

bool applyJobPluginParameters (HostedPlugin& plugin, const std::vector<JobPluginParameter>& params,
                               juce::String& message)
{
    message = {};

    // Parameters are set in the job's order, so a repeated one is set again by its later entry.
    // The first failure stops the loop, and those already set are not rolled back.
    for (size_t i = 0; i < params.size(); ++i)
    {
        const bool byId = params[i].byId;
        const auto& text = params[i].key;

        if (text.trim().isEmpty())
        {
            // The number is the zero-based position in the job's array: "params[2]" is the third
            // entry.
            message = "params[" + juce::String (i) + "] has no id, name or index.";
            return false;
        }

        // Limited in double precision first: a huge number must not become an infinite float.
        auto value = params[i].value;
        // NaN and both infinities become 0, so positive infinity does not turn into 1. Finite
        // values are clamped: 1.7 gives 1 and -0.2 gives 0.
        value = std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : 0.0;

        // An id is the plug-in's own parameter id before it is anything else: a digit-only id
        // must not select the parameter at that position when the ids differ from positions.
        if (! (byId ? plugin.setParameterById (text, (float) value, message)
                    : plugin.setParameter (text, (float) value, message)))
            return false;
    }

    return true;
}

//==============================================================================
bool AudioDoctorJobRunner::loadPlugins()
{
    // The step reports through this local text, and the runner's own error is touched only on
    // failure.
    juce::String error;
    if (pluginStep().run (error))
        return true;

    setError (error);
    return false;
}

// Creates the step on first use and returns the same object afterwards, because the probes it
// started ahead are stored inside it and a second object would not have them. Its context refers
// to the runner's own arrays and its path rule captures the runner, so the step must not outlive
// the runner.
JobPluginStep& AudioDoctorJobRunner::pluginStep()
{
    if (plugInStep == nullptr)
        plugInStep = std::make_unique<JobPluginStep> (
            parsedJob, JobPluginContext { assets, plugins, pluginRecords,
                                          [this] (const juce::String& text) { return resolveJobPath (text, true); },
                                          referenceRun });
    return *plugInStep;
}

const Asset* jobWetComparisonReference (const AudioDoctorJob& job, const std::array<std::shared_ptr<Asset>, 9>& assets,
                                        int letter)
{
    // The letter indexes both the routes and the assets below, so anything outside 0 to 2 is
    // turned away here.
    if (letter < 0 || letter >= 3)
        return nullptr;

    // Keys that name no DRY slot are skipped, matching prepareRenderInput, which also takes only
    // DRY sources.
    std::vector<SourceSlot> routed;
    for (const auto& key : job.render.routes[(size_t) letter].inputs)
        if (const auto slot = sourceSlotForKey (key); isDrySlot (slot))
            routed.push_back ((SourceSlot) slot);

    // The render references follow the six source slots, so letter 1 reads index 7. That entry is
    // null when slot B rendered nothing, which is why the routed slots and the three DRY assets
    // are passed as well.
    return wetComparisonReference (assets[(size_t) (numSourceSlots + letter)].get(), routed,
                                   { assets[dryA].get(), assets[dryB].get(), assets[dryC].get() });
}

// Applies the shared rule to the runner's job and assets, so that the comparison and the
// manifest's route object name the same reference.
const Asset* AudioDoctorJobRunner::getWetComparisonReference (int letter) const
{
    return jobWetComparisonReference (parsedJob, assets, letter);
}

void AudioDoctorJobRunner::computeWetComparisons()
{
    // Stores each result in the WET asset itself. A slot without a WET is passed over, and a WET
    // with no reference is left as it was, without an error.
    for (int letter = 0; letter < 3; ++letter)
        if (auto& wet = assets[(size_t) (wetAIndex + letter)]; wet != nullptr)
            if (const auto* reference = getWetComparisonReference (letter))
                compareWetWithReference (*reference, *wet);
}

} // namespace veldranix::audio_doctor
