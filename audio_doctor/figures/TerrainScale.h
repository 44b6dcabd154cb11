#pragma once

namespace veldranix::audio_doctor
{

/** The dB range shared by the heatmaps of one figure. The default (not valid, -120..0 dB)
    lets every heatmap keep its own range. */
struct TerrainScale
{
    bool valid = false;
    float floorDb = -120.0f;
    float ceilingDb = 0.0f;
};

} // namespace veldranix::audio_doctor
