#pragma once

#include <cstdint>
#include <vector>

namespace veldranix::test
{
/** Reads an area of the X screen (what is really shown, embedded plug-in windows included) as
    0xAARRGGBB pixels, row by row; false without a display or when the area is off screen. */
bool grabScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);
} // namespace veldranix::test
