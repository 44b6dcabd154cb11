/*
 * Spreads a loop's indices over worker threads and the caller. forEach queues a shared batch,
 * wakes the workers and runs indices itself; each thread draws the next index from the batch's
 * atomic counter, and the caller then waits until the finished count reaches the total. The pool's
 * lock guards the queue and the stop flag, while each batch has its own lock for the final wait.
 */
#include "audio_doctor/engine/WorkPool.h"

#include <algorithm>

namespace veldranix::audio_doctor
{

namespace
{
    // One per thread: a worker starts with null, so forEachOnActive inside its task runs as a
    // plain loop unless the task opens a scope.
    thread_local WorkPool* activePool = nullptr;
} // namespace

WorkPool::WorkPool (int threadCount)
{
    if (threadCount <= 0)
        threadCount = (int) std::max (1u, std::thread::hardware_concurrency());

    // Counts from 1 because the caller is a thread too: 4 starts three workers, 1 starts none.
    for (int i = 1; i < threadCount; ++i)
        workers.emplace_back ([this] { workerLoop(); });
}

WorkPool::~WorkPool()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker.join();
}

void WorkPool::runIndices (Batch& batch)
{
    for (;;)
    {
        // Each index goes to one thread. A late worker draws a number past the end and returns
        // without touching task, which may be gone by then.
        const auto index = batch.next.fetch_add (1);
        if (index >= batch.count)
            return;

        (*batch.task) (index);

        if (batch.finished.fetch_add (1) + 1 == batch.count)
        {
            // Taken so that the notification cannot fall between the waiter's check of the count
            // and its sleep.
            const std::lock_guard<std::mutex> guard (batch.doneLock);
            batch.done.notify_all();
        }
    }
}

void WorkPool::workerLoop()
{
    for (;;)
    {
        std::shared_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return stopping || ! queue.empty(); });
            if (stopping)
                return;

            batch = queue.front();
            // A batch leaves the queue once all its indices are handed out.
            if (batch->next.load() >= batch->count - 1)
                queue.pop_front();
        }

        runIndices (*batch);
    }
}

void WorkPool::forEach (int count, const std::function<void (int)>& task)
{
    if (count <= 0)
        return;

    if (workers.empty() || count == 1)
    {
        for (int i = 0; i < count; ++i)
            task (i);
        return;
    }

    auto batch = std::make_shared<Batch>();
    batch->count = count;
    // A plain pointer is enough, as forEach returns only after the last call of task has finished.
    batch->task = &task;

    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back (batch);
    }
    wake.notify_all();

    runIndices (*batch);

    {
        std::unique_lock<std::mutex> guard (batch->doneLock);
        batch->done.wait (guard, [&] { return batch->finished.load() == batch->count; });
    }

    // Drop the batch from the queue if no worker got to it.
    const std::lock_guard<std::mutex> guard (lock);
    queue.erase (std::remove (queue.begin(), queue.end(), batch), queue.end());
}

WorkPool::ActiveScope::ActiveScope (WorkPool* pool) : previous (activePool) { activePool = pool; }

WorkPool::ActiveScope::~ActiveScope() { activePool = previous; }

WorkPool* WorkPool::active() noexcept { return activePool; }

void WorkPool::forEachOnActive (int count, const std::function<void (int)>& task)
{
    if (auto* pool = activePool)
        pool->forEach (count, task);
    else
        for (int i = 0; i < count; ++i)
            task (i);
}

} // namespace veldranix::audio_doctor
