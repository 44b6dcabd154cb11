#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace veldranix::platform
{

/** SIGTERM (what a desktop session sends at logout, and what kill sends), SIGINT (Ctrl+C) and SIGHUP
    (the terminal the program was started from closed) as a request to quit, handed to the message
    thread. Without this SIGTERM and SIGHUP end the process on the spot and the framework's own
    SIGINT handler quits without the program's quit sequence, so nothing the quit stores would be
    stored.

    The signal handler only notes when the signal arrived and writes the signal's number into a
    pipe (all it may do); the pipe's reading end is watched by the message loop, which calls the
    handler given to install. A signal that arrives after uninstall, or while no message loop runs,
    is read by nobody and has no effect. */
class QuitSignals
{
public:
    /** A quit asked by a signal: the first signal the message loop read at once, and when it arrived (the steady
        clock as the signal's handler read it, not when the message loop came to it: a busy message thread comes
        to it later). */
    struct Request
    {
        int signalNumber = 0;
        std::chrono::steady_clock::time_point arrivedAt;
    };

    /** Starts routing SIGTERM, SIGINT and SIGHUP to onQuitRequest (message thread; once for the
        signals read at once). Call on the message thread once the message loop exists. False with
        the reason in error when the pipe or a handler could not be set up. */
    static bool install (std::function<void (const Request&)> onQuitRequest, juce::String& error);

    /** Stops calling the handler given to install. The signals stay caught (and are ignored),
        so a late SIGTERM cannot cut a shutdown that is already under way. */
    static void uninstall();
};

} // namespace veldranix::platform
