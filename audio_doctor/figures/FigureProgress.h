#pragma once

#include "audio_doctor/engine/TaskProgress.h"

namespace veldranix::audio_doctor
{

/** The progress and the stop request of the figure being drawn on the calling thread. renderFigureImage holds one
    for its drawing; the figures whose drawing can take long (the Layer Fit figures over an hour of audio) report
    how far they have come through it and end early, leaving the image unfinished, once asked to stop. Outside a
    drawing that was given one it reports nothing and is never asked to stop. */
class FigureProgress
{
public:
    /** Makes the span the calling thread's drawing progress until the scope ends (scopes nest). */
    class Scope
    {
    public:
        explicit Scope (ProgressSpan span) noexcept;
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        ProgressSpan previous;
    };

    /** The calling thread's drawing progress (an empty span outside a drawing that was given one). */
    static ProgressSpan current() noexcept;

    /** True when the calling thread's drawing has been asked to stop. */
    static bool stopRequested() noexcept { return current().isCancelled(); }
};

} // namespace veldranix::audio_doctor
