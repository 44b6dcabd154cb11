#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::test
{
/** How many pixels of two equally sized images differ; -1 when they are not of one size. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return -1;

    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;

    return count;
}
} // namespace veldranix::test
