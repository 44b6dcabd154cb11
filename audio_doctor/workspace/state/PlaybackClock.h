#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** The playhead clock of the workspace's time figures: where playback starts, how far each timer tick moves
    the playhead, and how often the time label and the figure are redrawn while it runs (the label at most
    every 100 ms unless the time moved 0.095 s or more, the figure at most every 250 ms; the ends of playback
    and slider moves force both). No window and no timer of its own: the clock is injected, so tests drive it
    with a clock of their own. Message thread only. */
class PlaybackClock
{
public:
    /** Milliseconds of a monotonic clock with sub-millisecond resolution. */
    using Clock = std::function<double()>;

    /** The default clock: the high-resolution counter. */
    static double highResolutionMs();

    explicit PlaybackClock (Clock clock = highResolutionMs);

    bool isPlaying() const noexcept { return playing; }
    bool isReverse() const noexcept { return playReverse; }

    /** Starts playing from the position over a timeline of that length and returns the position to play
        from: forward from the end restarts at 0, reverse from 0 restarts at the end. */
    double start (double position, double timelineSeconds, bool reverse);

    /** Stops; the direction is kept for the next start. */
    void stop() noexcept { playing = false; }

    struct Step
    {
        double position = 0.0;
        bool reachedEnd = false; // the playhead reached 0 or the end: playback stopped there
    };

    /** Moves the playhead by the time since the last tick (never backwards in time); at either end the
        position stops there and playback stops. Nothing moves while stopped. */
    Step tick (double position, double timelineSeconds);

    /** True when the time label is to be rewritten now (and then records the time and value): always when
        forced or stopped, else when the value moved by 0.095 s or more or 100 ms passed since the last one. */
    bool takeTimeLabelUpdate (double position, bool force);

    /** True when the figure is to be repainted now (and then records the time): always when forced, else
        when 250 ms passed since the last one. */
    bool takeFigureRepaint (bool force);

    /** "Time " + the seconds with two decimals padded on the left to six characters + " s" ("Time   0.00 s"). */
    static juce::String timeLabelText (double seconds);

private:
    Clock now;
    bool playing = false;
    bool playReverse = false;
    double lastTickMs = 0.0;
    double lastFigureRepaintMs = 0.0;
    double lastTimeLabelMs = 0.0;
    double lastTimeLabelValue = -1000.0;
};

} // namespace veldranix::audio_doctor
