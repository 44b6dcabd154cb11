#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veldranix::platform
{

/** Runs a program in a child process of its own and waits for it at most a given time.

    The child is started directly (no shell: every argument reaches it as it stands), in a
    process group of its own, with standard input from /dev/null, standard output collected (up
    to a limit) and standard error shared with this process. A child that outlives the time-out
    is killed with its whole group. Nothing of the child can take this process down. */
class BoundedProcess
{
public:
    enum class Ending
    {
        exited,    // ended by itself; exitCode holds its status
        signalled, // ended by a signal (a crash); signalNumber holds it
        timedOut,  // killed after the time-out
        notStarted // the program could not be started
    };

    struct Outcome
    {
        Ending ending = Ending::notStarted;
        int exitCode = -1;
        int signalNumber = 0;
        juce::String output; // standard output, as UTF-8 text
    };

    /** arguments[0] is the program's absolute path. */
    static Outcome run (const juce::StringArray& arguments, int timeoutMs, size_t maxOutputBytes = 64 * 1024);

    /** The system's name of a signal ("Bus error", "Segmentation fault"). */
    static juce::String signalName (int signalNumber);
};

} // namespace veldranix::platform
