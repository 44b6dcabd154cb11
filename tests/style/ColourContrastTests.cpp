#include "style/ColourContrast.h"

#include <gtest/gtest.h>

using namespace veldranix;

// The contrast ratio is checked against the published worked values; the lowest readable opacity against the
// ratio it promises, for ink on both workspace panels.
TEST (ColourContrast, RatioOfKnownPairs)
{
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0f, 0.01f);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xFF777777), juce::Colours::white), 4.48f, 0.02f);
    EXPECT_NEAR (contrastRatio (juce::Colours::red, juce::Colours::red), 1.0f, 1.0e-6f);
}

TEST (ColourContrast, LowestReadableAlphaMeetsTheRatioAndNoMore)
{
    struct Case
    {
        juce::Colour text, background;
    };
    const Case cases[] = {
        { juce::Colour (0xFF17202Du), juce::Colour (0xFFF1F3F6u) }, // dark ink on a light panel
        { juce::Colour (0xFFF3EEE4u), juce::Colour (0xFF07080Bu) }, // light ink on a dark panel
        { juce::Colour (0xCCEAF0F8u), juce::Colour (0xFF07080Bu) }, // translucent ink
    };

    const auto seen = [] (const Case& c, float alpha)
    { return c.background.interpolatedWith (c.text.withAlpha (1.0f), alpha * c.text.getFloatAlpha()); };

    for (const auto& c : cases)
    {
        const auto alpha = lowestReadableAlpha (c.text, c.background, 3.2f, 0.42f);
        EXPECT_GE (alpha, 0.42f);
        EXPECT_LT (alpha, 0.8f); // still clearly dimmed
        EXPECT_GE (contrastRatio (seen (c, alpha), c.background), 3.2f);

        if (alpha > 0.425f)
        {
            EXPECT_LT (contrastRatio (seen (c, alpha - 0.01f), c.background), 3.2f);
        }
    }

    // text that cannot reach the ratio at all is drawn at full opacity
    EXPECT_FLOAT_EQ (lowestReadableAlpha (juce::Colour (0xFFF0F0F0u), juce::Colours::white, 3.0f, 0.42f), 1.0f);
}
