#include "platform/WindowSizeLimits.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <mutex>

namespace veldranix::platform
{

namespace
{
    /** A display connection of our own, opened once: the hints belong to the window, whichever connection
        writes them. */
    Display* hintsDisplay()
    {
        static std::once_flag once;
        static Display* display = nullptr;
        std::call_once (once, [] { display = XOpenDisplay (nullptr); });
        return display;
    }
} // namespace

bool WindowSizeLimits::set (juce::Component& window, int minimumWidth, int minimumHeight, int maximumWidth,
                            int maximumHeight)
{
    auto* peer = window.getPeer();
    auto* display = hintsDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    const auto handle = (::Window) reinterpret_cast<std::uintptr_t> (peer->getNativeHandle());
    const auto scale = peer->getPlatformScaleFactor();
    const auto physical = [scale] (int size) { return std::max (1, (int) std::lround (scale * size)); };

    auto* hints = XAllocSizeHints();
    if (hints == nullptr)
        return false;

    // The hints the window has (its place, if the framework gave one) stay; only the limits are added.
    long supplied = 0;
    XGetWMNormalHints (display, handle, hints, &supplied);
    hints->min_width = physical (minimumWidth);
    hints->min_height = physical (minimumHeight);
    hints->max_width = physical (maximumWidth);
    hints->max_height = physical (maximumHeight);
    hints->flags |= PMinSize | PMaxSize;
    XSetWMNormalHints (display, handle, hints);
    XFree (hints);
    XFlush (display);
    return true;
}

} // namespace veldranix::platform
