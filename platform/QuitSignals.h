#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace veldranix::platform
{

/** SIGTERM (what a desktop session sends at logout, and what kill sends), SIGINT (Ctrl+C) and SIGHUP
    (the terminal the program was started from closed) as a request to quit, handed to the message
    thread. Without this SIGTERM and SIGHUP end the process on the spot and the framework's own
    SIGINT handler quits without the program's quit sequence, so nothing the quit stores would be
    stored.

    The signal handler only writes the signal's number into a pipe (all it may do); the pipe's
    reading end is watched by the message loop, which calls the handler given to install. A
    signal that arrives after uninstall, or while no message loop runs, is read by nobody and
    has no effect. */
class QuitSignals
{
public:
    /** Starts routing SIGTERM, SIGINT and SIGHUP to onQuitRequest (message thread; once per signal).
        Call on the message thread once the message loop exists. False with the reason in error
        when the pipe or a handler could not be set up. */
    static bool install (std::function<void()> onQuitRequest, juce::String& error);

    /** Stops calling the handler given to install. The signals stay caught (and are ignored),
        so a late SIGTERM cannot cut a shutdown that is already under way. */
    static void uninstall();
};

} // namespace veldranix::platform
