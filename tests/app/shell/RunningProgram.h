#pragma once

#include <juce_core/juce_core.h>

#include "platform/ProcessArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace shelltest
{
/** The VELDRANIX executable started in a child process (this process's environment, a working folder of the
    test's, standard output and error into files there), waited for with a time-out and killed by its id when
    the test leaves it running. */
class RunningProgram
{
public:
    RunningProgram (const juce::StringArray& arguments, const juce::File& folder, const juce::String& tag)
        : outFile (folder.getChildFile (tag + ".out")), errFile (folder.getChildFile (tag + ".err"))
    {
        juce::StringArray argv { juce::String (VELDRANIX_EXECUTABLE) };
        argv.addArray (arguments);
        veldranix::platform::ProcessArguments args (argv);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);

        // The child starts in the test's folder: relative paths and leftovers stay there.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        folder.setAsCurrentWorkingDirectory();
        started = posix_spawn (&pid, args.program(), &actions, nullptr, args.argv(), environ) == 0;
        previous.setAsCurrentWorkingDirectory();
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (started && ! ended)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
    }

    /** Waits for the end; true with the exit code when it ended by itself within the time. */
    bool waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (started && ! ended)
        {
            int status = 0;
            const auto r = ::waitpid (pid, &status, WNOHANG);
            if (r == pid)
            {
                ended = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                break;
            }
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::Thread::sleep (5);
        }
        return ended;
    }

    bool isRunning() { return started && ! ended && ! waitForExit (0); }

    juce::String output() const { return outFile.loadFileAsString(); }
    juce::String errors() const { return errFile.loadFileAsString(); }

    bool started = false, ended = false;
    int exitCode = -1;
    pid_t pid = 0;

private:
    juce::File outFile, errFile;
};

/** Processes whose executable is VELDRANIX and whose working folder is the given one. */
inline int programsRunningIn (const juce::File& folder)
{
    int n = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto dir = entry.getFile();
        if (! dir.getFileName().containsOnly ("0123456789"))
            continue;
        const auto exe = dir.getChildFile ("exe").getLinkedTarget();
        const auto cwd = dir.getChildFile ("cwd").getLinkedTarget();
        if (exe.getFileName() == "VELDRANIX" && cwd == folder)
        {
            // A zombie waiting for its parent has ended already.
            const auto stat = dir.getChildFile ("stat").loadFileAsString();
            if (! stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z"))
                ++n;
        }
    }
    return n;
}

/** programsRunningIn, once none is left or after waitMs. A child the program forked to run another tool (the
    framework asks a settings tool for the desktop's scale) carries the program's name until it has started that
    tool, a moment after it was made: one made as the program ended is gone soon after. */
inline int programsLeftIn (const juce::File& folder, int waitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + waitMs;
    auto n = programsRunningIn (folder);
    while (n > 0 && juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::Thread::sleep (20);
        n = programsRunningIn (folder);
    }
    return n;
}
} // namespace shelltest
