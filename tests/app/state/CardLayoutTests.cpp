// The free layout's geometry on plain rectangles: snapping, docking, refused drops, undocking,
// resizing against guides, settling and gathering.

#include "app/state/CardLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

using veldranix::app::CardLayout;
using veldranix::app::SnapCandidate;

namespace
{
constexpr int inset = CardLayout::shadowInset;

/** A layout with every card free, visible, collapsed and far away at the bottom right. */
CardLayout freeLayout()
{
    CardLayout layout;

    for (int i = 0; i < CardLayout::numCards; ++i)
    {
        auto& c = layout.cards[(size_t) i];
        c.isFree = true;
        c.stacked = false;
        c.defaultContentHeight = 150;
        c.bounds = { 5000 + 300 * i, 5000, 228, 108 };
    }

    return layout;
}

/** Puts a card so that its body is exactly (x, y, w, h). */
void placeBody (CardLayout& layout, int card, int x, int y, int w, int h)
{
    layout.cards[(size_t) card].bounds = { x - inset, y - inset, w + inset, h + inset };
}

/** Drags a card by its header from where it stands by (dx, dy) and drops it. */
void dragBy (CardLayout& layout, int card, int dx, int dy)
{
    const auto grab = layout.cards[(size_t) card].bounds.getPosition() + juce::Point<int> (20, 10);
    layout.beginCardDrag (card, grab);
    layout.dragCard (grab + juce::Point<int> (dx, dy));
    layout.dropCard();
}

void dock (CardLayout& layout, int source, int target, bool vertical)
{
    SnapCandidate c;
    c.active = true;
    c.sourceCard = source;
    c.targetCard = target;
    c.vertical = vertical;
    layout.dockCards (c, true);
}

/** Cards 0, 1 and 2 docked side by side, bodies 200 x 100 from (100, 100), linked 0-1 and 1-2. */
CardLayout chainOfThree()
{
    auto layout = freeLayout();
    placeBody (layout, 0, 100, 100, 200, 100);
    placeBody (layout, 1, 300, 100, 200, 100);
    placeBody (layout, 2, 500, 100, 200, 100);
    dock (layout, 1, 0, false);
    dock (layout, 2, 1, false);
    return layout;
}
} // namespace

TEST (CardLayout, SnapDistanceAndSharedLength)
{
    struct Case
    {
        int gap;
        int sharedLength;
        bool snaps;
    };

    const Case cases[] = {
        { 8, 100, true },   { 9, 100, false }, { 0, 100, true }, { -8, 100, true },
        { -9, 100, false }, { 5, 20, true },   { 5, 19, false },
    };

    for (const auto& c : cases)
    {
        auto layout = freeLayout();
        placeBody (layout, 1, 400, 100, 200, 100);
        // The dragged card's body ends `gap` left of the target and shares `sharedLength` of height.
        placeBody (layout, 0, 400 - c.gap - 200, 200 - c.sharedLength, 200, 100);

        const auto snap = layout.findSnapCandidate (0, false);
        EXPECT_EQ (snap.active, c.snaps) << "gap " << c.gap << " shared " << c.sharedLength;

        if (snap.active)
        {
            EXPECT_EQ (snap.targetCard, 1);
            EXPECT_FALSE (snap.vertical);
            EXPECT_EQ (snap.offset, juce::Point<int> (c.gap, c.sharedLength - 100)); // flush, tops aligned
            EXPECT_EQ (snap.previewRects[0], juce::Rectangle<float> (399.0f, 100.0f, 2.0f, 100.0f));
        }
    }
}

TEST (CardLayout, EqualGapsChooseTheLowerCardIndex)
{
    for (const bool swapSides : { false, true })
    {
        auto layout = freeLayout();
        // Card 5 between card 2 and card 6, 4 px from each.
        placeBody (layout, 5, 300, 100, 200, 100);
        placeBody (layout, swapSides ? 6 : 2, 504, 100, 200, 100);
        placeBody (layout, swapSides ? 2 : 6, 96, 100, 200, 100);

        const auto snap = layout.findSnapCandidate (5, false);
        ASSERT_TRUE (snap.active);
        EXPECT_EQ (snap.targetCard, 2);
    }
}

TEST (CardLayout, AJoinThatWouldPushIntoAThirdCardIsNotOffered)
{
    auto layout = freeLayout();
    placeBody (layout, 1, 400, 100, 200, 100);
    placeBody (layout, 0, 192, 130, 200, 100); // 8 px left of card 1, 30 px lower
    EXPECT_TRUE (layout.findSnapCandidate (0, false).active);

    // Aligning the tops would lift card 0 into card 2, which sits 10 px above it.
    placeBody (layout, 2, 192, 10, 200, 110);
    EXPECT_FALSE (layout.findSnapCandidate (0, false).active);
}

TEST (CardLayout, DroppingWhereTheExpandedCardsWouldMeetAnotherIsRefused)
{
    auto layout = freeLayout();
    placeBody (layout, 1, 400, 100, 200, 100); // expanded it would reach y = 100 + 150 + 80 = 330
    placeBody (layout, 2, 400, 300, 200, 100);
    placeBody (layout, 0, 150, 100, 200, 100);

    dragBy (layout, 0, 46, 0); // ends 4 px short of card 1 and snaps flush

    EXPECT_TRUE (layout.dropFlashActive);
    EXPECT_FLOAT_EQ (layout.dropFlashLevel, 1.0f);
    EXPECT_EQ (layout.dropFlashBounds, juce::Rectangle<float> (400.0f, 300.0f, 200.0f, 30.0f));
    EXPECT_TRUE (layout.dockGroups.empty());
    EXPECT_EQ (layout.cards[0].groupIndex, -1);
    EXPECT_EQ (layout.body (0).getRight(), 400); // flush but not docked
    EXPECT_FALSE (layout.snapPreview.active);
    EXPECT_EQ (layout.dragCardIndex, -1);
}

TEST (CardLayout, ADockThatFitsIsAcceptedFromWhereTheSnapPutTheCard)
{
    // The snap already moved the card flush; predicting from there (not a second offset further)
    // leaves room for a card 20 px below the expanded target.
    auto layout = freeLayout();
    placeBody (layout, 1, 400, 100, 200, 100);
    placeBody (layout, 2, 400, 350, 200, 100);
    placeBody (layout, 0, 150, 100, 200, 100);

    dragBy (layout, 0, 42, 0); // 8 px short: the largest snap

    EXPECT_FALSE (layout.dropFlashActive);
    ASSERT_EQ (layout.dockGroups.size(), 1u);
    EXPECT_EQ (layout.dockGroups[0].members, (std::vector<int> { 1, 0 })); // the target first
    ASSERT_EQ (layout.dockGroups[0].links.size(), 1u);
    EXPECT_EQ (layout.dockGroups[0].links[0].first, 0); // the left card
    EXPECT_TRUE (layout.cards[0].docked && layout.cards[1].docked);
    EXPECT_TRUE (layout.groupsAreConsistent());
}

TEST (CardLayout, AGroupMovesRigidlyAndSnapsAsOne)
{
    auto layout = freeLayout();
    placeBody (layout, 1, 400, 100, 200, 100);
    placeBody (layout, 0, 200, 100, 200, 100);
    dock (layout, 0, 1, false);

    dragBy (layout, 1, 137, 250);
    EXPECT_EQ (layout.body (0), juce::Rectangle<int> (337, 350, 200, 100));
    EXPECT_EQ (layout.body (1), juce::Rectangle<int> (537, 350, 200, 100));

    // Dragging the group's left card to 6 px above card 3 snaps the whole group down onto it.
    placeBody (layout, 3, 337, 500, 200, 100);
    dragBy (layout, 0, 0, 44);
    EXPECT_EQ (layout.body (0).getBottom(), 500);
    EXPECT_EQ (layout.body (1).getY(), layout.body (0).getY());
    EXPECT_EQ (layout.cards[3].groupIndex, layout.cards[0].groupIndex);
    EXPECT_TRUE (layout.groupsAreConsistent());
}

TEST (CardLayout, AStackedJoinWidensTheNarrowerExpandedCard)
{
    auto layout = freeLayout();
    placeBody (layout, 1, 400, 300, 300, 100);
    placeBody (layout, 0, 400, 100, 150, 195); // 5 px above card 1
    layout.cards[0].expanded = layout.cards[1].expanded = true;
    layout.cards[0].userContentHeight = 110;

    const auto snap = layout.findSnapCandidate (0, false);
    ASSERT_TRUE (snap.active);
    EXPECT_TRUE (snap.vertical);
    layout.dockCards (snap, false);

    EXPECT_EQ (layout.cards[0].bounds.getWidth(), layout.cards[1].bounds.getWidth());
    EXPECT_EQ (layout.body (0).getBottom(), 300);
    EXPECT_EQ (layout.dockGroups[0].links[0].first, 0); // the upper card
    EXPECT_TRUE (layout.dockGroups[0].links[0].vertical);
}

TEST (CardLayout, UndockingSplitsAChainAlongItsLinks)
{
    auto middle = chainOfThree();
    ASSERT_EQ (middle.dockGroups.size(), 1u);
    const auto x = middle.cards[1].bounds.getX();
    middle.undockCard (1);
    EXPECT_TRUE (middle.dockGroups.empty());
    for (int i : { 0, 1, 2 })
    {
        EXPECT_EQ (middle.cards[(size_t) i].groupIndex, -1) << i;
        EXPECT_FALSE (middle.cards[(size_t) i].docked) << i;
    }
    EXPECT_EQ (middle.cards[1].bounds.getX(), x + 20);
    // The step aside would cover 20 px of the right-hand card: that card is pushed clear instead.
    EXPECT_FALSE (CardLayout::overlap (middle.body (1), middle.body (2)));
    EXPECT_EQ (middle.body (2).getX(), middle.body (1).getRight() + 4);

    auto end = chainOfThree();
    end.undockCard (2);
    ASSERT_EQ (end.dockGroups.size(), 1u);
    EXPECT_EQ (end.dockGroups[0].members, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (end.cards[2].groupIndex, -1);
    EXPECT_TRUE (end.groupsAreConsistent());
}

TEST (CardLayout, LinksBreakWhenTheyNoLongerLineUp)
{
    for (const int shift : { 2, 3, -3 })
    {
        auto layout = freeLayout();
        placeBody (layout, 0, 100, 100, 200, 100);
        placeBody (layout, 1, 300, 100, 200, 100);
        dock (layout, 1, 0, false);
        layout.cards[1].bounds.translate (0, shift);
        layout.pruneBrokenLinks();

        EXPECT_EQ (layout.dockGroups.size(), std::abs (shift) >= 3 ? 0u : 1u) << shift;
        EXPECT_TRUE (layout.groupsAreConsistent());
    }
}

TEST (CardLayout, ResizeSnapsHoldTheEdgeOffTheGuideAndLandOnRelease)
{
    auto make = []
    {
        auto layout = freeLayout();
        layout.cards[0].bounds = { 100, 100, 228, 120 };
        layout.cards[1].bounds = { 100, 212, 300, 400 }; // stacked below, wider: its right edge is at 400
        dock (layout, 1, 0, true);
        return layout;
    };

    for (int d = -24; d <= 24; ++d)
    {
        auto layout = make();
        const auto size = layout.constrainCardSize (0, 300 + d, 150);
        const auto edge = 100 + size.x;
        EXPECT_GE (std::abs (edge - 400), 17) << d;
        EXPECT_LE (std::abs (edge - 400), 24) << d;
        EXPECT_EQ (edge > 400, d >= 0) << d;
        ASSERT_TRUE (layout.guideVisible[0]) << d;
        EXPECT_EQ (layout.guideEdges[0], 400);

        layout.finishCardResize (0, size.x, size.y);
        EXPECT_EQ (layout.cards[0].bounds.getRight(), 400) << d; // lands on the guide
        EXPECT_FALSE (layout.guideVisible[0]);
    }

    auto outside = make();
    EXPECT_EQ (outside.constrainCardSize (0, 300 - 25, 150), juce::Point<int> (275, 150));
    EXPECT_FALSE (outside.guideVisible[0]);

    auto tiny = make();
    EXPECT_EQ (tiny.constrainCardSize (0, 100, 50), juce::Point<int> (180, 136));

    // A card in no group is never constrained.
    auto alone = freeLayout();
    EXPECT_EQ (alone.constrainCardSize (0, 100, 50), juce::Point<int> (100, 50));
}

TEST (CardLayout, OverlappingCardsArePushedApartAlongTheSmallerOverlap)
{
    auto layout = freeLayout();
    placeBody (layout, 0, 100, 100, 200, 100);
    placeBody (layout, 1, 150, 170, 200, 100); // overlaps 150 wide, 30 high: pushed down by 34
    layout.separateOverlaps();
    EXPECT_EQ (layout.body (1).getY(), 170 + 34);

    placeBody (layout, 1, 280, 50, 200, 100); // overlaps 20 wide, 100 high: pushed right by 24
    layout.separateOverlaps();
    EXPECT_EQ (layout.body (1).getX(), 280 + 24);

    // Linked cards are left alone.
    placeBody (layout, 1, 300, 100, 200, 100);
    dock (layout, 1, 0, false);
    layout.cards[1].bounds.translate (-10, 0);
    layout.separateOverlaps();
    EXPECT_EQ (layout.body (1).getX(), 290);
}

TEST (CardLayout, AMemberPushedAwayFromItsOwnGroupKeepsItsNewPlaceWhenTheGroupIsDragged)
{
    // A chain 0-1-2 side by side; card 0 grown wide enough to cover card 2, to which it is not linked.
    auto layout = chainOfThree();
    layout.cards[0].bounds.setWidth (450);
    layout.separateOverlaps();
    const auto pushed = layout.body (2);
    ASSERT_GT (pushed.getX(), 500);

    // Dragging the group moves card 2 from where the push left it.
    dragBy (layout, 1, 0, 300);
    EXPECT_EQ (layout.body (2), pushed.translated (0, 300));
}

TEST (CardLayout, AGrowingCardStopsAtTheNextFreeCardBelow)
{
    auto layout = freeLayout();
    layout.cards[0].expanded = true;
    placeBody (layout, 0, 100, 100, 200, 300);
    placeBody (layout, 1, 150, 250, 200, 100);
    layout.fitCardAboveNeighbours (0);
    EXPECT_EQ (layout.cards[0].bounds.getBottom(), 250);
    EXPECT_EQ (layout.cards[0].userContentHeight, layout.cards[0].bounds.getHeight() - 88);
}

TEST (CardLayout, GatheringBringsTheColumnCardsBackInThirtyTicks)
{
    auto layout = freeLayout();
    for (auto& c : layout.cards)
    {
        c.isFree = false;
        c.stacked = true;
    }
    layout.cards[3].isFree = true; // a free card stays where it is
    layout.cards[3].stacked = false;
    const auto freeBounds = layout.cards[3].bounds;
    layout.cards[5].expanded = true;
    layout.cards[5].userContentHeight = 200;

    layout.startGathering ({ 1000, 500 });
    EXPECT_FALSE (layout.cards[5].expanded);
    EXPECT_EQ (layout.cards[5].userContentHeight, -1);
    EXPECT_EQ (layout.gatherOrigin, juce::Point<float> (760.0f, 442.0f)); // 8 cards: column 476, window 496

    for (int tick = 1; tick < CardLayout::gatherTicks; ++tick)
        ASSERT_FALSE (layout.stepGathering()) << tick;

    ASSERT_TRUE (layout.stepGathering());

    for (int i = 0; i < CardLayout::numCards; ++i)
    {
        if (i == 3)
            continue;

        EXPECT_EQ (layout.cards[(size_t) i].bounds, juce::Rectangle<int> (760, 442 + 60 * i, 220, 56)) << i;
        EXPECT_TRUE (layout.cards[(size_t) i].stacked);
        EXPECT_FALSE (layout.cards[(size_t) i].isFree);
    }

    EXPECT_EQ (layout.cards[3].bounds, freeBounds);
}

TEST (CardLayout, InvariantsHoldOverARandomSequenceOfOperations)
{
    std::mt19937 random (4432);
    auto layout = freeLayout();

    for (int i = 0; i < CardLayout::numCards; ++i)
        placeBody (layout, i, 100 + 260 * (i % 4), 100 + 200 * (i / 4), 200, 100);

    auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
    int groupedSteps = 0, largestGroup = 0, refusedDrops = 0, settles = 0;

    for (int step = 0; step < 10000; ++step)
    {
        const auto card = pick (CardLayout::numCards);
        bool settled = false;

        switch (pick (5))
        {
            case 0:
            case 1:
            {
                // Short drags: most end near another card, where snapping and docking happen.
                dragBy (layout, card, pick (121) - 60, pick (121) - 60);
                break;
            }
            case 2:
                layout.undockCard (card);
                break;
            case 3:
            {
                const auto size = layout.constrainCardSize (card, 150 + pick (200), 100 + pick (200));
                layout.finishCardResize (card, size.x, size.y);
                break;
            }
            default:
                layout.cards[(size_t) card].expanded = ! layout.cards[(size_t) card].expanded;
                layout.fitCardAboveNeighbours (card);
                layout.settleLayout (card);
                settled = layout.separateOverlaps();
                break;
        }

        // After a pass that moved nothing, no two free cards that are not linked overlap.
        if (settled)
        {
            int overlapping = 0;
            for (int a = 0; a < CardLayout::numCards; ++a)
                for (int b = a + 1; b < CardLayout::numCards; ++b)
                    if (! layout.areLinked (a, b) && CardLayout::overlap (layout.body (a), layout.body (b)))
                        ++overlapping;
            ASSERT_EQ (overlapping, 0) << "step " << step;
            ++settles;
        }

        ASSERT_TRUE (layout.groupsAreConsistent()) << "step " << step;
        groupedSteps += layout.dockGroups.empty() ? 0 : 1;
        largestGroup =
            std::max (largestGroup, layout.dockGroups.empty() ? 0 : (int) layout.dockGroups.front().members.size());
        refusedDrops += layout.dropFlashActive ? 1 : 0;
        layout.dropFlashActive = false;

        // Each group's captured offsets match where its members stand.
        for (const auto& group : layout.dockGroups)
        {
            const auto anchor = layout.cards[(size_t) group.members.front()].bounds.getPosition();

            for (const auto m : group.members)
            {
                if (const auto offset = group.offsets.find (m); offset != group.offsets.end())
                {
                    ASSERT_EQ (offset->second, layout.cards[(size_t) m].bounds.getPosition() - anchor)
                        << "step " << step << " card " << m;
                }
            }
        }

        // Every link still lines up after a completed operation.
        for (const auto& group : layout.dockGroups)
            for (const auto& link : group.links)
            {
                const auto a = layout.body (link.first);
                const auto b = layout.body (link.second);
                ASSERT_LT (link.vertical ? std::abs (a.getX() - b.getX()) : std::abs (a.getY() - b.getY()), 3)
                    << "step " << step;
            }
    }

    // The sequence really docks, builds groups of several cards and has drops refused.
    std::cout << "grouped steps " << groupedSteps << ", largest group " << largestGroup << ", refused drops "
              << refusedDrops << ", settles " << settles << " quiet" << std::endl;
    EXPECT_GT (groupedSteps, 1000);
    EXPECT_GE (largestGroup, 3);
    EXPECT_GT (refusedDrops, 10);
}
