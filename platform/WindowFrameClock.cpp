/*
 * Changes the pace at which the framework repaints by overwriting the refresh rates in its list of
 * displays, then sending each desktop window that has a peer a configure event so that it reads
 * the rate again. setResting and release both go through setClock, which switches between three
 * states and keeps the displays' real rates for the way back. That state is plain shared data
 * without a lock, hence the message thread only.
 */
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
        // A result of 0 means the geometry could not be read; no event is sent then, as it would
        // carry a false position and size.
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
        // Goes to the clients that listen for structure changes on this window. It may stay in the
        // connection's buffer until setClock flushes it.
        XSendEvent (display, window, False, StructureNotifyMask, &event);
    }
} // namespace

namespace
{
    enum class Clock
    {
        display,
        frame,
        rest
    };
    Clock clockNow = Clock::display;
    // The rates found on leaving Clock::display, in the order of the framework's list. A display
    // without a known rate is kept as empty and gets that back.
    std::vector<std::optional<double>> displayRates;

    void setClock (Clock clock)
    {
        if (clock == clockNow)
            return;

        // The framework keeps the displays it found; each window's clock takes the refresh rate of its display.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        // Saved only when leaving the displays' own rates. From 60 Hz, going to frame saves 60 and
        // sets 62; going on to rest sets 5 and still holds 60, which release puts back. Saving at
        // every change would store 62 as the real rate.
        if (clockNow == Clock::display)
        {
            displayRates.clear();
            for (auto& d : displays.displays)
                displayRates.push_back (d.verticalFrequencyHz);
        }
        for (int i = 0; i < displays.displays.size(); ++i)
        {
            auto& rate = displays.displays.getReference (i).verticalFrequencyHz;
            if (clock == Clock::rest)
                rate = (double) WindowFrameClock::restHz;
            else if (clock == Clock::frame)
                rate = (double) WindowFrameClock::frameHz;
            else if ((size_t) i < displayRates.size())
                rate = displayRates[(size_t) i];
        }
        clockNow = clock;

        auto& desktop = juce::Desktop::getInstance();
        // Comes after the rates are written, because a window that handled its event earlier would
        // read the old rate.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* peer = desktop.getComponent (i)->getPeer())
                askToReadRefreshRate (*peer);
        // One flush sends the events for all windows; without it they could wait in the buffer and
        // the clocks would keep their old pace.
        if (auto* display = ownDisplay())
            XFlush (display);
    }
} // namespace

void WindowFrameClock::setResting (bool resting) { setClock (resting ? Clock::rest : Clock::frame); }

// Does nothing if setResting was never called, as the state starts at Clock::display.
void WindowFrameClock::release() { setClock (Clock::display); }

} // namespace veldranix::platform
