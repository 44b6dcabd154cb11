/*
 * Asks the X server directly about windows and the screen, and sends it the input and close
 * requests a user or window manager would. Everything goes through one connection, opened at the
 * first call and shared by all the functions here, so requests reach the server in the order they
 * are called. Queries copy what Xlib returns into standard containers and free it before
 * returning. The functions that send input or a close request flush but don't wait for the effect,
 * so a caller has to wait for that itself.
 */
#include "tests/app/shell/XProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace shelltest
{
namespace
{
Display* display()
{
    static Display* d = XOpenDisplay (nullptr);
    return d;
}

std::string atomName (Atom atom)
{
    if (atom == None)
        return {};
    char* name = XGetAtomName (display(), atom);
    std::string s = name != nullptr ? name : "";
    if (name != nullptr)
        XFree (name);
    return s;
}

// Reads at most 64 atoms, as the length counts 32-bit units. Xlib hands format 32 data back as an
// array of longs, which is why the cast to Atom fits. A window without the property gives an empty
// list.
std::vector<Atom> atomList (unsigned long window, const char* property)
{
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display(), window, XInternAtom (display(), property, False), 0, 64, False, XA_ATOM, &type,
                            &format, &count, &after, &data) == Success && data != nullptr)
    {
        auto* values = reinterpret_cast<Atom*> (data);
        atoms.assign (values, values + count);
        XFree (data);
    }
    return atoms;
}
/** A window can go away between the query of the tree and the questions about it (a program that
    quits meanwhile). Xlib's default handler would end the whole test process on that BadWindow, so
    errors are ignored while the tree is walked; the calls that failed simply return nothing. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

struct ScopedIgnoredXErrors
{
    ScopedIgnoredXErrors() : previous (XSetErrorHandler (ignoreXError)) {}
    ~ScopedIgnoredXErrors()
    {
        // Errors arrive later than the requests that caused them. The sync brings in those still
        // on their way while the ignoring handler is set; without it they would reach the previous
        // one.
        XSync (display(), False);
        XSetErrorHandler (previous);
    }
    XErrorHandler previous;
};
} // namespace

// False makes the server create each name it doesn't know yet, so a later lookup that only accepts
// existing atoms finds them. The sync returns once the server has handled them all.
void internWindowStateAtoms()
{
    for (const char* name : { "_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "WM_PROTOCOLS", "WM_DELETE_WINDOW" })
        XInternAtom (display(), name, False);
    XSync (display(), False);
}

std::vector<XTopWindow> topLevelWindows()
{
    std::vector<XTopWindow> windows;
    auto* d = display();
    if (d == nullptr)
        return windows;

    const ScopedIgnoredXErrors vanishingWindows;
    // The server lists the root's direct children from the bottom of the stack to the top, so the
    // result keeps that order, with the topmost window last.
    Window root = DefaultRootWindow (d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, root, &root, &parent, &children, &count) == 0)
        return windows;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (d, children[i], &attributes) == 0)
            continue;
        XTopWindow w;
        w.id = children[i];
        w.bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
        w.mapped = attributes.map_state == IsViewable;
        w.overrideRedirect = attributes.override_redirect != 0;
        XTextProperty text {};
        if (XGetWMName (d, children[i], &text) != 0 && text.value != nullptr)
        {
            char** list = nullptr;
            int n = 0;
            // A positive result counts characters that couldn't be converted and still comes with
            // a usable list; only negative values are errors.
            if (Xutf8TextPropertyToTextList (d, &text, &list, &n) >= Success && list != nullptr && n > 0)
                w.name = list[0];
            if (list != nullptr)
                XFreeStringList (list);
            XFree (text.value);
        }
        windows.push_back (w);
    }
    if (children != nullptr)
        XFree (children);
    return windows;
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
    return atoms.empty() ? std::string() : atomName (atoms.front());
}

// A window whose input shape was never set reports one rectangle of its full size, while an empty
// result means that clicks pass through it.
std::vector<XRect> inputShape (unsigned long window)
{
    std::vector<XRect> rects;
    int count = 0, ordering = 0;
    if (auto* r = XShapeGetRectangles (display(), window, ShapeInput, &count, &ordering))
    {
        for (int i = 0; i < count; ++i)
            rects.push_back ({ r[i].x, r[i].y, r[i].width, r[i].height });
        XFree (r);
    }
    return rects;
}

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
    // With no event mask the message goes to the client that created the window, which decides
    // itself how to close.
    XSendEvent (d, window, False, NoEventMask, &event);
    XFlush (d);
}

void movePointer (int x, int y)
{
    XTestFakeMotionEvent (display(), -1, x, y, CurrentTime);
    XFlush (display());
}

// Presses and releases wherever the pointer is, so call movePointer first.
void clickButton (int button)
{
    XTestFakeButtonEvent (display(), (unsigned int) button, True, CurrentTime);
    XFlush (display());
    XTestFakeButtonEvent (display(), (unsigned int) button, False, CurrentTime);
    XFlush (display());
}

// Three bytes per pixel, red, green, blue, row by row: in an area 10 wide, pixel (2, 1) starts at
// byte 36. A pixel of 0x2E6FA8 gives 0x2E, 0x6F, 0xA8. The area has to lie within the screen.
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
            const auto p = XGetPixel (image, x, y);
            pixels.push_back ((unsigned char) ((p >> 16) & 0xFF));
            pixels.push_back ((unsigned char) ((p >> 8) & 0xFF));
            pixels.push_back ((unsigned char) (p & 0xFF));
        }
    XDestroyImage (image);
    return pixels;
}
} // namespace shelltest
