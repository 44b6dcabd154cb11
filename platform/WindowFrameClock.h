#pragma once

namespace veldranix::platform
{

/** The frame clock of the program's windows. The framework paints a window's pending changes on a clock of its own
    that ticks at the display's refresh rate for as long as the window exists, whether anything changed or not.
    While the program's desktop window shows, that clock ticks at frameHz (a frame every 16 ms, the pace of the
    display's timers, so that a frame and their ticks can fall together and wake the program once), and while the
    program rests it is slowed to restHz: what is asked to paint then shows within 1 / restHz s, and the first change
    brings the full rate back. */
class WindowFrameClock
{
public:
    static constexpr int restHz = 5;
    static constexpr int frameHz = 62; // (the framework's clock ticks every 1000 / frameHz = 16 ms)

    /** Sets the frame clock of every window of the program (and of the windows made meanwhile) to restHz, or to
        frameHz. Message thread only. */
    static void setResting (bool resting);

    /** Gives every window's frame clock the display's own rate back. Message thread only. */
    static void release();
};

} // namespace veldranix::platform
