// Window tests run on a bare Xvfb with no window manager. The framework looks some window-manager atoms up with
// "only if it exists" (WM_PROTOCOLS, WM_DELETE_WINDOW, ...) and uses them unchecked when it creates a window, which
// on such a server fails with BadAtom. This file interns them before main, so before the framework opens its own
// connection; the connection stays open for the whole process because an X server whose last client leaves
// resets and forgets its atoms. Every window test executable gets it (veldranix_add_window_test).
//
// Kept apart from every framework header: Xlib's macros (None, Status, ...) clash with them.

#include <X11/Xlib.h>

#include <initializer_list>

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

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_FULLSCREEN",
                                  "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                  "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_RESIZE",
                                  "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                  "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~KeptConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    KeptConnection (const KeptConnection&) = delete;
    KeptConnection& operator= (const KeptConnection&) = delete;

    Display* display = nullptr;
};

const KeptConnection keptConnection;
} // namespace
