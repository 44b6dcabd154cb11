// The desktop window is a desktop companion: when the window manager (openbox, with its four virtual desktops)
// switches to another desktop, the mascot stays on the screen, without and with a compositing manager. Pictures of
// the screen in test-output/shell.
#include <gtest/gtest.h>

#include "tests/app/shell/Compositor.h"
#include "tests/app/shell/ScreenPicture.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"

#include <optional>

using shelltest::Compositor;
using shelltest::ShellWindow;

namespace
{
constexpr juce::uint32 rootRgb = 0x2E6FA8;

/** A plain framed window of the test: the window manager keeps it on the desktop it opened on, so it shows when
    the window manager has finished a switch (hidden on any other desktop, shown again on its own). */
struct WindowOfOneDesktop : juce::Component
{
    WindowOfOneDesktop()
    {
        setName ("One desktop");
        setOpaque (true);
        setBounds (40, 40, 200, 120);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }
    ~WindowOfOneDesktop() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkseagreen); }

    bool shownOnTheServer() const
    {
        auto* peer = getPeer();
        return peer != nullptr
               && xprobe::describeWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle()).mapped;
    }
};

/** How many pixels of the screen's area differ from the desktop's own colour (the root window's, or the one a
    compositing manager paints it in), read at the screen's top right corner where no window is. */
int drawnPixels (juce::Rectangle<int> area)
{
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto desk = shelltest::screenPicture ({ screen.getRight() - 1, screen.getY(), 1, 1 }).getPixelAt (0, 0);
    const auto picture = shelltest::screenPicture (area);
    int n = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            n += picture.getPixelAt (x, y) != desk ? 1 : 0;
    return n;
}
} // namespace

TEST (DesktopWindow, StaysOnTheScreenWhenTheWindowManagerSwitchesDesktops)
{
    xprobe::setRootColour (rootRgb);
    for (const bool withCompositor : { false, true })
    {
        SCOPED_TRACE (withCompositor ? "with xcompmgr" : "without a compositor");
        std::optional<Compositor> compositor;
        if (withCompositor)
        {
            compositor.emplace();
            ASSERT_TRUE (compositor->started) << "xcompmgr is installed by scripts/setup";
            ASSERT_TRUE (veldranix::test::pumpUntil ([] { return xprobe::compositorRunning(); }, 10000));
        }

        WindowOfOneDesktop other;
        ShellWindow shell;
        const auto id = shell.nativeWindow();
        ASSERT_TRUE (veldranix::test::pumpUntil (
            [&] { return xprobe::describeWindow (id).mapped && other.shownOnTheServer(); }, 10000));
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return shell.window->getFramesPainted() > 0; }, 10000));

        const auto start = xprobe::currentDesktop();
        ASSERT_GE (start, 0) << "openbox names its desktops";
        const auto area = shell.window->getScreenBounds();
        const auto mascotOnScreen = [&] { return xprobe::describeWindow (id).mapped && drawnPixels (area) > 2000; };
        ASSERT_TRUE (veldranix::test::pumpUntil (mascotOnScreen, 10000));

        for (const long step : { 1L, 2L, 0L })
        {
            const auto desktop = (start + step) % 4;
            SCOPED_TRACE (desktop);
            xprobe::switchDesktop (desktop);
            // The switch is done once the test's window of one desktop shows as it should there.
            ASSERT_TRUE (veldranix::test::pumpUntil (
                [&] { return xprobe::currentDesktop() == desktop && other.shownOnTheServer() == (desktop == start); },
                10000));
            EXPECT_TRUE (veldranix::test::pumpUntil (mascotOnScreen, 5000))
                << "the mascot stayed on desktop " << start << " when desktop " << desktop << " came";
            EXPECT_TRUE (apptest::savePicture (shelltest::screenPicture (area), "shell",
                                               juce::String ("desktop_") + (withCompositor ? "composited_" : "")
                                                   + juce::String (desktop) + "_mascot"));
        }
        EXPECT_EQ (xprobe::windowDesktop (id), 0xFFFFFFFFL) << "on every desktop";
    }
}
