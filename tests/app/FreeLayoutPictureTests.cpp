// The free layout in a real window (under Xvfb), fed a generated input: a scripted sequence of drags with a snap
// preview, docks into a chain, a resize against its guide, a refused drop with its red flash, an undock and a
// gather, with pictures in build/test-output/free_layout/.
#include <gtest/gtest.h>

#include "metering/views/MeterCardComponent.h"
#include "style/ThemeColours.h"
#include "tests/app/CardMouse.h"
#include "tests/app/LiveEditor.h"

using apptest::CardMouse;
using apptest::LiveEditor;

namespace
{
/** Whether the editor, painted now, shows the colour (within a tolerance) at the point; when not, what it shows
    there and where the window stands. */
testing::AssertionResult paintsNear (StandalonePiboEditor& editor, juce::Point<int> p, juce::Colour colour)
{
    const auto snapshot = editor.createComponentSnapshot ({ p.x, p.y, 1, 1 }, true, 1.0f);
    const auto pixel = snapshot.getPixelAt (0, 0);
    if (std::abs (pixel.getRed() - colour.getRed()) < 40 && std::abs (pixel.getGreen() - colour.getGreen()) < 40
        && std::abs (pixel.getBlue() - colour.getBlue()) < 40 && pixel.getAlpha() > 100)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at " << p.toString() << " the editor paints " << pixel.toDisplayString (true)
                                       << ", not " << colour.toDisplayString (true) << "; the editor at "
                                       << editor.getScreenBounds().toString() << ", the work area "
                                       << inside (editor).workArea().toString();
}
} // namespace

TEST (FreeLayoutPictures, DragsDocksResizeRefusedDropUndockAndGather)
{
    LiveEditor live;
    auto& editor = *live.editor;
    CardMouse mouse (editor);
    // The part of the work-area window where the mascot and the cards are.
    const auto shoot = [&live, &editor] (const juce::String& name)
    {
        auto used = inside (editor).mascot->getBounds();
        for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
            if (auto* card = editor.cardAt (i); card != nullptr && card->isVisible())
                used = used.getUnion (card->getBounds());
        live.shoot (name, "free_layout", used.expanded (40));
    };

    editor.startIntro();
    live.liveTicks (140);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    // The cards go where the mascot stands on the screen: once the display holds the window where it was put.
    live.settle();
    const auto mascotOnScreen = inside (editor).mascot->getScreenPosition();

    // Out of the column: the window spreads over the work area, the mascot keeps its place on the screen. The cards
    // are laid out right of the mascot.
    const int x = inside (editor).mascot->getScreenBounds().getRight() + 320, y = 80;
    mouse.place (3, { x, y + 400 });
    live.liveTicks (10);
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout);
    EXPECT_EQ (editor.getScreenBounds(), inside (editor).workArea());
    EXPECT_EQ (inside (editor).mascot->getScreenPosition(), mascotOnScreen);
    mouse.place (3, { x, y });
    mouse.toggleExpanded (3); // SPECTRUM
    mouse.place (0, { x, y + 360 });
    mouse.toggleExpanded (0); // LEVELS
    live.liveTicks (20);
    shoot ("free_layout_1_two_cards_out");

    // LEVELS dragged to 6 px left of SPECTRUM: it jumps flush and the seam shows in green while the button is held.
    const auto grabbed = mouse.grabHeader (0);
    mouse.dragTo (grabbed + juce::Point<int> (x - 212 - 6, y + 6) - editor.cardAt (0)->getPosition());
    live.liveTicks (3);
    ASSERT_TRUE (inside (editor).cardLayout.snapPreview.active);
    const auto seam = inside (editor).cardLayout.snapPreview.previewRects[0].getCentre().toInt();
    EXPECT_TRUE (paintsNear (editor, seam, ThemeColours::green.colour()));
    shoot ("free_layout_2_snap_preview");
    mouse.release();
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);

    // STEREO docked at SPECTRUM's right: a chain of three that moves as one.
    mouse.place (5, { x + 500, y + 420 });
    mouse.toggleExpanded (5);
    mouse.place (5, { x + 212 + 4, y + 3 });
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    ASSERT_EQ (inside (editor).cardLayout.dockGroups[0].members.size(), 3u);
    mouse.dragHeaderBy (3, { 40, 30 });
    live.liveTicks (10);
    shoot ("free_layout_3_docked_chain");

    // STEREO's corner grip pulled toward SPECTRUM's bottom: held off it, the orange guide shows; on release it lands.
    mouse.paint (5);
    const auto grip = mouse.gripPoint (5);
    mouse.press (5, grip);
    const auto target = editor.cardAt (3)->getBottom() - editor.cardAt (5)->getBottom();
    mouse.dragTo (grip + juce::Point<int> (0, target - 10));
    live.liveTicks (3);
    ASSERT_TRUE (inside (editor).cardLayout.guideVisible[1]);
    EXPECT_TRUE (
        paintsNear (editor, inside (editor).cardLayout.guideRects[1].getCentre().toInt(), juce::Colour (0xFFFF8C00)));
    shoot ("free_layout_4_resize_guide");
    mouse.release();
    EXPECT_EQ (editor.cardAt (5)->getBottom(), editor.cardAt (3)->getBottom());
    live.liveTicks (10);
    shoot ("free_layout_5_resized_onto_the_guide");

    // A drop that would make the expanded cards run into a third one is refused with a red flash over the overlap.
    mouse.place (1, { x + 300, y + 560 });
    mouse.place (7, { x + 300, y + 720 });
    mouse.place (2, { x + 300 - 212 - 4, y + 560 });
    ASSERT_TRUE (inside (editor).cardLayout.dropFlashActive);
    const auto flash = inside (editor).cardLayout.dropFlashBounds;
    EXPECT_TRUE (paintsNear (editor, { (int) flash.getX() + 1, (int) flash.getCentreY() },
                             juce::Colour (0xFFE6335F).interpolatedWith (juce::Colours::white, 0.15f)));
    live.liveTicks (4);
    shoot ("free_layout_6_refused_drop");
    live.liveTicks (30);
    EXPECT_FALSE (inside (editor).cardLayout.dropFlashActive);

    // The middle of the chain undocked: its neighbours are free again, it moves 20 px right.
    const auto mark = mouse.hoverUndockMark (3);
    const auto before = editor.cardAt (3)->getPosition();
    mouse.press (3, mark);
    mouse.release();
    EXPECT_EQ (editor.cardAt (3)->getPosition(), before + juce::Point<int> (20, 0));
    EXPECT_TRUE (inside (editor).cardLayout.dockGroups.empty());
    live.liveTicks (10);
    shoot ("free_layout_7_undocked");

    // A mascot click gathers the column cards in 30 ticks; the free cards stay.
    inside (editor).mascot->onClicked();
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::gathering);
    live.liveTicks (14);
    shoot ("free_layout_8_gathering");
    live.liveTicks (16);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout);
    live.liveTicks (10);
    shoot ("free_layout_9_gathered");
}
