#pragma once

#include "audio_doctor/engine/SpatialHeatmapCell.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** Time x frequency stereo-width analysis of an asset. The defaults describe a heatmap
    that was never computed. Copies share the image and copy the cells. */
struct SpatialHeatmap
{
    bool valid = false;
    double durationSeconds = 0.0;
    double tailStartSeconds = 0.0;
    double tailEndSeconds = 0.0;
    int timeBins = 0;
    int frequencyBins = 0;
    int fftSize = 0;
    int hopSize = 0;
    float minFrequencyHz = 20.0f;
    float maxFrequencyHz = 20000.0f;
    float floorDb = -90.0f;
    float ceilingDb = 0.0f;
    float stereoCorrelationMean = 0.0f;
    float stereoCorrelationMin = 0.0f;
    float sideToMidDbMean = 0.0f;
    float sideToMidDbTail = 0.0f;
    float leftRmsDb = -120.0f;
    float rightRmsDb = -120.0f;
    float lrRmsDiffDb = 0.0f;
    juce::Image image;
    std::vector<SpatialHeatmapCell> cells;
};

} // namespace veldranix::audio_doctor
