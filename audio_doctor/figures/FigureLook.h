#pragma once

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureStyle.h"

namespace veldranix::audio_doctor
{

/** How one figure is drawn: its style (light, academic, dark, UI dark), the palette that goes with it and the
    size scale of the image. Figures lay themselves out in layout units; the renderer maps one layout unit to
    `scale` image pixels, so a large image prints like the default one, only larger. Made once per render from
    the caller's style and handed to every drawing function. */
struct FigureLook
{
    FigureStyle style = FigureStyle::light;

    /** Image pixels per layout unit. */
    float scale = 1.0f;

    /** Laid out for print: text is never set below its printable size, so rows of two lines are packed closer. */
    bool print = false;

    bool isDark() const noexcept { return style == FigureStyle::dark || style == FigureStyle::uiDark; }
    bool isUiDark() const noexcept { return style == FigureStyle::uiDark; }
    bool isAcademic() const noexcept { return style == FigureStyle::academic; }

    const FigurePalette& palette() const noexcept { return FigurePalette::forStyle (style); }
};

} // namespace veldranix::audio_doctor
