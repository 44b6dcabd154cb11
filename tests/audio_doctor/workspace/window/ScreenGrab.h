#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace veldranix::test
{
/** Reads an area of the X screen (what is really shown, embedded plug-in windows included) as
    0xAARRGGBB pixels, row by row; false without a display or when the area is off screen. */
bool grabScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);

/** What the screen really shows of a component (its window's embedded plug-in windows included),
    or an invalid image without a display. */
inline juce::Image grabScreenOf (const juce::Component& component)
{
    const auto area = component.getScreenBounds();
    std::vector<std::uint32_t> pixels;
    if (! grabScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) y * (size_t) area.getWidth() + (size_t) x]));
    return image;
}
} // namespace veldranix::test
