// A window's input shape, set and read back through the display's shape extension.

#include "platform/WindowInputShape.h"

#include "tests/common/AreaText.h"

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
    juce::String describe (const juce::RectangleList<int>& areas)
    {
        return veldranix::test::describeAreas (areas);
    }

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
