// SIGTERM, SIGINT and SIGHUP as a quit request: the message thread is told once for the signals it reads at once,
// with the first of them and the moment it arrived, not the moment the message thread came to it (the end's bound
// counts from the request).
#include <gtest/gtest.h>

#include "platform/QuitSignals.h"
#include "tests/common/PumpUntil.h"

#include <chrono>
#include <csignal>
#include <vector>

TEST (QuitSignals, ARequestNamesTheFirstSignalAndTheMomentItArrived)
{
    using veldranix::platform::QuitSignals;
    using Clock = std::chrono::steady_clock;

    // The test program's own handling of the signals comes back afterwards (the program's stay caught after
    // uninstall, so that a late signal cannot cut its end).
    const int caught[] = { SIGTERM, SIGINT, SIGHUP };
    struct sigaction before[3] {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (::sigaction (caught[i], nullptr, &before[i]), 0);

    std::vector<QuitSignals::Request> requests;
    juce::String error;
    ASSERT_TRUE (QuitSignals::install (
        [&requests] (const QuitSignals::Request& request) { requests.push_back (request); }, error))
        << error;

    for (const auto& sent : std::vector<std::vector<int>> { { SIGTERM }, { SIGINT }, { SIGHUP }, { SIGHUP, SIGTERM } })
    {
        SCOPED_TRACE (::testing::PrintToString (sent));
        requests.clear();
        // Each signal is handled on this thread before raise returns; the message loop reads them only later.
        const auto first = Clock::now();
        for (const auto signalNumber : sent)
            ASSERT_EQ (::raise (signalNumber), 0);
        const auto last = Clock::now();
        EXPECT_TRUE (requests.empty());

        ASSERT_TRUE (veldranix::test::pumpUntil ([&requests] { return ! requests.empty(); }, 10000));
        veldranix::test::pumpUntil ([] { return false; }, 100);
        ASSERT_EQ (requests.size(), 1u) << "the signals read at once are one request";
        EXPECT_EQ (requests[0].signalNumber, sent.front());
        EXPECT_GE (requests[0].arrivedAt, first);
        EXPECT_LE (requests[0].arrivedAt, last) << "the request carries when the message thread read it";
    }

    QuitSignals::uninstall();
    for (int i = 0; i < 3; ++i)
        ::sigaction (caught[i], &before[i], nullptr);
}
