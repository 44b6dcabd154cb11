#pragma once

#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/export/FigureTimeWindow.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** Builds the job's layer-fit section and sets it on the target as "layerFitFusion" and then
    as "maskingFusion". */
void layerFitFusionToVar (juce::DynamicObject& target, const LayerFitSettings& settings,
                          const std::array<juce::String, 3>& stems, const juce::String& bounce,
                          const juce::String& note, double sampleRate, float timePositionSeconds, int terrainCamera,
                          float yaw, float pitch);

} // namespace veldranix::audio_doctor
