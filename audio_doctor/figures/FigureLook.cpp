/*
 * Turns separate flags into one FigureLook: dark wins over academicLight, uiDark counts only when
 * dark is set, and print stays false.
 */
#include "audio_doctor/figures/FigureLook.h"

namespace veldranix::audio_doctor
{

FigureLook FigureLook::fromFlags (bool dark, bool academicLight, bool uiDark, float scale) noexcept
{
    FigureLook look;
    look.scale = scale;

    if (dark)
        look.style = uiDark ? FigureStyle::uiDark : FigureStyle::dark;
    else
        look.style = academicLight ? FigureStyle::academic : FigureStyle::light;

    return look;
}

} // namespace veldranix::audio_doctor
