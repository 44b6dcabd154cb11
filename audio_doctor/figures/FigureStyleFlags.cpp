/*
 * Picks a figure style from two per-thread flags, which a scope object sets and later puts back,
 * so nested scopes must end in reverse order.
 */
#include "audio_doctor/figures/FigureStyleFlags.h"

namespace veldranix::audio_doctor
{

FigureStyleFlags& FigureStyleFlags::current() noexcept
{
    // A new thread starts with both flags off, whatever its creator had set.
    thread_local FigureStyleFlags flags;
    return flags;
}

FigureStyle FigureStyleFlags::styleFor (bool dark) noexcept
{
    const auto& flags = current();

    // The argument decides, not the scope: inside a UI-dark scope, styleFor (false) still gives
    // light.
    if (dark)
        return flags.uiDark ? FigureStyle::uiDark : FigureStyle::dark;

    return flags.academicLight ? FigureStyle::academic : FigureStyle::light;
}

ScopedFigureStyleFlags::ScopedFigureStyleFlags (bool dark, bool academicLight, bool uiDark) noexcept
    : previous (FigureStyleFlags::current())
{
    auto& flags = FigureStyleFlags::current();
    flags.academicLight = academicLight && ! dark;
    flags.uiDark = uiDark && dark;
}

ScopedFigureStyleFlags::~ScopedFigureStyleFlags()
{
    // Writes to the destroying thread's flags, so the scope must end on the thread that began it.
    FigureStyleFlags::current() = previous;
}

} // namespace veldranix::audio_doctor
