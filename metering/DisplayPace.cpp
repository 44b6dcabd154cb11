#include "metering/DisplayPace.h"

#include <algorithm>
#include <cmath>
#include <utility>

DisplayPace& DisplayPace::getInstance()
{
    static DisplayPace pace;
    return pace;
}

void DisplayPace::add (juce::Timer& timer)
{
    if (std::find (timers.begin(), timers.end(), &timer) == timers.end())
        timers.push_back (&timer);
    if (! isTimerRunning())
        lastActivity = milliseconds();

    // Every paced timer restarted with the new one, so that all their ticks fall together.
    timer.startTimer (intervalMs());
    restartAll();
}

void DisplayPace::remove (juce::Timer& timer)
{
    timer.stopTimer();
    timers.erase (std::remove (timers.begin(), timers.end(), &timer), timers.end());
    if (timers.empty())
        stopTimer();
}

void DisplayPace::allowRest (bool allowed)
{
    restAllowed = allowed;
    lastActivity = milliseconds();
    if (! allowed && resting)
        setResting (false);
}

void DisplayPace::noteFramePainted()
{
    // At rest the frame clock ticks every restIntervalMs: three frames on three ticks in a row are a movement.
    const auto now = milliseconds();
    framesInARow = now - lastFrame <= 1.5 * restIntervalMs ? framesInARow + 1 : 1;
    lastFrame = now;
    if (framesInARow >= 3)
        noteActivity();
}

void DisplayPace::noteActivity()
{
    lastActivity = milliseconds();
    if (resting)
        setResting (false);
}

void DisplayPace::noteFrameClockTick()
{
    const auto now = milliseconds();
    const auto interval = (double) intervalMs();
    const auto sinceFrame = now - std::exchange (lastFrameClockTick, now);
    if (timers.empty() || std::abs (sinceFrame - interval) > 0.25 * interval)
        return; // the frame clock keeps another pace (it follows a change of pace a tick later)
    const auto offset = std::fmod (now - lastTick, interval);
    if (offset <= inStepMs || offset >= interval - inStepMs)
        return; // in step (the frame came in the timers' tick, before or after them)
    restartAll();
}

void DisplayPace::timerCallback()
{
    // (Restarted with the paced timers, this ticks with them.)
    lastTick = milliseconds();
    if (restAllowed && ! resting && milliseconds() - lastActivity >= restAfterMs)
        setResting (true);
}

void DisplayPace::setResting (bool rest)
{
    resting = rest;
    restartAll();
    if (onRestChanged != nullptr)
        onRestChanged (resting);
}

void DisplayPace::restartAll()
{
    startTimer (intervalMs());
    for (auto* t : timers)
        if (t->isTimerRunning())
            t->startTimer (intervalMs());
}
