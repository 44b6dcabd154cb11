/*
 * Runs the opening, hovering and closing of a ring of slots and works out where the slots lie
 * around a mascot. Each tick moves the animation by a fixed step, so its duration depends on how
 * often tick is called. The geometry is derived afresh from the mascot's bounds, so hit tests
 * follow it when it moves or changes size.
 */
#include "app/state/SkillRingState.h"

#include <cmath>

void SkillRingState::open()
{
    // A ring that is opening or open is left alone; one that is closing starts again from zero.
    if (ringState != ringClosed && ringState != ringClosing)
        return;
    ringState = ringOpening;
    ringProgress = 0.0f;
    slotProgress.fill (0.0f);
}

void SkillRingState::closeAnimated()
{
    ringState = ringClosing;
    ringProgress = 1.0f;
    hoverSlot = -1;
}

void SkillRingState::closeNow()
{
    ringState = ringClosed;
    ringProgress = 0.0f;
    slotProgress.fill (0.0f);
    hoverSlot = -1;
}

// Returns true when the call advanced an animation, including its last step. Hover changes and the
// switch to closing return false.
bool SkillRingState::tick (juce::Rectangle<float> mascotBounds, juce::Point<float> pointer, bool mouseButtonHeld)
{
    switch (ringState)
    {
        case ringOpening:
            ringProgress = juce::jmin (ringProgress + 1.0f / 12.0f, 1.0f);
            for (int i = 0; i < numSlots; ++i)
            {
                const auto start = (float) i / 6.0f;
                // Slots start one after another but finish together: at ringProgress 0.5, slot 0
                // is at 0.5, slot 1 at 0.4 and slot 3 still at 0. The divisor would be zero for a
                // slot 6.
                slotProgress[(size_t) i] = juce::jlimit (0.0f, 1.0f, (ringProgress - start) / (1.0f - start));
            }
            if (ringProgress >= 1.0f)
            {
                ringState = ringOpen;
                slotProgress.fill (1.0f);
            }
            return true;

        case ringOpen:
            // A held button keeps the ring open while the pointer is outside; hoverSlot is then
            // -1, as the area encloses every slot.
            if (! ringArea (mascotBounds).contains (pointer) && ! mouseButtonHeld)
            {
                closeAnimated();
                return false;
            }
            hoverSlot = slotAt (mascotBounds, pointer);
            return false;

        case ringClosing:
            ringProgress = juce::jmax (ringProgress - 0.1f, 0.0f);
            slotProgress.fill (ringProgress);
            if (ringProgress <= 0.0f)
            {
                ringState = ringClosed;
                slotProgress.fill (0.0f);
            }
            return true;

        default:
            return false;
    }
}

int SkillRingState::slotAt (juce::Rectangle<float> mascotBounds, juce::Point<float> point)
{
    for (int i = 0; i < numSlots; ++i)
        if (slotBounds (mascotBounds, i).contains (point))
            return i;
    return -1;
}

SkillRingState::HeadCircle SkillRingState::headCircle (juce::Rectangle<float> m)
{
    HeadCircle head;
    head.r = 0.18f * juce::jmin (m.getWidth(), m.getHeight());
    head.cx = m.getX() + m.getWidth() / 2.0f - 0.6f * head.r;
    head.cy = m.getY() + m.getHeight() / 2.0f - 0.3f * head.r;
    return head;
}

// For a 100 by 100 mascot at the origin, r is 18 and the centre (39.2, 44.6), so row one starts at
// y 79.6 with lefts -48.8, 13.2 and 75.2. Row two is shifted by 31, half the 62 spacing.
juce::Rectangle<float> SkillRingState::slotBounds (juce::Rectangle<float> mascotBounds, int slot)
{
    const auto head = headCircle (mascotBounds);
    const auto rowOneTop = head.cy + 1.5f * head.r + 8.0f;
    const auto left = head.cx - 88.0f;

    if (slot < 3)
        return { left + 62.0f * (float) slot, rowOneTop, slotSize, slotSize };

    const auto rowTwoTop = rowOneTop + slotSize * 0.7f + 5.0f;
    return { left + (slot == 3 ? 31.0f : 93.0f), rowTwoTop, slotSize, slotSize };
}

juce::Rectangle<float> SkillRingState::ringArea (juce::Rectangle<float> mascotBounds)
{
    const auto head = headCircle (mascotBounds);
    // The union also covers the 8 unit gap between this square and the first row, so crossing it
    // does not close the ring.
    auto area = juce::Rectangle<float> (head.cx - 1.5f * head.r, head.cy - 1.5f * head.r, 3.0f * head.r, 3.0f * head.r);
    for (int i = 0; i < numSlots; ++i)
        area = area.getUnion (slotBounds (mascotBounds, i));
    return area;
}

// Swings between 0.2 and 1.0, repeating about every 524 units of t.
float SkillRingState::recordPulse (double t) noexcept { return (float) std::sin (0.012 * t) * 0.4f + 0.6f; }
