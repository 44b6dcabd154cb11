#pragma once

// An area of the X server's screen as a picture: what the user sees there, windows of every program included.

#include "tests/common/XProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace shelltest
{
/** The screen's pixels in the area (black where they could not be read). */
inline juce::Image screenPicture (juce::Rectangle<int> area)
{
    const auto pixels = xprobe::grabScreen ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    juce::Image picture (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    if (pixels.size() == (size_t) area.getWidth() * (size_t) area.getHeight() * 3)
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto* p = &pixels[((size_t) y * (size_t) area.getWidth() + (size_t) x) * 3];
                picture.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
            }
    return picture;
}
} // namespace shelltest
