#include "platform/WindowFrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/OwnDisplay.h"

#include <optional>
#include <vector>

namespace veldranix::platform
{

namespace
{
    /** Makes the framework read the window's bounds and the display's refresh rate again, as it does when the
        window manager moves the window: a configure notice with the window's own geometry. */
    void askToReadRefreshRate (juce::ComponentPeer& peer)
    {
        auto* display = ownDisplay();
        const auto window = nativeWindowOf (peer);
        if (display == nullptr || window == 0)
            return;

        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return;

        XEvent event {};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.display = display;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        event.xconfigure.x = x;
        event.xconfigure.y = y;
        event.xconfigure.width = (int) width;
        event.xconfigure.height = (int) height;
        event.xconfigure.border_width = (int) border;
        event.xconfigure.above = None;
        event.xconfigure.override_redirect = False;
        XSendEvent (display, window, False, StructureNotifyMask, &event);
    }
} // namespace

void WindowFrameClock::setResting (bool resting)
{
    static std::vector<std::optional<double>> displayRates;
    static bool slowed = false;
    if (resting == slowed)
        return;

    // The framework keeps the displays it found; each window's clock takes the refresh rate of its display.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (resting)
    {
        displayRates.clear();
        for (auto& d : displays.displays)
        {
            displayRates.push_back (d.verticalFrequencyHz);
            d.verticalFrequencyHz = (double) restHz;
        }
    }
    else if ((size_t) displays.displays.size() == displayRates.size())
    {
        for (int i = 0; i < displays.displays.size(); ++i)
            displays.displays.getReference (i).verticalFrequencyHz = displayRates[(size_t) i];
    }
    slowed = resting;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* peer = desktop.getComponent (i)->getPeer())
            askToReadRefreshRate (*peer);
    if (auto* display = ownDisplay())
        XFlush (display);
}

} // namespace veldranix::platform
