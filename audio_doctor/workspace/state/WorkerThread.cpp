#include "audio_doctor/workspace/state/WorkerThread.h"

#include <chrono>
#include <memory>

namespace veldranix::audio_doctor
{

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
    finished = std::move (future);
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
    finished = {};

    if (ended)
    {
        thread.join();
        return true;
    }

    // The body still runs: it owns what it uses and ends on its own.
    thread.detach();
    return false;
}

} // namespace veldranix::audio_doctor
