#pragma once

namespace veldranix::platform
{

/** The frame clock of the program's windows. The framework paints a window's pending changes on a clock of its own
    that ticks at the display's refresh rate for as long as the window exists, whether anything changed or not.
    While the program rests that clock is slowed to restHz: what is asked to paint then shows within 1 / restHz s,
    and the first change brings the full rate back. */
class WindowFrameClock
{
public:
    static constexpr int restHz = 5;

    /** Slows the frame clock of every window of the program (and of the windows made while it rests), or gives it
        the display's own rate back. Message thread only. */
    static void setResting (bool resting);
};

} // namespace veldranix::platform
