// The desktop window in the free layout under Xvfb: it covers the work area, and after every drag, dock and expansion
// its input shape on the X server is the editor's hit areas (the cards and the mascot): the open desk between the
// cards is left to the windows behind it, while a real click on a card reaches the card.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/app/CardMouse.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"

using shelltest::ShellWindow;

namespace
{
bool sameRegion (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    auto onlyA = a, onlyB = b;
    onlyA.subtract (b);
    onlyB.subtract (a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}

/** Moves the X server's pointer to a point on the screen, in two steps so that the window under it sees it move. */
void movePointerTo (juce::Point<int> screen)
{
    xprobe::movePointer (screen.x - 1, screen.y);
    apptest::pump (200);
    xprobe::movePointer (screen.x, screen.y);
    apptest::pump (200);
}
} // namespace

TEST (DesktopWindow, InTheFreeLayoutTheInputShapeFollowsTheCards)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& editor = *shell.editor;
    auto shapeOnTheServer = [&shell]
    {
        juce::RectangleList<int> shape;
        EXPECT_TRUE (veldranix::platform::WindowInputShape::read (*shell.window, shape));
        return shape;
    };

    editor.startIntro();
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 60000));
    apptest::pump (100);

    // A card pulled out of the column: the window spreads over the work area and takes input only where the
    // mascot and the cards are.
    apptest::CardMouse mouse (editor);
    mouse.place (3, editor.getLocalPoint (
                        nullptr, juce::Point<int> (display->userArea.getX() + 300, display->userArea.getY() + 120)));
    apptest::pump (100);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout);
    EXPECT_EQ (shell.window->getScreenBounds(), display->userArea);
    EXPECT_EQ (editor.getBounds(), shell.window->getLocalBounds());
    EXPECT_TRUE (sameRegion (shapeOnTheServer(), editor.getHitAreas()));

    // Docked, dragged as a group and expanded: the shape follows every change.
    const auto free3 = editor.cardAt (3)->getPosition();
    mouse.place (4, free3 + juce::Point<int> (212 + 5, 3));
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    mouse.dragHeaderBy (4, { 250, 300 });
    mouse.toggleExpanded (3);
    apptest::pump (100);
    EXPECT_TRUE (sameRegion (shapeOnTheServer(), editor.getHitAreas()));

    // The open desk between the cards is outside the shape; a real click on a card's header reaches the card.
    const auto between = editor.cardAt (3)->getBounds().getBottomLeft() + juce::Point<int> (20, 60);
    ASSERT_FALSE (editor.hitTest (between.x, between.y));
    EXPECT_FALSE (shapeOnTheServer().containsPoint (between));
    const auto expandedBefore = editor.cardAt (4)->expanded;
    movePointerTo (editor.localPointToGlobal (mouse.headerPoint (4)));
    xprobe::clickButton (1);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return editor.cardAt (4)->expanded != expandedBefore; }, 3000));
    apptest::pump (300);
    EXPECT_TRUE (sameRegion (shapeOnTheServer(), editor.getHitAreas()));
}
