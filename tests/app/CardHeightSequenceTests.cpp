// A card's height follows its expanded state through every way cards leave and return to the column: sequences
// of drags out of the column, header clicks, Stow (the ring's action) and mascot clicks (restore and gather),
// replayed on the editor without a display. After every step each shown card, once its own animation has run its
// course (as it does while the pointer hovers it), is 56 px high when collapsed and as high as its content asks
// when expanded.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/app/CardMouse.h"
#include "tests/app/EditorTestRig.h"

#include <vector>

using apptest::CardMouse;
using apptest::EditorRig;

namespace
{
enum class Step
{
    mascotClick, ///< the intro at first; later it brings stowed cards back or gathers the column
    dragOut,     ///< drags the card by its header to its own free place
    header,      ///< a click on the card's header: expands or collapses it
    stow         ///< the ring's Stow
};

struct Action
{
    Step step;
    int card = -1;
};

Action click() { return { Step::mascotClick }; }
Action stow() { return { Step::stow }; }
Action out (int card) { return { Step::dragOut, card }; }
Action header (int card) { return { Step::header, card }; }

struct Sequence
{
    const char* name;
    std::vector<Action> actions;
};

/** Each card's own free place: two rows of four, far enough apart that an opened card touches no other. */
juce::Point<int> freePlace (int card) { return { 560 + 300 * (card % 4), 90 + 480 * (card / 4) }; }

struct Rig : EditorRig
{
    Rig() : mouse (makeEditor())
    {
        inside (*editor).workArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1080); };
    }

    /** Ticks until the intro, a gathering and the stow bursts are over. */
    void settle()
    {
        for (int i = 0; i < 600; ++i)
        {
            const auto state = editor->getLayoutState();
            const auto busy = state != EditorLayoutState::aroundMascot && state != EditorLayoutState::freeLayout
                              && state != EditorLayoutState::mascotOnly;
            if (! busy && ! inside (*editor).bursts.burstsActive)
                return;
            ticks (1);
        }
        FAIL() << "the layout did not settle";
    }

    void run (const Action& action)
    {
        switch (action.step)
        {
            case Step::mascotClick:
                inside (*editor).mascot->onClicked();
                break;
            case Step::stow:
                editor->toggleStow();
                break;
            case Step::header:
                mouse.toggleExpanded (action.card);
                break;
            case Step::dragOut:
                if (editor->cardAt (action.card)->isVisible())
                    mouse.place (action.card, freePlace (action.card));
                break;
        }
        settle();
    }

    /** Every shown card's height once its animation has finished, against its state. */
    void expectHeightsFollowState (const juce::String& where)
    {
        for (int i = 0; i < StandalonePiboEditor::numCards; ++i)
        {
            auto& card = *editor->cardAt (i);
            if (! card.isVisible())
                continue;

            // The card's own timer, as hovering starts it: the height moves to the card's target.
            card.mouseEnter (mouse.eventOn (card, card.getScreenBounds().getCentre()));
            for (int n = 0; n < 200 && card.isTimerRunning(); ++n)
                card.timerCallback();
            card.mouseExit (mouse.eventOn (card, card.getScreenBounds().getBottomRight() + juce::Point<int> (40, 40)));
            for (int n = 0; n < 200 && card.isTimerRunning(); ++n)
                card.timerCallback();

            if (card.expanded)
                EXPECT_EQ (card.getHeight(), card.computeCardHeight()) << where << ", card " << i << " (expanded)";
            else
                EXPECT_EQ (card.getHeight(), MeterCardComponent::collapsedHeight)
                    << where << ", card " << i << " (collapsed)";
            EXPECT_EQ (card.content != nullptr && card.content->isVisible(), card.expanded) << where << ", card " << i;
        }
    }

    CardMouse mouse;
};

std::vector<Sequence> sequences()
{
    std::vector<Sequence> list;

    // As reported: LEVELS out and opened, Stow twice (the second returns it to the column), out again.
    list.push_back ({ "reported", { click(), out (0), header (0), stow(), stow(), out (0) } });

    // Two opened cards return together; the stowed six come back with a mascot click; all out again.
    list.push_back ({ "two opened return and the rest are restored",
                      { click(), out (0), header (0), out (5), header (5), stow(), stow(), click(), out (0), out (5),
                        header (5), out (1) } });

    // Every card out and opened, Stow returns them all, each out again, then stowed and restored twice.
    {
        Sequence longRun { "all eight out, returned, stowed and restored", { click() } };
        for (int i = 0; i < 8; ++i)
        {
            longRun.actions.push_back (out (i));
            longRun.actions.push_back (header (i));
        }
        longRun.actions.push_back (stow());
        for (int i = 0; i < 8; ++i)
            longRun.actions.push_back (out (i));
        for (auto a : { stow(), click(), stow(), click(), click() })
            longRun.actions.push_back (a);
        for (int i = 7; i >= 0; --i)
            longRun.actions.push_back (out (i));
        list.push_back (longRun);
    }

    // Opened and closed again before Stow: the collapsed free card is stowed with the column and restored.
    list.push_back ({ "opened, closed, stowed, restored",
                      { click(), out (2), header (2), header (2), stow(), click(), out (2), header (2), stow(), stow(),
                        click(), out (2) } });

    // A gather with a free opened card beside the column, then Stow with it still open.
    list.push_back ({ "gathered around an opened card",
                      { click(), out (3), header (3), out (6), click(), stow(), stow(), out (3), header (3), stow(),
                        click(), out (6), header (6) } });

    return list;
}
} // namespace

TEST (CardHeights, FollowTheExpandedStateThroughStowRestoreGatherAndDragSequences)
{
    for (const auto& sequence : sequences())
    {
        Rig rig;
        int n = 0;
        for (const auto& action : sequence.actions)
        {
            rig.run (action);
            rig.expectHeightsFollowState (juce::String (sequence.name) + ", step " + juce::String (++n));
        }
        if (HasFailure())
            return; // one sequence's failures are enough to read
    }
}
