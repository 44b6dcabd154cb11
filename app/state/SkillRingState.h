#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The editor's five-slot skill ring with no window: its states, its tick arithmetic and its geometry around the
    mascot's head. The editor opens it from the mascot's head hover, ticks it on its timer, tests and presses its
    slots and paints it from the values here.

    States: 0 closed, 1 opening (13 ticks), 2 open, 3 closing (10 ticks). While opening the ring cannot be
    pressed and does not close when the pointer leaves. */
class SkillRingState
{
public:
    enum State : int
    {
        ringClosed = 0,
        ringOpening = 1,
        ringOpen = 2,
        ringClosing = 3
    };
    static constexpr int numSlots = 5;
    static constexpr float slotSize = 52.0f;

    struct HeadCircle
    {
        float cx = 0, cy = 0, r = 0;
    };

    int ringState = ringClosed;
    float ringProgress = 0.0f;
    int hoverSlot = -1;
    int pressedSlot = -1;
    std::array<float, numSlots> slotProgress {};

    /** The pointer entered the head: opens from closed or closing; otherwise nothing. */
    void open();

    /** A skill ran: fold away over the next ticks. */
    void closeAnimated();

    /** A double-click: closed at once. */
    void closeNow();

    /** One editor tick. pointer is in editor coordinates. True when the editor should repaint. */
    bool tick (juce::Rectangle<float> mascotBounds, juce::Point<float> pointer, bool mouseButtonHeld);

    /** The first slot (0..4) whose square holds the point (left and top inclusive), -1 when none. */
    static int slotAt (juce::Rectangle<float> mascotBounds, juce::Point<float> point);

    /** r = 0.18 min (w, h); centre (x + w / 2 - 0.6 r, y + h / 2 - 0.3 r). */
    static HeadCircle headCircle (juce::Rectangle<float> mascotBounds);

    /** Slot i's 52 x 52 square: three below the head, two between and below them. */
    static juce::Rectangle<float> slotBounds (juce::Rectangle<float> mascotBounds, int slot);

    /** The head's square and the five slot squares together. */
    static juce::Rectangle<float> ringArea (juce::Rectangle<float> mascotBounds);

    /** Record's pulse while recording, for the high-resolution time t in milliseconds. */
    static float recordPulse (double t) noexcept;
};
