/*
 * Times a moving playhead whose position the caller holds. The start call picks the position and
 * sets the time base, then each tick takes the last returned position and gives the next one. The
 * direction and the running flag are shared by these calls, and a tick that reaches either end
 * clears the flag. The two redraw checks read the same clock but keep their own time stamps.
 */
#include "audio_doctor/workspace/state/PlaybackClock.h"

#include <cmath>

namespace veldranix::audio_doctor
{

double PlaybackClock::highResolutionMs() { return juce::Time::getMillisecondCounterHiRes(); }

PlaybackClock::PlaybackClock (Clock clock) : now (clock != nullptr ? std::move (clock) : Clock (highResolutionMs)) {}

double PlaybackClock::start (double position, double timelineSeconds, bool reverse)
{
    const auto timeline = juce::jmax (0.0, timelineSeconds);
    // The 0.001 s margin absorbs rounding: over 10 s, playing forward from 9.9995 restarts at 0.
    if (reverse && position <= 0.001)
        position = timeline;
    else if (! reverse && position >= timeline - 0.001)
        position = 0.0;

    playReverse = reverse;
    playing = true;
    // With zeroed stamps, the first label and figure checks pass once the clock reads 250 ms or
    // more.
    lastFigureRepaintMs = 0.0;
    lastTimeLabelMs = 0.0;
    // Without this, the first tick would add the whole time spent stopped.
    lastTickMs = now();
    return juce::jlimit (0.0, timeline, position);
}

PlaybackClock::Step PlaybackClock::tick (double position, double timelineSeconds)
{
    if (! playing)
        return { position, false };

    const auto t = now();
    const auto dt = juce::jmax (0.0, (t - lastTickMs) / 1000.0);
    lastTickMs = t;

    const auto timeline = juce::jmax (0.0, timelineSeconds);
    if (playReverse)
    {
        position -= dt;
        if (position > 0.0)
            return { position, false };
        playing = false;
        return { 0.0, true };
    }

    position += dt;
    // An overshoot is cut off: 9.98 s plus a 30 ms tick over 10 s returns 10 and stops.
    if (position < timeline)
        return { position, false };
    playing = false;
    return { timeline, true };
}

bool PlaybackClock::takeTimeLabelUpdate (double position, bool force)
{
    const auto t = now();
    if (! force && playing && std::abs (position - lastTimeLabelValue) < 0.095 && t - lastTimeLabelMs < 100.0)
        return false;

    lastTimeLabelValue = position;
    lastTimeLabelMs = t;
    return true;
}

bool PlaybackClock::takeFigureRepaint (bool force)
{
    const auto t = now();
    if (! force && t - lastFigureRepaintMs < 250.0)
        return false;

    lastFigureRepaintMs = t;
    return true;
}

juce::String PlaybackClock::timeLabelText (double seconds)
{
    return "Time " + juce::String (seconds, 2).paddedLeft (' ', 6) + " s";
}

} // namespace veldranix::audio_doctor
