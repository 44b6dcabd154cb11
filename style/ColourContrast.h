#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix
{

/** The relative luminance contrast of two opaque colours, from 1 (the same) to 21 (black on white), as the
    web accessibility guidelines define it. Alpha is ignored. */
float contrastRatio (juce::Colour a, juce::Colour b) noexcept;

/** The text colour moved towards black (on a light background) or white (on a dark one) just far enough to
    stand out from the background by minimumRatio, keeping its hue; unchanged when it already does. */
juce::Colour withContrastAgainst (juce::Colour text, juce::Colour background, float minimumRatio) noexcept;

} // namespace veldranix
