/*
 * Measures how far two colours differ in luminance and shifts a text colour or its opacity until a
 * wanted ratio is met. Both searches walk fixed steps and return the first that passes
 * contrastRatio, so the answer may lie slightly past the limit. Backgrounds are taken as opaque
 * throughout.
 */
#include "style/ColourContrast.h"

#include <cmath>

namespace veldranix
{

namespace
{
    float relativeLuminance (juce::Colour c) noexcept
    {
        const auto channel = [] (juce::uint8 v)
        {
            const auto s = (float) v / 255.0f;
            return s <= 0.03928f ? s / 12.92f : std::pow ((s + 0.055f) / 1.055f, 2.4f);
        };

        return 0.2126f * channel (c.getRed()) + 0.7152f * channel (c.getGreen()) + 0.0722f * channel (c.getBlue());
    }
} // namespace

float contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    // The 0.05 keeps the division finite for black: white on black gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour withContrastAgainst (juce::Colour text, juce::Colour background, float minimumRatio) noexcept
{
    const auto opaqueText = text.withAlpha (1.0f);
    const auto opaqueBackground = background.withAlpha (1.0f);

    if (contrastRatio (opaqueText, opaqueBackground) >= minimumRatio)
        return text;

    // towards whichever end stands out more from the background
    const auto target =
        contrastRatio (juce::Colours::black, opaqueBackground) >= contrastRatio (juce::Colours::white, opaqueBackground)
            ? juce::Colours::black
            : juce::Colours::white;

    // Steps of a twentieth; the last one is the target itself.
    for (int step = 1; step <= 20; ++step)
    {
        const auto moved = opaqueText.interpolatedWith (target, (float) step / 20.0f);

        if (contrastRatio (moved, opaqueBackground) >= minimumRatio)
            return moved.withAlpha (text.getAlpha());
    }

    // Black or white always reaches about 4.58, so only a higher minimumRatio ends here, with the
    // ratio unmet.
    return target.withAlpha (text.getAlpha());
}

float lowestReadableAlpha (juce::Colour text, juce::Colour background, float minimumRatio, float lowestAlpha) noexcept
{
    const auto opaqueBackground = background.withAlpha (1.0f);
    const auto opaqueText = text.withAlpha (1.0f);

    for (int step = 0; step <= 100; ++step)
    {
        const auto alpha = juce::jmin (1.0f, lowestAlpha + (float) step * 0.01f);
        // Both opacities multiply: alpha 0.8 on text of alpha 0.5 mixes in 40 % of the text
        // colour.
        const auto seen = opaqueBackground.interpolatedWith (opaqueText, alpha * text.getFloatAlpha());

        if (contrastRatio (seen, opaqueBackground) >= minimumRatio)
            return alpha;
    }

    return 1.0f;
}

} // namespace veldranix
