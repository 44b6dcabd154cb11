#pragma once

// Where long work runs, asked without a clock: which thread ran a step (a watch the code under test calls counts
// its calls by thread), and whether the message thread answered while the work ran (messages posted to it while
// the work runs are answered before the work ends). How long the window went without answering is the stall
// benchmark's to measure (MessageThreadStall...): on a busy machine any thread now and then waits for a core, the
// display server too, and a bound on that time fails with the machine's load rather than with the program.

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace veldranix::test
{

/** Calls counted by the thread they came on: the message thread or another. Safe on any thread. */
struct CallsByThread
{
    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };

    void note() noexcept
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        (manager != nullptr && manager->isThisTheMessageThread() ? onMessageThread : elsewhere).fetch_add (1);
    }

    void reset() noexcept
    {
        onMessageThread = 0;
        elsewhere = 0;
    }
};

/** Runs the message loop until done() holds or timeoutMs have passed, posting a message to the message thread on
    every pass; returns how many of those messages were answered while busy() still held (busy() is asked in the
    answer, on the message thread). More than none: the window answered while the work ran. Messages answered after
    the return are not counted, and busy() is not asked then. */
template <typename Busy, typename Done>
int pumpCountingAnswers (Busy busy, Done done, int timeoutMs = 600000)
{
    struct Count
    {
        std::function<bool()> busy;
        int answered = 0;
    };
    auto count = std::make_shared<Count>();
    count->busy = std::move (busy);

    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        juce::MessageManager::callAsync (
            [count]
            {
            if (count->busy != nullptr && count->busy())
                ++count->answered;
        });
        if (done() || juce::Time::getMillisecondCounterHiRes() > end)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    count->busy = nullptr;
    return count->answered;
}

} // namespace veldranix::test
