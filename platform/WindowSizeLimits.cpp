#include "platform/WindowSizeLimits.h"

#include "platform/DisplayLoss.h"
#include "platform/OwnDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cmath>
#include <memory>

namespace veldranix::platform
{

namespace
{
    /** The window's size hints as the display holds them (none asked for when it has none). */
    struct SizeHints
    {
        explicit SizeHints (Display* display, ::Window window) : hints (XAllocSizeHints())
        {
            long supplied = 0;
            if (hints != nullptr && XGetWMNormalHints (display, window, hints, &supplied) == 0)
                hints->flags = 0;
        }
        ~SizeHints()
        {
            if (hints != nullptr)
                XFree (hints);
        }

        XSizeHints* hints;
    };

    struct PhysicalLimits
    {
        int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;

        bool heldBy (const XSizeHints& hints) const noexcept
        {
            return (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) && hints.min_width == minimumWidth
                   && hints.min_height == minimumHeight && hints.max_width == maximumWidth
                   && hints.max_height == maximumHeight;
        }
    };
} // namespace

struct WindowSizeLimits::Watch
{
    Watch (juce::Component& w, int minW, int minH, int maxW, int maxH)
        : window (w), minimumWidth (minW), minimumHeight (minH), maximumWidth (maxW), maximumHeight (maxH),
          display (openDisplayConnection())
    {
        if (display == nullptr)
            return;
        // A display lost while the window shows takes the program's way out, not the X library's exit.
        DisplayLoss::keepOnLoss (display);
        // The event loop calls back every connection that was ready when it woke, one after the other: a window
        // closed by an earlier callback of the same turn takes its watch away before this one is called, so the
        // callback holds only a weak reference to the watch.
        juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display),
                                                  [alive = std::weak_ptr<Watch*> (self)] (int)
                                                  {
            if (const auto watch = alive.lock())
                (*watch)->takeEvents();
        });
    }

    ~Watch()
    {
        self.reset();
        if (display == nullptr)
            return;
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
        XCloseDisplay (display);
    }

    void follow()
    {
        if (display == nullptr)
            return;
        auto* peer = window.getPeer();
        const auto handle = peer != nullptr ? nativeWindowOf (*peer) : (::Window) 0;
        if (handle != watched)
        {
            watched = handle;
            // This connection hears of every change of the window's properties (no other events).
            if (watched != 0)
                XSelectInput (display, watched, PropertyChangeMask);
        }
        keep();
        takeEvents();
    }

    /** Every event that came; the limits are written back when the size hints changed. Whatever the answers of
        this connection read in with them is taken in the same turn, so nothing waits unseen in its queue. */
    void takeEvents()
    {
        for (;;)
        {
            bool hintsChanged = false;
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                hintsChanged = hintsChanged
                               || (event.type == PropertyNotify && event.xproperty.window == watched
                                   && event.xproperty.atom == XA_WM_NORMAL_HINTS);
            }
            if (! hintsChanged)
                return;
            keep();
        }
    }

    PhysicalLimits physicalLimits() const
    {
        auto* peer = window.getPeer();
        const auto scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
        const auto physical = [scale] (int size) { return std::max (1, (int) std::lround (scale * size)); };
        return { physical (minimumWidth), physical (minimumHeight), physical (maximumWidth), physical (maximumHeight) };
    }

    /** Writes the limits into the window's size hints when they lack them; the rest of the hints (the place the
        framework gave) stays. */
    void keep()
    {
        if (watched == 0)
            return;
        const SizeHints now (display, watched);
        const auto limits = physicalLimits();
        if (now.hints == nullptr || limits.heldBy (*now.hints))
            return;

        now.hints->min_width = limits.minimumWidth;
        now.hints->min_height = limits.minimumHeight;
        now.hints->max_width = limits.maximumWidth;
        now.hints->max_height = limits.maximumHeight;
        now.hints->flags |= PMinSize | PMaxSize;
        XSetWMNormalHints (display, watched, now.hints);
        XFlush (display);
    }

    juce::Component& window;
    const int minimumWidth, minimumHeight, maximumWidth, maximumHeight;
    Display* display;
    ::Window watched = 0;
    std::shared_ptr<Watch*> self = std::make_shared<Watch*> (this);
};

WindowSizeLimits::WindowSizeLimits (juce::Component& window, int minimumWidth, int minimumHeight, int maximumWidth,
                                    int maximumHeight)
    : watch (std::make_unique<Watch> (window, minimumWidth, minimumHeight, maximumWidth, maximumHeight))
{
    watch->follow();
}

WindowSizeLimits::~WindowSizeLimits() = default;

void WindowSizeLimits::follow() { watch->follow(); }

bool WindowSizeLimits::areShown()
{
    // Asked on the platform's own connection: an answer read on the watch's would take its events in unseen.
    auto* peer = watch->window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return false;
    const SizeHints now (display, nativeWindowOf (*peer));
    return now.hints != nullptr && watch->physicalLimits().heldBy (*now.hints);
}

juce::Rectangle<int> WindowSizeLimits::shownSize (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = ownDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, nativeWindowOf (*peer), &attributes) == 0 || attributes.map_state == IsUnmapped)
        return {};
    const auto scale = peer->getPlatformScaleFactor();
    return { (int) std::lround ((double) attributes.width / scale),
             (int) std::lround ((double) attributes.height / scale) };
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
