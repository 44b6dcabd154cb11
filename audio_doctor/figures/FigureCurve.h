#pragma once

#include "audio_doctor/engine/Asset.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** Which curve of an asset a chart draws. */
enum class FigureCurve
{
    spectrum,     // (Hz, dB)
    groupDelay,   // (Hz, ms)
    peakEnvelope, // (s, dBFS)
    rmsEnvelope,  // (s, dBFS)
    energyDecay   // (s, dB)
};

/** The asset's points of that curve. */
const std::vector<CurvePoint>& figureCurveOf (const Asset& asset, FigureCurve curve) noexcept;

} // namespace veldranix::audio_doctor
