// A window's input shape, set and read back through the display's shape extension.

#include "platform/WindowInputShape.h"

#include "tests/common/AreaText.h"

#include "tests/common/WindowPlacement.h"

#include <gtest/gtest.h>

using veldranix::platform::WindowInputShape;

namespace
{
struct DesktopWindow : juce::Component
{
    DesktopWindow()
    {
        setOpaque (false);
        setBounds (100, 100, 400, 300);
        addToDesktop (0);
        setVisible (true);
    }

    ~DesktopWindow() override { removeFromDesktop(); }
};

/** The shape as the list of rectangles it covers, merged, as text for comparing. */
juce::String describe (const juce::RectangleList<int>& areas) { return veldranix::test::describeAreas (areas); }

juce::String readShape (juce::Component& window)
{
    juce::RectangleList<int> areas;
    EXPECT_TRUE (WindowInputShape::read (window, areas));
    return describe (areas);
}
} // namespace

TEST (WindowInputShape, TheWindowTakesInputOnlyInItsAreas)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "needs a display (the test runs under xvfb-run)";

    DesktopWindow window;
    ASSERT_NE (window.getPeer(), nullptr);
    // Under a window manager the window gets its size a moment after it is made. The framework makes its native
    // window 1 x 1 and resizes it before mapping it; openbox now and then maps it at 1 x 1 and keeps that size,
    // so the size is asked for once more here. (This test is about the shape, not the window's first size.)
    if (veldranix::test::settledOnScreen (window).bounds.w != 400)
    {
        window.setBounds (100, 100, 401, 300);
        window.setBounds (100, 100, 400, 300);
    }
    ASSERT_EQ (veldranix::test::settledOnScreen (window).bounds.w, 400);

    // A mascot and two cards, as the editor's hit areas.
    juce::RectangleList<int> areas;
    areas.add ({ 10, 20, 120, 150 });
    areas.add ({ 200, 20, 180, 60 });
    areas.add ({ 200, 90, 180, 60 });
    ASSERT_TRUE (WindowInputShape::set (window, areas));

    EXPECT_EQ (readShape (window), describe (areas));

    // Nothing takes input: every click passes through.
    ASSERT_TRUE (WindowInputShape::set (window, {}));
    EXPECT_EQ (readShape (window), "");

    // Cleared, the whole window takes input again.
    ASSERT_TRUE (WindowInputShape::clear (window));
    EXPECT_EQ (readShape (window), "0 0 400 300");
}

TEST (WindowInputShape, AComponentWithoutAWindowIsRefused)
{
    juce::Component inner;
    juce::RectangleList<int> areas;
    EXPECT_FALSE (WindowInputShape::set (inner, areas));
    EXPECT_FALSE (WindowInputShape::read (inner, areas));
}
