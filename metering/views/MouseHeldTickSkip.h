#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The timer-driven meters update at half rate while a mouse button is held (for example while a card is dragged).

    counter is shared by all instances of one meter class and never reset: while any mouse button is down it is
    incremented on every tick and the tick is skipped when the new count is odd. Returns true for a skipped tick.
*/
inline bool skipTickWhileMouseHeld (unsigned int& counter) noexcept
{
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return false;

    ++counter;
    return (counter % 2u) != 0u;
}
