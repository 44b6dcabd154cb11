#pragma once

#include "audio_doctor/figures/CrystalBand.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** The per-band state of a layer-fit analysis at one moment (the focus time) and its window. */
struct CrystalFrame
{
    float timeSeconds = 0.0f;
    float windowStartSeconds = 0.0f;
    float windowEndSeconds = 0.0f;
    std::vector<CrystalBand> bands; // one per band index 0 .. n - 1
};

} // namespace veldranix::audio_doctor
