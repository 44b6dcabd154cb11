#include "style/TextFitting.h"

namespace veldranix
{

bool fitFontToWidth (juce::Font& font, const juce::String& text, float width, float minimumHeight, float narrowest)
{
    const auto full = font.getStringWidthFloat (text);

    if (full <= width)
        return true;

    // the width of a line grows in proportion to its font's height
    if (full > 0.0f)
        font.setHeight (juce::jmax (juce::jmin (minimumHeight, font.getHeight()), font.getHeight() * width / full));

    return font.getStringWidthFloat (text) * narrowest <= width;
}

} // namespace veldranix
