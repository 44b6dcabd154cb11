#pragma once

#include "audio_doctor/engine/ApparentAttenuationSummary.h"
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

namespace veldranix::audio_doctor
{

/** The delay of a group-delay point that could not be measured (not a number). */
inline constexpr float groupDelayNotMeasured = std::numeric_limits<float>::quiet_NaN();

/** Transfer group delay (Hz, ms) of target against reference: at most 910 points, ascending;
    empty when sampleRate <= 0 or either buffer is shorter than 16384 samples. A positive delay
    means the target lags. The delay is measured from a lead of 0.5 s to a lag of 10 s, at most the
    target's length: when the two signals show no delay in that range (their cross-correlation
    has no peak that stands out or holds much of their energy) every point reads
    groupDelayNotMeasured. */
std::vector<CurvePoint> computeGroupDelay (const juce::AudioBuffer<float>& reference,
                                           const juce::AudioBuffer<float>& target, double sampleRate);

/** Whether a group-delay curve holds at least one measured delay. */
bool groupDelayWasMeasured (const std::vector<CurvePoint>& groupDelay) noexcept;

/** What a chart or a metric line says of a group-delay curve without a measured delay. */
inline constexpr const char* groupDelayNotMeasuredText = "Delay not measurable: no delay of the DRY within -0.5..10 s";

/** (seconds, target - reference dB) for the target points inside the reference's time range,
    skipping points where both levels are at or below floorDb. */
std::vector<CurvePoint> apparentAttenuationSeries (const std::vector<CurvePoint>& reference,
                                                   const std::vector<CurvePoint>& target, float floorDb);

ApparentAttenuationSummary summariseApparentAttenuation (const std::vector<CurvePoint>& reference,
                                                         const std::vector<CurvePoint>& target);

juce::var apparentAttenuationToVar (const ApparentAttenuationSummary& summary);

} // namespace veldranix::audio_doctor
