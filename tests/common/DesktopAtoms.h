#pragma once

#include <dlfcn.h>
#include <cstdlib>

namespace veldranix::test
{

/** A bare X server (Xvfb with no window manager) lacks the desktop atoms that a window manager creates, such as
    _NET_WM_WINDOW_TYPE. JUCE looks those up without creating them and sets window properties with them, and an
    X request with atom 0 ends the process. Window tests call this before the framework opens the display (from a
    static initialiser): it creates the atoms through libX11 and keeps its connection open, so the server keeps
    them for the whole run. Does nothing without a display. */
inline void createDesktopAtoms()
{
    const char* displayName = std::getenv ("DISPLAY");
    if (displayName == nullptr || *displayName == 0)
        return;

    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Flush = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto flush = reinterpret_cast<Flush> (dlsym (x11, "XFlush"));
    if (openDisplay == nullptr || internAtom == nullptr || flush == nullptr)
        return;

    auto* display = openDisplay (displayName);  // kept open on purpose: the atoms live while a client is connected
    if (display == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_FULLSCREEN",
                              "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                              "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_RESIZE",
                              "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                              "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN" })
        internAtom (display, name, 0);

    flush (display);
}

} // namespace veldranix::test
