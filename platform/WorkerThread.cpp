#include "platform/WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace veldranix::platform
{
namespace
{
    /** The ends of the bodies that were let go and may still run. */
    struct LetGoThreads
    {
        std::mutex lock;
        std::vector<std::shared_future<void>> ends;
    };
    LetGoThreads& letGoThreads()
    {
        static LetGoThreads threads;
        return threads;
    }
} // namespace

WorkerThread::~WorkerThread() { stop (waitForever); }

void WorkerThread::start (std::function<void()> body, const Starter& starter)
{
    stop (waitForever);

    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    auto run = [body = std::move (body), done]() mutable
    {
        body();
        // The body's captures go before the owner hears that it has ended.
        body = nullptr;
        try
        {
            done->set_value();
        }
        catch (...)
        {
        }
    };

    thread = starter != nullptr ? starter (std::move (run)) : std::thread (std::move (run));
    finished = future.share();
}

bool WorkerThread::stop (int timeoutMs)
{
    if (! thread.joinable())
        return true;

    bool ended = true;
    if (finished.valid())
    {
        if (timeoutMs == waitForever)
            finished.wait();
        else
            ended = finished.wait_for (std::chrono::milliseconds (timeoutMs)) == std::future_status::ready;
    }
    auto end = std::exchange (finished, {});

    if (ended)
    {
        thread.join();
        return true;
    }

    // The body still runs: it owns what it uses and ends on its own; the end of the program waits for it a while.
    if (end.valid())
        addLetGo (std::move (end));
    thread.detach();
    return false;
}

void WorkerThread::addLetGo (std::shared_future<void> end)
{
    auto& letGo = letGoThreads();
    const std::lock_guard<std::mutex> guard (letGo.lock);
    letGo.ends.push_back (std::move (end));
}

bool WorkerThread::runLetGo (std::function<void()> body)
{
    WorkerThread worker;
    try
    {
        worker.start (std::move (body));
    }
    catch (const std::system_error&)
    {
        return false;
    }
    // Counted before the thread is let go, so that no wait of the program's end can miss it.
    addLetGo (worker.finished);
    worker.finished = {};
    worker.thread.detach();
    return true;
}

bool WorkerThread::waitForLetGoThreads (int timeoutMs)
{
    auto& letGo = letGoThreads();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    for (;;)
    {
        std::shared_future<void> next;
        {
            const std::lock_guard<std::mutex> guard (letGo.lock);
            letGo.ends.erase (std::remove_if (letGo.ends.begin(), letGo.ends.end(),
                                              [] (const std::shared_future<void>& end) {
                return end.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
                              }),
                              letGo.ends.end());
            if (letGo.ends.empty())
                return true;
            next = letGo.ends.front();
        }
        if (next.wait_until (deadline) != std::future_status::ready)
            return false;
    }
}

} // namespace veldranix::platform
