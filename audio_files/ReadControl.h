#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace veldranix::audio_files
{

/** What the caller of an opening that may take long (a long compressed file is walked before it is read)
    gives it: a stop request, asked at least every 100 ms of the walk, and where the share of the walk done
    (0 to 1) is written as it goes, or whom it is told (a caller that shows the opening as a part of a longer task).
    Each may be left empty. */
struct ReadControl
{
    std::function<bool()> shouldStop;
    std::atomic<float>* progress = nullptr;
    std::function<void (float)> showProgress {};
};

/** A walk over the bytes of a file as its caller's ReadControl sees it. The walk tells it where it stands at
    every step (a frame, a page, a chunk); it writes the share of the bytes walked, and asks the stop request
    at its first step and then every few steps or every 64 KiB walked, whichever comes first, so that no stretch of
    work between two questions comes near 100 ms. Once a stop is requested every later step is refused too. */
class ReadWatch
{
public:
    ReadWatch (const ReadControl& control, std::int64_t totalBytes) noexcept;

    /** Whether the walk goes on from position (a byte of the file): false once its stop is requested. */
    bool carryOn (std::int64_t position);

    /** Whether the walk was stopped by its caller. */
    bool stopped() const noexcept { return stopRequested; }

private:
    static constexpr int stepsBetweenQuestions = 16;
    static constexpr std::int64_t bytesBetweenQuestions = 1 << 16;

    const ReadControl& control;
    std::int64_t total;
    std::int64_t askedAt = 0;
    int stepsSinceAsked = stepsBetweenQuestions - 1; // the first step asks: a stop requested before the walk ends it
    bool stopRequested = false;
};

} // namespace veldranix::audio_files
