#include "audio_doctor/workspace/state/WorkspaceTask.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <new>

namespace veldranix::audio_doctor
{

WorkspaceTask::~WorkspaceTask() { shutDown(); }

bool WorkspaceTask::shutDown (int waitMs)
{
    aliveToken->store (false);
    cancel();
    // Work still running after the bound owns or shares what it uses and ends on its own.
    const bool ended = worker.stop (std::max (0, waitMs));
    running = false;
    return ended;
}

void WorkspaceTask::cancel()
{
    if (running && progress != nullptr)
        progress->cancel();
}

bool WorkspaceTask::start (const juce::String& text, Work work)
{
    if (running || ! aliveToken->load() || work == nullptr)
        return false;

    // The previous worker has posted its finish, which has run: it has nothing left but to end.
    worker.stop (stopTimeoutMs);

    description = text;
    progress = std::make_shared<TaskProgress>();
    const auto number = ++serial;

    auto body = [work = std::move (work), taskProgress = progress, alive = aliveToken, owner = this, number]() mutable
    {
        Finish finish;
        try
        {
            finish = work (*taskProgress);
        }
        catch (const std::bad_alloc&)
        {
            finish = [owner]
            {
                if (owner->onStatus)
                    owner->onStatus ("Not enough memory for this task.");
            };
        }
        catch (const std::exception& e)
        {
            finish = [owner, what = juce::String (e.what())]
            {
                if (owner->onStatus)
                    owner->onStatus ("Failed: " + what);
            };
        }
        catch (...)
        {
            finish = [owner]
            {
                if (owner->onStatus)
                    owner->onStatus ("Failed with an unknown error.");
            };
        }
        work = nullptr;

        // When the message loop has already stopped the message is deleted unsent, here, with the
        // result it carries: its owner is gone or going and does not wait for it.
        try
        {
            juce::MessageManager::callAsync (
                [alive, owner, number, finish = std::move (finish)]
                {
                if (alive->load())
                    owner->finished (number, finish);
            });
        }
        catch (...)
        {
        }
    };

    running = true;
    try
    {
        worker.start (std::move (body));
    }
    catch (const std::exception& e)
    {
        running = false;
        if (onStatus)
            onStatus ("Could not start: " + juce::String (e.what()));
        return false;
    }

    if (onStateChanged)
        onStateChanged();
    return true;
}

void WorkspaceTask::finished (std::uint64_t number, const Finish& finish)
{
    if (number != serial || ! running)
        return;

    running = false;
    if (finish != nullptr)
        finish();
    if (onStateChanged)
        onStateChanged();
}

} // namespace veldranix::audio_doctor
