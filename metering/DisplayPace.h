#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

/** How often the display's timers tick (the editor's, the mascot's and the meters'): every 16 ms while anything on
    the screen moves, the user works with a window or a signal comes in, and every 200 ms once nothing has changed
    for a second, so that the program at rest sleeps instead of waking on every tick. The timers it paces are all
    restarted together when the pace changes, so that their ticks fall together and wake the program once; a timer
    that was stopped stays stopped. Its listener is told when rest begins and ends (the windows' frame clock follows
    it). Message thread only. */
class DisplayPace : private juce::Timer
{
public:
    static constexpr int activeIntervalMs = 16, restIntervalMs = 200, restAfterMs = 1000;

    static DisplayPace& getInstance();

    /** Starts the timer at the present pace and keeps it paced until remove. */
    void add (juce::Timer& timer);
    void remove (juce::Timer& timer);

    /** Something changed on the screen, the user did something or a signal is present: the full pace from now on
        (at once when at rest), for at least restAfterMs. */
    void noteActivity();

    /** A window painted a frame. Frames that follow each other on the frame clock are something that moves and
        keep the full pace; a lone frame now and then (a caret's blink) is not. */
    void noteFramePainted();

    /** The windows' frame clock ticked (called from its tick). When it ticks at the pace's interval but out of step
        with the paced timers, they are restarted now, so that from the next tick on a frame and the timers' ticks
        fall together and wake the program once instead of each on its own. */
    void noteFrameClockTick();

    /** Rest is allowed only while the program's desktop window shows (components on their own keep the full pace).
        Disallowing it ends a rest at once. */
    void allowRest (bool allowed);

    bool isAtRest() const noexcept { return resting; }
    int intervalMs() const noexcept { return resting ? restIntervalMs : activeIntervalMs; }

    /** Told true when rest begins and false when it ends. */
    std::function<void (bool resting)> onRestChanged;

    /** The clock the pace reads (ms); tests put their own. */
    std::function<double()> milliseconds = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** How far apart (ms) a frame and the timers' tick may fall and still count as falling together. */
    static constexpr double inStepMs = 3.0;

private:
    DisplayPace() = default;
    void timerCallback() override;
    void setResting (bool rest);
    void restartAll();

    std::vector<juce::Timer*> timers;
    double lastActivity = 0.0, lastFrame = -1.0e9, lastTick = -1.0e9, lastFrameClockTick = -1.0e9;
    int framesInARow = 0;
    bool resting = false, restAllowed = false;
};
