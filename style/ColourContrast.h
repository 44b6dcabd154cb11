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

/** The lowest opacity, from lowestAlpha up, at which text drawn over an opaque background still stands out
    from it by minimumRatio (1 when even full opacity does not): for text that is dimmed to look disabled but
    must stay readable. The text's own alpha counts as well. */
float lowestReadableAlpha (juce::Colour text, juce::Colour background, float minimumRatio, float lowestAlpha) noexcept;

} // namespace veldranix
