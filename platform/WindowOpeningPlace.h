#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** How long a window's opening place is kept. */
enum class OpeningPlaceKeeping
{
    untilSettled,       ///< until the window has stayed at its place for a moment (at most 20 s)
    untilTheUserTakesIt ///< with no time limit: until a press, a size change, hiding or the last correction
};

/** Keeps a window that is about to be shown, or has just been shown, at the place it opens at. Right after a
    native window is mapped, the window manager frames it and the framework sends the window its bounds again at
    its first paint; under a busy window manager the framework can read back a place the window manager has not
    settled yet (0,0, or the frame's corner) and send the window there, or the window manager can apply that
    second request against where it has just put the frame, and the window lands far from its place. Such a move
    is undone. So is a size the framework reads back from the native window before the window manager has handled
    the window's first requests (the one pixel it was made as, or that within the window's size limits). A window
    with a title bar counts as at its place when the window itself or its frame is there; a window without one
    only when the window itself is.

    The keeping ends at the first press in the window, when its size changes otherwise (the user or the program
    has laid it out anew), when it is hidden, after a bounded number of corrections (a window manager that
    insists on a place of its own is not fought for ever), with the window, and, for untilSettled, once the
    window has stayed at its place for a moment.

    Call it as early as possible: right after the window has its size and place, before the message loop runs
    again. The opening place is the window's bounds now; where the framework may already have read back an
    unsettled place, give the intended bounds instead. */
void keepOpeningPlace (juce::Component& window, OpeningPlaceKeeping keeping = OpeningPlaceKeeping::untilSettled);

/** As above, with the bounds (in the window's parent, here the screen) the window is meant to open at. A window
    that is not there now is sent there. */
void keepOpeningPlace (juce::Component& window, juce::Rectangle<int> opening,
                       OpeningPlaceKeeping keeping = OpeningPlaceKeeping::untilSettled);

/** Ends the keeping of the window's opening place, if any: from now on its moves are its own. */
void releaseOpeningPlace (juce::Component& window);

} // namespace veldranix::platform
