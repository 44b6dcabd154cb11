#include "platform/WindowSizeLimits.h"

#include "platform/OwnDisplay.h"

#include <X11/Xutil.h>

#include <cmath>

namespace veldranix::platform
{

bool WindowSizeLimits::set (juce::Component& window, int minimumWidth, int minimumHeight, int maximumWidth,
                            int maximumHeight)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    const auto handle = nativeWindowOf (*peer);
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

juce::Rectangle<int> WindowSizeLimits::shownSize (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    const auto handle = nativeWindowOf (*peer);
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry (display, handle, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    const auto scale = peer->getPlatformScaleFactor();
    return { (int) std::lround ((double) width / scale), (int) std::lround ((double) height / scale) };
}

bool WindowSizeLimits::resizeShown (juce::Component& window, int width, int height)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return false;

    const auto handle = nativeWindowOf (*peer);
    const auto scale = peer->getPlatformScaleFactor();
    XResizeWindow (display, handle, (unsigned int) std::max (1L, std::lround (scale * width)),
                   (unsigned int) std::max (1L, std::lround (scale * height)));
    XFlush (display);
    return true;
}

} // namespace veldranix::platform
