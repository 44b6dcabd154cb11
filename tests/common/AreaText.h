#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::test
{
/** A list of rectangles as text for comparing: merged, each as "x y w h", sorted, joined with " | ". */
inline juce::String describeAreas (juce::RectangleList<int> areas)
{
    areas.consolidate();
    juce::StringArray parts;
    for (const auto& r : areas)
        parts.add (r.toString());
    parts.sort (false);
    return parts.joinIntoString (" | ");
}
} // namespace veldranix::test
