#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** One drawn petal of the critical band crystal. */
struct CrystalPetal
{
    juce::Path path;
    juce::Colour fillColour;
    juce::Colour strokeColour;
    float fillAlpha = 0.0f;
    float strokeAlpha = 0.0f;
    float depth = 0.0f; // drawing order, smallest first
};

} // namespace veldranix::audio_doctor
