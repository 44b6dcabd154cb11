#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::platform
{

/** Makes sure that every event the window system sends reaches the windows.

    The framework handles the display connection's events when the message loop sees the
    connection's socket become readable. But every call that waits for the display server's
    answer (the pointer's position, a window's geometry, a property, a sync), made from a timer
    or any other message, reads all that arrived meanwhile off the socket into the X library's
    own queue. An event read that way (a close request, a click) leaves the socket quiet, so the
    message loop never learns of it and it waits there until some other event happens to arrive:
    on a window at rest, for ever.

    The watch looks at that queue from a thread of its own every pollIntervalMs and, when it
    holds events, has the message thread handle them as the framework would. Start it on the
    message thread once the first window exists; stop it before the windows go. */
class WindowEventQueue
{
public:
    /** How often the thread looks (each look is one wake-up of that thread alone). */
    static constexpr int pollIntervalMs = 50;

    /** Starts the watch (message thread, with the framework's display open). False with the
        reason in error when there is no display or no thread could be made. Starting twice
        keeps the running watch. */
    static bool start (juce::String& error);

    /** Stops the watch and waits for its thread (message thread). Events handed to the message
        thread before are dropped from the watch's side; the framework still has them. */
    static void stop();

    /** True while the watch runs. */
    static bool isRunning();

    /** How many times the watch found events that the message loop had not seen and handed them
        over, since the program started. */
    static int handOvers();
};

} // namespace veldranix::platform
