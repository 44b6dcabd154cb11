// An event that a call of the message thread read off the display connection still reaches its window.

#include <gtest/gtest.h>

// The framework's display connection is declared only with this set before its header is first read (after the
// test framework's header: the X headers define names such as None).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowEventQueue.h"

#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"
#include "tests/common/XProbe.h"

using veldranix::platform::WindowEventQueue;

namespace
{
struct ClosableWindow : juce::Component
{
    ClosableWindow()
    {
        setOpaque (true);
        setBounds (200, 150, 300, 200);
        addToDesktop (juce::ComponentPeer::windowHasCloseButton);
        setVisible (true);
    }

    ~ClosableWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    void userTriedToCloseWindow() override { ++closeRequests; }

    int closeRequests = 0;
};

::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** A close request as a window manager sends it (from a connection of its own, handled by the server when this
    returns), and then the message thread asks the server something (as timers do when they read the pointer's place
    or a window's geometry): the answer's wait reads the request off the socket. */
void closeRequestReadByARoundTrip (ClosableWindow& window)
{
    auto* display = frameworkDisplay();
    ASSERT_NE (display, nullptr);
    xprobe::requestClose ((unsigned long) reinterpret_cast<std::uintptr_t> (window.getPeer()->getNativeHandle()));
    XLockDisplay (display);
    XSync (display, False);
    XUnlockDisplay (display);
}
} // namespace

TEST (WindowEventQueue, AnEventReadByARoundTripReachesItsWindow)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";

    juce::String error;
    ASSERT_TRUE (WindowEventQueue::start (error)) << error;

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        ClosableWindow window;
        ASSERT_NE (window.getPeer(), nullptr);
        veldranix::test::settledOnScreen (window);
        // The window at rest: nothing else arrives that would make the message loop look at the connection.
        veldranix::test::pumpUntil ([] { return false; }, 300);

        const auto handOversBefore = WindowEventQueue::handOvers();
        closeRequestReadByARoundTrip (window);
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return window.closeRequests > 0; }, 2000))
            << "attempt " << attempt << ": the close request never reached the window";
        EXPECT_EQ (window.closeRequests, 1);
        EXPECT_GT (WindowEventQueue::handOvers(), handOversBefore) << "the request was handled without the watch";
    }

    WindowEventQueue::stop();
    EXPECT_FALSE (WindowEventQueue::isRunning());
}

TEST (WindowEventQueue, StartsOnlyWithADisplayAndStopsTwice)
{
    juce::String error;
    ASSERT_TRUE (WindowEventQueue::start (error)) << error;
    ASSERT_TRUE (WindowEventQueue::start (error)) << "a second start keeps the running watch";
    EXPECT_TRUE (WindowEventQueue::isRunning());
    WindowEventQueue::stop();
    WindowEventQueue::stop();
    EXPECT_FALSE (WindowEventQueue::isRunning());
}
