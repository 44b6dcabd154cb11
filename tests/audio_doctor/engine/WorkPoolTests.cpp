// The job worker threads: every index runs once whatever the thread count, nested loops finish,
// and only a thread that made a pool active hands work to it.
#include "audio_doctor/engine/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;

// A count of 0 leaves the number of threads to the pool, so only the minimum of one is checked for
// it.
TEST (WorkPool, EveryIndexRunsOnceForAnyThreadCount)
{
    for (const int threads : { 1, 2, 8, 0 })
    {
        WorkPool pool (threads);
        EXPECT_GE (pool.getNumThreads(), 1);
        if (threads > 0)
        {
            EXPECT_EQ (pool.getNumThreads(), threads);
        }

        for (const int count : { 0, 1, 3, 1000 })
        {
            // Atomic counters, because indices may run on different threads. With a count of 0
            // there is nothing to check except that forEach returns.
            std::vector<std::atomic<int>> runs ((size_t) count);
            pool.forEach (count, [&] (int i) { ++runs[(size_t) i]; });
            for (const auto& r : runs)
                EXPECT_EQ (r.load(), 1) << threads << " " << count;
        }
    }
}

TEST (WorkPool, NestedLoopsFinishAndUseSeveralThreads)
{
    WorkPool pool (4);
    std::atomic<int> total { 0 };
    std::mutex lock;
    std::set<std::thread::id> threads;

    // Each outer body waits for its own inner loop on the same four threads, so a pool whose
    // waiting threads blocked idly could hang here. 8 x 50 gives the 400 runs expected below.
    pool.forEach (8,
                  [&] (int)
                  {
        pool.forEach (50,
                      [&] (int)
                      {
            ++total;
            // Sleeping before taking the lock lets the sleeps overlap; without it one thread could
            // finish every index before another woke.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            const std::lock_guard<std::mutex> guard (lock);
            threads.insert (std::this_thread::get_id());
        });
    });

    EXPECT_EQ (total.load(), 400);
    EXPECT_GT (threads.size(), 1u);
}

TEST (WorkPool, OnlyTheThreadThatMadeItActiveUsesIt)
{
    WorkPool pool (4);
    EXPECT_EQ (WorkPool::active(), nullptr);

    std::set<std::thread::id> used;
    std::mutex lock;
    const auto record = [&] (int)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (500));
        const std::lock_guard<std::mutex> guard (lock);
        used.insert (std::this_thread::get_id());
    };

    // Without an active pool the loop stays on the calling thread.
    WorkPool::forEachOnActive (40, record);
    EXPECT_EQ (used, std::set<std::thread::id> { std::this_thread::get_id() });

    {
        const WorkPool::ActiveScope scope (&pool);
        EXPECT_EQ (WorkPool::active(), &pool);

        // The active pool belongs to a thread: this one sees none although the scope is still
        // open.
        std::thread other ([&] { EXPECT_EQ (WorkPool::active(), nullptr); });
        other.join();

        // Drops the caller's id left by the first loop, so the count covers the second loop alone.
        used.clear();
        WorkPool::forEachOnActive (40, record);
        EXPECT_GT (used.size(), 1u);
    }

    EXPECT_EQ (WorkPool::active(), nullptr);
}
