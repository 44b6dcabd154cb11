// Window tests run on Xvfb under openbox (tests/common/run-under-openbox), and can be run by hand on a bare Xvfb
// with no window manager. On a bare server the framework looks some window-manager atoms up with "only if it
// exists" (WM_PROTOCOLS, WM_DELETE_WINDOW, ...) and uses them unchecked when it creates a window, which fails with
// BadAtom. This file interns them before main, so before the framework opens its own connection; the connection
// stays open for the whole process because an X server whose last client leaves resets and forgets its atoms.
// When VELDRANIX_WINDOW_MANAGER names the window manager started beside the tests, it also waits (up to 10 s)
// until one has taken the screen and maps the windows it is asked to, so that the first window is already managed.
// Every window test executable gets it (veldranix_add_window_test).
//
// Kept apart from every framework header: Xlib's macros (None, Status, ...) clash with them.

#include <X11/Xlib.h>

#include <X11/Xatom.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>

namespace
{
/** The connection that holds the atoms, closed when the process ends. */
struct KeptConnection
{
    KeptConnection()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS",
                                  "WM_TAKE_FOCUS",
                                  "WM_DELETE_WINDOW",
                                  "_NET_WM_PING",
                                  "WM_CHANGE_STATE",
                                  "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE",
                                  "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_STATE_FULLSCREEN",
                                  "_NET_FRAME_EXTENTS",
                                  "_NET_WORKAREA",
                                  "_MOTIF_WM_HINTS",
                                  "_NET_WM_ALLOWED_ACTIONS",
                                  "_NET_WM_ACTION_MOVE",
                                  "_NET_WM_ACTION_CLOSE",
                                  "_NET_WM_ACTION_RESIZE",
                                  "_NET_WM_ACTION_MINIMIZE",
                                  "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                  "_NET_WM_ACTION_MAXIMIZE_VERT",
                                  "_NET_WM_ACTION_FULLSCREEN" })
            XInternAtom (display, name, False);
        XSync (display, False);

        if (const char* expected = std::getenv ("VELDRANIX_WINDOW_MANAGER"); expected != nullptr && *expected != 0)
            if (! waitForWindowManager() || ! waitUntilTheManagerMaps())
                std::fprintf (stderr, "No window manager took the screen within 10 s (%s was started for the tests).\n",
                              expected);
    }

    ~KeptConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** True once a window manager has announced itself on the root window. */
    bool waitForWindowManager() const
    {
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            const auto found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW,
                                                   &type, &format, &count, &after, &data)
                                   == Success
                               && count == 1;
            if (data != nullptr)
                XFree (data);
            if (found)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    }

    /** True once the window manager has mapped a window of its own asking. Openbox announces itself before its
        start is over, and a window mapped in that moment is never mapped (its map and configure requests are lost):
        a small window is asked to map until it is, every half second, and then destroyed. */
    bool waitUntilTheManagerMaps() const
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        bool mapped = false;
        for (int attempt = 0; attempt < 1000 && ! mapped; ++attempt)
        {
            if (attempt % 50 == 0)
            {
                XMapWindow (display, window);
                XFlush (display);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            XWindowAttributes attributes {};
            mapped = XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }
        XDestroyWindow (display, window);
        XSync (display, False);
        return mapped;
    }

    KeptConnection (const KeptConnection&) = delete;
    KeptConnection& operator= (const KeptConnection&) = delete;

    Display* display = nullptr;
};

const KeptConnection keptConnection;
} // namespace
