// The editor's hit areas (the desktop window's input shape) against its hit test, pixel by pixel, in every layout
// the editor goes through; and their report after a change.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/app/EditorTestRig.h"

using apptest::EditorRig;

namespace
{
/** Every pixel of the editor where the hit areas and the hit test disagree, as text (empty when they agree). */
juce::String disagreements (StandalonePiboEditor& editor)
{
    const auto areas = editor.getHitAreas();
    juce::StringArray wrong;
    for (int y = 0; y < editor.getHeight(); ++y)
        for (int x = 0; x < editor.getWidth(); ++x)
            if (editor.hitTest (x, y) != areas.containsPoint (x, y) && wrong.size() < 10)
                wrong.add (juce::String (x) + "," + juce::String (y)
                           + (areas.containsPoint (x, y) ? " (area only)" : " (hit only)"));
    return wrong.joinIntoString ("; ");
}

int hitPixels (StandalonePiboEditor& editor)
{
    int n = 0;
    for (int y = 0; y < editor.getHeight(); ++y)
        for (int x = 0; x < editor.getWidth(); ++x)
            n += editor.hitTest (x, y) ? 1 : 0;
    return n;
}

void openRing (EditorRig& rig)
{
    auto& editor = *rig.editor;
    const auto head = SkillRingState::headCircle (inside (editor).mascot->getBounds().toFloat());
    rig.pointer = { head.cx, head.cy };
    inside (editor).mascot->onHeadHover();
    for (int i = 0; i < 100 && inside (editor).ring.ringState != SkillRingState::ringOpen; ++i)
        rig.ticks (1);
    ASSERT_EQ (inside (editor).ring.ringState, SkillRingState::ringOpen);
}

void runIntroToEnd (EditorRig& rig)
{
    rig.editor->startIntro();
    for (int i = 0; i < 400 && rig.editor->getLayoutState() != EditorLayoutState::aroundMascot; ++i)
        rig.ticks (1);
    ASSERT_EQ (rig.editor->getLayoutState(), EditorLayoutState::aroundMascot);
}
} // namespace

TEST (EditorHitAreas, EqualTheHitTestInEveryLayout)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();

    // The mascot alone: the head disc and the side handle, nothing else.
    EXPECT_EQ (disagreements (editor), "");
    EXPECT_GT (hitPixels (editor), 1000);
    EXPECT_LT (hitPixels (editor), 280 * 360 / 2);

    // The ring adds its five slots.
    const auto closed = hitPixels (editor);
    openRing (rig);
    EXPECT_EQ (disagreements (editor), "");
    EXPECT_GT (hitPixels (editor), closed);
    inside (editor).ring.closeNow();

    // Cards around the mascot.
    runIntroToEnd (rig);
    EXPECT_EQ (disagreements (editor), "");
    const auto card = editor.cardAt (0)->getBounds();
    EXPECT_TRUE (editor.getHitAreas().containsPoint (card.getX() + 10, card.getY() + 10));
    EXPECT_FALSE (editor.getHitAreas().containsPoint (card.getX() + 5, card.getY() + 20));

    // Cards anywhere (as the free layout puts them): overlapping each other and the mascot, cut by the editor's
    // edges, smaller than the strip they do not take clicks on; odd mascot sizes put the head between pixels.
    struct Placement
    {
        juce::Rectangle<int> card0, card1, card2, mascot;
    };
    const Placement placements[] = {
        { { 10, 10, 120, 90 }, { 60, 40, 120, 90 }, { -30, 300, 100, 100 }, { 33, 17, 201, 203 } },
        { { 250, -20, 80, 80 }, { 0, 0, 6, 6 }, { 100, 100, 9, 9 }, { 3, 5, 97, 113 } },
        { { 40, 200, 200, 50 }, { 45, 205, 10, 10 }, { 270, 350, 40, 40 }, { 120, 0, 161, 159 } },
    };
    for (const auto& p : placements)
    {
        editor.cardAt (0)->setBounds (p.card0);
        editor.cardAt (1)->setBounds (p.card1);
        editor.cardAt (2)->setBounds (p.card2);
        inside (editor).mascot->setBounds (p.mascot);
        EXPECT_EQ (disagreements (editor), "") << p.mascot.toString();
        openRing (rig);
        EXPECT_EQ (disagreements (editor), "") << "ring open, " << p.mascot.toString();
        inside (editor).ring.closeNow();
    }

    // Hidden cards and a hidden mascot take nothing.
    for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
        editor.cardAt (i)->setVisible (false);
    inside (editor).mascot->setVisible (false);
    EXPECT_TRUE (editor.getHitAreas().isEmpty());
    EXPECT_EQ (hitPixels (editor), 0);
}

TEST (EditorHitAreas, ReportedOnceAfterEachChange)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    std::vector<juce::RectangleList<int>> reports;
    editor.onHitAreasChanged = [&reports] (const juce::RectangleList<int>& areas) { reports.push_back (areas); };

    rig.ticks (3);
    ASSERT_EQ (reports.size(), 1u); // the first tick reports the areas as they are
    EXPECT_EQ (reports.back().getBounds(), editor.getHitAreas().getBounds());

    openRing (rig);
    ASSERT_EQ (reports.size(), 2u); // the ring's slots joined when it opened, not while it was opening
    EXPECT_TRUE (reports.back().containsPoint (
        SkillRingState::slotBounds (inside (editor).mascot->getBounds().toFloat(), 4).getCentre().toInt()));

    inside (editor).ring.closeNow();
    rig.ticks (1);
    ASSERT_EQ (reports.size(), 3u);

    // A card moved by the free layout is reported at the next tick.
    runIntroToEnd (rig);
    const auto before = reports.size();
    editor.cardAt (3)->setBounds (editor.cardAt (3)->getBounds().translated (17, 5));
    rig.ticks (1);
    EXPECT_EQ (reports.size(), before + 1);
    EXPECT_TRUE (reports.back().containsRectangle (
        editor.cardAt (3)->getBounds().withTrimmedLeft (8).withTrimmedTop (8).getIntersection (
            editor.getLocalBounds())));
    rig.ticks (5);
    EXPECT_EQ (reports.size(), before + 1);
}
