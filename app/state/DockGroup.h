#pragma once

#include "app/state/DockLink.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace veldranix::app
{

/** Cards that move as one. The first member is the anchor; offsets are each member's top-left
    minus the anchor's, as last captured. */
struct DockGroup
{
    int key = -1;
    std::vector<int> members;
    std::map<int, juce::Point<int>> offsets;
    std::vector<DockLink> links;

    bool contains (int card) const;
};

} // namespace veldranix::app
