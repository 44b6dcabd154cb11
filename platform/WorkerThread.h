#pragma once

#include <functional>
#include <future>
#include <thread>

namespace veldranix::platform
{

/** One worker thread whose owner can always leave in bounded time.

    start() runs a body on a thread of its own; stop() waits for the body's end at most a given
    time and then joins the thread, or, when the body has not ended (a plug-in stuck in its
    processing), lets it go on alone: such a body must own everything it touches. A body that reads
    its owner's data is stopped with waitForever and must end soon after it is cancelled.

    Message thread only (the body itself runs on the worker). */
class WorkerThread
{
public:
    /** How stop() waits for a body that touches its owner's data. */
    static constexpr int waitForever = -1;

    /** Makes the thread: std::thread by default; tests put theirs in its place. */
    using Starter = std::function<std::thread (std::function<void()>)>;

    WorkerThread() = default;
    /** Stops with waitForever: a body still running then is waited for. */
    ~WorkerThread();

    WorkerThread (const WorkerThread&) = delete;
    WorkerThread& operator= (const WorkerThread&) = delete;

    /** Runs body on a new thread (a previous one is stopped first, waiting for it). Throws
        std::system_error when no thread can be made; nothing runs then. */
    void start (std::function<void()> body, const Starter& starter = {});

    /** True from start() until stop() has joined or let go of the thread. */
    bool isStarted() const noexcept { return thread.joinable(); }

    /** Ready once the body of the last start() has ended and given up what it captured (also after stop() let it
        go); invalid before any start(). For work that must follow this body's: a body started later waits on it. */
    std::shared_future<void> whenEnded() const { return finished; }

    /** Waits at most timeoutMs (waitForever: until it ends) for the body's end, then joins the
        thread, or lets it go when the body is still running. True when the thread was joined
        (or there was none). */
    bool stop (int timeoutMs);

    /** Runs body on a thread of its own that nobody joins (work that owns all it uses, such as giving back the
        memory of a long recording): it counts among the let-go bodies that the end of the program waits for. False
        when no thread could be made (body has not run then). Any thread. */
    static bool runLetGo (std::function<void()> body);

    /** Waits at most timeoutMs for the bodies that stop() or runLetGo() let go of to end; true when none is left.
        For the end of the program, before the framework and the statics such a body may still use go away: every
        worker of the program is one of these, so that this is the one wait of the program's end. Any thread. */
    static bool waitForLetGoThreads (int timeoutMs);

private:
    std::thread thread;
    std::shared_future<void> finished;

    /** Adds a body's end to those the program's end waits for. */
    static void addLetGo (std::shared_future<void> end);
};

} // namespace veldranix::platform
