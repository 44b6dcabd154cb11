// Where the pointer is, asked on every tick of the display's pace: at the full pace the message thread does not wait
// for the display's answer (it would wake a second time on every tick), and the position is at most a tick old; at
// rest (ticks far apart) the answer is waited for, so it is never old.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/PointerPosition.h"

#include "tests/common/XProbe.h"

#include <thread>

using veldranix::platform::PointerPosition;

namespace
{
/** A tick of the display's pace after gapMs: the position read, whether it was waited for, and how late the tick
    came after the one before (a busy machine's ticks come late). */
struct Tick
{
    juce::Point<float> position;
    bool waited = false;
    double gapMs = 0.0;
};

Tick tickAfter (double gapMs, double& last)
{
    std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (gapMs));
    Tick tick;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    tick.gapMs = now - last;
    last = now;
    const auto waitedBefore = PointerPosition::waitedFor();
    tick.position = PointerPosition::onScreen();
    tick.waited = PointerPosition::waitedFor() > waitedBefore;
    return tick;
}
} // namespace

TEST (PointerPosition, AtTheFullPaceTheDisplayIsNotWaitedForAndThePositionIsATickOld)
{
    constexpr double fullPaceMs = 16.0, restMs = 200.0;
    const juce::Point<float> a (120.0f, 140.0f), b (420.0f, 260.0f);
    xprobe::movePointer ((int) a.x, (int) a.y);

    // At rest every tick waits for the display's answer, and reads where the pointer is.
    auto last = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 3; ++i)
    {
        const auto tick = tickAfter (restMs, last);
        EXPECT_TRUE (tick.waited);
        EXPECT_EQ (tick.position, a);
    }

    // At the full pace: the pointer moves to b after the tenth tick.
    int waits = 0, lateTicks = 0, firstAtB = -1;
    for (int i = 0; i < 40; ++i)
    {
        if (i == 10)
            xprobe::movePointer ((int) b.x, (int) b.y);
        const auto tick = tickAfter (fullPaceMs, last);
        waits += tick.waited ? 1 : 0;
        // (A tick that came after the answer of the last grew old is waited for: the machine was busy.)
        lateTicks += tick.gapMs >= PointerPosition::staleAfterMs / 2.0 ? 1 : 0;
        if (i < 10)
        {
            EXPECT_EQ (tick.position, a) << "tick " << i;
        }
        if (tick.position == b && firstAtB < 0)
            firstAtB = i;
    }
    std::cout << waits << " of 40 ticks waited for the display, " << lateTicks << " came late; the move showed "
              << firstAtB - 10 << " ticks after it" << std::endl;
    EXPECT_LE (waits, 1 + 2 * lateTicks);
    // The tick of the move asks where the pointer went and the next reads the answer (or, when the answer to the
    // tick before had not come yet, the one after; the display may have moved the pointer before it answered the
    // tick before); on a busy machine within the ticks that are left.
    ASSERT_GE (firstAtB, 10);
    EXPECT_LE (firstAtB, lateTicks > 0 ? 39 : 12);
}
