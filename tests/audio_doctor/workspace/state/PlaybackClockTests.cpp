// The playhead clock with an injected clock: restarts at either end, steps, ends, and the throttling of the
// time label and the figure repaints.

#include "audio_doctor/workspace/state/PlaybackClock.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
struct FakeClock
{
    double ms = 1000.0;
    PlaybackClock::Clock function()
    {
        return [this] { return ms; };
    }
};
} // namespace

TEST (PlaybackClock, StartsFromTheOtherEndWhenAtAnEnd)
{
    FakeClock clock;
    PlaybackClock playback (clock.function());

    struct Case
    {
        double position;
        bool reverse;
        double expected;
    };
    const Case cases[] = {
        { 2.0, false, 0.0 },                                             // forward from the end restarts at 0
        { 1.9995, false, 0.0 }, { 1.5, false, 1.5 }, { 0.0, true, 2.0 }, // reverse from 0 starts at the end
        { 0.0005, true, 2.0 },  { 0.5, true, 0.5 },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (playback.start (c.position, 2.0, c.reverse), c.expected) << c.position << " " << c.reverse;
        EXPECT_TRUE (playback.isPlaying());
        EXPECT_EQ (playback.isReverse(), c.reverse);
    }
}

TEST (PlaybackClock, TicksMoveByElapsedTimeAndStopAtTheEnds)
{
    FakeClock clock;
    PlaybackClock playback (clock.function());

    auto position = playback.start (0.0, 1.0, false);
    clock.ms += 400.0;
    auto step = playback.tick (position, 1.0);
    EXPECT_NEAR (step.position, 0.4, 1.0e-9);
    EXPECT_FALSE (step.reachedEnd);

    clock.ms -= 50.0; // a clock that went back moves nothing
    step = playback.tick (step.position, 1.0);
    EXPECT_NEAR (step.position, 0.4, 1.0e-9);

    clock.ms += 700.0;
    step = playback.tick (step.position, 1.0);
    EXPECT_DOUBLE_EQ (step.position, 1.0);
    EXPECT_TRUE (step.reachedEnd);
    EXPECT_FALSE (playback.isPlaying());

    // Stopped, nothing moves; reverse runs down to 0.
    clock.ms += 100.0;
    EXPECT_DOUBLE_EQ (playback.tick (0.7, 1.0).position, 0.7);
    position = playback.start (0.3, 1.0, true);
    clock.ms += 200.0;
    EXPECT_NEAR (playback.tick (position, 1.0).position, 0.1, 1.0e-9);
    clock.ms += 200.0;
    step = playback.tick (0.1, 1.0);
    EXPECT_DOUBLE_EQ (step.position, 0.0);
    EXPECT_TRUE (step.reachedEnd);
}

TEST (PlaybackClock, LabelAndFigureUpdatesAreThrottledWhilePlaying)
{
    FakeClock clock;
    PlaybackClock playback (clock.function());

    // Stopped: every label update goes through.
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.0, false));
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.01, false));

    playback.start (0.0, 5.0, false);
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.0, false)); // the first one after the start
    clock.ms += 50.0;
    EXPECT_FALSE (playback.takeTimeLabelUpdate (0.05, false)); // 50 ms and 0.05 s later
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.05, true));   // forced
    clock.ms += 20.0;
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.15, false)); // moved 0.1 s
    clock.ms += 100.0;
    EXPECT_TRUE (playback.takeTimeLabelUpdate (0.16, false)); // 100 ms passed

    EXPECT_TRUE (playback.takeFigureRepaint (false));
    clock.ms += 249.0;
    EXPECT_FALSE (playback.takeFigureRepaint (false));
    EXPECT_TRUE (playback.takeFigureRepaint (true));
    clock.ms += 250.0;
    EXPECT_TRUE (playback.takeFigureRepaint (false));
}

TEST (PlaybackClock, TimeLabelText)
{
    EXPECT_EQ (PlaybackClock::timeLabelText (0.0), "Time   0.00 s");
    EXPECT_EQ (PlaybackClock::timeLabelText (1.234), "Time   1.23 s");
    EXPECT_EQ (PlaybackClock::timeLabelText (12.5), "Time  12.50 s");
    EXPECT_EQ (PlaybackClock::timeLabelText (123.456), "Time 123.46 s");
}
