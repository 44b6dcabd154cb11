#include "platform/CompositorWatch.h"

#include "platform/DisplayLoss.h"
#include "platform/OwnDisplay.h"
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
    Watcher (std::function<void (bool)> callback, std::function<void (int, int, int, int)> placedCallback)
        : onChange (std::move (callback)), onPlaced (std::move (placedCallback))
    {
    }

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
        // (The shape extension is looked up as it opens, not when a compositing manager's end hurries.)
        display = openDisplayConnection();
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
        wake();
        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        pollfd fds[2] = { { ConnectionNumber (display), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        while (! stopping)
        {
            bool changed = false, ended = false, moved = false;
            const auto window = windowToShape.load();
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == ConfigureNotify && event.xconfigure.window == window && window != 0)
                    moved = true;
                else if (event.type == selectionNotify)
                {
                    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&> (event);
                    changed = true;
                    ended = notice.subtype != XFixesSetSelectionOwnerNotify || notice.owner == None;
                }
            }

            if (moved)
                tellPlace (window);

            // The compositing manager has ended: from this moment the display shows the window's last composited
            // picture raw, black wherever it is transparent. The frame around the window (or the window, when no
            // window manager put it into one) shows nothing at once (one request, no answer waited for), then the
            // window and its frame take the shape of its opaque pixels; its own one-bit frame follows from the
            // message thread.
            if (ended && window != 0)
            {
                if (window != frameFor || frame == 0)
                    findFrame (window);
                WindowBoundingShape::hideAtOnce (display, frame != 0 ? frame : window);
                WindowBoundingShape::shapeToOpaquePixels (display, window);
            }

            // A compositing manager takes its selection before it draws the screen's windows; until it does, the
            // display goes on drawing them itself, and a window that gave up its drawn shape would show black.
            if (changed && ! ended && XGetSelectionOwner (display, selection) != None
                && ! waitUntilTheCompositorDraws())
                return;

            // The frame is looked up while nothing hurries (the window has just been named, or a compositing manager
            // has started), so that the end finds it at hand.
            if (window != 0 && (window != frameFor || (changed && ! ended)))
                findFrame (window);

            // From the moment the window is named, its moves are heard here too.
            if (window != placesOf && onPlaced != nullptr)
            {
                if (window != 0)
                    XSelectInput (display, window, StructureNotifyMask);
                XFlush (display);
                placesOf = window;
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
            if ((fds[1].revents & POLLIN) != 0)
                drainWakes();
        }
    }

    /** The window's place and size as the display holds them now (after every move the events told of). */
    void tellPlace (unsigned long window)
    {
        ::Window root = 0, child = 0;
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) != 0
            && XTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) != 0)
            onPlaced (rootX, rootY, (int) width, (int) height);
    }

    void findFrame (unsigned long window)
    {
        frame = WindowBoundingShape::frameAround (display, window);
        frameFor = window;
    }

    void drainWakes()
    {
        char bytes[16];
        [[maybe_unused]] const auto drained = ::read (wakePipe[0], bytes, sizeof (bytes));
    }

    /** Wakes the thread (to stop, or to look up a newly named window's frame). */
    void wake()
    {
        if (wakePipe[1] >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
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
            pollfd woken { wakePipe[0], POLLIN, 0 };
            if (::poll (&woken, 1, 5) > 0 && (woken.revents & POLLIN) != 0)
                drainWakes();
        }
        return ! stopping;
    }

    static inline thread_local bool refused = false;
    ::Window probe = 0;
    Atom selection = None;

    std::function<void (bool)> onChange;
    std::function<void (int, int, int, int)> onPlaced;
    std::atomic<unsigned long> windowToShape { 0 };
    unsigned long placesOf = 0;            // the window whose moves this connection hears of
    unsigned long frameFor = 0, frame = 0; // the window manager's frame around the window, looked up on the thread
    Display* display = nullptr;
    int selectionNotify = 0;
    int wakePipe[2] = { -1, -1 };
    std::atomic<bool> stopping { false };
    std::thread thread;
};

CompositorWatch::CompositorWatch (std::function<void (bool running)> onChange,
                                  std::function<void (int x, int y, int width, int height)> onPlaced)
    : watcher (std::make_shared<Watcher> (std::move (onChange), std::move (onPlaced)))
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

void CompositorWatch::shapeWhenTheCompositorEnds (unsigned long window) noexcept
{
    if (watcher != nullptr)
    {
        watcher->windowToShape = window;
        watcher->wake();
    }
}

} // namespace veldranix::platform
