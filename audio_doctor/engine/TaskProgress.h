#pragma once

#include <atomic>

namespace veldranix::audio_doctor
{

/** How far one long piece of work has come, and whether it should stop: written by the thread
    that does the work, read by a window's timer on the message thread (and the cancel request the
    other way round). Plain atomics, so any thread may touch it at any time. */
struct TaskProgress
{
    /** Done so far, 0 .. 1. */
    std::atomic<float> fraction { 0.0f };
    /** Set by whoever wants the work stopped; the work stops at its next check and fails. */
    std::atomic<bool> cancelRequested { false };

    float get() const noexcept { return fraction.load (std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return cancelRequested.load(); }
    void cancel() noexcept { cancelRequested.store (true); }
};

/** The part [from, to] of a TaskProgress that one step of the work fills: the step reports its own
    0 .. 1 and the whole moves through its part. A default span reports nothing and is never
    cancelled, so functions take one by value with a default for callers that need neither. */
struct ProgressSpan
{
    TaskProgress* progress = nullptr;
    float from = 0.0f;
    float to = 1.0f;

    ProgressSpan() = default;
    explicit ProgressSpan (TaskProgress* p, float start = 0.0f, float end = 1.0f) noexcept
        : progress (p), from (start), to (end)
    {
    }

    /** Publishes done (0 .. 1) of this step; the published value never goes back. */
    void set (float done) const noexcept
    {
        if (progress == nullptr)
            return;
        const auto clamped = done < 0.0f ? 0.0f : (done > 1.0f ? 1.0f : done);
        const auto value = from + (to - from) * clamped;
        auto current = progress->fraction.load (std::memory_order_relaxed);
        while (value > current
               && ! progress->fraction.compare_exchange_weak (current, value, std::memory_order_relaxed))
        {
        }
    }

    /** The part [a, b] (each 0 .. 1) of this step. */
    ProgressSpan part (float a, float b) const noexcept
    {
        return ProgressSpan (progress, from + (to - from) * a, from + (to - from) * b);
    }

    bool isCancelled() const noexcept { return progress != nullptr && progress->isCancelled(); }

    /** True once the work should stop (isCancelled). Every long loop of an analysis asks at least every block of its
        work (a few milliseconds of it), from whichever thread runs the block, and stops at the first true. A watch,
        when set, is called first (for a span with a progress), on that thread: for a test that asks how much of the
        work runs between two looks. */
    bool stopRequested() const noexcept
    {
        if (progress == nullptr)
            return false;
        if (auto* watch = lookWatch().load (std::memory_order_relaxed))
            watch (*this);
        return progress->isCancelled();
    }

    using LookWatch = void (*) (const ProgressSpan& span);
    static void setLookWatch (LookWatch watch) noexcept { lookWatch().store (watch); }

    /** The cancel flag to hand to code that takes a plain one (null without a progress). */
    const std::atomic<bool>* cancelFlag() const noexcept
    {
        return progress != nullptr ? &progress->cancelRequested : nullptr;
    }

private:
    static std::atomic<LookWatch>& lookWatch() noexcept
    {
        static std::atomic<LookWatch> watch { nullptr };
        return watch;
    }
};

} // namespace veldranix::audio_doctor
