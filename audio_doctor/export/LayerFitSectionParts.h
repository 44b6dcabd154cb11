#pragma once

#include "audio_doctor/engine/LayerFitSettings.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/*  Pieces of the "layerFitFusion" section that the workspace's export manifest and the job
    manifest write alike. */

/** The fixed "overlay" description: selectedStemDisplay, timeFrequencyTerrain, spatialImage,
    criticalBandRiskOverlay, bandSoloGhostMode. */
juce::var layerFitOverlayToVar();

/** The crystal object of a crystal figure: the band layout of the settings at the sample rate, then
    "timeSeconds" and the window around it, then the camera: for the dodecahedron an object
    ("preset", "yaw", "pitch", "roll" 0) followed by "selectedStems" and "bounce", for the critical-band
    crystal the bare camera token. */
struct LayerFitCrystalView
{
    double sampleRate = 48000.0;
    float timeSeconds = 0.0f;
    bool hasWindow = true;
    float windowStartSeconds = 0.0f;
    float windowEndSeconds = 0.0f;
    bool dodecahedron = false;
    int terrainCamera = 2;
    float yaw = 0.0f;
    float pitch = 0.0f;
    juce::var selectedStems;
    juce::String bounce;
};
juce::var layerFitCrystalToVar (const LayerFitSettings& settings, const LayerFitCrystalView& view);

} // namespace veldranix::audio_doctor
