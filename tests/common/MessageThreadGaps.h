#pragma once

// How long the message thread did not answer, told apart from how long the machine kept it from running. On a busy
// machine every thread now and then waits for a core: an idle program on a machine of 8 cores at a load of 25-45
// was measured missing its 5 ms wake-ups by 0.3-1.5 s, and the framework's timer thread and the X server wait alike,
// so a timer's gaps on such a machine are the machine's as much as the window's. Here a thread of its own posts a
// message every 5 ms (when the last one has been answered) and the message thread answers it: the longest wait for
// an answer is how long the window did not answer. Less the time the message thread spent waiting for a core
// meanwhile (the kernel's run-queue delay of that thread), it is the window's own: the time it was busy or waited
// on something (a paint, a worker, a lock, the X server). A 5 ms timer's longest gap is kept beside it.

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace veldranix::test
{

/** The time, in ms, that a thread of this process has waited for a core since it started (0 when the kernel does not
    say). */
inline double runQueueDelayMs (long threadId)
{
    const auto path = "/proc/self/task/" + std::to_string (threadId) + "/schedstat";
    double delayMs = 0.0;
    if (auto* file = std::fopen (path.c_str(), "r"))
    {
        unsigned long long runNs = 0, waitNs = 0;
        if (std::fscanf (file, "%llu %llu", &runNs, &waitNs) == 2)
            delayMs = (double) waitNs / 1.0e6;
        std::fclose (file);
    }
    return delayMs;
}

inline long currentThreadId() { return (long) syscall (SYS_gettid); }

/** How long a call on this thread took less the time the thread waited for a core meanwhile, in ms. */
template <typename Call>
double ownMillisecondsOf (Call call)
{
    const auto self = currentThreadId();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto waitedBefore = runQueueDelayMs (self);
    call();
    const auto waited = runQueueDelayMs (self) - waitedBefore;
    return juce::Time::getMillisecondCounterHiRes() - start - waited;
}

/** How long the message thread did not answer (see above). Create, read and destroy on the message thread. */
class MessageThreadGaps : private juce::Timer
{
public:
    MessageThreadGaps()
    {
        state->messageThread = currentThreadId();
        startTimer (5);
        pinger = std::thread ([s = state] { ping (s); });
    }

    ~MessageThreadGaps() override { stop(); }

    MessageThreadGaps (const MessageThreadGaps&) = delete;
    MessageThreadGaps& operator= (const MessageThreadGaps&) = delete;

    /** Ends the measuring (the time since the last callback counts). */
    void stop()
    {
        if (! pinger.joinable())
            return;
        timerCallback();
        stopTimer();
        state->stopping = true;
        pinger.join(); // wakes every 5 ms: ends at once
    }

    /** Runs a slow step of the test's own (a screen grab) without counting it as the window's. */
    template <typename Step>
    void leaveOut (Step step)
    {
        timerCallback();
        step();
        last = juce::Time::getMillisecondCounterHiRes();
        state->countFrom = last; // a message posted during the step is not counted
    }

    /** The longest wait for the message thread's answer, in ms. */
    double longest() const noexcept { return std::max (state->longestAnswer, 0.0); }

    /** The longest wait for the answer less the time the message thread waited for a core meanwhile, in ms. */
    double longestOwn() const noexcept { return std::max (state->longestOwn, 0.0); }

    /** The longest time the message thread waited for a core while an answer was awaited, in ms. */
    double longestMachineStall() const noexcept { return state->longestQueueDelay; }

    /** The longest gap between the callbacks of a 5 ms timer, in ms. */
    double longestTimerGap() const noexcept { return longestGap; }

private:
    struct State
    {
        long messageThread = 0;
        std::atomic<bool> stopping { false }, answered { true };
        std::atomic<double> countFrom { 0.0 };
        double answeredAt = 0.0, queueDelayAtAnswer = 0.0; // written by the answer, read once answered is seen
        double longestAnswer = 0.0, longestOwn = 0.0, longestQueueDelay = 0.0; // read once the pinger has ended
    };

    /** Posts a message every 5 ms once the last has been answered, and counts each answer's wait. The wait runs from
        when the post has returned, so that the time this thread itself waited for a core while posting is not
        counted as the window's. */
    static void ping (std::shared_ptr<State> s)
    {
        double postedAt = 0.0, queueDelayAtPost = 0.0, sendingFrom = 0.0;
        bool pending = false;
        for (;;)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            const bool stopping = s->stopping.load();
            if (! s->answered.load())
            {
                if (stopping)
                    break;
                continue;
            }
            if (pending && sendingFrom >= s->countFrom.load())
            {
                const auto wait = std::max (0.0, s->answeredAt - postedAt);
                const auto waited = std::clamp (s->queueDelayAtAnswer - queueDelayAtPost, 0.0, wait);
                s->longestAnswer = std::max (s->longestAnswer, wait);
                s->longestOwn = std::max (s->longestOwn, wait - waited);
                s->longestQueueDelay = std::max (s->longestQueueDelay, waited);
            }
            pending = false;
            if (stopping)
                break;

            s->answered = false;
            sendingFrom = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::callAsync (
                [s]
                {
                s->answeredAt = juce::Time::getMillisecondCounterHiRes();
                s->queueDelayAtAnswer = runQueueDelayMs (s->messageThread);
                s->answered = true;
            });
            postedAt = juce::Time::getMillisecondCounterHiRes();
            queueDelayAtPost = runQueueDelayMs (s->messageThread);
            pending = true;
        }
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
            longestGap = std::max (longestGap, now - last);
        last = now;
    }

    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread pinger;
    double last = 0.0, longestGap = 0.0;
};

} // namespace veldranix::test
