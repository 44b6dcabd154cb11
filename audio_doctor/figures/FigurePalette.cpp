/*
 * Builds one fixed colour set per figure style on first use and hands out shared references to
 * them. A style value without its own case gets the light set. Alpha is set separately, by
 * replacing it in a colour rather than scaling it.
 */
#include "audio_doctor/figures/FigurePalette.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    // Colours are 0xAARRGGBB, so 0x22000000 is black at alpha 34 of 255 and blends with what lies
    // below, while 0xFFD7DEE8 is opaque. All nine parameters share one type, so a swapped pair
    // still compiles.
    FigurePalette makePalette (juce::uint32 background, juce::uint32 ink, juce::uint32 secondary,
                               juce::uint32 panelFill, juce::uint32 panelOutline, juce::uint32 plotFill,
                               juce::uint32 s1, juce::uint32 s2, juce::uint32 s3)
    {
        FigurePalette p;
        p.background = juce::Colour (background);
        p.ink = juce::Colour (ink);
        p.secondaryText = juce::Colour (secondary);
        p.panelFill = juce::Colour (panelFill);
        p.panelOutline = juce::Colour (panelOutline);
        p.plotFill = juce::Colour (plotFill);
        p.series = { juce::Colour (s1), juce::Colour (s2), juce::Colour (s3) };
        return p;
    }
} // namespace

const FigurePalette& FigurePalette::forStyle (FigureStyle style) noexcept
{
    // Function-local statics are initialised once even when several threads make the first call,
    // and the returned references stay valid until program shutdown.
    static const FigurePalette light = makePalette (0xFFF4F7FB, 0xFF121722, 0xFF344256, 0xFFFFFFFF, 0x22000000,
                                                    0xFFFBFCFE, 0xFF006D9C, 0xFFC26A00, 0xFFC2185B);
    static const FigurePalette academic = makePalette (0xFFF7F8FA, 0xFF111827, 0xFF374151, 0xFFFFFFFF, 0xFFD7DEE8,
                                                       0xFFEEF2F7, 0xFF0077A3, 0xFFE76F00, 0xFFC2185B);
    static const FigurePalette dark = makePalette (0xFF05070B, 0xFFF6F8FB, 0xFFC9D2DE, 0xFF0A0D13, 0x33F6F8FB,
                                                   0xFF060A10, 0xFF22D3EE, 0xFFFFD166, 0xFFE6335F);
    static const FigurePalette uiDark = makePalette (0xFF0C1118, 0xFFFFFFFF, 0xFFE6EDF6, 0xFF101720, 0x33F6F8FB,
                                                     0xFF111923, 0xFF22D3EE, 0xFFFFD166, 0xFFE6335F);

    switch (style)
    {
        case FigureStyle::academic:
            return academic;
        case FigureStyle::dark:
            return dark;
        case FigureStyle::uiDark:
            return uiDark;
        case FigureStyle::light:
            break;
    }

    return light;
}

juce::Colour withFigureAlpha (juce::Colour colour, float alpha) noexcept
{
    // Clamping first keeps the cast within one byte; 0.5 gives 127.5, which rounds to 128.
    const auto a = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : (int) std::lround (alpha * 255.0f));
    return colour.withAlpha ((juce::uint8) a);
}

} // namespace veldranix::audio_doctor
