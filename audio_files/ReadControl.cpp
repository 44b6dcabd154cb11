/*
 * Reports how far a walk has come and asks its caller whether to stop. Progress goes out at every
 * step, the question only at some, and a stop once seen is kept.
 */
#include "audio_files/ReadControl.h"

#include <algorithm>

namespace veldranix::audio_files
{

// Holds readControl by reference, so it must outlive the watch.
ReadWatch::ReadWatch (const ReadControl& readControl, std::int64_t totalBytes) noexcept
    : control (readControl), total (totalBytes)
{
}

bool ReadWatch::carryOn (std::int64_t position)
{
    if (stopRequested)
        return false;
    // A total of 0 gives no share, as the division needs one.
    if ((control.progress != nullptr || control.showProgress) && total > 0)
    {
        const auto share = std::clamp ((float) ((double) position / (double) total), 0.0f, 1.0f);
        if (control.progress != nullptr)
            control.progress->store (share, std::memory_order_relaxed);
        if (control.showProgress)
            control.showProgress (share);
    }
    if (! control.shouldStop)
        return true;

    // A walk may step back a little (a look ahead): only the distance walked forward counts.
    if (++stepsSinceAsked < stepsBetweenQuestions && position >= askedAt && position - askedAt < bytesBetweenQuestions)
        return true;
    // Counting restarts, so the 16th step from here asks again at the latest.
    stepsSinceAsked = 0;
    askedAt = position;
    stopRequested = control.shouldStop();
    return ! stopRequested;
}

} // namespace veldranix::audio_files
