#pragma once

#include "audio_doctor/figures/FigureStyle.h"

namespace veldranix::audio_doctor
{

/** The per-thread style variants of the render in progress. renderFigureImage sets them for
    the length of one render (see ScopedFigureStyleFlags); outside a render both are off. */
struct FigureStyleFlags
{
    bool academicLight = false;
    bool uiDark = false;

    /** The calling thread's flags. */
    static FigureStyleFlags& current() noexcept;

    /** The style of a drawing with the given dark flag under the current thread's flags. */
    static FigureStyle styleFor (bool dark) noexcept;
};

/** Sets the calling thread's style flags from the caller's three flags (the academic flag only
    counts when not dark, the UI-dark flag only when dark) and restores the earlier flags when it
    goes out of scope, also during stack unwinding. */
class ScopedFigureStyleFlags
{
public:
    ScopedFigureStyleFlags (bool dark, bool academicLight, bool uiDark) noexcept;
    ~ScopedFigureStyleFlags();

    ScopedFigureStyleFlags (const ScopedFigureStyleFlags&) = delete;
    ScopedFigureStyleFlags& operator= (const ScopedFigureStyleFlags&) = delete;

private:
    FigureStyleFlags previous;
};

} // namespace veldranix::audio_doctor
