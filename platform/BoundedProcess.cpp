#include "platform/BoundedProcess.h"

#include "platform/ProcessArguments.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace veldranix::platform
{

namespace
{
    using Clock = std::chrono::steady_clock;

    int remainingMs (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? (int) left : 0;
    }

    void fillEnding (int status, BoundedProcess::Outcome& outcome)
    {
        if (WIFEXITED (status))
        {
            outcome.ending = BoundedProcess::Ending::exited;
            outcome.exitCode = WEXITSTATUS (status);
        }
        else if (WIFSIGNALED (status))
        {
            outcome.ending = BoundedProcess::Ending::signalled;
            outcome.signalNumber = WTERMSIG (status);
        }
    }

    /** Kills the child's whole group and collects the child. */
    void killAndReap (pid_t pid)
    {
        ::kill (-pid, SIGKILL);
        ::kill (pid, SIGKILL);
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    /** Starts the program on argv in a process group of its own, stdin from /dev/null and stdout into output;
        posix_spawn's answer (0 when it started), its id in pid. */
    int spawnInOwnGroup (ProcessArguments& argv, int output, pid_t& pid)
    {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init (&actions);
        posix_spawnattr_init (&attributes);

        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, output, STDOUT_FILENO);

        // A group of its own (so that a time-out kills whatever it started too), default signal
        // handling and no blocked signals, whatever this process has set up for itself.
        sigset_t noSignals, allSignals;
        sigemptyset (&noSignals);
        sigfillset (&allSignals);
        posix_spawnattr_setpgroup (&attributes, 0);
        posix_spawnattr_setsigmask (&attributes, &noSignals);
        posix_spawnattr_setsigdefault (&attributes, &allSignals);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const int spawned = ::posix_spawn (&pid, argv.program(), &actions, &attributes, argv.argv(), environ);

        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return spawned;
    }

    /** Reads the child's output from fd until the child closes it, keeping at most maxOutputBytes of it; false
        when the deadline came first. */
    bool collectOutput (int fd, Clock::time_point deadline, size_t maxOutputBytes, std::string& collected)
    {
        bool timedOut = false;
        bool outputOpen = true;
        while (outputOpen)
        {
            pollfd waitFor { fd, POLLIN, 0 };
            const int ready = ::poll (&waitFor, 1, remainingMs (deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
            {
                timedOut = ready == 0;
                break;
            }

            char buffer[4096];
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                outputOpen = false;
                break;
            }
            if (collected.size() < maxOutputBytes)
                collected.append (buffer, std::min ((size_t) got, maxOutputBytes - collected.size()));
        }
        return ! timedOut;
    }

    /** Waits for the child to end (its status in status); false when the deadline came first or it cannot be
        waited for. */
    bool awaitEnd (pid_t pid, Clock::time_point deadline, int& status)
    {
        bool timedOut = false;
        while (! timedOut)
        {
            const auto reaped = ::waitpid (pid, &status, WNOHANG);
            if (reaped == pid)
                break;
            if (reaped < 0 && errno != EINTR)
            {
                timedOut = true;
                break;
            }
            if (remainingMs (deadline) == 0)
            {
                timedOut = true;
                break;
            }
            ::usleep (2000);
        }
        return ! timedOut;
    }
} // namespace

BoundedProcess::Outcome BoundedProcess::run (const juce::StringArray& arguments, int timeoutMs, size_t maxOutputBytes)
{
    Outcome outcome;
    if (arguments.isEmpty() || ! arguments[0].startsWithChar ('/'))
        return outcome;

    ProcessArguments argv (arguments);

    int pipeEnds[2] = { -1, -1 };
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return outcome;

    pid_t pid = -1;
    const int spawned = spawnInOwnGroup (argv, pipeEnds[1], pid);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return outcome;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    std::string collected;

    // Output until the child closes it (or the time runs out).
    bool timedOut = ! collectOutput (pipeEnds[0], deadline, maxOutputBytes, collected);
    ::close (pipeEnds[0]);

    // Then its end.
    int status = 0;
    if (! timedOut)
        timedOut = ! awaitEnd (pid, deadline, status);

    if (timedOut)
    {
        killAndReap (pid);
        outcome.ending = Ending::timedOut;
    }
    else
    {
        fillEnding (status, outcome);
    }

    outcome.output = juce::String::fromUTF8 (collected.data(), (int) collected.size());
    return outcome;
}

juce::String BoundedProcess::signalName (int signalNumber)
{
    const auto* name = ::strsignal (signalNumber);
    return name != nullptr ? juce::String (name) : juce::String ("signal " + juce::String (signalNumber));
}

} // namespace veldranix::platform
