#pragma once

// What the X server knows of the windows of this and other processes, and a pointer and keyboard driven through
// the server's test extension. Plain types only: Xlib's macros clash with the framework's headers.

#include <string>
#include <vector>

namespace shelltest
{
struct XRect
{
    int x = 0, y = 0, w = 0, h = 0;
};

struct XTopWindow
{
    unsigned long id = 0;
    std::string name;
    XRect bounds;
    bool mapped = false, overrideRedirect = false;
};

/** Interns the window-manager atoms the framework writes only when they exist (a bare server has none). */
void internWindowStateAtoms();

/** The children of the root window, bottom to top. */
std::vector<XTopWindow> topLevelWindows();

/** The atoms named in a window's _NET_WM_STATE. */
std::vector<std::string> windowStates (unsigned long window);

/** The atom named in a window's _NET_WM_WINDOW_TYPE (empty when none). */
std::string windowType (unsigned long window);

/** The window's input shape, in its own pixels. */
std::vector<XRect> inputShape (unsigned long window);

/** Asks the window to close, as a window manager's close command does (WM_DELETE_WINDOW). */
void requestClose (unsigned long window);

void movePointer (int x, int y);
void clickButton (int button);

/** 24-bit RGB pixels of a root-window area, row by row (empty when it cannot be read). */
std::vector<unsigned char> grabScreen (XRect area);
} // namespace shelltest
