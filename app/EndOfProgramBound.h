#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <optional>

namespace veldranix
{

/** The one bound of the program's end: from the quit request to the process's end.

    It starts when the quit is first asked, whichever way: a signal when it arrived, a lost display when the loss
    was found, the menu's Quit or the window's close when the message thread came to them. Every wait from there
    counts against it: the message thread's way to the quit, dialogs that are dismissed, an audio device still
    opening or slow to close, the work the windows let go. What still runs when its time is up is left to the
    process's end.

    A quit put off to finish a file the user asked to keep (a rewind file, a project save, an export: the quit
    finishes those first) starts its bound again when it is asked again, so a file written first takes nothing of
    it; the same holds for a quit that a failed save called off and the user asked again.

    The waits end exitMarginMs before the bound: the process's own exit takes the rest. Message thread. */
class EndOfProgramBound
{
public:
    using Clock = std::chrono::steady_clock;

    /** The whole end, from the quit request to the process's end. */
    static constexpr int boundMs = 1500;
    /** What is kept of the bound for the process's exit after its last wait: the last line written and the
        system's ending of the process with its threads, as the parent that waits for it sees it. At rest that takes
        10-30 ms; with every core busy (stress-ng --cpu 8 beside other builds, load 20-30 on 8 cores) it took up to
        160 ms, and a signal reached its handler up to 25 ms after it was sent. 250 ms leaves room for a busier machine
        still, and the waits 1.25 s. */
    static constexpr int exitMarginMs = 250;

    /** A quit asked at `at`. The first starts the bound, and `way` (the signal's name, "the display's loss"; empty
        for the window's own requests) names it in the end's report; a request while the quit is on its way changes
        nothing, except after putOff(). */
    void asked (Clock::time_point at, const juce::String& way = {});

    /** The quit is put off until a file being written is finished: it starts its bound again when it is asked
        again. */
    void putOff() noexcept { putOffForWriting = true; }

    /** The end of every wait of the end. An end that no quit asked for (the program's own, such as the end of a
        job) starts the bound at `now`. */
    Clock::time_point waitsEndBy (Clock::time_point now);

    /** For the end's report: "from the quit asked by SIGTERM, 12 ms before the end began" (the end's own steps
        began at endBegan). */
    juce::String describe (Clock::time_point endBegan) const;

private:
    std::optional<Clock::time_point> askedAt;
    juce::String askedBy;
    bool putOffForWriting = false;
};

} // namespace veldranix
