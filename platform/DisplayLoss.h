#pragma once

#include <chrono>
#include <functional>

struct _XDisplay;

namespace veldranix::platform
{

/** The display server going away under the running program (a logout, a remote display lost, the server killed).

    When a display connection breaks, the X library calls its I/O error handler and then ends the process with
    exit(1), from whichever thread found the connection broken and while every other thread still runs: nothing
    the program's quit stores is stored, and the process's static objects are torn down under the threads that use
    them. Instead, once install has run, a broken connection that is one of the program's (the framework's, the
    platform's own and the compositor watch's, each given to keepOnLoss) makes the library return to its caller
    (every later call on that connection fails at once), and the program is told once, on the message thread, so
    that it can take its usual way out while no window can be shown any more. */
class DisplayLoss
{
public:
    /** Takes over the library's I/O error handling for the framework's display connection (opened here when it is
        not yet) and the platform's own. Message thread. onLost runs once, on the message thread, after the first
        connection of the program's is found broken, and is told when that was found (on whichever thread).
        lostWhileOpening (when given) ends the process instead of the X library's exit where a connection of the
        program's breaks while it opens: the framework's, opened here, and every later one opened through
        openDisplayConnection (it runs at that exit, on the thread that was opening the connection, before the
        quit has stored anything: it stores what it must and ends the process itself, with _Exit). */
    static void install (std::function<void (std::chrono::steady_clock::time_point foundAt)> onLost,
                         void (*lostWhileOpening)() = nullptr);

    /** A connection of the program's own whose loss is told to the handler given to install instead of ending the
        process. Any thread; nothing for a null display. */
    static void keepOnLoss (_XDisplay* display);

    /** Looks, without waiting and without reading from it, whether the server has hung up the framework's display
        connection, which the X library would find only at the connection's next use (a long step of the start can
        put that off by a second or more): a hang-up is told as a broken connection is. Message thread; true once
        the display is lost. */
    static bool checkForHangUp();

    /** True once a connection of the program's was found broken. Any thread. */
    static bool isLost() noexcept;

    /** While one lives, a connection the thread opens is one of the program's: a loss that the X library would end
        the process at ends it as install's lostWhileOpening says. */
    struct ScopedOpening
    {
        ScopedOpening() noexcept;
        ~ScopedOpening();
        ScopedOpening (const ScopedOpening&) = delete;
        ScopedOpening& operator= (const ScopedOpening&) = delete;
    };
};

} // namespace veldranix::platform
