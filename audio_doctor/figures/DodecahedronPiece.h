#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

/** One extruded triangle of a dodecahedron face, built for one draw. */
struct DodecahedronPiece
{
    juce::Path topPath;                  // the raised outer triangle
    std::array<juce::Path, 5> sidePaths; // three side quadrilaterals are used
    juce::Point<float> centroid;         // mean of the projected outer corners
    std::array<juce::Point<float>, 3> inner;
    std::array<juce::Point<float>, 3> outer;
    juce::Colour topColour, sideColour, edgeColour, highlightColour, glowColour;
    juce::String label;
    float fillAlpha = 0.4f;
    float edgeAlpha = 0.4f;
    float spokeAlpha = 0.4f;
    float glow = 0.0f;
    float spokeWidthEven = 1.0f;
    float spokeWidthOdd = 1.0f;
    float depth = 0.0f; // drawing order, largest first
};

} // namespace veldranix::audio_doctor
