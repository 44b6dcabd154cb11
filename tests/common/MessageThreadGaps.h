#pragma once

// How long the message thread did not answer, told apart from how long the machine ran none of the program's
// threads. A 5 ms timer on the message thread records the gaps between its callbacks; beside it a thread of its
// own does nothing but wake every 5 ms (no allocation, no lock, no page it has not touched). When the machine runs
// none of our threads for a while (every core taken by other programs' work, the virtual machine held by its
// host), both stop alike: an idle program on a busy machine of 8 cores at a load of 25 was measured missing its
// 5 ms wake-ups by up to 340 ms. A gap of the message thread less the time the reference thread was held within
// it is the window's own: the time the message thread could have run and did not (painting, waiting on a worker,
// or waiting for the memory map a worker holds, which the reference thread never touches).

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace veldranix::test
{

/** The spans in which a thread that wakes every few milliseconds was held longer than its period. */
class MachineStalls
{
public:
    static constexpr double periodMs = 5.0;

    MachineStalls()
    {
        spans.reserve (4096);
        ticker = std::thread ([this] { run(); });
    }

    ~MachineStalls()
    {
        stopping = true;
        ticker.join(); // wakes every 5 ms: ends at once
    }

    MachineStalls (const MachineStalls&) = delete;
    MachineStalls& operator= (const MachineStalls&) = delete;

    /** How long, within from .. to (ms of the high resolution counter), the reference thread was held; a hold
        that has not ended yet counts up to now. */
    double heldWithin (double from, double to) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        double held = 0.0;
        for (const auto& [start, end] : spansWithOpenOne())
            held += std::max (0.0, std::min (end, to) - std::max (start, from));
        return held;
    }

    /** The longest the reference thread was held within from .. to. */
    double longestWithin (double from, double to) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        double longest = 0.0;
        for (const auto& [start, end] : spansWithOpenOne())
            longest = std::max (longest, std::min (end, to) - std::max (start, from));
        return longest;
    }

    /** How long a call took less the time the machine held the program meanwhile, in ms. */
    template <typename Call>
    double ownMillisecondsOf (Call call) const
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        call();
        const auto end = juce::Time::getMillisecondCounterHiRes();
        return end - start - heldWithin (start, end);
    }

private:
    using Spans = std::vector<std::pair<double, double>>;

    /** The spans ended, and the one of a wake-up overdue by now (lock held). */
    Spans spansWithOpenOne() const
    {
        auto all = spans;
        all.emplace_back (lastTick + periodMs, juce::Time::getMillisecondCounterHiRes());
        return all;
    }

    void run()
    {
        while (! stopping.load())
        {
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (periodMs * 1000.0)));
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const std::lock_guard<std::mutex> guard (lock);
            // a wake-up later than its period (and a little slack) was held for what it is late
            if (now - lastTick > 3.0 * periodMs && spans.size() < spans.capacity())
                spans.emplace_back (lastTick + periodMs, now);
            lastTick = now;
        }
    }

    mutable std::mutex lock;
    Spans spans;
    double lastTick = juce::Time::getMillisecondCounterHiRes();
    std::atomic<bool> stopping { false };
    std::thread ticker;
};

/** The gaps between the callbacks of a 5 ms timer on the message thread, and the longest of them less the time the
    machine held the program (see MachineStalls). Create and read on the message thread. */
class MessageThreadGaps : private juce::Timer
{
public:
    MessageThreadGaps() { startTimer (5); }
    ~MessageThreadGaps() override { stopTimer(); }

    /** Ends the measuring (the time since the last callback counts). */
    void stop()
    {
        timerCallback();
        stopTimer();
    }

    /** Runs a slow step of the test's own (a screen grab) without counting it as the window's. */
    template <typename Step>
    void leaveOut (Step step)
    {
        timerCallback();
        step();
        last = juce::Time::getMillisecondCounterHiRes();
    }

    /** The longest gap between two callbacks, in ms. */
    double longest() const noexcept { return longestGap; }

    /** The longest gap less the time the machine held the program within it: the window's own, in ms. */
    double longestOwn() const noexcept { return longestOwnGap; }

    /** The longest the machine held the program while measuring, in ms. */
    double longestMachineStall() const { return machine.longestWithin (first, last); }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0.0)
        {
            longestGap = std::max (longestGap, now - last);
            if (now - last > 2.0 * MachineStalls::periodMs)
                longestOwnGap = std::max (longestOwnGap, now - last - machine.heldWithin (last, now));
        }
        else
        {
            first = now;
        }
        last = now;
    }

    MachineStalls machine;
    double first = 0.0, last = 0.0, longestGap = 0.0, longestOwnGap = 0.0;
};

} // namespace veldranix::test
