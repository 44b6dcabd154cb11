#include "audio_doctor/figures/FigureProgress.h"

namespace veldranix::audio_doctor
{

namespace
{
    thread_local ProgressSpan drawingProgress;
} // namespace

FigureProgress::Scope::Scope (ProgressSpan span) noexcept : previous (drawingProgress) { drawingProgress = span; }

FigureProgress::Scope::~Scope() { drawingProgress = previous; }

ProgressSpan FigureProgress::current() noexcept { return drawingProgress; }

} // namespace veldranix::audio_doctor
