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

    /** True when the calling thread's drawing has been asked to stop. Every long loop of a drawing asks at least
        every block of its work (a row of cells, a block of frames), and reports how far it has come beside it. */
    static bool stopRequested() noexcept;

    /** Called, when set, at every stopRequested of a drawing that was given a progress, on the drawing's thread and
        before the answer is read, with that drawing's progress: for a test that asks how much of a drawing runs
        between its looks at the stop request. */
    using CheckWatch = void (*) (const ProgressSpan& drawing);
    static void setCheckWatch (CheckWatch watch) noexcept;
};

} // namespace veldranix::audio_doctor
