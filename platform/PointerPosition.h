#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** Where the mouse pointer is on the screen (logical pixels). Asking the display waits for its answer, and the
    mascot and the editor around it both follow the pointer on every tick of the display's pace: an answer is
    used again for freshForMs (half a tick at the full pace), so that the timers of one tick ask the display once. Message thread only. */
struct PointerPosition
{
    static constexpr double freshForMs = 8.0;

    static juce::Point<float> onScreen();

    /** How many times the display has been asked so far. */
    static int queries() noexcept;
};

} // namespace veldranix::platform
