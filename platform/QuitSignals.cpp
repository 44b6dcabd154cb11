/*
 * Carries a termination signal from signal context to ordinary code. onSignal stores the time and
 * puts one byte into a non-blocking pipe; the message loop sees the pipe become readable and runs
 * readSignals, which empties it and calls the stored handler once. The two sides share only the
 * pipe and one lock-free atomic. The pipe is made by the first successful install and stays open
 * after uninstall, so a later install uses it again.
 */
#include "platform/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace veldranix::platform
{

namespace
{
    int signalPipe[2] = { -1, -1 };
    bool watching = false;

    /** When the first signal not yet read arrived, in nanoseconds of the steady clock (CLOCK_MONOTONIC, which the
        steady clock reads on this platform); 0 when none waits. Written by the signal handler. */
    std::atomic<std::int64_t> firstUnreadArrival { 0 };
    static_assert (std::atomic<std::int64_t>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

    std::function<void (const QuitSignals::Request&)>& quitHandler()
    {
        static std::function<void (const QuitSignals::Request&)> handler;
        return handler;
    }

    void onSignal (int signalNumber)
    {
        // The interrupted code may be about to read errno, which the calls below can change.
        const auto savedErrno = errno;
        timespec now {};
        if (::clock_gettime (CLOCK_MONOTONIC, &now) == 0)
        {
            // Only a stored 0 is replaced, so the first of several signals keeps its time: 12 s
            // and 5 ns are stored as 12000000005, and a second signal at 13 s leaves that as it
            // is.
            std::int64_t none = 0;
            firstUnreadArrival.compare_exchange_strong (none, (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec);
        }
        const auto byte = (unsigned char) signalNumber;
        // With the pipe full this fails at once instead of blocking inside the signal handler; the
        // bytes already waiting still bring the request.
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
        errno = savedErrno;
    }

    void readSignals (int fd)
    {
        unsigned char bytes[64];
        int first = 0;
        for (;;)
        {
            // Ends when the empty pipe gives -1; a blocking pipe would hang the message loop here.
            // SIGINT (2) followed by SIGTERM (15) gives one request with number 2.
            const auto n = ::read (fd, bytes, sizeof (bytes));
            if (n <= 0)
                break;
            if (first == 0)
                first = bytes[0];
        }
        if (first == 0)
            return;

        // (A signal that comes between the read and this is read next time, and told then with the time of now.)
        QuitSignals::Request request;
        request.signalNumber = first;
        const auto arrival = firstUnreadArrival.exchange (0);
        request.arrivedAt =
            arrival != 0 ? std::chrono::steady_clock::time_point (
                std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::nanoseconds (arrival)))
                         : std::chrono::steady_clock::now();

        if (watching)
            if (auto& handler = quitHandler())
                handler (request);
    }
} // namespace

bool QuitSignals::install (std::function<void (const Request&)> onQuitRequest, juce::String& error)
{
    if (signalPipe[0] < 0 && ::pipe2 (signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        error = "Could not make the pipe for quit signals: " + juce::String (std::strerror (errno));
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }

    // Stored before the signals are caught and the pipe is watched, so readSignals finds it. A
    // repeated install just replaces it.
    quitHandler() = std::move (onQuitRequest);

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, rather than
    // failing with EINTR.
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
    // The pipe stays open because onSignal remains installed and still writes to it.
    if (watching)
        juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    watching = false;
    quitHandler() = nullptr;
}

} // namespace veldranix::platform
