#include "audio_doctor/jobs/JobPluginStep.h"

#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/jobs/JobPlugins.h"

#include <optional>

namespace veldranix::audio_doctor
{

namespace
{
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

JobPluginStep::JobPluginStep (const AudioDoctorJob& jobToRun, JobPluginContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

bool JobPluginStep::failWith (const juce::String& message)
{
    error = message;
    return false;
}

bool JobPluginStep::run (juce::String& errorText)
{
    // The tail is one setting of the whole job: a bad value stops the step before any slot.
    if (job.render.tailError.isNotEmpty())
    {
        errorText = job.render.tailError;
        return false;
    }

    // Every slot is processed whatever the ones before did; the last failure is the step's error.
    error = {};
    bool ok = true;
    for (int slot = 0; slot < 3; ++slot)
        if (! runPluginSlot (pluginSlotKey (slot), context.plugins[(size_t) slot],
                             context.assets[(size_t) (wetA + slot)], context.records[(size_t) slot]))
            ok = false;

    errorText = error;
    return ok;
}

void JobPluginStep::startProbes()
{
    for (size_t slot = 0; slot < probesAhead.size(); ++slot)
    {
        const auto& pathText = job.plugins[slot].path;
        if (pathText.isEmpty())
            continue;

        juce::String ignored;
        const auto bundle = context.resolvePath (pathText);
        if (! checkVst3BundlePath (bundle, pathText, ignored) || ! bundle.exists())
            continue;

        probesAhead[slot].bundle = bundle;
        probesAhead[slot].outcome =
            std::async (std::launch::async, [bundle] { return probePluginBundleOutcome (bundle); });
    }
}

bool JobPluginStep::runPluginSlot (const juce::String& key, HostedPlugin& plugin, std::shared_ptr<Asset>& wetSlot,
                                   JobPluginRecord& record)
{
    // The slot's plug-in path; a slot without one is skipped.
    const auto slotIndex = (size_t) juce::jmax (0, pluginSlotForKey (key));
    const auto& slot = job.plugins[slotIndex];
    if (slot.path.isEmpty())
        return true;

    // The render input comes first, so that the plug-in is set up once, at the rate it renders at and the
    // render's block size, and reports that set-up. Without one it is set up as for editing, and the
    // render fails below as before.
    const auto renders = job.render.rendersSlot[slotIndex];
    const auto wetKey = wetKeyForPluginKey (key);
    std::shared_ptr<Asset> input;
    juce::String inputError;
    const auto haveInput = renders && prepareRenderInput (wetKey, input, inputError) && input != nullptr;
    if (haveInput)
        plugin.setProcessingSetUp (input->sampleRate, offlineRenderBlockSize);

    PluginStateSource state;
    juce::MemoryBlock captured;
    if (! preparePluginSlot (key, slot, probesAhead[slotIndex], plugin, state, captured))
        return false;

    // Record what was loaded.
    record.description = plugin.getDescription();
    recordPluginState (record, state);

    // Whether this slot renders at all.
    if (! renders)
        return true;

    if (! haveInput)
    {
        failWith ("Render " + key + " input failed: " + inputError);
        return false;
    }

    return renderPluginSlot (key, plugin, captured, std::move (input), wetSlot, record);
}

bool JobPluginStep::preparePluginSlot (const juce::String& key, const JobPluginSlot& slot, ProbeAhead& ahead,
                                       HostedPlugin& plugin, PluginStateSource& state, juce::MemoryBlock& captured)
{
    // Load the bundle (only a .vst3 bundle is ever loaded).
    const auto& pathText = slot.path;
    juce::String message;
    const auto bundle = context.resolvePath (pathText);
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
        failWith ("Load " + key + " failed: " + message);
        return false;
    }

    // The state the slot names.
    const JobPathResolver& resolve = context.resolvePath;
    if (! readPluginStateSource (slot.state, resolve, state, message))
    {
        failWith ("Load " + key + " state failed: " + message);
        return false;
    }

    // Apply it.
    if (state.loaded && ! applyPluginStateBytes (plugin, state.data, message))
    {
        failWith ("Apply " + key + " state failed: " + message);
        return false;
    }

    // The parameters the job sets.
    if (! applyJobPluginParameters (plugin, slot.params, message))
    {
        failWith ("Set " + key + " parameter failed: " + message);
        return false;
    }

    // Capture the state the render will start from.
    if (! plugin.captureState (captured, message))
    {
        failWith ("Capture " + key + " state failed: " + message);
        return false;
    }

    return true;
}

bool JobPluginStep::renderPluginSlot (const juce::String& key, HostedPlugin& plugin, const juce::MemoryBlock& captured,
                                      std::shared_ptr<Asset> input, std::shared_ptr<Asset>& wetSlot,
                                      JobPluginRecord& record)
{
    const auto wetKey = wetKeyForPluginKey (key);

    // Render with the job's tail.
    auto result = plugin.renderOffline (*input, &captured, job.render.tailSeconds);
    if (result.error.isNotEmpty())
    {
        failWith ("Render " + key + " failed: " + result.error);
        return false;
    }

    // The WET and its render reference.
    auto wet = std::make_unique<Asset> (std::move (result.asset));
    wet->name = slotTokenLabel (wetKey) + " " + wet->name;
    wetSlot = std::move (wet);

    const auto letter = sourceSlotForKey (wetKey) - wetA;
    context.assets[(size_t) (numSourceSlots + letter)] = std::move (input);

    record.description = result.description;
    record.latencySamples = result.latencySamples;
    record.tailSeconds = result.tailSeconds;
    record.channelMode = result.channelMode;
    record.rendered = true;
    return true;
}

bool JobPluginStep::prepareRenderInput (const juce::String& wetKey, std::shared_ptr<Asset>& input, juce::String& cause)
{
    juce::StringArray usedKeys;
    std::vector<std::shared_ptr<Asset>> sources;

    const auto letter = juce::jlimit (0, 2, sourceSlotForKey (wetKey) - wetA);
    for (const auto& key : job.render.routes[(size_t) letter].inputs)
    {
        const auto index = sourceSlotForKey (key);
        if (index >= dryA && index <= dryC && context.assets[(size_t) index] != nullptr)
        {
            usedKeys.add (key);
            sources.push_back (context.assets[(size_t) index]);
        }
    }

    // A reference run shares nothing: it renders a single source from a copy, as the workspace does.
    if (context.referenceRun && sources.size() == 1)
        sources.front() = std::make_shared<Asset> (*sources.front());

    return buildRenderInput (wetKey, usedKeys, sources, input, cause);
}

} // namespace veldranix::audio_doctor
