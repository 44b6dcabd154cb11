#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix
{

/** Sets the font smaller, down to minimumHeight, until the one-line text fits width when narrowed to no less
    than narrowest of its width (as juce::Graphics::drawFittedText narrows it); true when it then fits. The font
    keeps its height when the text fits already. */
bool fitFontToWidth (juce::Font& font, const juce::String& text, float width, float minimumHeight, float narrowest);

} // namespace veldranix
