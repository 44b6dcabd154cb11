#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** One line of figure text as it was drawn, in the drawing's own units. */
struct FigureTextEntry
{
    juce::String text;           // the text asked for (before any ellipsis)
    juce::String shown;          // the characters drawn (with the ellipsis when cut)
    juce::Rectangle<float> box;  // the drawn line: glyph advance by the font's ascent and descent
    juce::Rectangle<float> clip; // the clip region's bounds when it was drawn
    float height = 0.0f;         // font height
    bool elided = false;         // cut with "..." (or squeezed) to fit its box
    bool bold = false;           // set in the bold weight
};

} // namespace veldranix::audio_doctor
