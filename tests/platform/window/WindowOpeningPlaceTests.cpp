// A new window kept at the place it opens at, under openbox: moves the window manager or the framework make on the
// way are undone, on the server too; the user's first press, a new size or the last correction end the keeping.

#include "platform/WindowOpeningPlace.h"

#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace veldranix::platform;

namespace
{
/** A frameless desktop window, made off the desktop at its size and place. */
struct FramelessWindow : juce::Component
{
    explicit FramelessWindow (juce::Rectangle<int> bounds)
    {
        setOpaque (true);
        setBounds (bounds);
        addToDesktop (0);
    }

    ~FramelessWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

bool serverShowsAt (const juce::Component& window, juce::Point<int> place)
{
    const auto shown = xprobe::describeWindow (veldranix::test::nativeWindowOf (window));
    return shown.mapped && shown.bounds.x == place.x && shown.bounds.y == place.y;
}

/** Where the display holds the window (and its frame), and where the framework believes it, for a failure. */
std::string whereShown (const juce::Component& window)
{
    const auto shown = xprobe::describeWindow (veldranix::test::nativeWindowOf (window));
    return "the display holds it at " + std::to_string (shown.bounds.x) + "," + std::to_string (shown.bounds.y) + " "
           + std::to_string (shown.bounds.w) + "x" + std::to_string (shown.bounds.h) + (shown.mapped ? "" : " unmapped")
           + ", its frame at " + std::to_string (shown.frame.x) + "," + std::to_string (shown.frame.y)
           + "; the framework believes " + window.getBounds().toString().toStdString();
}
} // namespace

TEST (WindowOpeningPlace, AWindowMovedOnItsWayGoesBackUntilTheUserTakesIt)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";

    struct Case
    {
        const char* what;
        juce::Point<int> movedBy; // where the framework or the window manager sends the window
        bool endedByANewSize;     // or by a release, as at the user's first press
    };
    const Case cases[] = {
        { "to the screen's corner", { -300, -200 }, true },
        { "a frame's width off (a frameless window has no frame to stand in for it)", { 5, 20 }, false },
        { "far out", { 700, 400 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::Rectangle<int> opening (300, 200, 240, 160);
        FramelessWindow window (opening);
        keepOpeningPlace (window, OpeningPlaceKeeping::untilTheUserTakesIt);
        window.setVisible (true);
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return serverShowsAt (window, opening.getPosition()); }, 10000))
            << whereShown (window);

        window.setTopLeftPosition (opening.getPosition() + c.movedBy);
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&]
            { return window.getPosition() == opening.getPosition() && serverShowsAt (window, opening.getPosition()); },
            10000))
            << whereShown (window);

        // A new size is a new layout, a press makes the moves the user's: the keeping ends, and later moves stay.
        if (c.endedByANewSize)
            window.setSize (250, 160);
        else
            releaseOpeningPlace (window);
        window.setTopLeftPosition (opening.getPosition() + c.movedBy);
        const auto sent = opening.getPosition() + c.movedBy;
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&] { return window.getPosition() == sent && serverShowsAt (window, sent); }, 10000))
            << window.getBounds().toString();
    }
}

TEST (WindowOpeningPlace, AWindowTheFrameworkHadAlreadyMovedIsSentToItsIntendedPlace)
{
    // The framework read back an unsettled place (0,0) before the keeper was there: given the intended bounds, the
    // keeper sends the window there.
    const juce::Rectangle<int> intended (320, 240, 200, 120);
    FramelessWindow window (intended.withPosition (0, 0));
    window.setVisible (true);
    keepOpeningPlace (window, intended);
    EXPECT_EQ (window.getBounds(), intended);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return serverShowsAt (window, intended.getPosition()); }, 10000));
}

TEST (WindowOpeningPlace, AWindowManagerThatInsistsIsNotFoughtForEver)
{
    // A window off the desktop, so that only this test moves it: sent away every time it comes back, it is brought
    // back eight times, then it stays where it was sent.
    const juce::Rectangle<int> opening (200, 150, 200, 120);
    juce::Component window;
    window.setBounds (opening);
    keepOpeningPlace (window, OpeningPlaceKeeping::untilTheUserTakesIt);

    const auto away = opening.getPosition() + juce::Point<int> (400, 300);
    int returns = 0;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        window.setTopLeftPosition (away);
        if (veldranix::test::pumpUntil ([&] { return window.getPosition() == opening.getPosition(); }, 1000))
            ++returns;
    }
    EXPECT_EQ (returns, 8);
    EXPECT_EQ (window.getPosition(), away);
}
