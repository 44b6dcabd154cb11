// The display's paced timers and the windows' frame clock: ticks of the same pace that fall apart wake the program
// twice per frame; once the frame clock has told a tick or two, the timers tick with it.
#include <gtest/gtest.h>

#include "metering/DisplayPace.h"
#include "tests/common/PumpUntil.h"

#include <vector>

namespace
{
struct Probe : juce::Timer
{
    explicit Probe (std::function<void()> onTick) : tick (std::move (onTick)) {}
    void timerCallback() override { tick(); }
    std::function<void()> tick;
};

double now() { return juce::Time::getMillisecondCounterHiRes(); }

/** How far (ms) a time lies from the nearest of the times. */
double distanceToNearest (double t, const std::vector<double>& times)
{
    auto best = 1.0e9;
    for (const auto u : times)
        best = std::min (best, std::abs (t - u));
    return best;
}
} // namespace

TEST (DisplayPace, ThePacedTimersTickWithTheFrameClock)
{
    auto& pace = DisplayPace::getInstance();
    ASSERT_FALSE (pace.isAtRest());
    for (const int startsLaterMs : { 5, 8, 11 })
    {
        SCOPED_TRACE ("the frame clock started " + std::to_string (startsLaterMs) + " ms after the paced timers");
        // A busy machine can hold the timer thread past a tick or two; timers that never come into step stay apart
        // in every round, so a round in step shows the rule at work.
        int fewestApart = 1 << 30;
        size_t framesSeen = 0;
        for (int round = 0; round < 3 && fewestApart > 1; ++round)
        {
            std::vector<double> paced, frames;
            Probe pacedTimer ([&] { paced.push_back (now()); });
            pace.add (pacedTimer);
            // A frame clock of the same pace, started later (as a window's clock starts when it will).
            juce::Thread::sleep (startsLaterMs);
            Probe frameClock (
                [&]
                {
                frames.push_back (now());
                pace.noteFrameClockTick();
            });
            frameClock.startTimer (DisplayPace::activeIntervalMs);

            veldranix::test::pumpUntil ([&] { return frames.size() >= 30; }, 20000);
            frameClock.stopTimer();
            pace.remove (pacedTimer);

            // From the third frame on, every frame falls in a tick of the paced timers (the same message: one
            // wake-up).
            int apart = 0;
            for (size_t i = 2; i < frames.size(); ++i)
                if (distanceToNearest (frames[i], paced) > DisplayPace::inStepMs)
                    ++apart;
            fewestApart = std::min (fewestApart, apart);
            framesSeen = frames.size();
        }
        EXPECT_LE (fewestApart, 1) << "of " << framesSeen - 2 << " frames in the best of three rounds";
    }
}
