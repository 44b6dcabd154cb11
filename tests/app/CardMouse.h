#pragma once

#include "app/StandalonePiboEditor.h"
#include "metering/views/MeterCardComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace apptest
{
/** Presses, drags, moves and releases the mouse on the editor's cards through the cards' own mouse handlers, as a
    user's pointer would. Points are in editor coordinates; each event is made relative to the card where it stands
    at that moment, because a dragged card moves under the pointer. */
struct CardMouse
{
    explicit CardMouse (StandalonePiboEditor& e) : editor (e) {}

    MeterCardComponent& card (int index) const { return *editor.cardAt (index); }

    /** An event on a card for a pointer at a point on the screen. */
    juce::MouseEvent eventOn (MeterCardComponent& target, juce::Point<int> screen) const
    {
        const auto local = target.getLocalPoint (nullptr, screen).toFloat();
        const auto down = target.getLocalPoint (nullptr, downScreen).toFloat();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 local,
                 {},
                 1.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 &target,
                 &target,
                 juce::Time::getCurrentTime(),
                 down,
                 juce::Time::getCurrentTime(),
                 1,
                 false };
    }

    /** Paints a card once: its hover and grip areas are placed where it paints them. */
    void paint (int index) { card (index).createComponentSnapshot (card (index).getLocalBounds()); }

    /** The pointer moves over a card without a button (hover marks such as the undock mark follow it). */
    void hover (int index, juce::Point<int> point)
    {
        card (index).mouseMove (eventOn (card (index), toScreen (point)));
    }

    void press (int index, juce::Point<int> point)
    {
        pressed = index;
        downScreen = lastScreen = toScreen (point);
        card (index).mouseDown (eventOn (card (index), downScreen));
    }

    /** Drags the pressed button to the point in steps of at most 8 px, as a pointer reports its way there. The
        pointer keeps its place on the screen when the window moves under it (as it does when a drag spreads the
        window over the work area), so the point is read in the editor's coordinates of now. */
    void dragTo (juce::Point<int> point)
    {
        auto& target = card (pressed);
        const auto from = lastScreen;
        const auto to = toScreen (point);
        const auto steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (to) / 8.0));
        for (int s = 1; s <= steps; ++s)
            target.mouseDrag (eventOn (target, from + (to - from) * s / steps));
        lastScreen = to;
    }

    void release()
    {
        card (pressed).mouseUp (eventOn (card (pressed), lastScreen));
        pressed = -1;
    }

    /** Where the pointer is, in the editor's coordinates of now. */
    juce::Point<int> pointer() const { return editor.getLocalPoint (nullptr, lastScreen); }

    juce::Point<int> toScreen (juce::Point<int> point) const { return editor.localPointToGlobal (point); }

    /** Where a card's header can be grabbed: inside its body, left of any header control. */
    juce::Point<int> headerPoint (int index) const { return card (index).getPosition() + juce::Point<int> (40, 24); }

    /** Presses a card's header and moves just past the drag threshold, where the drag begins and the card is
        grabbed; returns the pointer's place then. Moving the pointer on by d moves the card by d. */
    juce::Point<int> grabHeader (int index)
    {
        const auto start = headerPoint (index);
        press (index, start);
        dragTo (start + juce::Point<int> (0, MeterCardComponent::dragThreshold + 1));
        return pointer();
    }

    /** Grabs a card by its header and drops it with its top-left moved by delta. */
    void dragHeaderBy (int index, juce::Point<int> delta)
    {
        dragTo (grabHeader (index) + delta);
        release();
    }

    /** Moves a card (out of the column when it is still there) so that its top-left lands on the point, unless a
        snap moves it on. */
    void place (int index, juce::Point<int> topLeft) { dragHeaderBy (index, topLeft - card (index).getPosition()); }

    /** A click on the header of a free card expands or collapses it; the card's height animation runs to its end. */
    void toggleExpanded (int index)
    {
        press (index, headerPoint (index));
        release();
        for (int n = 0; n < 100 && card (index).isTimerRunning(); ++n)
            card (index).timerCallback();
    }

    /** The undock mark at the right of a docked card's header, with the pointer hovering it. */
    juce::Point<int> hoverUndockMark (int index)
    {
        paint (index);
        const auto mark = card (index).getPosition() + juce::Point<int> (card (index).getWidth() - 24, 28);
        hover (index, mark);
        return mark;
    }

    /** The corner grip of an expanded free card: 8 px in from its bottom-right. */
    juce::Point<int> gripPoint (int index) const
    {
        return card (index).getBounds().getBottomRight() - juce::Point<int> (10, 10);
    }

    StandalonePiboEditor& editor;
    int pressed = -1;
    juce::Point<int> downScreen, lastScreen;
};
} // namespace apptest
