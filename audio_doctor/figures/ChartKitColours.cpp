/*
 * Picks one set of chart colours from the look's style alone and returns it by value, keeping
 * nothing between calls. Each branch sets every field, as one left out would stay transparent
 * black, juce::Colour's default.
 */
#include "audio_doctor/figures/ChartKitColours.h"

#include "audio_doctor/figures/FigureLook.h"

namespace veldranix::audio_doctor
{

ChartKitColours ChartKitColours::current (const FigureLook& look) noexcept
{
    const auto style = look.style;
    ChartKitColours c;

    if (style == FigureStyle::light)
    {
        // The top byte is alpha: 0x30 is 48 of 255, so about 19 % black tints what lies beneath.
        c.frameGrid = juce::Colour (0x30000000);
        c.axisGrid = juce::Colour (0x35000000);
        c.tickLabel = juce::Colour (0xD1293241);
        c.guideBase = juce::Colour (0xFF293241);
        c.markers[0] = juce::Colour (0xFFB45309);
        c.markers[1] = juce::Colour (0xFF047C9D);
        c.markers[2] = juce::Colour (0xFF2F7D32);
    }
    else if (style == FigureStyle::academic)
    {
        c.frameGrid = juce::Colour (0x30000000);
        // Opaque, unlike the other styles' axis grids, so it covers what was drawn before it.
        c.axisGrid = juce::Colour (0xFFD7DEE8);
        c.tickLabel = juce::Colour (0xDB374151);
        c.guideBase = juce::Colour (0xFF293241);
        c.markers[0] = juce::Colour (0xFFB91C1C);
        c.markers[1] = juce::Colour (0xFF4F46E5);
        c.markers[2] = juce::Colour (0xFF008A5B);
    }
    else
    {
        // Any style not matched above gets these pale colours, including one added later without
        // its own branch.
        c.frameGrid = juce::Colour (0x36F6F8FB);
        c.axisGrid = juce::Colour (0x40F6F8FB);
        c.tickLabel = juce::Colour (0xD1EAF0F8);
        c.guideBase = juce::Colour (0xFFEAF0F8);
        c.markers[0] = juce::Colour (0xFFFFD166);
        c.markers[1] = juce::Colour (0xFF6EE7FF);
        c.markers[2] = juce::Colour (0xFF9DFF6A);
    }

    return c;
}

} // namespace veldranix::audio_doctor
