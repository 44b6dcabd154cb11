#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

/** Where the bus routing dialog puts its controls and draws its nodes, for a component of W x H
    pixels. Integer geometry; every cut takes at most what is left, so a small dialog gets empty
    rectangles rather than negative ones. */
struct BusRoutingLayout
{
    juce::Rectangle<int> leftColumn, rightColumn;
    juce::Rectangle<int> modeCaption, modeBox;
    std::array<juce::Rectangle<int>, 3> displayLabels, displayBoxes;
    std::array<juce::Rectangle<int>, 3> dryLabels, dryNodes;
    std::array<juce::Rectangle<int>, 3> wetLabels, wetNodes;
    /** toggles[WET row][DRY column] */
    std::array<std::array<juce::Rectangle<int>, 3>, 3> toggles;

    static BusRoutingLayout compute (int width, int height);
};

} // namespace veldranix::audio_doctor
