#include "platform/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace veldranix::platform
{

namespace
{
    int signalPipe[2] = { -1, -1 };
    bool watching = false;

    std::function<void()>& quitHandler()
    {
        static std::function<void()> handler;
        return handler;
    }

    void onSignal (int signalNumber)
    {
        const auto savedErrno = errno;
        const auto byte = (unsigned char) signalNumber;
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
        errno = savedErrno;
    }

    void readSignals (int fd)
    {
        unsigned char bytes[64];
        bool any = false;
        for (;;)
        {
            const auto n = ::read (fd, bytes, sizeof (bytes));
            if (n <= 0)
                break;
            any = true;
        }

        if (any && watching)
            if (auto& handler = quitHandler())
                handler();
    }
} // namespace

bool QuitSignals::install (std::function<void()> onQuitRequest, juce::String& error)
{
    if (signalPipe[0] < 0 && ::pipe2 (signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        error = "Could not make the pipe for quit signals: " + juce::String (std::strerror (errno));
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }

    quitHandler() = std::move (onQuitRequest);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
        if (::sigaction (signalNumber, &action, nullptr) != 0)
        {
            error =
                "Could not catch signal " + juce::String (signalNumber) + ": " + juce::String (std::strerror (errno));
            return false;
        }

    if (! watching)
        juce::LinuxEventLoop::registerFdCallback (signalPipe[0], readSignals);
    watching = true;
    error = {};
    return true;
}

void QuitSignals::uninstall()
{
    if (watching)
        juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    watching = false;
    quitHandler() = nullptr;
}

} // namespace veldranix::platform
