#include "platform/WindowOnEveryDesktop.h"

#include "platform/OwnDisplay.h"

#include <X11/Xatom.h>

namespace veldranix::platform
{

bool showOnEveryDesktop (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    const auto handle = nativeWindowOf (*peer);
    const auto desktop = XInternAtom (display, "_NET_WM_DESKTOP", False);
    const long everyDesktop = 0xFFFFFFFFL; // a 32-bit property is handed over as a long

    // Read when the window manager takes the window on (at its mapping, or when a window manager starts).
    XChangeProperty (display, handle, desktop, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&everyDesktop), 1);

    // A window the window manager has taken on already changes desktop only on request.
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state != IsUnmapped)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = handle;
        event.xclient.message_type = desktop;
        event.xclient.format = 32;
        event.xclient.data.l[0] = everyDesktop;
        event.xclient.data.l[1] = 1; // from an application
        XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                    &event);
    }
    XFlush (display);
    return true;
}

} // namespace veldranix::platform
