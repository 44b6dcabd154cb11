#include <gtest/gtest.h>

#include "style/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Entries are constant expressions: they hold their values before any code runs, so other program-wide
// constants may be initialised from them in any order.
static_assert (ThemeColours::all.size() == 23);
static_assert (ThemeColours::ink.getARGB() == 0xFF2A2A35u);
static_assert (ThemeColours::orange == ThemeColours::orangeAlt);

namespace
{
// A program-wide constant initialised from the palette during start-up, as other parts of the program do.
const juce::Colour derivedAtStartUp = ThemeColours::ink.withAlpha ((juce::uint8) 31);
} // namespace

TEST (ThemeColours, EntriesInDeclarationOrder)
{
    const std::uint32_t expected[] = {
        0xFFFFFFFF, 0xFF8C52FF, 0xFF2A3545, 0xFFFF7B3A, 0xFF22D3EE, 0xFFFF7B3A, 0xFF06D6A0, 0xFF00D084,
        0xFF2A2A35, 0xFF20C997, 0xFFE8E4DD, 0xFFD0D0D8, 0xFF0E0E1E, 0xFFFF2A7F, 0xFF8A8A9D, 0xFFFFD166,
        0xFFE6335F, 0xFFF9E353, 0xFFF0A5C2, 0xFF1A2332, 0xFF00AAFF, 0xFFB0B8C0, 0xFFF4F4F6,
    };

    ASSERT_EQ (std::size (expected), ThemeColours::all.size());

    for (size_t i = 0; i < ThemeColours::all.size(); ++i)
    {
        EXPECT_EQ (ThemeColours::all[i].getARGB(), expected[i]) << i;
        EXPECT_TRUE (ThemeColours::all[i].isOpaque()) << i;
    }

    // the two oranges are two entries with the same value
    EXPECT_NE (&ThemeColours::orange, &ThemeColours::orangeAlt);
    EXPECT_EQ (ThemeColours::orange, ThemeColours::orangeAlt);
}

TEST (ThemeColours, ReadLikeJuceColoursAndStayUnchanged)
{
    const juce::Colour ink = ThemeColours::ink;
    EXPECT_EQ (ink.getARGB(), 0xFF2A2A35u);
    EXPECT_EQ (ink, ThemeColours::ink);
    EXPECT_EQ (ThemeColours::ink, ink);
    EXPECT_EQ (derivedAtStartUp.getARGB(), 0x1F2A2A35u);

    EXPECT_EQ (ThemeColours::red.withAlpha (0.5f), juce::Colour (0xFFE6335Fu).withAlpha (0.5f));
    EXPECT_EQ (ThemeColours::ink.interpolatedWith (ThemeColours::red, 0.25f),
               juce::Colour (0xFF2A2A35u).interpolatedWith (juce::Colour (0xFFE6335Fu), 0.25f));
    EXPECT_EQ (ThemeColours::cream.brighter (0.05f), juce::Colour (0xFFE8E4DDu).brighter (0.05f));

    // darker (0.3): each channel times 1 / 1.3, truncated; alpha kept
    const auto d = ThemeColours::red.darker (0.3f);
    EXPECT_EQ (d.getRed(), (juce::uint8) (0xE6 / 1.3));
    EXPECT_EQ (d.getAlpha(), 0xFF);
    EXPECT_EQ (ThemeColours::red.getARGB(), 0xFFE6335Fu);
}
