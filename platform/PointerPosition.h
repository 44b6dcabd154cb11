#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** Where the mouse pointer is on the screen (logical pixels), for the mascot and the editor around it, which follow
    the pointer on every tick of the display's pace.

    Asking the display and waiting for its answer puts the message thread to sleep until the display answers: at the
    full pace (a live input keeps it) that was a second wake-up on every tick. So, while the ticks come at the full
    pace, the display is asked on a connection of its own without waiting, and the answer is read on a later tick,
    when it has long come: the position is at most one tick old. An answer of a tick's time is used by every timer of
    that tick (freshForMs). When the last answer is older than staleAfterMs (the ticks come far apart, at rest, or
    this is the first question) the display is asked and its answer waited for, so a position is never older than
    that. Without a connection of its own the framework's display is asked. Message thread only. */
struct PointerPosition
{
    static constexpr double freshForMs = 8.0, staleAfterMs = 100.0;

    static juce::Point<float> onScreen();

    /** How many times the display has been asked so far. */
    static int queries() noexcept;

    /** How many of those answers were waited for. */
    static int waitedFor() noexcept;
};

} // namespace veldranix::platform
