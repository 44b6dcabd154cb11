/*
 * Turns the DRY audio routed to a plug-in slot into that slot's WET, one render at a time. A
 * request passes its checks on the message thread, is packed into a job and handed to a worker,
 * and the worker's completion comes back to be stored or dropped. The record of the running render
 * links both ends: its serial tells whose completion has arrived, and its copy of the starting
 * conditions shows whether the workspace still matches. The busy flag is raised before the worker
 * starts and must be lowered on each way out, or no later render can begin.
 */
#include "audio_doctor/workspace/state/WorkspaceRenderer.h"

#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/workspace/state/RenderJob.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace veldranix::audio_doctor
{

namespace
{
    // Slot 0 gives "A" and slot 2 gives "C". There is no range check, so callers pass an index
    // that has already been validated.
    juce::String letterOf (int pluginSlot)
    {
        return juce::String::charToString ((juce::juce_wchar) ('A' + pluginSlot));
    }

    bool isPluginSlotIndex (int slot) noexcept { return slot >= 0 && slot < numPluginSlots; }

    juce::String joinedLabels (const std::vector<SourceSlot>& slots)
    {
        juce::StringArray labels;
        for (const auto slot : slots)
            labels.add (sourceSlotLabel (slot));
        return labels.joinIntoString ("+");
    }

    /** "a", "a and b", "a, b and c". */
    juce::String listOf (const juce::StringArray& items)
    {
        // An empty list must leave here, because the line below reads the last item. One item
        // comes back unchanged, without "and".
        if (items.size() <= 1)
            return items.joinIntoString ({});
        return items.joinIntoString (", ", 0, items.size() - 1) + " and " + items[items.size() - 1];
    }
} // namespace

// Words match anywhere in the text, not only as whole words, and one hit is enough. The list must
// stay in lower case because the text is lowered before the search.
double guessRenderTailSeconds (const juce::PluginDescription& description)
{
    static const char* const timeBasedWords[] = { "beam", "reverb", "space",    "delay",   "echo",      "haze",
                                                  "taps", "grains", "timeless", "shimmer", "diffusion", "granular" };

    // Of the bundle's path only its own name counts: the folders it is installed in say nothing of the plug-in
    // (a bundle under ".../workspace/..." is no reverb).
    const auto bundleName = description.fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);
    // The spaces between the parts keep a listed word from forming across the end of one field and
    // the start of the next.
    const auto text =
        (description.name + " " + description.descriptiveName + " " + description.manufacturerName + " " + bundleName)
            .toLowerCase();
    for (const auto* word : timeBasedWords)
        if (text.contains (word))
            return 8.0;
    return 2.0;
}

//==============================================================================
WorkspaceRenderer::WorkspaceRenderer (AudioDoctorWorkspaceState& s) : state (s) {}

WorkspaceRenderer::~WorkspaceRenderer() { shutDown(); }

// The order matters: the token goes false first, so a completion arriving during or after the wait
// is dropped, and the cancel comes before the wait, so the worker can end within it.
void WorkspaceRenderer::shutDown (int waitMs)
{
    aliveToken->store (false);
    cancelRender();
    // A worker still inside a plug-in after the bound owns everything it uses and ends on its own.
    renderThread.stop (std::max (0, waitMs));
    // The completion that would normally clear the flag is now ignored, so it is cleared here.
    state.renderBusy = false;
}

void WorkspaceRenderer::releaseHeldCompletions()
{
    // The list is emptied into a local one first: onRenderFinished may put a completion back into
    // heldCompletions when holding is still asked for, which would disturb a loop running over the
    // member itself.
    auto held = std::move (heldCompletions);
    heldCompletions.clear();
    for (auto& completion : held)
        onRenderFinished (std::move (completion));
}

// Only raises the flag on the shared progress. The busy state lasts until the completion arrives
// in onRenderFinished, which reports the cancel.
void WorkspaceRenderer::cancelRender()
{
    if (running.progress != nullptr)
        running.progress->cancel();
}

std::thread WorkspaceRenderer::startWorker (std::function<void()> body) { return std::thread (std::move (body)); }

void WorkspaceRenderer::setStatus (const juce::String& text)
{
    if (onStatus)
        onStatus (text);
}

void WorkspaceRenderer::notifyStateChanged()
{
    if (onStateChanged)
        onStateChanged();
}

//==============================================================================
void WorkspaceRenderer::collectRoutedSources (int pluginSlot, std::vector<SourceSlot>& slots,
                                              std::vector<const Asset*>& assets) const
{
    // Both lists are refilled together and stay parallel: assets[i] belongs to slots[i]. A routed
    // DRY with nothing loaded is skipped, so they can be shorter than the routing.
    slots.clear();
    assets.clear();
    for (const auto dry : state.routing.getRoutedInputs (pluginSlot))
        if (const auto* asset = state.getSource (dry))
        {
            slots.push_back (dry);
            assets.push_back (asset);
        }
}

// The names are filled in even when the check fails; only the return value tells whether the lists
// can be rendered.
bool WorkspaceRenderer::checkRenderInput (int pluginSlot, std::vector<SourceSlot>& slots,
                                          std::vector<const Asset*>& assets, juce::String& mixName,
                                          juce::String& mixSourcePath, juce::String& error) const
{
    const auto letter = letterOf (RenderRouting::rowOf (pluginSlot));
    collectRoutedSources (pluginSlot, slots, assets);

    const auto labels = joinedLabels (slots);
    mixName = "Plugin " + letter + " input " + labels;
    mixSourcePath = "mixed:" + labels;
    return checkRenderInputSources (assets, "Load at least one routed DRY source before Render " + letter + ".", error);
}

// The mix is built only after the check has passed. The reason is gathered in a local string, so
// error is left untouched on success.
bool WorkspaceRenderer::prepareRenderInput (int pluginSlot, std::unique_ptr<Asset>& input, juce::String& error) const
{
    std::vector<SourceSlot> slots;
    std::vector<const Asset*> assets;
    juce::String mixName, mixSourcePath, cause;
    if (checkRenderInput (pluginSlot, slots, assets, mixName, mixSourcePath, cause)
        && buildRenderInput (assets, mixName, mixSourcePath, {}, input, cause))
        return true;

    error = cause;
    return false;
}

void WorkspaceRenderer::renderPluginSlot (int pluginSlot)
{
    if (! isPluginSlotIndex (pluginSlot) || ! aliveToken->load())
        return;

    const auto letter = letterOf (pluginSlot);

    // Only checked here: the audio is copied while the render runs (RenderInputCopy).
    std::vector<SourceSlot> inputSlots;
    std::vector<const Asset*> inputAssets;
    juce::String mixName, mixSourcePath, inputError;
    // Checked before the busy test, so that a press during another render reports missing or
    // unsuitable input instead of advising to try again later.
    const bool prepared = checkRenderInput (pluginSlot, inputSlots, inputAssets, mixName, mixSourcePath, inputError);

    if (isBusy())
    {
        setStatus (prepared ? "Render " + letter + " was not started: Plugin " + letterOf (running.pluginSlot)
                                  + " is still rendering. Press Render " + letter + " again when it has finished."
                            : inputError);
        return;
    }

    if (! prepared)
    {
        setStatus (inputError);
        return;
    }

    auto& plugin = state.hostedPlugins[(size_t) pluginSlot];
    if (! plugin.loaded)
    {
        setStatus ("Render " + letter + " was not started: Plugin " + letter
                   + " is empty. Choose a VST3 plugin for slot " + letter + " first.");
        return;
    }

    // The previous render's completion has been handled: its thread has nothing left but to end.
    renderThread.stop (stopTimeoutMs);

    const auto description = plugin.getDescription();
    juce::MemoryBlock captured;
    juce::String captureError;
    // The state is captured before the busy flag is raised, so a failure can return with nothing
    // to undo.
    if (! plugin.captureState (captured, captureError))
    {
        setStatus (captureError);
        return;
    }

    state.parkOtherPluginInstances (pluginSlot);

    // Raised before the notification, so that listeners asking isBusy() already get true.
    state.renderBusy = true;
    notifyStateChanged();

    const auto routeLabel = state.routing.getRouteLabel (pluginSlot);
    setStatus ("Rendering Plugin " + letter + " from " + routeLabel + "...");

    auto job =
        makeRenderJob (pluginSlot, routeLabel, inputSlots, mixName, mixSourcePath, description, std::move (captured));
    // Must come before the thread starts: a completion is accepted only when its serial equals the
    // one noted here.
    noteRunningRender (*job, inputSlots, description);

    try
    {
        // The lambda holds its own share of the job, which keeps the job alive for a worker that
        // outlasts the renderer.
        renderThread.start ([job] { job->run(); },
                            [this] (std::function<void()> body) { return startWorker (std::move (body)); });
    }
    catch (const std::exception& e)
    {
        // No worker runs, so no completion will come to lower the flag. Dropping the progress also
        // makes getProgress() return 0 and cancelRender() do nothing.
        running.progress = nullptr;
        state.renderBusy = false;
        setStatus ("Render " + letter + " could not start: " + juce::String (e.what()));
        notifyStateChanged();
    }
}

std::shared_ptr<RenderJob> WorkspaceRenderer::makeRenderJob (int pluginSlot, const juce::String& routeLabel,
                                                             const std::vector<SourceSlot>& inputSlots,
                                                             const juce::String& mixName,
                                                             const juce::String& mixSourcePath,
                                                             const juce::PluginDescription& description,
                                                             juce::MemoryBlock captured)
{
    auto job = std::make_shared<RenderJob>();
    job->finished = [this] (RenderCompletion completion) { onRenderFinished (std::move (completion)); };
    job->pluginSlot = pluginSlot;
    job->routeLabel = routeLabel;
    std::vector<Asset*> inputSources;
    // These pointers are borrowed; the state keeps ownership of the sources.
    for (const auto slot : inputSlots)
        inputSources.push_back (state.sources[(size_t) slot].get());
    job->input = std::make_shared<RenderInputCopy> (inputSlots, inputSources, mixName, mixSourcePath);
    // Looks the routed sources up afresh at each call instead of keeping pointers from the press,
    // since a source may have been replaced or unloaded meanwhile.
    job->readSources = [this, pluginSlot] (std::vector<SourceSlot>& slots, std::vector<const Asset*>& assets)
    { collectRoutedSources (pluginSlot, slots, assets); };
    job->description = description;
    job->fallbackTailSeconds = guessRenderTailSeconds (description);
    job->outputGainDb = state.outputGainDb[(size_t) pluginSlot];
    job->state = std::move (captured);
    job->aliveToken = aliveToken;
    job->progress = std::make_shared<TaskProgress>();
    job->messageThreadTimeoutMs = messageThreadTimeoutMs;
    // Serials start at 1 while an unused RenderStart has 0. If render 1 reports after render 2 was
    // noted, 1 differs from 2 and the result is dropped.
    job->serial = nextSerial++;
    return job;
}

void WorkspaceRenderer::noteRunningRender (const RenderJob& job, const std::vector<SourceSlot>& inputSlots,
                                           const juce::PluginDescription& description)
{
    running = {};
    running.serial = job.serial;
    running.pluginSlot = job.pluginSlot;
    running.routing = state.routing;
    running.outputGainDb = job.outputGainDb;
    running.pluginIdentifier = description.createIdentifierString();
    running.progress = job.progress;
    running.usedInputs = inputSlots;
}

//==============================================================================
juce::String WorkspaceRenderer::describeChangedInputs (const RenderCompletion& completion) const
{
    const auto slot = completion.pluginSlot;
    juce::StringArray changed;

    // Only this slot's routes and the shared mix mode count, so rerouting another slot does not
    // discard the result. When the routing did change, the sources are not compared, as a
    // difference there may just follow from it.
    const bool routingChanged = state.routing.routes[(size_t) slot] != running.routing.routes[(size_t) slot]
                                || state.routing.mixMode != running.routing.mixMode;
    if (routingChanged)
    {
        changed.add ("routing");
    }
    else
    {
        std::vector<SourceSlot> slots;
        std::vector<const Asset*> assets;
        collectRoutedSources (slot, slots, assets);
        // The null test must precede the audio comparison, which dereferences the reference.
        if (completion.inputChanged || slots != running.usedInputs || completion.reference == nullptr
            || ! isSameRenderInputAudio (assets, *completion.reference))
            changed.add ("DRY sources");
    }

    // Gains less than 0.001 dB apart count as equal: -6.0 against -6.0005 passes, -6.0 against
    // -5.9 is reported.
    if (std::abs (state.outputGainDb[(size_t) slot] - completion.outputGainDb) >= 0.001)
        changed.add ("output gain");

    const auto& plugin = state.hostedPlugins[(size_t) slot];
    // Compares which plug-in is loaded, not its settings: turning a parameter during the render
    // does not discard the result, which was made from the state captured at the start.
    if (! plugin.loaded || plugin.getDescription().createIdentifierString() != running.pluginIdentifier)
        changed.add ("plugin");

    return listOf (changed);
}

void WorkspaceRenderer::onRenderFinished (RenderCompletion completion)
{
    // The completion's own token is tested before the renderer's record is read.
    if (completion.aliveToken == nullptr || ! completion.aliveToken->load() || completion.serial != running.serial
        || completion.result == nullptr)
        return;

    // Held before the busy flag is lowered, so no new render can start and overwrite the record
    // this completion is still to be compared with.
    if (shouldHoldCompletions != nullptr && shouldHoldCompletions())
    {
        heldCompletions.push_back (std::move (completion));
        return;
    }

    state.renderBusy = false;

    const auto slot = completion.pluginSlot;
    const auto letter = letterOf (slot);
    auto& result = *completion.result;

    // A cancel pressed while the render still showed as running holds, even where the render thread had just
    // finished before it heard of the cancel: the result is dropped and every slot stays as it was.
    const bool cancelled = running.progress != nullptr && running.progress->isCancelled();
    // The cancel is tested ahead of the error, so a cancelled render reports the cancel even when
    // its result also carries an error text.
    if (cancelled || result.error.isNotEmpty())
    {
        setStatus (cancelled ? "Render " + letter + " cancelled. " + sourceSlotLabel (wetA + slot) + " is unchanged."
                             : result.error);
        notifyStateChanged();
        return;
    }

    if (const auto changed = describeChangedInputs (completion); changed.isNotEmpty())
    {
        setStatus ("Render " + letter + " finished, but its " + changed
                   + " changed while it rendered: the result was "
                     "discarded. Render "
                   + letter + " again.");
        notifyStateChanged();
        return;
    }

    // The output gain, the analyses and the group delay against the reference were applied and
    // computed on the render thread (RenderJob::run): the WET only moves into its slot here.
    if (beforeSourcesChange != nullptr)
        beforeSourcesChange();
    // The assignment destroys the previous WET, so pointers to it end here. Dropped results have
    // returned above and never disturb its readers.
    state.sources[(size_t) wetSlotOf ((PluginSlot) slot)] = std::make_unique<Asset> (std::move (result.asset));
    // The rendered input becomes the render reference: taken over when this completion is its
    // last holder (the render thread lets go of it before it posts), copied otherwise.
    auto& reference = *completion.reference;
    // The reference cannot be null here: describeChangedInputs reports a change when it is, and
    // only an empty answer gets this far.
    state.renderReferences[(size_t) slot] = completion.reference.use_count() == 1
                                                ? std::make_unique<Asset> (std::move (reference))
                                                : std::make_unique<Asset> (reference);
    state.renderLatencySamples[(size_t) slot] = result.latencySamples;
    state.renderTailSeconds[(size_t) slot] = result.tailSeconds;
    state.renderedDescriptions[(size_t) slot] = result.description;
    state.rendered[(size_t) slot] = true;

    const auto gainPart = std::abs (completion.outputGainDb) >= 0.001
                              ? " | output gain " + formatOutputGain (completion.outputGainDb)
                              : juce::String();
    // A WET that no display position shows changes no chart: the status says it is ready and how to show it.
    const auto wet = wetSlotOf ((PluginSlot) slot);
    const bool displayed =
        std::find (state.displaySlots.begin(), state.displaySlots.end(), wet) != state.displaySlots.end();
    const auto displayPart = displayed ? juce::String()
                                       : " | " + sourceSlotLabel (wet)
                                             + " is ready but not displayed: show it at "
                                               "Display 2 or 3 (Bus button)";
    setStatus ("Rendered Wet " + letter + " from " + completion.routeLabel + ": " + result.description.name + gainPart
               + " | latency compensated " + juce::String (result.latencySamples) + " samples" + displayPart);
    // Sent last, so that listeners see the WET, its reference and its render record together.
    notifyStateChanged();
}

} // namespace veldranix::audio_doctor
