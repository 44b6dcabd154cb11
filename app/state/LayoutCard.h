#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::app
{

/** What the free layout knows of one meter card: its bounds in editor coordinates and the flags
    the layout rules read. The editor copies these to and from its card components. */
struct LayoutCard
{
    bool exists = true;
    bool visible = true;
    bool isFree = false; // pulled out of the stacked column, placed freely
    bool stowed = false;
    bool stacked = true; // stands in the stacked column
    bool expanded = false;
    bool docked = false;        // member of a group of two or more
    int groupIndex = -1;        // key of the card's dock group, -1 when none
    int userContentHeight = -1; // content height the user chose, -1 when none
    int defaultContentHeight = 0;
    juce::Rectangle<int> bounds;
};

} // namespace veldranix::app
