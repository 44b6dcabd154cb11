#include "platform/CompositorWatch.h"

#include "platform/DisplayLoss.h"
#include "platform/WindowInputShape.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace veldranix::platform
{

struct CompositorWatch::Watcher : std::enable_shared_from_this<CompositorWatch::Watcher>
{
    explicit Watcher (std::function<void (bool)> callback) : onChange (std::move (callback)) {}

    ~Watcher()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        for (auto fd : wakePipe)
            if (fd >= 0)
                ::close (fd);
    }

    bool start()
    {
        display = XOpenDisplay (nullptr);
        // A display that goes away ends the thread below (its socket hangs up), not the process.
        DisplayLoss::keepOnLoss (display);
        int eventBase = 0, errorBase = 0;
        if (display == nullptr || ! XFixesQueryExtension (display, &eventBase, &errorBase)
            || ::pipe2 (wakePipe, O_CLOEXEC) != 0)
            return false;
        selectionNotify = eventBase + XFixesSelectionNotify;

        const auto name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
        const auto selection = XInternAtom (display, name.c_str(), False);
        XFixesSelectSelectionInput (display, DefaultRootWindow (display), selection,
                                    XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                                        | XFixesSelectionClientCloseNotifyMask);
        XFlush (display);

        thread = std::thread ([self = shared_from_this()] { self->run(); });
        return true;
    }

    void stop()
    {
        stopping = true;
        if (wakePipe[1] >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
        }
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        pollfd fds[2] = { { ConnectionNumber (display), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        while (! stopping)
        {
            bool changed = false;
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == selectionNotify)
                    changed = true;
            }

            if (changed)
            {
                // The owner is asked again on the message thread, so that what it sets follows the latest state.
                std::weak_ptr<Watcher> weak = shared_from_this();
                juce::MessageManager::callAsync (
                    [weak]
                    {
                    if (auto self = weak.lock(); self != nullptr && ! self->stopping)
                        self->onChange (WindowBoundingShape::compositorRunning());
                });
            }

            if (::poll (fds, 2, -1) < 0 && errno != EINTR)
                return;
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0)
                return;
        }
    }

    std::function<void (bool)> onChange;
    Display* display = nullptr;
    int selectionNotify = 0;
    int wakePipe[2] = { -1, -1 };
    std::atomic<bool> stopping { false };
    std::thread thread;
};

CompositorWatch::CompositorWatch (std::function<void (bool running)> onChange)
    : watcher (std::make_shared<Watcher> (std::move (onChange)))
{
    if (! watcher->start())
        watcher.reset();
}

CompositorWatch::~CompositorWatch()
{
    if (watcher != nullptr)
        watcher->stop();
}

bool CompositorWatch::isWatching() const noexcept { return watcher != nullptr; }

} // namespace veldranix::platform
