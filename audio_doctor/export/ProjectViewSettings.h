#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The view settings a project saves and reads back: the texts its selectors show (the view
    token, theme, band mode, Layer Fit stems, bounce and figure) and the values of the view
    controls. A save writes every field; a read keeps these defaults for what the manifest lacks. */
struct ProjectViewSettings
{
    juce::String viewToken = "SpectrumOverlay";
    juce::String themeText = "Dark";
    juce::String bandText = "Bands Off";
    int terrainCamera = 2;
    bool terrainTimeReversed = false;
    bool terrainProjectionEnabled = false;
    float spatialTimePositionSeconds = 0.0f;
    float crystalYawRadians = -0.68f;
    float crystalPitchRadians = 0.54f;

    std::array<juce::String, 3> stemTexts { "Auto", "Auto", "Off" };
    juce::String bounceText = "Auto";
    juce::String figureText = "Critical Band Terrain";
};

} // namespace veldranix::audio_doctor
