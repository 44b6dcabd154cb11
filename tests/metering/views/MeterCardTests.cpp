/*
 * Drives a MeterCardComponent by calling its mouse, timer and paint code directly and checks its
 * public state, its callbacks and its painted pixels. The small helpers at the top supply owned
 * content, turn points into mouse events and run the animation by hand, so no test waits for real
 * time. Two orders matter: the default content height is set before the content, because the card
 * takes its height when the content arrives, and the card is painted before a press on its header
 * control or resize grip, because painting places both.
 */
#include <gtest/gtest.h>

#include "ViewsATestHelpers.h"

#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

using namespace viewsa;

namespace
{
// The caller gets ownership and moves it into the card. The default height of 0 counts as having
// no height of its own, so the card falls back to its default content height or to 150.
std::unique_ptr<juce::Component> blankContent (int w = 100, int h = 0)
{
    auto c = std::make_unique<juce::Component>();
    c->setSize (w, h);
    return c;
}

/** Runs the card's animation timer until it stops (at most maxTicks); returns the ticks taken. */
int settle (MeterCardComponent& card, int maxTicks = 500)
{
    int ticks = 0;

    // The cap keeps a card that never settles from hanging the run: the loop gives up after
    // maxTicks with the timer still running, which the caller's next check can catch.
    while (card.isTimerRunning() && ticks < maxTicks)
    {
        card.timerCallback();
        ++ticks;
    }

    return ticks;
}

// Positions are relative to the card's top-left corner, and each helper calls the card's handler
// itself, so child components never get to intercept the event.
void press (MeterCardComponent& card, juce::Point<float> at) { card.mouseDown (mouseAt (card, at)); }
void dragTo (MeterCardComponent& card, juce::Point<float> at) { card.mouseDrag (mouseAt (card, at, true)); }
void release (MeterCardComponent& card, juce::Point<float> at) { card.mouseUp (mouseAt (card, at)); }
} // namespace

TEST (MeterCard, HeightsFromContentAndDefaults)
{
    // The 88 px around the content are 4 inset, 48 header, 32 below the content and 4 inset again,
    // so 200 gives 288. A collapsed card keeps the header and the two insets: 48 + 8 = 56. A
    // default height of -1 means unset.
    struct Case
    {
        bool expanded;
        int defaultHeight;
        int contentOwnHeight;
        int expectedHeight;
    } cases[] = {
        { true, 200, 0, 288 },  // default content height + 88
        { false, 200, 0, 56 },  // collapsed
        { true, -1, 120, 208 }, // no default: the content's own height
        { true, -1, 0, 238 },   // nor that: 150
        { false, -1, 0, 56 },
    };

    for (const auto& c : cases)
    {
        MeterCardComponent card ("levels", ThemeColours::red, c.expanded);
        // Until it has content the card is a bare 500 x 48 strip, even when it was constructed
        // expanded.
        EXPECT_EQ (card.getWidth(), 500);
        EXPECT_EQ (card.getHeight(), 48);
        EXPECT_FALSE (card.isTimerRunning());

        int layoutCalls = 0;
        // Attached before setContent, so the single call counted below is the one setContent
        // makes.
        card.onLayoutChanged = [&] { ++layoutCalls; };
        card.defaultContentHeight = c.defaultHeight;
        card.setContent (blankContent (100, c.contentOwnHeight));

        EXPECT_EQ (card.getHeight(), c.expectedHeight);
        // The animated height and its target must agree with the real height, otherwise the next
        // timer tick would move a card that should be at rest.
        EXPECT_EQ (card.currentHeight, (float) c.expectedHeight);
        EXPECT_EQ (card.targetHeight, (float) c.expectedHeight);
        EXPECT_EQ (card.getContent()->isVisible(), c.expanded);
        EXPECT_EQ (layoutCalls, 1);
    }
}

TEST (MeterCard, ContentBoundsBelowHeaderInsideBody)
{
    MeterCardComponent card ("vu meter", ThemeColours::yellow, true);
    card.defaultContentHeight = 120;
    card.setSize (220, 48);
    // With a width of 220 the body is 212 wide and the content 212 - 32 = 180, starting at x = 4 +
    // 16 = 20.
    card.setContent (blankContent());

    // lift 4 at rest: inset 4, content 16 in from the body, below the 48 px header, ending 32 above the body bottom
    EXPECT_EQ (card.getContent()->getBounds(), juce::Rectangle<int> (20, 52, 180, 120));
    EXPECT_EQ (card.getHeight(), 208);

    // replacing the content deletes the old one
    juce::Component::SafePointer<juce::Component> old (card.getContent());
    card.setContent (blankContent());
    // The SafePointer turns null when its component is deleted, so this proves the deletion
    // without touching freed memory.
    EXPECT_EQ (old.getComponent(), nullptr);
}

TEST (MeterCard, AnimatedCollapseAndExpandSettleAndHideContent)
{
    MeterCardComponent card ("spectrum", ThemeColours::green, true);
    card.defaultContentHeight = 220;
    card.setContent (blankContent());
    ASSERT_EQ (card.getHeight(), 308);

    int layoutCalls = 0;
    card.onLayoutChanged = [&] { ++layoutCalls; };

    card.setExpanded (false, true);
    EXPECT_TRUE (card.expandAnimating);
    EXPECT_TRUE (card.isTimerRunning());
    EXPECT_EQ (card.targetHeight, 56.0f);

    // first step: 20 % of the remaining distance
    card.timerCallback();
    // The distance is 308 - 56 = 252, so one step leads to 257.6. currentHeight keeps the fraction
    // while the component takes the rounded 258; working from the rounded value would distort
    // later steps.
    EXPECT_NEAR (card.currentHeight, 308.0f - 0.2f * 252.0f, 1e-3f);
    EXPECT_EQ (card.getHeight(), juce::roundToInt (308.0f - 0.2f * 252.0f));
    EXPECT_TRUE (card.getContent()->isVisible()); // stays visible while animating

    const int ticks = settle (card);
    // At 20 % a step, the 201.6 px left after the first tick shrink below half a pixel in 27 more,
    // so 60 leaves ample room yet still catches an animation that crawls.
    EXPECT_LT (ticks, 60);
    EXPECT_FALSE (card.isTimerRunning());
    EXPECT_EQ (card.getHeight(), 56);
    EXPECT_FALSE (card.expandAnimating);
    EXPECT_FALSE (card.getContent()->isVisible());
    // The owner hears about the height during the animation and not just at its end, so it can
    // keep its layout in step with the moving card.
    EXPECT_GT (layoutCalls, 10);

    card.setExpanded (true, true);
    EXPECT_TRUE (card.getContent()->isVisible()); // an expanding card shows its content at once
    settle (card);
    EXPECT_EQ (card.getHeight(), 308);

    // setting the same state does nothing; without animation the height changes at once
    card.setExpanded (true, false);
    // The card is already expanded, so this call must not start the timer.
    EXPECT_FALSE (card.isTimerRunning());
    card.setExpanded (false, false);
    EXPECT_EQ (card.getHeight(), 56);
    EXPECT_FALSE (card.getContent()->isVisible());
}

TEST (MeterCard, HoverLiftsAndSettles)
{
    MeterCardComponent card ("phase", ThemeColours::cyan, false);
    card.mouseEnter (mouseAt (card, { 100.0f, 20.0f }));
    EXPECT_TRUE (card.hovered);
    card.timerCallback();
    // Hovering raises the lift from 4 to 8, covering 30 % of the remaining distance per tick: 4 +
    // 1.2 = 5.2 after the first.
    EXPECT_NEAR (card.lift, 4.0f + 0.3f * 4.0f, 1e-4f);
    settle (card);
    // Exact comparison on purpose: the last step has to land on the target itself, not merely near
    // it.
    EXPECT_EQ (card.lift, 8.0f);

    card.mouseExit (mouseAt (card, { 600.0f, 20.0f }));
    settle (card);
    EXPECT_EQ (card.lift, 4.0f);
    EXPECT_FALSE (card.hovered);

    // A stacked card ignores the pointer entirely: no hover state and no animation started.
    card.stacked = true;
    card.mouseEnter (mouseAt (card, { 100.0f, 20.0f }));
    EXPECT_FALSE (card.hovered);
    EXPECT_FALSE (card.isTimerRunning());
}

TEST (MeterCard, ClickTogglesWithinFourPixelsAndDragStartsBeyond)
{
    // The distance is cut to whole pixels before it is compared with 4. So (3, 3), at 4.24, still
    // counts as a click, while (4, 3), at exactly 5, is a drag.
    struct Case
    {
        float dx, dy;
        bool expectDrag;
    } cases[] = { { 0, 0, false }, { 4, 0, false }, { 0, 4, false }, { 3, 3, false } /* 4.24 -> 4 */,
                  { 5, 0, true },  { 4, 3, true } /* 5 */ };

    for (const auto& c : cases)
    {
        // A fresh collapsed card for each case, because a click leaves the card expanded and would
        // upset the next expectation.
        MeterCardComponent card ("stereo", ThemeColours::pink, false);
        card.setContent (blankContent());
        int starts = 0, drags = 0, ends = 0;
        card.onDragStart = [&] (MeterCardComponent&, const juce::MouseEvent&) { ++starts; };
        card.onDrag = [&] (MeterCardComponent&, const juce::MouseEvent&) { ++drags; };
        card.onDragEnd = [&] (MeterCardComponent&, const juce::MouseEvent&) { ++ends; };

        const juce::Point<float> down (100.0f, 20.0f), up (100.0f + c.dx, 20.0f + c.dy);
        press (card, down);
        EXPECT_TRUE (card.dragArmed);
        // One move has to do both jobs: the event that crosses the threshold calls onDragStart and
        // is then reported through onDrag as well, hence one of each below.
        dragTo (card, up);
        release (card, up);

        EXPECT_EQ (starts, c.expectDrag ? 1 : 0) << c.dx << "," << c.dy;
        EXPECT_EQ (drags, c.expectDrag ? 1 : 0);
        EXPECT_EQ (ends, c.expectDrag ? 1 : 0);
        // The flag flips on release, before any animation tick has run, so no settle is needed
        // here.
        EXPECT_EQ (card.expanded, ! c.expectDrag); // a click toggles (animated)
        EXPECT_FALSE (card.dragArmed);
    }

    // presses below the header are ignored
    MeterCardComponent card ("x", ThemeColours::pink, true);
    card.setContent (blankContent());
    // With neither a default nor an own height the card is 150 + 88 = 238 high, so y = 120 is
    // inside the card but well below the header, which ends at 52.
    press (card, { 100.0f, 120.0f });
    EXPECT_FALSE (card.dragArmed);
}

TEST (MeterCard, HeaderControlKeepsItsPressesUnlessStacked)
{
    // The test owns the control and the card merely refers to it. It is declared before the card
    // so that it outlives it, and is detached at the end.
    juce::ComboBox box;
    box.addItem ("EBU R128", 2);
    MeterCardComponent card ("levels", ThemeColours::red, true);
    card.defaultContentHeight = 200;
    card.setSize (220, 48);
    card.setContent (blankContent());
    card.setHeaderComponent (&box);
    EXPECT_EQ (box.getParentComponent(), &card);

    auto image = paintToImage (card); // paint places the control
    const auto controlBounds = box.getBounds();
    ASSERT_FALSE (controlBounds.isEmpty());
    EXPECT_EQ (controlBounds, card.getHeaderComponentBounds (card.getBodyBounds()));

    // The press goes to the card, not to the box, so the card itself must recognise that the point
    // lies within the control and leave it alone.
    press (card, controlBounds.getCentre().toFloat());
    EXPECT_FALSE (card.dragArmed);
    release (card, controlBounds.getCentre().toFloat());
    EXPECT_TRUE (card.expanded);

    // Stacking lifts that exemption: the same point now arms a drag of the card.
    card.stacked = true;
    press (card, controlBounds.getCentre().toFloat());
    EXPECT_TRUE (card.dragArmed);
    release (card, controlBounds.getCentre().toFloat());
    EXPECT_TRUE (card.expanded); // a stacked card never toggles
    card.setHeaderComponent (nullptr);
}

TEST (MeterCard, HeaderControlGoneWithReplacedContentIsForgotten)
{
    // The control is a member of the content, so deleting the content also destroys the control
    // the card still refers to.
    struct MeterWithControl : juce::Component
    {
        juce::ComboBox box;
    };

    MeterCardComponent card ("levels", ThemeColours::red, true);
    card.setSize (300, 48);
    auto meter = std::make_unique<MeterWithControl>();
    meter->box.addItem ("EBU R128", 2);
    // Taken before the move, which empties the unique_ptr. The address stays valid because the
    // meter itself does not move in memory.
    auto* box = &meter->box;
    card.setContent (std::move (meter));
    card.setHeaderComponent (box);
    paintToImage (card);

    card.setContent (blankContent()); // deletes the meter and its control
    EXPECT_EQ (card.headerComponent.getComponent(), nullptr);
    paintToImage (card); // nothing left to place
    // In a 300 px card a control would end at x = 296 - 44 = 252, so this point is in the header
    // stretch left of that edge. No remembered bounds may swallow the press.
    card.mouseDown (mouseAt (card, { 200.0f, 20.0f }));
    EXPECT_TRUE (card.dragArmed);
}

TEST (MeterCard, HeaderControlBoundsFollowTitleRoom)
{
    juce::ComboBox box;
    for (auto* name : { "Streaming", "EBU R128", "ATSC A/85", "Netflix", "YouTube", "Douyin", "Bilibili" })
        box.addItem (name, box.getNumItems() + 1);

    MeterCardComponent card ("levels", ThemeColours::red, true);
    card.setHeaderComponent (&box);

    const juce::Rectangle<float> wideBody (4, 4, 492, 300);
    const auto r = card.getHeaderComponentBounds (wideBody);
    // The body ends at 496, so the control ends at 452, leaving 44 px for the arrow. Its top at 15
    // and height of 26 leave 11 px above and below within the 48 px header.
    EXPECT_EQ (r.getRight(), (int) wideBody.getRight() - 44);
    EXPECT_EQ (r.getY(), 15);
    EXPECT_EQ (r.getHeight(), 26);
    EXPECT_GE (r.getWidth(), 108);

    // a body too narrow for title and control leaves no room
    EXPECT_TRUE (card.getHeaderComponentBounds ({ 4, 4, 120, 300 }).isEmpty());

    // a plain component: 0.38 of the body width limited to 90..168
    juce::Component plain;
    MeterCardComponent other ("psr", ThemeColours::teal, true);
    other.setHeaderComponent (&plain);
    // 0.38 x 100 = 38 is raised to 90, 0.38 x 400 = 152 passes unchanged, and 0.38 x 1000 = 380 is
    // cut to 168.
    EXPECT_EQ (other.getHeaderComponentWidth ({ 0, 0, 100, 10 }), 90);
    EXPECT_EQ (other.getHeaderComponentWidth ({ 0, 0, 400, 10 }), 152);
    EXPECT_EQ (other.getHeaderComponentWidth ({ 0, 0, 1000, 10 }), 168);
    card.setHeaderComponent (nullptr);
    other.setHeaderComponent (nullptr);
}

TEST (MeterCard, CornerResizeLimitsAndUserHeight)
{
    MeterCardComponent card ("spectrogram", ThemeColours::yellow, true);
    card.defaultContentHeight = 220;
    card.setSize (220, 48);
    card.setContent (blankContent());
    // Returning the proposal unchanged leaves just the card's own limits in force. Having the
    // callback set is also what makes the grip appear.
    card.constrainSize = [] (MeterCardComponent&, int w, int h) { return juce::Point<int> (w, h); };
    int resizes = 0, ends = 0;
    card.onResize = [&] (MeterCardComponent&, int, int) { ++resizes; };
    card.onResizeEnd = [&] (MeterCardComponent&, int, int) { ++ends; };

    paintToImage (card); // paint places the grip
    ASSERT_FALSE (card.resizeGripArea.isEmpty());
    const auto grip = card.resizeGripArea.getCentre();

    // far below the minimum: 180 x 128
    press (card, grip);
    EXPECT_TRUE (card.resizing);
    dragTo (card, grip - juce::Point<float> (500.0f, 500.0f));
    // The raw proposal would be negative in both directions. The minimum height of 128 leaves 128
    // - 88 = 40 px of content.
    EXPECT_EQ (card.getWidth(), 180);
    EXPECT_EQ (card.getHeight(), 128);

    // to a height of 300: user content height 212, kept by computeCardHeight
    dragTo (card, grip + juce::Point<float> (0.0f, 300.0f - 308.0f));
    // Drags are measured from the size at the press, 308, and not from the 128 the previous drag
    // left, so moving 8 px up gives 300. Without the 88 px of surroundings that is 212 of content.
    EXPECT_EQ (card.getHeight(), 300);
    EXPECT_EQ (card.userContentHeight, 212);
    // The release is at the original grip point, yet the height stays 300: letting go ends the
    // resize without applying another size.
    release (card, grip);
    EXPECT_FALSE (card.resizing);
    EXPECT_EQ (resizes, 2);
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (card.computeCardHeight(), 300);

    // collapsing forgets the user height, so the card reopens at its default
    card.setExpanded (false, false);
    EXPECT_EQ (card.userContentHeight, -1);
    card.setExpanded (true, false);
    EXPECT_EQ (card.getHeight(), 308);

    // a constrainSize result replaces the proposal
    card.constrainSize = [] (MeterCardComponent&, int, int) { return juce::Point<int> (333, 222); };
    // The card has changed size since the last paint, so the grip must be placed again before it
    // can be pressed.
    paintToImage (card);
    press (card, card.resizeGripArea.getCentre());
    dragTo (card, card.resizeGripArea.getCentre() + juce::Point<float> (10.0f, 10.0f));
    EXPECT_EQ (card.getBounds().getWidth(), 333);
    EXPECT_EQ (card.getHeight(), 222);
    release (card, {});

    // no grip without constrainSize
    card.constrainSize = nullptr;
    paintToImage (card);
    EXPECT_TRUE (card.resizeGripArea.isEmpty());
}

TEST (MeterCard, DockedCardUndockMarkCallsOnlyUndock)
{
    MeterCardComponent card ("phase", ThemeColours::cyan, true);
    card.setSize (300, 48);
    card.setContent (blankContent());
    card.docked = true;
    int undocks = 0, starts = 0;
    card.onUndockRequested = [&] (MeterCardComponent&) { ++undocks; };
    card.onDragStart = [&] (MeterCardComponent&, const juce::MouseEvent&) { ++starts; };

    paintToImage (card);
    // The mark sits where an undocked card has its arrow: body right edge 296 - 20 = 276, at
    // mid-header height.
    const juce::Point<float> corner (card.getBodyBounds().getRight() - 20.0f, 24.0f);
    card.mouseMove (mouseAt (card, corner));
    EXPECT_TRUE (card.undockHovered);

    auto image = paintToImage (card);
    // the mark is drawn in the accent colour where the arrow would be
    EXPECT_GT (
        countNear (image, juce::Rectangle<float> (corner.x - 10, 14, 20, 20).toNearestInt(), ThemeColours::cyan, 40),
        10);

    // This point is in the header, where a press and release would otherwise toggle the card. On a
    // docked card it must request undocking once and leave the expanded state alone.
    press (card, corner);
    release (card, corner);
    EXPECT_EQ (undocks, 1);
    EXPECT_EQ (starts, 0);
    EXPECT_TRUE (card.expanded);
}

TEST (MeterCard, PaintShadowBodyDotArrowAndCachedHeader)
{
    MeterCardComponent card ("levels", ThemeColours::red, true);
    card.defaultContentHeight = 100;
    card.setSize (220, 48);
    card.setContent (blankContent());

    auto image = paintToImage (card);
    // The card is 220 x 188 and its body spans 4 to 216 by 4 to 184. The shadow sample at (218,
    // 186) is therefore outside the body, and (1, 1) is in the uncovered top-left margin.
    const int w = card.getWidth(), h = card.getHeight();

    // hard shadow at the bottom-right (the body is lifted 4 px up and left)
    EXPECT_TRUE (isNear (image.getPixelAt (w - 2, h - 2), juce::Colour (0xFF1A1A24u), 4));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    // white body
    EXPECT_TRUE (isNear (image.getPixelAt (w / 2, 120), ThemeColours::white, 4));
    // accent dot centred at (i + 23, i + 24)
    EXPECT_TRUE (isNear (image.getPixelAt (4 + 23, 4 + 24), ThemeColours::red, 8));
    // expanded: the arrow points down, so its top edge is wide and its apex narrow
    const int arrowLeft = 4 + 212 - 24;
    // Each sample is a strip 8 px long and 1 px thick, so the count of ink pixels measures the
    // arrow's width at that row.
    EXPECT_GT (countNear (image, { arrowLeft, 4 + 18, 8, 1 }, ThemeColours::ink, 30), 5);
    EXPECT_LT (countNear (image, { arrowLeft, 4 + 29, 8, 1 }, ThemeColours::ink, 30), 3);
    EXPECT_EQ (card.getHeaderRenderCount(), 1);

    paintToImage (card);
    EXPECT_EQ (card.getHeaderRenderCount(), 1); // cached

    card.setExpanded (false, false);
    image = paintToImage (card);
    // The arrow is part of the cached header, so a change of the expanded state has to render it
    // anew.
    EXPECT_EQ (card.getHeaderRenderCount(), 2);
    // collapsed: the arrow points right, so its left column is tall and its apex column short
    EXPECT_GT (countNear (image, { arrowLeft, 4 + 17, 1, 14 }, ThemeColours::ink, 30), 8);
    EXPECT_LT (countNear (image, { arrowLeft + 7, 4 + 17, 1, 14 }, ThemeColours::ink, 30), 5);

    // stacked: grip dots in muted text instead of the arrow
    card.stacked = true;
    image = paintToImage (card);
    EXPECT_TRUE (isNear (image.getPixelAt (4 + 212 - 23, 4 + 19), ThemeColours::mutedText, 30));
    // stacked is a plain field with no setter to announce the change, so the cache must notice the
    // new state while painting.
    EXPECT_EQ (card.getHeaderRenderCount(), 3);
}

TEST (MeterCard, TooSmallDrawsNothing)
{
    MeterCardComponent card ("x", ThemeColours::red, false);
    // The 4 px insets on both sides use up all 8 px and leave an empty body, so not even the
    // shadow may be painted.
    card.setSize (8, 8);
    EXPECT_TRUE (isFullyTransparent (paintToImage (card)));
}
