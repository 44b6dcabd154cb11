/*
 * Asks an X server about windows and drives it with synthetic input, for window tests, over
 * connections separate from the framework's. Most functions share the connection that display()
 * opens on first use. A managed window has two ids, the window manager's frame and the program's
 * window inside it: topLevelOf climbs to the first, clientInside descends to the second, and
 * describeTopLevel puts both into one description. SizeNotices and BlackSampler open connections
 * of their own, which keeps their events and the sampling thread away from the shared one. Input
 * calls only flush their requests, so a test calls waitForServer when it needs them handled.
 */
#include "tests/common/XProbe.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace xprobe
{
namespace
{
    /** A window can go away between the query of the tree and the questions about it (a program that quits meanwhile,
    a dialog that closes), and the answer to a request that names it is an error, sometimes only at a later request
    (a sent event). The program itself never ends on such an error: the framework ignores X errors in a standalone
    application. A test executable is no standalone application to the framework, which then leaves Xlib's default
    handler in place, and that ends the whole process on the first BadWindow, the framework's own (a hosted editor
    or a menu that closed a moment before a question about it) as well as the probe's. So every window test
    executable handles X errors as the program does, from its start: the calls that failed simply return nothing. */
    int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

    // Set during static initialisation, so it is in force before main. Xlib keeps one handler for
    // the whole process, so errors on the framework's connection go to it as well. The variable
    // exists only to run the call.
    [[maybe_unused]] const XErrorHandler handlerBeforeTests = XSetErrorHandler (ignoreXErrors);

    // Opened on the first call and then reused. A failed open is kept too: the static stays null
    // and no later call tries again.
    Display* display()
    {
        static Display* d = XOpenDisplay (nullptr);
        return d;
    }

    std::string atomName (Atom atom)
    {
        // None is what an unset property type or value looks like; asking the server for its name
        // would be an error.
        if (atom == None)
            return {};
        char* name = XGetAtomName (display(), atom);
        std::string s = name != nullptr ? name : "";
        if (name != nullptr)
            XFree (name);
        return s;
    }

    // The atoms a window lists in a property, in their stored order, at most 64 of them. A missing
    // property, one of another type or a window that is gone gives an empty list.
    std::vector<Atom> atomList (unsigned long window, const char* property)
    {
        std::vector<Atom> atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display(), window, XInternAtom (display(), property, False), 0, 64, False, XA_ATOM,
                                &type, &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            // Xlib hands 32-bit property items over as C longs, 8 bytes each on 64-bit Linux, so
            // the data has to be read as Atom and not as a 32-bit integer type.
            auto* values = reinterpret_cast<Atom*> (data);
            atoms.assign (values, values + count);
            XFree (data);
        }
        return atoms;
    }
} // namespace

// Makes the atoms exist on the server: False means "create when missing". A client that later
// looks one up with "only if it exists" then finds it.
void internWindowStateAtoms()
{
    for (const char* name :
         { "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "WM_PROTOCOLS", "WM_DELETE_WINDOW" })
        XInternAtom (display(), name, False);
    XSync (display(), False);
}

namespace
{
    bool hasProperty (Display* d, Window window, const char* property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A property that does not exist still returns Success, with the type set to None, so the
        // type is what tells the two cases apart. AnyPropertyType accepts whatever type the
        // property has.
        const auto found = XGetWindowProperty (d, window, XInternAtom (d, property, False), 0, 1, False,
                                               AnyPropertyType, &type, &format, &count, &after, &data)
                               == Success
                           && type != None;
        if (data != nullptr)
            XFree (data);
        return found;
    }

    /** The program window inside a window manager's frame: the first window below it that carries WM_STATE. */
    Window clientInside (Display* d, Window frame)
    {
        // The window itself is tested before its children, so a managed window without a frame is
        // its own client.
        if (hasProperty (d, frame, "WM_STATE"))
            return frame;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, frame, &root, &parent, &children, &count) == 0)
            return 0;
        Window found = 0;
        // Depth first, stopping at the first match. The loop ends by its condition and not by a
        // return, so that the list of children is still freed below.
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = clientInside (d, children[i]);
        if (children != nullptr)
            XFree (children);
        return found;
    }

    // The window's WM_NAME as UTF-8, or an empty string when it has none or it cannot be
    // converted.
    std::string windowName (Display* d, Window window)
    {
        std::string name;
        XTextProperty text {};
        if (XGetWMName (d, window, &text) != 0 && text.value != nullptr)
        {
            char** list = nullptr;
            int n = 0;
            // A positive result counts characters that could not be converted and were replaced,
            // and the text is still usable; only negative results are errors. Hence >= and not ==.
            if (Xutf8TextPropertyToTextList (d, &text, &list, &n) >= Success && list != nullptr && n > 0)
                name = list[0];
            if (list != nullptr)
                XFreeStringList (list);
            XFree (text.value);
        }
        return name;
    }

    /** A window as seen from the root: its place on the screen, its size and whether it shows. */
    bool rootGeometry (Display* d, Window window, XRect& bounds, bool& mapped, bool& overrideRedirect)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (d, window, &attributes) == 0)
            return false;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, which for a framed window is the
        // frame. Translating the window's own origin gives the place on the screen: a client at
        // (1, 20) in a borderless frame at (100, 50) comes out at (101, 70).
        XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
        bounds = { x, y, attributes.width, attributes.height };
        // IsViewable needs every ancestor mapped too; a mapped window inside an unmapped frame is
        // not viewable.
        mapped = attributes.map_state == IsViewable;
        overrideRedirect = attributes.override_redirect != 0;
        return true;
    }

    /** A top-level window, given the root's child that holds it (the frame, or the window itself). */
    bool describeTopLevel (Display* d, Window topLevel, XTopWindow& w)
    {
        // The frame is measured first and its flags kept apart, because the second rootGeometry
        // call writes the client's flags straight into w. A false return can leave w partly
        // filled.
        bool frameMapped = false, frameOverride = false;
        if (! rootGeometry (d, topLevel, w.frame, frameMapped, frameOverride))
            return false;

        auto client = clientInside (d, topLevel);
        // No WM_STATE anywhere below: a window that no window manager handles, such as a menu. It
        // is its own client, and bounds and frame come out equal.
        if (client == 0)
            client = topLevel;

        w.id = client;
        if (! rootGeometry (d, client, w.bounds, w.mapped, w.overrideRedirect))
            return false;
        w.mapped = w.mapped && frameMapped;
        w.overrideRedirect = w.overrideRedirect || frameOverride;
        w.name = windowName (d, client);
        return true;
    }
} // namespace

// The root's children in stacking order, bottom first, as XQueryTree lists them. Windows that are
// not mapped are included, with mapped false; one that vanishes before it can be described is left
// out.
std::vector<XTopWindow> topLevelWindows()
{
    std::vector<XTopWindow> windows;
    auto* d = display();
    if (d == nullptr)
        return windows;

    Window root = DefaultRootWindow (d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, root, &root, &parent, &children, &count) == 0)
        return windows;

    for (unsigned int i = 0; i < count; ++i)
    {
        XTopWindow w;
        if (describeTopLevel (d, children[i], w))
            windows.push_back (w);
    }
    if (children != nullptr)
        XFree (children);
    return windows;
}

// Works for a client, a frame or a child window. Without a display, for id 0 or for a window that
// is gone, the result does not have mapped set by any query, so callers look at that first.
XTopWindow describeWindow (unsigned long window)
{
    XTopWindow w;
    auto* d = display();
    if (d == nullptr || window == 0)
        return w;

    // The root's child that holds the window: the window manager's frame, or the window itself.
    auto current = topLevelOf (window);
    // The climb failed, for instance because the window has gone; the window's own id is tried
    // instead.
    if (current == 0)
        current = window;

    if (describeTopLevel (d, current, w) && w.id != window)
    {
        // Not the window a frame holds (an unmanaged child): describe the window itself.
        w.id = window;
        // The bounds and flags now come from the asked window alone, while w.frame keeps the
        // rectangle of the top-level window that contains it.
        rootGeometry (d, window, w.bounds, w.mapped, w.overrideRedirect);
        w.name = windowName (d, window);
    }
    return w;
}

// Found in two steps: the root's _NET_SUPPORTING_WM_CHECK names a small window of the window
// manager's, and that window carries the name. Empty when no window manager has announced itself.
std::string windowManagerName()
{
    auto* d = display();
    if (d == nullptr)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window check = 0;
    if (XGetWindowProperty (d, DefaultRootWindow (d), XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                            XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        if (count == 1)
            check = *reinterpret_cast<Window*> (data);
        XFree (data);
    }
    if (check == 0)
        return {};

    std::string name;
    data = nullptr;
    // The length is asked in 32-bit units, so 64 means up to 256 bytes, whereas count comes back
    // in bytes because the text has format 8. The text is not relied on to end in a zero; count
    // gives its length.
    if (XGetWindowProperty (d, check, XInternAtom (d, "_NET_WM_NAME", False), 0, 64, False,
                            XInternAtom (d, "UTF8_STRING", False), &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        name.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }
    // A window manager that sets no _NET_WM_NAME in UTF-8 may still have the older WM_NAME.
    return name.empty() ? windowName (d, check) : name;
}

// The size limits the window has asked the window manager to keep. A pair that was not supplied
// keeps the defaults of XSizeLimits.
XSizeLimits sizeLimits (unsigned long window)
{
    XSizeLimits limits;
    auto* d = display();
    if (d == nullptr || window == 0)
        return limits;

    XSizeHints hints {};
    long supplied = 0;
    if (XGetWMNormalHints (d, window, &hints, &supplied) == 0)
        return limits;
    // The numbers in the hints mean something only when their flag is set, so each pair is copied
    // only under its flag.
    if ((hints.flags & PMinSize) != 0)
    {
        limits.minW = hints.min_width;
        limits.minH = hints.min_height;
    }
    if ((hints.flags & PMaxSize) != 0)
    {
        limits.maxW = hints.max_width;
        limits.maxH = hints.max_height;
    }
    return limits;
}

// Replaces the window's size hints with its present place and size, marked as chosen by the user,
// which window managers respect more readily than a place chosen by the program. The whole
// property is rewritten: minimum and maximum sizes set before are gone, and sizeLimits then finds
// none.
void writePlaceHints (unsigned long window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return;
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry (d, window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return;
    // XGetGeometry gave x and y relative to the parent; they are overwritten here with the place
    // on the root.
    XTranslateCoordinates (d, window, root, 0, 0, &x, &y, &child);
    XSizeHints hints {};
    hints.flags = USSize | USPosition;
    hints.x = x;
    hints.y = y;
    hints.width = (int) w;
    hints.height = (int) h;
    XSetWMNormalHints (d, window, &hints);
    XSync (d, False);
}

XRect workArea()
{
    auto* d = display();
    if (d == nullptr)
        return {};

    // The whole screen is the answer when no window manager publishes a work area, as on a bare
    // server.
    XRect area { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (d, DefaultRootWindow (d), XInternAtom (d, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                            &type, &format, &count, &after, &data)
            == Success
        && data != nullptr)
    {
        // The property holds four numbers (x, y, width, height) for each desktop; only the first
        // desktop's are read. They arrive as longs, like all 32-bit property items.
        if (count >= 4)
        {
            const auto* values = reinterpret_cast<const long*> (data);
            area = { (int) values[0], (int) values[1], (int) values[2], (int) values[3] };
        }
        XFree (data);
    }
    return area;
}

std::vector<std::string> windowStates (unsigned long window)
{
    std::vector<std::string> names;
    for (auto atom : atomList (window, "_NET_WM_STATE"))
        names.push_back (atomName (atom));
    return names;
}

std::string windowType (unsigned long window)
{
    const auto atoms = atomList (window, "_NET_WM_WINDOW_TYPE");
    // A window may list several types in order of preference; the first is the one it would most
    // like to be treated as. windowTypes gives the full list.
    return atoms.empty() ? std::string() : atomName (atoms.front());
}

std::vector<std::string> windowTypes (unsigned long window)
{
    std::vector<std::string> names;
    for (auto atom : atomList (window, "_NET_WM_WINDOW_TYPE"))
        names.push_back (atomName (atom));
    return names;
}

namespace
{
    // The rectangles of a window's shape of the given kind, in the window's own coordinates. A
    // window that was never shaped gives one rectangle covering all of it; an empty region and a
    // failed request both give an empty list.
    std::vector<XRect> shapeRectangles (Display* d, Window window, int kind)
    {
        std::vector<XRect> rects;
        int count = 0, ordering = 0;
        if (auto* r = XShapeGetRectangles (d, window, kind, &count, &ordering))
        {
            for (int i = 0; i < count; ++i)
                rects.push_back ({ r[i].x, r[i].y, r[i].width, r[i].height });
            XFree (r);
        }
        return rects;
    }
} // namespace

// An empty list for a living window means that it takes no pointer input: clicks go to whatever
// lies beneath it.
std::vector<XRect> inputShape (unsigned long window) { return shapeRectangles (display(), window, ShapeInput); }

// Sends the message a window manager sends when the user clicks the close button. The program
// decides what follows, so the window may stay open, for example to ask a question first.
void requestClose (unsigned long window)
{
    auto* d = display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events that client has selected.
    XSendEvent (d, window, False, NoEventMask, &event);
    // Once the server has answered, it has handled the request: the event is on its way to the window's
    // connection, ahead of any answer that connection asks for after this.
    XSync (d, False);
}

XPointerState pointerState (bool askForGrab)
{
    XPointerState state;
    auto* d = display();
    if (d == nullptr)
        return state;

    const auto rootWindow = DefaultRootWindow (d);
    Window root = 0, child = 0, current = rootWindow;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    // False means the pointer is on another screen of this display; the state then keeps its
    // defaults.
    if (XQueryPointer (d, rootWindow, &root, &child, &rootX, &rootY, &x, &y, &buttons) == 0)
        return state;
    state.x = rootX;
    state.y = rootY;
    // Down from the root's child under the pointer, each window asked for its child there.
    while (child != 0 && state.path.size() < 16)
    {
        // The path runs from the outermost window to the innermost, at most 16 deep. Each step
        // records the bounding and input shapes, which decide whether a window really catches the
        // pointer at that place.
        XWindowUnderPointer w;
        w.id = child;
        w.name = windowName (d, child);
        bool overrideRedirect = false;
        rootGeometry (d, child, w.bounds, w.mapped, overrideRedirect);
        w.bounding = shapeRectangles (d, child, ShapeBounding);
        w.input = shapeRectangles (d, child, ShapeInput);
        state.path.push_back (w);
        current = child;
        child = 0;
        if (XQueryPointer (d, current, &root, &child, &rootX, &rootY, &x, &y, &buttons) == 0)
            break;
    }

    if (askForGrab)
    {
        // The server has no query for a grab, so one is attempted and released at once if it
        // succeeds. The program under test is another client to this connection, so a grab held by
        // its own open menu counts as AlreadyGrabbed. A successful attempt causes leave and enter
        // events in other windows, so callers ask for it only where that does no harm.
        const auto grab = XGrabPointer (d, rootWindow, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (grab == GrabSuccess)
            XUngrabPointer (d, CurrentTime);
        state.grabbedByAnotherClient = grab == AlreadyGrabbed;
        state.frozen = grab == GrabFrozen;
    }
    int revert = 0;
    Window focus = 0;
    // The focus can also be None (0) or PointerRoot (1), which are not window ids.
    XGetInputFocus (d, &focus, &revert);
    state.focus = focus;
    XSync (d, False);
    return state;
}

// Climbs from parent to parent until the next one up is the root: for a client inside a frame this
// is the frame, for an unframed window the window itself. Returns 0 when a window on the way can
// no longer be queried.
unsigned long topLevelOf (unsigned long window)
{
    auto* d = display();
    if (d == nullptr || window == 0)
        return 0;
    Window current = window, root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (XQueryTree (d, current, &root, &parent, &children, &count) != 0)
    {
        // The list of children is not needed, but the query allocates it at every step, so it is
        // freed before climbing on.
        if (children != nullptr)
            XFree (children);
        children = nullptr;
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return 0;
}

// Moves the real pointer through the XTEST extension, so windows see it as they see a mouse.
// Coordinates are those of the root; -1 stands for the screen the pointer is on.
void movePointer (int x, int y)
{
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    XFlush (display());
}

// Press and release at the pointer's present place, so movePointer comes first. Buttons are
// numbered as X numbers them: 1 left, 2 middle, 3 right, 4 and 5 the wheel.
void clickButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, True, CurrentTime);
    XFlush (display());
    XTestFakeButtonEvent (display(), (unsigned int) button, False, CurrentTime);
    XFlush (display());
}

// The server holds the button down until releaseButton is called with the same number; a drag is a
// press, some moves and a release.
void pressButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, True, CurrentTime);
    XFlush (display());
}

void releaseButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, False, CurrentTime);
    XFlush (display());
}

// Returns once the server has handled everything sent on the shared connection. It does not mean
// that the program under test has already read the resulting events.
void waitForServer() { XSync (display(), False); }

void setRootColour (unsigned int rgb)
{
    auto* d = display();
    if (d == nullptr)
        return;
    // A 24-bit true-colour root takes the RGB value as its pixel.
    const auto root = DefaultRootWindow (d);
    XSetWindowBackground (d, root, rgb);
    // Setting the background changes nothing on the screen by itself; clearing the window paints
    // it.
    XClearWindow (d, root);

    // A compositing manager paints the root itself, from the picture the desktop names as its background: the
    // same colour, in a one-pixel picture that lives as long as this connection.
    static Pixmap picture = None;
    // Made once and repainted by later calls, so its id stays the same. Writing the properties
    // again below still notifies whoever watches them, even with an unchanged id.
    if (picture == None)
        picture = XCreatePixmap (d, root, 1, 1, (unsigned int) DefaultDepth (d, DefaultScreen (d)));
    GC gc = XCreateGC (d, picture, 0, nullptr);
    XSetForeground (d, gc, rgb);
    XFillRectangle (d, picture, gc, 0, 0, 1, 1);
    XFreeGC (d, gc);
    for (const char* name : { "_XROOTPMAP_ID", "_XSETROOT_ID" })
        XChangeProperty (d, root, XInternAtom (d, name, False), XA_PIXMAP, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&picture), 1);
    XSync (d, False);
}

bool compositorRunning()
{
    auto* d = display();
    if (d == nullptr)
        return false;
    // By convention a compositing manager owns a selection named after its screen, _NET_WM_CM_S0
    // for screen 0, so an owner means that one is running.
    const auto name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (d));
    return XGetSelectionOwner (d, XInternAtom (d, name.c_str(), False)) != None;
}

// The screen's pixels as shown, three bytes each (red, green, blue), row after row without
// padding. Pixel (x, y) starts at 3 * (y * w + x): in an area 10 wide, pixel (2, 1) starts at byte
// 36. The area must lie wholly on the screen, otherwise the server refuses and the result is
// empty.
std::vector<unsigned char> grabScreen (XRect area)
{
    std::vector<unsigned char> pixels;
    auto* d = display();
    if (d == nullptr || area.w <= 0 || area.h <= 0)
        return pixels;
    XImage* image = XGetImage (d, DefaultRootWindow (d), area.x, area.y, (unsigned int) area.w, (unsigned int) area.h,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) area.w * (size_t) area.h * 3);
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x)
        {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, the usual
            // 24-bit layout: 0x336699 gives 0x33, 0x66, 0x99.
            const auto p = XGetPixel (image, x, y);
            pixels.push_back ((unsigned char) ((p >> 16) & 0xFF));
            pixels.push_back ((unsigned char) ((p >> 8) & 0xFF));
            pixels.push_back ((unsigned char) (p & 0xFF));
        }
    XDestroyImage (image);
    return pixels;
}

// A connection of its own, because the events selected here queue up until sizesOf reads them, and
// nothing reads events from the shared connection.
struct SizeNotices::Connection
{
    Display* display = XOpenDisplay (nullptr);
    std::vector<std::pair<unsigned long, std::pair<int, int>>> notices; ///< window, size, in the order heard
};

SizeNotices::SizeNotices() : connection (std::make_unique<Connection>())
{
    if (connection->display == nullptr)
        return;
    // The root's children tell of their sizes while they are the root's; each window is also watched on its own from
    // its making, so that its sizes inside the window manager's frame are heard too.
    XSelectInput (connection->display, DefaultRootWindow (connection->display), SubstructureNotifyMask);
    // The server has taken the selection when the constructor returns, so a window made after that
    // cannot slip past unnoticed.
    XSync (connection->display, False);
}

SizeNotices::~SizeNotices()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

std::vector<std::pair<int, int>> SizeNotices::sizesOf (unsigned long window)
{
    auto* d = connection->display;
    if (d == nullptr)
        return {};
    // The round trip brings in every event the server has sent so far; False keeps them in the
    // queue instead of discarding them. Notices add up over calls, so a later call still reports
    // the sizes heard earlier.
    XSync (d, False);
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        if (event.type == CreateNotify)
        {
            XSelectInput (d, event.xcreatewindow.window, StructureNotifyMask); // its making size is no notice
        }
        else if (event.type == ConfigureNotify)
        {
            connection->notices.push_back (
                { event.xconfigure.window, { event.xconfigure.width, event.xconfigure.height } });
        }
    }

    std::vector<std::pair<int, int>> sizes;
    // Each size is given once, in the order first heard. Repeats are common: a move also sends a
    // notice, and a child of the root that is watched itself is reported twice. A window that goes
    // 800x600, 640x480, 800x600 therefore yields two entries.
    for (const auto& [w, size] : connection->notices)
        if (w == window && std::find (sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back (size);
    return sizes;
}

// The thread starts inside the initialiser list and reads area at once. Members are initialised in
// the order the class declares them, so thread has to be declared after everything run() uses.
BlackSampler::BlackSampler (XRect a) : area (a), thread ([this] { run(); }) {}

BlackSampler::~BlackSampler() { stop(); }

// Asks the loop to end and waits for the grab in hand. Once it has returned, the thread writes no
// more and its results can be read. A second call, such as the destructor's after an explicit
// stop, finds nothing to join and returns.
void BlackSampler::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void BlackSampler::run()
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr || area.w <= 0 || area.h <= 0)
        return;
    // Below any possible count, so the first grab is kept as the worst even when it has no black
    // pixel.
    int most = -1;
    // There is no pause between grabs: they follow each other as fast as the server delivers them,
    // which gives short black flashes the best chance of being caught.
    while (! stopping)
    {
        XImage* image = XGetImage (d, DefaultRootWindow (d), area.x, area.y, (unsigned int) area.w,
                                   (unsigned int) area.h, AllPlanes, ZPixmap);
        if (image == nullptr)
            break;
        int black = 0;
        for (int y = 0; y < area.h; ++y)
        {
            // With 32 bits per pixel the rows are read directly, which is much faster than a call
            // of XGetPixel for each pixel. Rows start bytes_per_line apart, and the mask drops the
            // top byte, so 0xFF000000 counts as black too.
            if (image->bits_per_pixel == 32)
            {
                const auto* row =
                    reinterpret_cast<const unsigned int*> (image->data + (size_t) y * (size_t) image->bytes_per_line);
                for (int x = 0; x < area.w; ++x)
                    black += (row[x] & 0xFFFFFFu) == 0 ? 1 : 0;
            }
            else
            {
                for (int x = 0; x < area.w; ++x)
                    black += (XGetPixel (image, x, y) & 0xFFFFFF) == 0 ? 1 : 0;
            }
        }
        ++grabs;
        ++grabsMade;
        blackPerGrab.push_back (black);
        // Strictly more, so the earliest of equally black grabs is kept. Counts of 0, 5, 5, 3
        // store the first grab, then replace it with the second.
        if (black > most)
        {
            most = black;
            worstGrab.clear();
            worstGrab.reserve ((size_t) area.w * (size_t) area.h * 3);
            for (int y = 0; y < area.h; ++y)
                for (int x = 0; x < area.w; ++x)
                {
                    const auto p = XGetPixel (image, x, y);
                    worstGrab.push_back ((unsigned char) ((p >> 16) & 0xFF));
                    worstGrab.push_back ((unsigned char) ((p >> 8) & 0xFF));
                    worstGrab.push_back ((unsigned char) (p & 0xFF));
                }
        }
        XDestroyImage (image);
    }
    XCloseDisplay (d);
}
} // namespace xprobe

namespace xprobe
{
// Asks for a new size as another client, not through the framework. For a managed window the
// request goes to the window manager, which may change or refuse it, so the size has to be read
// back. Both sides must be above 0.
void resizeFromOutside (unsigned long window, int width, int height)
{
    auto* d = display();
    if (d == nullptr)
        return;
    XResizeWindow (d, (Window) window, (unsigned int) width, (unsigned int) height);
    XFlush (d);
}

// Tells the window's listeners that it is now 1x1 at (0, 0) while its real geometry stays as it
// is. Code that believes the event and code that asks the server then reach different sizes.
void sendConfigureNotice (unsigned long window)
{
    auto* d = display();
    if (d == nullptr)
        return;
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = (Window) window;
    event.xconfigure.window = (Window) window;
    event.xconfigure.width = 1;
    event.xconfigure.height = 1;
    XSendEvent (d, (Window) window, False, StructureNotifyMask, &event);
    XSync (d, False);
}
} // namespace xprobe

namespace xprobe
{
namespace
{
    void sendKey (Display* d, KeySym keysym)
    {
        // Events carry key codes and not symbols, so the symbol has to be on the server's present
        // keyboard map; one that no key gives is skipped silently.
        const auto code = XKeysymToKeycode (d, keysym);
        if (code == 0)
            return;
        // Shift where the key gives this symbol only in its second level (capitals, "_", ":").
        const bool shifted =
            XkbKeycodeToKeysym (d, code, 0, 0) != keysym && XkbKeycodeToKeysym (d, code, 0, 1) == keysym;
        // For "A" the key's first level gives "a" and its second "A", so Shift is held; for "a"
        // the first level already matches and the key goes alone.
        const auto shift = XKeysymToKeycode (d, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent (d, shift, True, CurrentTime);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XFlush (d);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        // Shift goes up only after the key, and it must go up: the server would otherwise apply it
        // to all later keys.
        if (shifted)
            XTestFakeKeyEvent (d, shift, False, CurrentTime);
        XFlush (d);
    }

    // A single 32-bit number from a window's property, or -1 when it is missing, of another type
    // or not exactly one value.
    long cardinal (Display* d, Window window, const char* property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = -1;
        if (XGetWindowProperty (d, window, XInternAtom (d, property, False), 0, 1, False, XA_CARDINAL, &type, &format,
                                &count, &after, &data)
                == Success
            && data != nullptr)
        {
            // The mask keeps a stored 0xFFFFFFFF apart from the failure value where long has 64
            // bits: it is returned as 4294967295 and not as a sign-extended -1.
            if (count == 1 && format == 32)
                value = (long) (*reinterpret_cast<unsigned long*> (data) & 0xFFFFFFFFul);
            XFree (data);
        }
        return value;
    }
} // namespace

// Takes an X key name without its XK_ prefix, such as "Return" or "Escape"; case matters. The key
// goes to whichever window has the focus.
void pressKey (const std::string& keysym)
{
    if (auto* d = display())
        sendKey (d, XStringToKeysym (keysym.c_str()));
}

// Goes byte by byte, so it suits printable ASCII only: a character of several UTF-8 bytes would be
// sent as several unrelated symbols. Keys without a printable character go through pressKey.
void typeText (const std::string& text)
{
    if (auto* d = display())
        for (const auto c : text)
            sendKey (d, (KeySym) (unsigned char) c); // printable ASCII keysyms are their characters' codes
}

// Counted from 0; -1 when there is no display or no window manager publishes the number.
long currentDesktop()
{
    auto* d = display();
    return d != nullptr ? cardinal (d, DefaultRootWindow (d), "_NET_CURRENT_DESKTOP") : -1;
}

void switchDesktop (long desktop)
{
    auto* d = display();
    if (d == nullptr)
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow (d);
    event.xclient.message_type = XInternAtom (d, "_NET_CURRENT_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = desktop;
    event.xclient.data.l[1] = CurrentTime;
    // Only the window manager can switch desktops, so this is a request: sent to the root with
    // these two masks, it reaches the client that manages the root's children. XSync only ensures
    // that it was sent; currentDesktop tells when the switch has happened.
    XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (d, False);
}

// Takes the program's own window and not its frame, since window managers keep this property on
// the client. A window shown on all desktops gives 4294967295, one without the property -1.
long windowDesktop (unsigned long window)
{
    auto* d = display();
    return d != nullptr ? cardinal (d, (Window) window, "_NET_WM_DESKTOP") : -1;
}
} // namespace xprobe
