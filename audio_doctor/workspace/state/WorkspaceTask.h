#pragma once

#include "audio_doctor/engine/TaskProgress.h"
#include "platform/WorkerThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** The workspace's long work besides rendering (loading a file into a slot, opening a project,
    writing an export), one piece at a time on a worker thread, so that the window keeps painting
    and answering while it runs.

    The work runs on the worker with a TaskProgress that it fills and that the window's timer polls
    (getProgress); cancel() asks it to stop at its next check. It returns what the message thread is
    to do with its result (the finish), which is posted back and run there, unless the task has
    been shut down meanwhile (an alive token, checked on the message thread). A finish is always
    posted, also for cancelled or failed work, so isRunning() stays true until the message thread
    has heard that the worker is done: a new task never starts while an old worker still runs.

    When the owner goes, running work is cancelled and waited for at most stopTimeoutMs, then left
    to end on its own: the work must own, or share the ownership of, everything it touches (a file
    in, an asset out, the workspace an export reads in place), and its finish never runs then.

    Message thread only, apart from the work itself. */
class WorkspaceTask
{
public:
    /** What the message thread does with the work's result. */
    using Finish = std::function<void()>;
    /** The work, on the worker: fills the progress, checks its cancel flag, returns the finish. */
    using Work = std::function<Finish (TaskProgress&)>;

    /** How long the owner waits for cancelled work to end before leaving it behind. */
    static constexpr int stopTimeoutMs = 150;

    WorkspaceTask() = default;
    /** Shuts down (see shutDown). */
    ~WorkspaceTask();

    WorkspaceTask (const WorkspaceTask&) = delete;
    WorkspaceTask& operator= (const WorkspaceTask&) = delete;

    /** Starts the work with a short text of what it does ("Loading kick.wav into DRY A"), unless
        a task is running. False when it did not start (one is running, or no thread could be made:
        onStatus then says so). */
    bool start (const juce::String& description, Work work);

    /** True from start() until its finish has run on the message thread. */
    bool isRunning() const noexcept { return running; }

    /** The text given to start() (kept after the end). */
    const juce::String& getDescription() const noexcept { return description; }

    /** How far the running task has come, 0 .. 1. */
    float getProgress() const noexcept { return progress != nullptr ? progress->get() : 0.0f; }

    /** Asks the running work to stop; its finish then reports the cancellation. */
    void cancel();

    /** True when the running (or last) task was asked to stop. */
    bool wasCancelled() const noexcept { return progress != nullptr && progress->isCancelled(); }

    /** Stops for good: the running work is cancelled and waited for at most waitMs (see the class
        notes), and no finish runs any more. True when no work is left running. The owner calls
        this first when it goes. */
    bool shutDown (int waitMs = stopTimeoutMs);

    /** Said when a task could not start or its work failed with an exception. */
    std::function<void (const juce::String&)> onStatus;
    /** The task started or ended (after its finish ran). */
    std::function<void()> onStateChanged;

private:
    void finished (std::uint64_t serial, const Finish& finish);

    platform::WorkerThread worker;
    std::shared_ptr<TaskProgress> progress;
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    juce::String description;
    bool running = false;
    std::uint64_t serial = 0;
};

} // namespace veldranix::audio_doctor
