#pragma once

// What the X server and its window manager know of the windows of this and other processes, and a pointer and
// keyboard driven through the server's test extension. Plain types only: Xlib's macros clash with the framework's
// headers. Every window test executable has it (veldranix_add_window_test).

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xprobe
{
struct XRect
{
    int x = 0, y = 0, w = 0, h = 0;
};

struct XTopWindow
{
    unsigned long id = 0; ///< the program's own window (inside the window manager's frame, when it has one)
    std::string name;
    XRect bounds; ///< the program's window on the screen
    XRect frame;  ///< the window manager's frame on the screen; bounds when it has none
    bool mapped = false, overrideRedirect = false;
};

/** The size limits a window asks its window manager for (WM_NORMAL_HINTS); a limit not asked for is 0. */
struct XSizeLimits
{
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
};

/** Interns the window-manager atoms the framework writes only when they exist (a bare server has none). */
void internWindowStateAtoms();

/** The top-level windows, bottom to top: the children of the root window, or under a window manager the
    program windows inside its frames. */
std::vector<XTopWindow> topLevelWindows();

/** One program window by its id (a peer's native handle), as topLevelWindows describes it. */
XTopWindow describeWindow (unsigned long window);

/** The name of the running window manager (_NET_SUPPORTING_WM_CHECK), empty when there is none. */
std::string windowManagerName();

/** The size limits the window gives its window manager. */
XSizeLimits sizeLimits (unsigned long window);

/** Replaces the window's size hints with its place and size alone, as the framework writes them at each move or
    resize it makes and whenever it makes its picture of the window anew. */
void writePlaceHints (unsigned long window);

/** The work area the window manager reports (_NET_WORKAREA), or the whole screen without one. */
XRect workArea();

/** The atoms named in a window's _NET_WM_STATE. */
std::vector<std::string> windowStates (unsigned long window);

/** The atom named first in a window's _NET_WM_WINDOW_TYPE (empty when none). */
std::string windowType (unsigned long window);

/** Every atom named in a window's _NET_WM_WINDOW_TYPE, in order (the window manager takes the first it knows). */
std::vector<std::string> windowTypes (unsigned long window);

/** The window's input shape, in its own pixels. */
std::vector<XRect> inputShape (unsigned long window);

/** Asks the window to close, as a window manager's close command does (WM_DELETE_WINDOW). */
void requestClose (unsigned long window);

/** One window on the server's way from the root down to the deepest window under the pointer. */
struct XWindowUnderPointer
{
    unsigned long id = 0;
    std::string name;
    XRect bounds;                       ///< on the screen
    bool mapped = false;                ///< viewable
    std::vector<XRect> bounding, input; ///< its shapes, in its own pixels (its whole rectangle when it has none)
};

/** Where the server has the pointer and what it would give a press there. */
struct XPointerState
{
    int x = 0, y = 0;                      ///< on the screen
    std::vector<XWindowUnderPointer> path; ///< from the root's child under the pointer down to the deepest window
    bool grabbedByAnotherClient = false;   ///< a client holds the pointer (a press would go to it)
    bool frozen = false;                   ///< the pointer's events are held for a client's grab
    unsigned long focus = 0;               ///< the window with the keyboard focus
};

/** Asks the server where the pointer is and which windows are under it (input shapes heeded: the last is the window
    a press there goes to). With askForGrab, whether another client holds the pointer is learnt by trying to grab it
    for a moment (for a failure's message: the windows hear of the grab). */
XPointerState pointerState (bool askForGrab = false);

/** The root's child that holds the window: the window manager's frame around it, or the window itself. */
unsigned long topLevelOf (unsigned long window);

void movePointer (int x, int y);
void clickButton (int button);

/** A button pressed or released alone: a click as a hand makes it, the release a moment after the press. */
void pressButton (int button);
void releaseButton (int button);

/** Returns once the server has handled every request sent before (the pointer's moves included): the events they
    make are on their way to the windows' connections. */
void waitForServer();

/** Gives the root window a plain background colour (0xRRGGBB) and repaints it; a compositing manager paints the
    same colour behind the windows (the desktop names it as its background picture). */
void setRootColour (unsigned int rgb);

/** True while a compositing manager owns the screen's _NET_WM_CM_S<n> selection. */
bool compositorRunning();

/** Resizes a program window as another program does (xdotool windowsize): a request the window manager
    passes on or turns into its own, and that the window learns of from the server. */
void resizeFromOutside (unsigned long window, int width, int height);

/** Sends a window the notice of a configure event (as a window manager does for a move it made), without
    changing the window: its program reads the window's place and size from the server when it gets it. */
void sendConfigureNotice (unsigned long window);

/** 24-bit RGB pixels of a root-window area, row by row (empty when it cannot be read). */
std::vector<unsigned char> grabScreen (XRect area);

/** One key pressed and released, as a hand does, named by its keysym ("Escape", "Return", "a"). */
void pressKey (const std::string& keysym);

/** Types printable ASCII text key by key, holding Shift where the keyboard map needs it. */
void typeText (const std::string& text);

/** The virtual desktop the window manager shows (_NET_CURRENT_DESKTOP), -1 when it names none. */
long currentDesktop();

/** Asks the window manager to show another virtual desktop, as a pager or a key binding does. */
void switchDesktop (long desktop);

/** The virtual desktop a window is on (_NET_WM_DESKTOP): 0xFFFFFFFF on every one, -1 when it names none. */
long windowDesktop (unsigned long window);

/** Hears, on a connection of its own from its making, of every size the server gives the top-level windows made
    after it (the notices the window manager and the program get), whether a window manager applies it or the
    server does. */
class SizeNotices
{
public:
    SizeNotices();
    ~SizeNotices();

    /** The sizes the window has been given so far, each once, in the order it first had them (a round trip first,
        so that everything the server did before the call is in). */
    std::vector<std::pair<int, int>> sizesOf (unsigned long window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

/** Watches a screen area while something moves: grabs it over and over, on a connection and a thread of its own,
    from its making until stop(), and counts in every grab the pixels that show pure black (0, 0, 0), which is how
    the display shows a window's transparent pixels where nothing composites them. Keeps the grab with the most. */
class BlackSampler
{
public:
    explicit BlackSampler (XRect area);
    ~BlackSampler();

    /** Ends the grabbing (waits for the grab under way). */
    void stop();

    XRect area;
    int grabs = 0;
    std::atomic<int> grabsMade { 0 };     ///< the grabs so far, readable while it runs
    std::vector<int> blackPerGrab;        ///< in the order of the grabs
    std::vector<unsigned char> worstGrab; ///< RGB rows of the grab with the most black pixels

private:
    void run();
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace xprobe
