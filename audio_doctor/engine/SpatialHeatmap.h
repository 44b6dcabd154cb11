#pragma once

#include "audio_doctor/engine/SpatialHeatmapCell.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** What the heatmap's two correlation numbers are, for the data files: both describe the same values with the
    same weights, so the percentile is a low value of what the mean averages. */
inline constexpr const char* stereoCorrelationDefinition =
    "L/R correlation per STFT bin (Hann windows of 21.3 ms every 5.33 ms at every rate, 1024 and 256 samples at 48 "
    "kHz, 20 Hz to 20 kHz, bins within 42 dB of the loudest); stereoCorrelationMean is its power-weighted mean, "
    "stereoCorrelationMin its power-weighted 5th "
    "percentile (the correlation below which 5 % of that power lies), not the raw single-cell minimum and not the "
    "whole-file correlation";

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
    float stereoCorrelationMean = 0.0f; // see stereoCorrelationDefinition
    float stereoCorrelationMin = 0.0f;  // the 5th percentile, see stereoCorrelationDefinition
    float sideToMidDbMean = 0.0f;
    float sideToMidDbTail = 0.0f;
    float leftRmsDb = -120.0f;
    float rightRmsDb = -120.0f;
    float lrRmsDiffDb = 0.0f;
    juce::Image image;
    std::vector<SpatialHeatmapCell> cells;
};

} // namespace veldranix::audio_doctor
