// The editor's free layout driven through the cards' own mouse handlers, without a display: a drag out of the
// column enters it, cards snap with a preview and dock on release, groups move as one, a drop that would overlap
// is refused with a flash over the overlap, the undock mark frees the middle of a chain, the corner grip of a
// docked card is held off a member's edge and lands on it, a mascot click gathers the column in 30 ticks, the hit
// areas are the cards, and over a random run of mouse actions the cards and the layout agree.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/app/CardMouse.h"
#include "tests/app/EditorTestRig.h"

using apptest::CardMouse;
using apptest::EditorRig;

namespace
{
const juce::Rectangle<int> workArea { 0, 0, 1920, 1080 };

/** An editor after its intro, around the mascot, on a 1920 x 1080 work area. */
struct FreeLayoutRig : EditorRig
{
    FreeLayoutRig() : mouse (makeEditor())
    {
        auto& e = *editor;
        inside (e).workArea = [] { return workArea; };
        e.startIntro();
        for (int i = 0; i < 400 && e.getLayoutState() != EditorLayoutState::aroundMascot; ++i)
            ticks (1);
    }

    StandalonePiboEditor& e() { return *editor; }
    MeterCardComponent& card (int i) { return *editor->cardAt (i); }
    juce::Rectangle<int> body (int i) { return veldranix::app::CardLayout::bodyOf (card (i).getBounds()); }

    void place (int i, juce::Point<int> topLeft) { mouse.place (i, topLeft); }
    void toggleExpanded (int i) { mouse.toggleExpanded (i); }

    CardMouse mouse;
};
} // namespace

TEST (FreeLayoutEditor, DraggingACardOutOfTheColumnEntersTheFreeLayout)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    ASSERT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    ASSERT_EQ (rig.card (3).getBounds(), juce::Rectangle<int> (10, 190, 220, 56));

    rig.mouse.dragHeaderBy (3, { 500, 100 });

    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout);
    EXPECT_EQ (editor.getBounds().getWidth(), 1920);
    EXPECT_EQ (editor.getBounds().getHeight(), 1080);
    EXPECT_EQ (rig.card (3).getBounds(), juce::Rectangle<int> (510, 290, 220, 56)); // stayed under the pointer
    EXPECT_FALSE (rig.card (3).stacked);
    EXPECT_TRUE (inside (editor).cardLayout.cards[3].isFree);
    EXPECT_EQ (inside (editor).mascot->getBounds(), juce::Rectangle<int> (250, 68, 280, 360)); // kept its place

    // The seven others close up in the column beside the mascot, centred on its middle.
    int top = 68 + (364 - 60 * 7) / 2;
    for (int i : { 0, 1, 2, 4, 5, 6, 7 })
    {
        EXPECT_EQ (rig.card (i).getBounds(), juce::Rectangle<int> (10, top, 220, 56)) << i;
        EXPECT_TRUE (rig.card (i).stacked) << i;
        top += 60;
    }

    // The window covers the work area but takes clicks only on the cards and the mascot's head.
    EXPECT_TRUE (editor.hitTest (600, 320));
    EXPECT_FALSE (editor.hitTest (513, 320)); // the shadow strip at the card's left
    EXPECT_FALSE (editor.hitTest (800, 600)); // open desk
    EXPECT_FALSE (editor.hitTest (600, 400)); // just below the card
}

TEST (FreeLayoutEditor, ACardSnapsWithAPreviewDocksOnReleaseAndTheGroupMovesAsOne)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (3, { 510, 290 });

    // Card 4's body ends 6 px short of card 3's and sits 5 px lower: while dragged it jumps flush, tops aligned.
    const auto grabbed = rig.mouse.grabHeader (4);
    rig.mouse.dragTo (grabbed + juce::Point<int> (292, 295) - rig.card (4).getPosition());
    EXPECT_TRUE (inside (editor).cardLayout.snapPreview.active);
    EXPECT_EQ (inside (editor).cardLayout.snapPreview.targetCard, 3);
    EXPECT_EQ (rig.body (4).getRight(), rig.body (3).getX());
    EXPECT_EQ (rig.card (4).getY(), rig.card (3).getY());
    EXPECT_EQ (inside (editor).cardLayout.snapPreview.previewRects[0],
               juce::Rectangle<float> (517.0f, 298.0f, 2.0f, 48.0f));
    rig.mouse.release();

    EXPECT_FALSE (inside (editor).cardLayout.snapPreview.active);
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    EXPECT_EQ (inside (editor).cardLayout.dockGroups[0].members, (std::vector<int> { 3, 4 }));
    EXPECT_TRUE (rig.card (3).docked);
    EXPECT_TRUE (rig.card (4).docked);

    // Dragging either member moves both by the same amount.
    const auto before3 = rig.card (3).getPosition(), before4 = rig.card (4).getPosition();
    rig.mouse.dragHeaderBy (4, { 300, 250 });
    EXPECT_EQ (rig.card (3).getPosition(), before3 + juce::Point<int> (300, 250));
    EXPECT_EQ (rig.card (4).getPosition(), before4 + juce::Point<int> (300, 250));
    EXPECT_TRUE (inside (editor).cardLayout.groupsAreConsistent());
}

TEST (FreeLayoutEditor, ADropThatWouldOverlapIsRefusedWithAFlashOverTheOverlap)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (1, { 1000, 100 }); // VU METER: expanded its body would reach down to 108 + 120 + 80
    rig.place (2, { 1000, 260 }); // a free card within that reach

    // LEVELS dropped 4 px left of the VU card: it snaps flush, but docked the two would run into card 2.
    rig.place (0, { 784, 100 });

    EXPECT_TRUE (inside (editor).cardLayout.dropFlashActive);
    EXPECT_EQ (inside (editor).cardLayout.dropFlashBounds,
               rig.body (2).toFloat()); // the whole of card 2 lies in the way
    EXPECT_TRUE (inside (editor).cardLayout.dockGroups.empty());
    EXPECT_FALSE (rig.card (0).docked);
    EXPECT_EQ (rig.body (0).getRight(), rig.body (1).getX()); // flush, not docked

    // The flash fades in 30 ticks.
    rig.ticks (29);
    EXPECT_TRUE (inside (editor).cardLayout.dropFlashActive);
    rig.ticks (1);
    EXPECT_FALSE (inside (editor).cardLayout.dropFlashActive);
}

TEST (FreeLayoutEditor, TheUndockMarkFreesTheMiddleOfAChain)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (5, { 400, 600 });
    rig.place (6, { 400 + 212 + 4, 602 });     // 4 px gap: snaps flush right of 5
    rig.place (7, { 400 + 2 * 212 + 6, 598 }); // 6 px gap: snaps flush right of 6
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    ASSERT_EQ (inside (editor).cardLayout.dockGroups[0].members.size(), 3u);
    ASSERT_EQ (inside (editor).cardLayout.dockGroups[0].links.size(), 2u);

    // The mark at the right of the middle card's header, under the pointer.
    const auto before = rig.card (6).getPosition();
    const auto mark = rig.mouse.hoverUndockMark (6);
    ASSERT_TRUE (rig.card (6).undockHovered);
    rig.mouse.press (6, mark);
    rig.mouse.release();

    EXPECT_TRUE (inside (editor).cardLayout.dockGroups.empty());
    for (int i : { 5, 6, 7 })
    {
        EXPECT_FALSE (rig.card (i).docked) << i;
        EXPECT_EQ (inside (editor).cardLayout.cards[(size_t) i].groupIndex, -1) << i;
    }
    EXPECT_EQ (rig.card (6).getPosition(), before + juce::Point<int> (20, 0));

    // Undocking an end card keeps the other two together.
    rig.place (6, { 400 + 212 + 3, 600 });
    rig.place (7, { 400 + 2 * 212 + 3, 600 });
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    ASSERT_EQ (inside (editor).cardLayout.dockGroups[0].members.size(), 3u);
    const auto endMark = rig.mouse.hoverUndockMark (7);
    rig.mouse.press (7, endMark);
    rig.mouse.release();
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    EXPECT_EQ (inside (editor).cardLayout.dockGroups[0].members, (std::vector<int> { 5, 6 }));
    EXPECT_FALSE (rig.card (7).docked);
}

TEST (FreeLayoutEditor, TheCornerGripOfADockedCardIsHeldOffAMembersEdgeAndLandsOnIt)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (0, { 400, 200 });
    rig.place (1, { 1000, 200 });
    rig.toggleExpanded (0); // LEVELS: 200 + 88
    rig.toggleExpanded (1); // VU METER: 120 + 88
    ASSERT_EQ (rig.card (0).getHeight(), 288);
    ASSERT_EQ (rig.card (1).getHeight(), 208);
    rig.place (1, { 400 + 212 + 5, 203 });
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    ASSERT_EQ (rig.card (1).getY(), rig.card (0).getY());

    // Dragging the grip 70 px down ends the edge 10 px above LEVELS's bottom: it is held 20 px off, with the guide.
    rig.mouse.paint (1);
    const auto grip = rig.mouse.gripPoint (1);
    rig.mouse.press (1, grip);
    ASSERT_TRUE (rig.card (1).resizing);
    rig.mouse.dragTo (grip + juce::Point<int> (0, 70));
    EXPECT_EQ (rig.card (1).getHeight(), 288 - 20);
    EXPECT_TRUE (inside (editor).cardLayout.guideVisible[1]);
    EXPECT_FALSE (inside (editor).cardLayout.guideVisible[0]);
    EXPECT_EQ (inside (editor).cardLayout.guideEdges[1], rig.card (0).getBottom());

    // Within the zone the edge creeps at 30 % of the pointer's speed and stays 17 to 24 px away.
    for (int dy = 56; dy <= 104; dy += 4)
    {
        rig.mouse.dragTo (grip + juce::Point<int> (0, dy));
        const auto away = std::abs (rig.card (1).getBottom() - rig.card (0).getBottom());
        EXPECT_GE (away, 17) << dy;
        EXPECT_LE (away, 24) << dy;
    }

    rig.mouse.dragTo (grip + juce::Point<int> (0, 76));
    rig.mouse.release();
    EXPECT_FALSE (inside (editor).cardLayout.guideVisible[1]);
    EXPECT_EQ (rig.card (1).getBottom(), rig.card (0).getBottom()); // landed on the guide
    EXPECT_EQ (rig.card (1).userContentHeight, 288 - 88);

    // Never below 180 x 136 through the grip while docked.
    rig.mouse.paint (1);
    const auto grip2 = rig.mouse.gripPoint (1);
    rig.mouse.press (1, grip2);
    rig.mouse.dragTo (grip2 - juce::Point<int> (300, 300));
    EXPECT_EQ (rig.card (1).getWidth(), 180);
    EXPECT_EQ (rig.card (1).getHeight(), 136);
    rig.mouse.release();
    EXPECT_TRUE (inside (editor).cardLayout.groupsAreConsistent());
}

TEST (FreeLayoutEditor, AMascotClickGathersTheColumnInThirtyTicksAndFreeCardsStay)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (3, { 900, 500 });
    rig.place (4, { 1300, 300 });
    rig.place (4, { 260, 40 }); // back beside the column: still free
    const auto free3 = rig.card (3).getBounds();

    inside (editor).mascot->onClicked();
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::gathering);
    int ticks = 0;
    while (editor.getLayoutState() == EditorLayoutState::gathering && ticks < 100)
    {
        rig.ticks (1);
        ++ticks;
    }
    EXPECT_EQ (ticks, 30);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::freeLayout); // free cards remain
    EXPECT_EQ (rig.card (3).getBounds(), free3);
    EXPECT_TRUE (inside (editor).cardLayout.cards[4].isFree);

    // The column closed up around the six column cards.
    int top = 68 + (364 - 60 * 6) / 2;
    for (int i : { 0, 1, 2, 5, 6, 7 })
    {
        EXPECT_EQ (rig.card (i).getBounds(), juce::Rectangle<int> (10, top, 220, 56)) << i;
        top += 60;
    }
}

TEST (FreeLayoutEditor, AMascotClickAroundTheMascotGathersAndReturnsThere)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();

    inside (editor).mascot->onClicked();
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::gathering);
    EXPECT_EQ (editor.getWidth(), 1920);
    rig.ticks (30);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::introFinish);
    rig.ticks (1);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    EXPECT_EQ (editor.getWidth(), 540);
    EXPECT_EQ (editor.getHeight(), 496);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rig.card (i).getBounds(), juce::Rectangle<int> (10, 10 + 60 * i, 220, 56)) << i;

    // Stowed cards come back the same way: through the free layout, gathered into the column.
    editor.toggleStow();
    rig.ticks (80);
    ASSERT_FALSE (inside (editor).bursts.burstsActive);
    inside (editor).mascot->onClicked();
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::gathering);
    rig.ticks (31);
    EXPECT_EQ (editor.getLayoutState(), EditorLayoutState::aroundMascot);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (rig.card (i).isVisible()) << i;
        EXPECT_EQ (rig.card (i).getBounds(), juce::Rectangle<int> (10, 10 + 60 * i, 220, 56)) << i;
    }
}

TEST (FreeLayoutEditor, ACardExpandingAboveAnotherFreeCardStopsAtItsTop)
{
    FreeLayoutRig rig;
    rig.place (0, { 400, 200 });
    rig.place (2, { 450, 350 }); // below LEVELS, sharing part of its width

    rig.toggleExpanded (0); // LEVELS would grow to 288 and reach y 488
    EXPECT_TRUE (rig.card (0).expanded);
    EXPECT_EQ (rig.card (0).getBottom(), rig.body (2).getY());
    EXPECT_EQ (rig.card (0).userContentHeight, rig.body (2).getY() - 200 - 88);
    EXPECT_EQ (rig.card (2).getPosition(), juce::Point<int> (450, 350)); // the card below did not move
}

TEST (FreeLayoutEditor, TheHitAreasAreTheCardsAndTheMascotAndFollowEveryMove)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    std::vector<juce::RectangleList<int>> told;
    editor.onHitAreasChanged = [&told] (const juce::RectangleList<int>& areas) { told.push_back (areas); };

    rig.place (3, { 900, 300 });
    rig.place (4, { 900 + 212 + 5, 303 }); // docks
    rig.place (6, { 1400, 700 });
    rig.toggleExpanded (6);
    ASSERT_EQ (editor.getWidth(), 1920);

    // Outside the mascot the hit areas are exactly the bodies of the visible cards: the desk between them is free.
    auto expectExactlyTheCards = [&]
    {
        juce::RectangleList<int> cards;
        for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
            if (rig.card (i).isVisible())
                cards.add (rig.body (i));
        const auto mascot = inside (editor).mascot->getBounds();
        auto areas = editor.getHitAreas();
        areas.subtract (mascot);
        cards.subtract (mascot);
        juce::RectangleList<int> onlyInOne (areas);
        onlyInOne.subtract (cards);
        juce::RectangleList<int> missing (cards);
        missing.subtract (areas);
        EXPECT_TRUE (onlyInOne.isEmpty()) << onlyInOne.getBounds().toString();
        EXPECT_TRUE (missing.isEmpty()) << missing.getBounds().toString();
        ASSERT_FALSE (told.empty());
        auto last = told.back();
        last.subtract (mascot);
        last.subtract (areas);
        EXPECT_TRUE (last.isEmpty()); // the window was told the areas it has now
    };
    expectExactlyTheCards();

    // A drag of the group moves its hit areas with it at once; the places it left take no clicks.
    const auto before = rig.body (3);
    rig.mouse.dragHeaderBy (3, { -300, 200 });
    expectExactlyTheCards();
    EXPECT_FALSE (editor.hitTest (before.getCentreX(), before.getCentreY()));
    EXPECT_TRUE (editor.hitTest (before.getCentreX() - 300, before.getCentreY() + 200));
}

TEST (FreeLayoutEditor, CardsAndLayoutAgreeOverARandomSequenceOfMouseActions)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    juce::Random random (2512);
    auto anyCard = [&] (auto accept)
    {
        std::vector<int> found;
        for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
            if (rig.card (i).isVisible() && accept (i))
                found.push_back (i);
        return found.empty() ? -1 : found[(size_t) random.nextInt ((int) found.size())];
    };
    auto isFree = [&] (int i) { return inside (editor).cardLayout.cards[(size_t) i].isFree; };

    for (int step = 0; step < 300; ++step)
    {
        const auto action = random.nextInt (10);
        if (action < 5)
        {
            const auto i = anyCard ([] (int) { return true; });
            const juce::Point<int> to { random.nextInt (1600), random.nextInt (900) };
            // Often near another card, so that snaps, docks and refusals happen.
            const auto near = anyCard ([&] (int k) { return k != i && isFree (k); });
            rig.place (i, near >= 0 && random.nextBool()
                              ? rig.card (near).getPosition()
                                    + juce::Point<int> (random.nextBool() ? 214 : -214, random.nextInt (11) - 5)
                              : to);
        }
        else if (action < 7)
        {
            if (const auto i = anyCard (isFree); i >= 0)
                rig.toggleExpanded (i);
        }
        else if (action < 8)
        {
            if (const auto i = anyCard ([&] (int k) { return rig.card (k).docked; }); i >= 0)
            {
                const auto mark = rig.mouse.hoverUndockMark (i);
                rig.mouse.press (i, mark);
                rig.mouse.release();
            }
        }
        else if (action < 9)
        {
            if (const auto i = anyCard ([&] (int k) { return isFree (k) && rig.card (k).expanded; }); i >= 0)
            {
                rig.mouse.paint (i);
                const auto grip = rig.mouse.gripPoint (i);
                rig.mouse.press (i, grip);
                rig.mouse.dragTo (grip + juce::Point<int> (random.nextInt (121) - 60, random.nextInt (121) - 60));
                rig.mouse.release();
            }
        }
        else if (editor.getLayoutState() == EditorLayoutState::freeLayout)
        {
            inside (editor).mascot->onClicked();
            rig.ticks (31);
        }
        rig.ticks (1);

        // The cards stand where the layout has them, and every group is whole.
        ASSERT_TRUE (inside (editor).cardLayout.groupsAreConsistent()) << "step " << step;
        for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
        {
            const auto& placed = inside (editor).cardLayout.cards[(size_t) i];
            ASSERT_EQ (rig.card (i).docked, placed.groupIndex >= 0) << "step " << step << " card " << i;
            if (placed.isFree)
            {
                ASSERT_FALSE (rig.card (i).stacked) << "step " << step << " card " << i;
            }
        }
        for (const auto& group : inside (editor).cardLayout.dockGroups)
            for (const auto& [m, offset] : group.offsets)
                ASSERT_EQ (rig.card (m).getPosition() - rig.card (group.members.front()).getPosition(), offset)
                    << "step " << step;
        ASSERT_FALSE (inside (editor).cardLayout.snapPreview.active);
        ASSERT_FALSE (inside (editor).cardLayout.guideVisible[0] || inside (editor).cardLayout.guideVisible[1]);
    }
}

TEST (FreeLayoutEditor, AResizedDockedCardPushesACardItNowCoversAside)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (0, { 400, 200 });
    rig.place (1, { 1000, 200 });
    rig.toggleExpanded (0);
    rig.toggleExpanded (1);
    rig.place (1, { 400 + 212 + 3, 200 }); // docks right of LEVELS
    ASSERT_EQ (inside (editor).cardLayout.dockGroups.size(), 1u);
    rig.place (2, { 400 + 2 * 212 + 30, 230 }); // free, 30 px right of the VU card's body
    ASSERT_EQ (inside (editor).cardLayout.cards[2].groupIndex, -1);

    // The VU card's grip pulled 60 px to the right: on release the card it now covers by 30 px moves 34 px away.
    const auto before = rig.card (2).getPosition();
    rig.mouse.paint (1);
    const auto grip = rig.mouse.gripPoint (1);
    rig.mouse.press (1, grip);
    rig.mouse.dragTo (grip + juce::Point<int> (60, 0));
    rig.mouse.release();
    EXPECT_EQ (rig.card (1).getWidth(), 280);
    EXPECT_EQ (rig.card (2).getPosition(), before + juce::Point<int> (34, 0));
    EXPECT_FALSE (veldranix::app::CardLayout::overlap (rig.body (1), rig.body (2)));
}

TEST (FreeLayoutEditor, TheColumnFollowsTheMascotWhenItIsMoved)
{
    FreeLayoutRig rig;
    auto& editor = rig.e();
    rig.place (3, { 900, 500 });
    ASSERT_TRUE (inside (editor).mascot->dragMovesComponent);

    inside (editor).mascot->setTopLeftPosition (600, 400);
    inside (editor).mascot->onMoved (350, 332);
    EXPECT_EQ (inside (editor).freeMascotPos, juce::Point<int> (600, 400));
    int top = 400 + (364 - 60 * 7) / 2;
    for (int i : { 0, 1, 2, 4, 5, 6, 7 })
    {
        EXPECT_EQ (rig.card (i).getBounds(), juce::Rectangle<int> (360, top, 220, 56)) << i;
        top += 60;
    }
    EXPECT_EQ (rig.card (3).getPosition(), juce::Point<int> (900, 500)); // a free card stays
}
