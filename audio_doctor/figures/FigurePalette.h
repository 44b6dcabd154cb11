#pragma once

#include "audio_doctor/figures/FigureStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The colours every figure shares, per style. Series i is display source i + 1
    (and plug-in slot C, A, B for i = 0, 1, 2). */
struct FigurePalette
{
    juce::Colour background;    // the whole image
    juce::Colour ink;           // titles and primary text
    juce::Colour secondaryText; // second metric lines, parameter lists, notes
    juce::Colour panelFill;     // chart panels
    juce::Colour panelOutline;
    juce::Colour plotFill; // plot areas and spectrogram panels
    std::array<juce::Colour, 3> series;

    static const FigurePalette& forStyle (FigureStyle style) noexcept;
};

/** A colour with its alpha byte replaced by round(alpha x 255) (0 at or below 0, 255 at or above 1). */
juce::Colour withFigureAlpha (juce::Colour colour, float alpha) noexcept;

} // namespace veldranix::audio_doctor
