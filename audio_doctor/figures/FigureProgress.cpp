/*
 * Keeps the drawing progress per thread, so concurrent drawings don't replace each other's span,
 * while the check watch is one pointer shared by all threads.
 */
#include "audio_doctor/figures/FigureProgress.h"

#include <atomic>

namespace veldranix::audio_doctor
{

namespace
{
    thread_local ProgressSpan drawingProgress;
    std::atomic<FigureProgress::CheckWatch> checkWatch { nullptr };
} // namespace

// The old span is saved before the new one replaces it, so nested scopes must end in reverse
// order.
FigureProgress::Scope::Scope (ProgressSpan span) noexcept : previous (drawingProgress) { drawingProgress = span; }

FigureProgress::Scope::~Scope() { drawingProgress = previous; }

ProgressSpan FigureProgress::current() noexcept { return drawingProgress; }

bool FigureProgress::stopRequested() noexcept
{
    if (drawingProgress.progress == nullptr)
        return false;
    if (auto* watch = checkWatch.load (std::memory_order_relaxed))
        watch (drawingProgress);
    return drawingProgress.isCancelled();
}

void FigureProgress::setCheckWatch (CheckWatch watch) noexcept { checkWatch.store (watch); }

} // namespace veldranix::audio_doctor
