#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** One entry of the program palette.

    juce::Colour has no constexpr constructor, so a palette of plain juce::Colour globals would be
    initialised at start-up, in an unspecified order relative to other globals that are derived from
    it. A ThemeColour is a literal type holding the ARGB word: palette entries are constant-initialised
    and can be read safely by any static initialiser. It converts implicitly to juce::Colour and
    forwards the juce::Colour operations that drawing code uses on palette entries, so an entry reads
    like a juce::Colour (`ThemeColours::ink.withAlpha ((juce::uint8) 31)`).
*/
class ThemeColour
{
public:
    constexpr explicit ThemeColour (std::uint32_t argbValue) noexcept : argb (argbValue) {}

    /** The 32-bit ARGB value (alpha in the top byte). */
    constexpr std::uint32_t getARGB() const noexcept { return argb; }
    constexpr juce::uint8 getAlpha() const noexcept { return (juce::uint8) (argb >> 24); }
    constexpr juce::uint8 getRed() const noexcept { return (juce::uint8) (argb >> 16); }
    constexpr juce::uint8 getGreen() const noexcept { return (juce::uint8) (argb >> 8); }
    constexpr juce::uint8 getBlue() const noexcept { return (juce::uint8) argb; }
    constexpr bool isOpaque() const noexcept { return getAlpha() == 0xff; }

    juce::Colour colour() const noexcept { return juce::Colour ((juce::uint32) argb); }
    operator juce::Colour() const noexcept { return colour(); }

    float getFloatAlpha() const noexcept { return colour().getFloatAlpha(); }
    float getFloatRed() const noexcept { return colour().getFloatRed(); }
    float getFloatGreen() const noexcept { return colour().getFloatGreen(); }
    float getFloatBlue() const noexcept { return colour().getFloatBlue(); }
    juce::PixelARGB getPixelARGB() const noexcept { return colour().getPixelARGB(); }

    juce::Colour withAlpha (juce::uint8 newAlpha) const noexcept { return colour().withAlpha (newAlpha); }
    juce::Colour withAlpha (float newAlpha) const noexcept { return colour().withAlpha (newAlpha); }
    juce::Colour withMultipliedAlpha (float m) const noexcept { return colour().withMultipliedAlpha (m); }
    juce::Colour brighter (float amount = 0.4f) const noexcept { return colour().brighter (amount); }
    juce::Colour darker (float amount = 0.4f) const noexcept { return colour().darker (amount); }
    juce::Colour interpolatedWith (juce::Colour other, float proportionOfOther) const noexcept
    {
        return colour().interpolatedWith (other, proportionOfOther);
    }
    juce::Colour overlaidWith (juce::Colour foreground) const noexcept { return colour().overlaidWith (foreground); }
    juce::Colour contrasting (float amount = 1.0f) const noexcept { return colour().contrasting (amount); }
    juce::Colour withBrightness (float b) const noexcept { return colour().withBrightness (b); }
    juce::Colour withSaturation (float s) const noexcept { return colour().withSaturation (s); }
    juce::Colour withMultipliedBrightness (float m) const noexcept { return colour().withMultipliedBrightness (m); }
    juce::Colour withMultipliedSaturation (float m) const noexcept { return colour().withMultipliedSaturation (m); }
    juce::Colour withRotatedHue (float amount) const noexcept { return colour().withRotatedHue (amount); }
    float getPerceivedBrightness() const noexcept { return colour().getPerceivedBrightness(); }
    float getBrightness() const noexcept { return colour().getBrightness(); }
    float getSaturation() const noexcept { return colour().getSaturation(); }
    float getHue() const noexcept { return colour().getHue(); }
    juce::String toString() const { return colour().toString(); }

    friend constexpr bool operator== (ThemeColour a, ThemeColour b) noexcept { return a.argb == b.argb; }
    friend constexpr bool operator!= (ThemeColour a, ThemeColour b) noexcept { return a.argb != b.argb; }
    friend bool operator== (ThemeColour a, juce::Colour b) noexcept { return a.argb == b.getARGB(); }
    friend bool operator!= (ThemeColour a, juce::Colour b) noexcept { return a.argb != b.getARGB(); }
    friend bool operator== (juce::Colour a, ThemeColour b) noexcept { return a.getARGB() == b.argb; }
    friend bool operator!= (juce::Colour a, ThemeColour b) noexcept { return a.getARGB() != b.argb; }

private:
    std::uint32_t argb;
};
