#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veldranix::test
{

/** The process token ("<pid>.<start time>", as platform::HiddenWorkNames writes it) of a process
    that has ended and been waited for. */
inline juce::String endedProcessToken()
{
    const auto child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return juce::String ((int) child) + ".4242";
}

/** A child process that sleeps until it is killed (on destruction at the latest), and its token. */
struct SleepingProcess
{
    pid_t pid = ::fork();

    SleepingProcess()
    {
        if (pid == 0)
        {
            ::pause();
            ::_exit (0);
        }
    }

    ~SleepingProcess()
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    SleepingProcess (const SleepingProcess&) = delete;
    SleepingProcess& operator= (const SleepingProcess&) = delete;

    /** Read from /proc (field 22 of its stat line, counted from the command name's last parenthesis). */
    juce::String token() const
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            const auto stat = juce::File ("/proc/" + juce::String ((int) pid) + "/stat").loadFileAsString();
            juce::StringArray fields;
            fields.addTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            fields.removeEmptyStrings();
            if (fields.size() > 19)
                return juce::String ((int) pid) + "." + fields[19];
            ::usleep (1000);
        }
        return {};
    }
};

} // namespace veldranix::test
