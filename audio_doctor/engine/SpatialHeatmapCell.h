#pragma once

namespace veldranix::audio_doctor
{

/** One stored sample cell of the spatial heatmap; the member order is the cells CSV column order. */
struct SpatialHeatmapCell
{
    float timeStartSeconds = 0.0f;
    float timeEndSeconds = 0.0f;
    float displayTimeStartSeconds = 0.0f;
    float displayTimeEndSeconds = 0.0f;
    float analysisWindowStartSeconds = 0.0f;
    float analysisWindowEndSeconds = 0.0f;
    float frequencyLowHz = 0.0f;
    float frequencyHighHz = 0.0f;
    float energyDb = 0.0f;
    float widthIndex = 0.0f;
    float sideToMidDb = 0.0f;
    float lrBalanceDb = 0.0f;
    float correlation = 0.0f;
};

} // namespace veldranix::audio_doctor
