#include "platform/CompositorWatch.h"

#include "platform/DisplayLoss.h"
#include "platform/WindowInputShape.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/composite.h>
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
        selection = XInternAtom (display, name.c_str(), False);
        makeProbe();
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

            // A compositing manager takes its selection before it draws the screen's windows; until it does, the
            // display goes on drawing them itself, and a window that gave up its drawn shape would show black.
            if (changed && XGetSelectionOwner (display, selection) != None && ! waitUntilTheCompositorDraws())
                return;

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

    /** A window of the root's that is never shown: a compositing manager that draws the screen's windows itself
        takes every window of the root into its hands, this one too, and then nobody else may. */
    void makeProbe()
    {
        int eventBase = 0, errorBase = 0;
        if (! XCompositeQueryExtension (display, &eventBase, &errorBase))
            return;
        auto* codes = XInitExtension (display, COMPOSITE_NAME);
        if (codes == nullptr)
            return;
        XESetError (display, codes->extension, onCompositeError);

        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        probe = XCreateWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &attributes);
    }

    /** Errors of the probe's requests on this connection: a refusal is the answer, not a fault (and the release
        of a probe that was refused is refused too). */
    static int onCompositeError (Display*, xError* error, XExtCodes* codes, int*)
    {
        if (codes == nullptr || error->majorCode != codes->major_opcode)
            return 0;
        if (error->errorCode == BadAccess && error->minorCode == X_CompositeRedirectWindow)
            refused = true;
        return 1;
    }

    /** True when a compositing manager draws the root's windows (it holds them, so the probe is refused). */
    bool compositorDrawsTheWindows()
    {
        if (probe == 0)
            return true;
        // The probe is held for no time: with the server held, no other client's request (a compositing manager's
        // own redirection, which a probe held by this connection would make fail) comes between the two.
        refused = false;
        XGrabServer (display);
        XCompositeRedirectWindow (display, probe, CompositeRedirectManual);
        XCompositeUnredirectWindow (display, probe, CompositeRedirectManual);
        XUngrabServer (display);
        XSync (display, False);
        return refused;
    }

    /** Waits (up to two seconds: a manager that never draws the windows itself is taken at its word then) until
        the compositing manager draws the windows; false when the watch is stopped meanwhile. */
    bool waitUntilTheCompositorDraws()
    {
        for (int waited = 0; waited < 2000; waited += 5)
        {
            if (stopping)
                return false;
            if (compositorDrawsTheWindows() || XGetSelectionOwner (display, selection) == None)
                return true;
            pollfd wake { wakePipe[0], POLLIN, 0 };
            ::poll (&wake, 1, 5);
        }
        return ! stopping;
    }

    static inline thread_local bool refused = false;
    ::Window probe = 0;
    Atom selection = None;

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
