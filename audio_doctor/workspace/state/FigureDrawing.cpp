#include "audio_doctor/workspace/state/FigureDrawing.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <new>
#include <utility>

namespace veldranix::audio_doctor
{

FigureDrawing::~FigureDrawing() { shutDown (0); }

bool FigureDrawing::isDrawing (juce::uint64 key) const noexcept
{
    if (pending != nullptr && pending->key == key)
        return true;
    return running != nullptr && running->key == key && ! running->progress.isCancelled();
}

bool FigureDrawing::request (juce::uint64 key, Draw draw, juce::uint64 family, bool followingPlayhead)
{
    if (! aliveToken->load() || draw == nullptr)
        return false;

    if (key != cancelledKey)
        cancelledKey = 0;

    if (running != nullptr && running->key == key && ! running->progress.isCancelled())
    {
        pending = nullptr;
        return false;
    }

    auto job = std::make_shared<Job>();
    job->key = key;
    job->family = family;
    job->draw = std::move (draw);

    if (running != nullptr && followingPlayhead && family != 0 && running->family == family
        && ! running->progress.isCancelled())
    {
        // the playhead's earlier time is drawn to its end, then the latest time asked for
        const bool hadPending = pending != nullptr;
        pending = std::move (job);
        if (! hadPending)
            changed();
        return false;
    }

    if (running != nullptr)
    {
        // the new figure waits for the end of the one that no longer shows
        running->progress.cancel();
        pending = std::move (job);
        changed();
        return false;
    }

    return start (std::move (job));
}

bool FigureDrawing::start (std::shared_ptr<Job> job)
{
    pending = nullptr;

    auto body = [job, alive = aliveToken, owner = this]
    {
        juce::Image image;
        try
        {
            image = job->draw (ProgressSpan (&job->progress));
        }
        catch (const std::bad_alloc&)
        {
            image = {}; // a figure too large for the memory left: nothing is shown rather than part of it
        }
        job->draw = nullptr;

        {
            const std::lock_guard<std::mutex> guard (job->lock);
            job->image = std::move (image);
            job->done = true;
        }
        job->doneSignal.notify_all();

        // When the message loop has already stopped the message is deleted unsent: its owner is gone or going.
        try
        {
            juce::MessageManager::callAsync (
                [job, alive, owner]
                {
                if (alive->load())
                    owner->ended (job);
            });
        }
        catch (...)
        {
        }
    };

    joinRetired();
    try
    {
        worker->start (std::move (body));
    }
    catch (const std::exception&)
    {
        return false; // no thread could be made: the figure is asked for again at the next paint
    }

    running = std::move (job);
    changed();
    return true;
}

bool FigureDrawing::finishWithin (juce::uint64 key, int waitMs)
{
    if (running == nullptr || running->key != key)
        return false;

    auto job = running;
    {
        std::unique_lock<std::mutex> guard (job->lock);
        if (! job->doneSignal.wait_for (guard, std::chrono::milliseconds (std::max (0, waitMs)),
                                        [&job] { return job->done; }))
            return false;
    }

    ended (job);
    return true;
}

void FigureDrawing::ended (const std::shared_ptr<Job>& job)
{
    if (job != running)
        return; // finished here already, or stopped and waited for

    retire();
    running = nullptr;

    if (! job->progress.isCancelled() && onDrawn != nullptr)
        onDrawn (job->key, job->image);

    if (pending != nullptr)
        start (std::move (pending));
    else
        changed();
}

juce::uint64 FigureDrawing::getDrawingKey() const noexcept
{
    if (pending != nullptr)
        return pending->key;
    return running != nullptr ? running->key : 0;
}

float FigureDrawing::getProgress() const noexcept
{
    return running != nullptr && ! running->progress.isCancelled() ? running->progress.get() : 0.0f;
}

void FigureDrawing::cancel()
{
    const auto key = getDrawingKey();
    if (key == 0)
        return;

    stop();
    cancelledKey = key;
}

void FigureDrawing::drop()
{
    cancelledKey = 0;
    stop();
}

void FigureDrawing::stop()
{
    const bool hadPending = pending != nullptr;
    pending = nullptr;

    if (running != nullptr)
        running->progress.cancel();
    else if (hadPending)
        changed();
}

void FigureDrawing::stopReading()
{
    pending = nullptr;
    if (running == nullptr)
        return;

    // A drawing looks at its stop request every few milliseconds: this wait is short.
    running->progress.cancel();
    worker->stop (platform::WorkerThread::waitForever);
    running = nullptr;
    changed();
}

bool FigureDrawing::shutDown (int waitMs)
{
    aliveToken->store (false);
    pending = nullptr;
    if (running != nullptr)
        running->progress.cancel();
    running = nullptr;
    // A drawing still running after the bound shares what it reads and ends on its own.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + std::max (0, waitMs);
    const auto left = [deadline]
    { return juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes())); };
    bool ended = worker->stop (left());
    for (auto& done : retired)
        ended = done->stop (left()) && ended;
    retired.clear();
    return ended;
}

void FigureDrawing::retire()
{
    const auto end = worker->whenEnded();
    if (! end.valid() || end.wait_for (std::chrono::seconds (0)) == std::future_status::ready)
    {
        worker->stop (platform::WorkerThread::waitForever); // ended: joined at once
        return;
    }

    retired.push_back (std::exchange (worker, std::make_unique<platform::WorkerThread>()));
}

void FigureDrawing::joinRetired()
{
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [] (const std::unique_ptr<platform::WorkerThread>& done)
                                   {
        const auto end = done->whenEnded();
        if (end.valid() && end.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
            return false;
        done->stop (platform::WorkerThread::waitForever);
        return true;
                   }),
                   retired.end());
}

void FigureDrawing::changed()
{
    if (onStateChanged != nullptr)
        onStateChanged();
}

} // namespace veldranix::audio_doctor
