/*
 * Returns a reference to one of the asset's own point vectors, so the asset must outlive the
 * result.
 */
#include "audio_doctor/figures/FigureCurve.h"

namespace veldranix::audio_doctor
{

const std::vector<CurvePoint>& figureCurveOf (const Asset& asset, FigureCurve curve) noexcept
{
    switch (curve)
    {
        case FigureCurve::groupDelay:
            return asset.groupDelay;
        case FigureCurve::peakEnvelope:
            return asset.peakEnvelope;
        case FigureCurve::rmsEnvelope:
            return asset.rmsEnvelope;
        case FigureCurve::energyDecay:
            return asset.energyDecay;
        // The final return also serves values outside the enum.
        case FigureCurve::spectrum:
            break;
    }

    return asset.spectrum;
}

} // namespace veldranix::audio_doctor
