#pragma once

#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/state/RenderCompletion.h"
#include "platform/WorkerThread.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace veldranix::audio_doctor
{

struct RenderJob;

/** The fallback tail of a render: 8 s when the plug-in's name, descriptive name, maker or bundle
    name (not the folders above it), lower-cased, contains one of the words of time-based effects ("reverb", "delay", "echo",
    ...), else 2 s. A plug-in that reports a finite positive tail gets that instead (the engine's rule). */
double guessRenderTailSeconds (const juce::PluginDescription& description);

/** The workspace's background render: "Render A/B/C" turns the DRY audio routed to a plug-in slot
    into that slot's WET source on one worker thread, through the engine's offline render.

    The message thread checks the input, notes the routed DRY sources (RenderInputCopy), captures
    the plug-in's state and starts the worker, which owns a RenderJob and posts a RenderCompletion
    back. The worker takes the input first: the message thread copies the audio into room the
    worker made, in pieces between which the window paints, and the worker checks the copy against
    the audio at the press and mixes several sources (the one routed DRY copied, or the equal-gain
    mix of several). The completion stores the WET (after the output gain), its render
    reference and the slot's render record, unless the render failed or its inputs (routed DRY
    audio, routing, output gain, plug-in) changed while it ran: such a result is dropped and the
    status line says why.

    A running render publishes its progress (the block loop, then the analysis of the WET) for the
    window's timer to poll, and the user can cancel it: it stops at its next block or analysis step,
    its result is dropped and every slot stays as it was ("Render A cancelled. WET A is unchanged.").

    Destroying the renderer stops a running render: the render is cancelled (it stops at its next
    block or message-thread wait) and the destructor waits for the worker at most stopTimeoutMs,
    then lets it finish on its own (a plug-in stuck in its processing cannot hold the workspace);
    a completion that arrives later finds the alive token false and does nothing. This also holds
    when the message loop has already stopped.

    Message thread only, apart from the worker itself. */
class WorkspaceRenderer
{
public:
    /** How long the destructor waits for a cancelled render to end before leaving it behind. */
    static constexpr int stopTimeoutMs = 150;

    explicit WorkspaceRenderer (AudioDoctorWorkspaceState& state);
    /** Shuts down (see shutDown). */
    virtual ~WorkspaceRenderer();

    /** Stops for good: later results are dropped, a running render is cancelled and waited for at
        most waitMs, and the busy flag is cleared. Its owner calls this first when it goes. */
    void shutDown (int waitMs = stopTimeoutMs);

    WorkspaceRenderer (const WorkspaceRenderer&) = delete;
    WorkspaceRenderer& operator= (const WorkspaceRenderer&) = delete;

    /** Replaces the status line. */
    std::function<void (const juce::String&)> onStatus;
    /** The state changed (busy flag, WET, render record): buttons, controls and a repaint. */
    std::function<void()> onStateChanged;

    /** Starts a render of plug-in slot 0..2, or says in the status line why it cannot. */
    void renderPluginSlot (int pluginSlot);

    /** The render input of the slot: the one loaded routed DRY copied, or the loaded routed DRYs
        mixed ("Plugin X input DRY A+DRY B", source path "mixed:DRY A+DRY B"). False with the
        reason in error when no routed DRY is loaded or their rates differ by more than 1 Hz. */
    bool prepareRenderInput (int pluginSlot, std::unique_ptr<Asset>& input, juce::String& error) const;

    /** The completion of a render, on the message thread. */
    void onRenderFinished (RenderCompletion completion);

    bool isBusy() const noexcept { return state.renderBusy.load(); }

    /** How far the running render has come (0 .. 1; 0 when none runs). Any thread. */
    float getProgress() const noexcept { return running.progress != nullptr ? running.progress->get() : 0.0f; }

    /** The plug-in slot of the running render, or -1. */
    int getRenderingSlot() const noexcept { return isBusy() ? running.pluginSlot : -1; }

    /** Asks the running render to stop; its completion then says so and changes nothing. */
    void cancelRender();

    /** While this answers true (the workspace is being read by an export), a finished render's
        completion waits; releaseHeldCompletions() then handles it. */
    std::function<bool()> shouldHoldCompletions;

    /** Called on the message thread just before a finished render puts its WET into its slot, so that whatever
        reads the sources in place can stop first. */
    std::function<void()> beforeSourcesChange;
    void releaseHeldCompletions();

    /** The bound of each wait of a render for the message thread (the engine's default). */
    int messageThreadTimeoutMs = defaultMessageThreadTimeoutMs;

protected:
    /** Starts the worker thread on the body; throws std::system_error when no thread can be made. */
    virtual std::thread startWorker (std::function<void()> body);

private:
    /** What a running render started from: a result is only stored when it still holds. */
    struct RenderStart
    {
        std::uint64_t serial = 0;
        int pluginSlot = 0;
        RenderRouting routing;
        double outputGainDb = 0.0;
        juce::String pluginIdentifier;
        std::vector<SourceSlot> usedInputs;
        std::shared_ptr<TaskProgress> progress; // shared with the render's job
    };

    /** The routed sources of the slot (collectRoutedSources), the name and source path their mix
        would have, and whether they can make a render input (else the reason in error). */
    bool checkRenderInput (int pluginSlot, std::vector<SourceSlot>& slots, std::vector<const Asset*>& assets,
                           juce::String& mixName, juce::String& mixSourcePath, juce::String& error) const;

    /** The loaded routed DRY slots of a plug-in slot and their assets, in DRY order. */
    void collectRoutedSources (int pluginSlot, std::vector<SourceSlot>& slots, std::vector<const Asset*>& assets) const;

    /** The job that renders the routed sources of a plug-in slot through its plug-in, with the
        plug-in's captured state: built on the message thread, then owned by the render thread. */
    std::shared_ptr<RenderJob> makeRenderJob (int pluginSlot, const juce::String& routeLabel,
                                              const std::vector<SourceSlot>& inputSlots, const juce::String& mixName,
                                              const juce::String& mixSourcePath,
                                              const juce::PluginDescription& description, juce::MemoryBlock captured);

    /** Notes what the job starts from, so that its result is only stored while that still holds. */
    void noteRunningRender (const RenderJob& job, const std::vector<SourceSlot>& inputSlots,
                            const juce::PluginDescription& description);

    /** Why a finished render no longer matches the workspace (empty when it still does). */
    juce::String describeChangedInputs (const RenderCompletion& completion) const;

    void setStatus (const juce::String& text);
    void notifyStateChanged();

    AudioDoctorWorkspaceState& state;

    platform::WorkerThread renderThread;
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);

    RenderStart running;
    std::uint64_t nextSerial = 1;
    std::vector<RenderCompletion> heldCompletions;
};

} // namespace veldranix::audio_doctor
