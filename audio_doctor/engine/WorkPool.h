#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace veldranix::audio_doctor
{

/** Worker threads for the independent parts of an offline job (analyses of separate sources,
    frames of an analysis, figures). forEach() hands out the indices of a loop to the workers and
    to the calling thread and returns when every one has run; each index writes only its own
    results, so outputs and their order are those of a plain loop. The calling thread always
    takes part, so a forEach inside a task cannot wait for workers that are busy with its caller.

    The pool is used only where a job makes it active on its thread (ActiveScope): analyses run
    from the desktop window and live metering keep running on their own thread as before. */
class WorkPool
{
public:
    /** A pool of threadCount - 1 workers (the caller is the last thread); 0 sizes it to the machine. */
    explicit WorkPool (int threadCount = 0);
    ~WorkPool();

    WorkPool (const WorkPool&) = delete;
    WorkPool& operator= (const WorkPool&) = delete;

    /** Threads that run a forEach, the caller included. */
    int getNumThreads() const noexcept { return (int) workers.size() + 1; }

    /** Runs task (i) for every i in [0, count) and returns when all have finished. */
    void forEach (int count, const std::function<void (int index)>& task);

    /** Makes a pool the active one of the calling thread for the scope's lifetime. */
    class ActiveScope
    {
    public:
        explicit ActiveScope (WorkPool* pool);
        ~ActiveScope();
        ActiveScope (const ActiveScope&) = delete;
        ActiveScope& operator= (const ActiveScope&) = delete;

    private:
        WorkPool* previous;
    };

    /** The calling thread's active pool, or null. */
    static WorkPool* active() noexcept;

    /** forEach on the active pool, or a plain loop on the calling thread when there is none. */
    static void forEachOnActive (int count, const std::function<void (int index)>& task);

private:
    struct Batch
    {
        int count = 0;
        const std::function<void (int)>* task = nullptr;
        std::atomic<int> next { 0 };
        std::atomic<int> finished { 0 };
        std::mutex doneLock;
        std::condition_variable done;
    };

    static void runIndices (Batch& batch);
    void workerLoop();

    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Batch>> queue;
    bool stopping = false;
};

} // namespace veldranix::audio_doctor
