// The framework's X11 declarations (its window system and its display) are only seen with this set
// before its header is read for the first time in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/WindowEventQueue.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace veldranix::platform
{

namespace
{
    struct Watch
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::thread thread;
        bool stopping = false;
    };

    /** Never destroyed: the process may end while the watch runs (the X library ends it from the thread that finds
    a display connection broken when nobody has taken that over), and a running std::thread destroyed then would
    abort the process. */
    Watch& watch()
    {
        static auto* w = new Watch();
        return *w;
    }

    std::atomic<bool> running { false };
    std::atomic<bool> handOverPosted { false };
    std::atomic<int> handOverCount { 0 };

    ::Display* frameworkDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    /** On the message thread: the framework's own handler of the display connection, which takes
        every queued event (it runs while the library has events, not only while the socket has data). */
    void handleQueuedEvents (::Display* display)
    {
        handOverPosted = false;

        if (! running || frameworkDisplay() != display)
            return;

        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
    }

    void watchQueue (::Display* display)
    {
        auto& w = watch();
        std::unique_lock<std::mutex> lock (w.mutex);

        while (! w.stopping)
        {
            w.wake.wait_for (lock, std::chrono::milliseconds (WindowEventQueue::pollIntervalMs));
            if (w.stopping)
                break;

            // Only the library's queue is looked at: what still waits on the socket wakes the message loop by
            // itself. So this thread never reads or writes the connection and never finds it broken: a display
            // that goes away is found by the message thread, as it would be without the watch.
            lock.unlock();
            XLockDisplay (display);
            const auto queued = XEventsQueued (display, QueuedAlready);
            XUnlockDisplay (display);
            lock.lock();

            if (queued > 0 && ! handOverPosted.exchange (true))
            {
                ++handOverCount;
                juce::MessageManager::callAsync ([display] { handleQueuedEvents (display); });
            }
        }
    }
} // namespace

bool WindowEventQueue::start (juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (running)
        return true;

    auto* display = frameworkDisplay();
    if (display == nullptr)
    {
        error = "No display connection to watch.";
        return false;
    }

    auto& w = watch();
    {
        const std::lock_guard<std::mutex> lock (w.mutex);
        w.stopping = false;
    }

    try
    {
        w.thread = std::thread (watchQueue, display);
    }
    catch (const std::system_error& e)
    {
        error = "Could not start the watch of window events: " + juce::String (e.what());
        return false;
    }

    running = true;
    error = {};
    return true;
}

void WindowEventQueue::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! running)
        return;

    auto& w = watch();
    {
        const std::lock_guard<std::mutex> lock (w.mutex);
        w.stopping = true;
    }
    w.wake.notify_all();

    if (w.thread.joinable())
        w.thread.join();

    running = false;
}

bool WindowEventQueue::isRunning() { return running; }

int WindowEventQueue::handOvers() { return handOverCount; }

} // namespace veldranix::platform
