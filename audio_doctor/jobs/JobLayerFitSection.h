#pragma once

#include "audio_doctor/engine/LayerFitSettings.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** Builds the job's layer-fit section and sets it on the target as "layerFitFusion" and then
    as "maskingFusion". */
void layerFitFusionToVar (juce::DynamicObject& target, const LayerFitSettings& settings,
                          const std::array<juce::String, 3>& stems, const juce::String& bounce,
                          const juce::String& note, double sampleRate, float timePositionSeconds,
                          int terrainCamera, float yaw, float pitch);

/** Half the width of a crystal's time window in seconds: 1.6 integration times wide, at least
    0.08 s, computed in single precision. */
float layerFitCrystalHalfWindow (float integrationTimeMs);

} // namespace veldranix::audio_doctor
