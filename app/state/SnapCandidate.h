#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::app
{

/** A join the dragged card can make: the move that puts it flush against the target, and the
    2 px bar that marks the seam (twice, as the editor paints two rectangles). */
struct SnapCandidate
{
    bool active = false;
    int sourceCard = -1;
    int targetCard = -1;
    juce::Point<int> offset;
    bool vertical = false;
    std::array<juce::Rectangle<float>, 2> previewRects;
};

} // namespace veldranix::app
