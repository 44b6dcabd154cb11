#pragma once

#include "audio_doctor/engine/ApparentAttenuationSummary.h"
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** Transfer group delay (Hz, ms) of target against reference: at most 910 points, ascending,
    every delay within -20..80 ms; empty when sampleRate <= 0 or either buffer is shorter than
    16384 samples. A positive delay means the target lags. */
std::vector<CurvePoint> computeGroupDelay (const juce::AudioBuffer<float>& reference,
                                           const juce::AudioBuffer<float>& target, double sampleRate);

/** (seconds, target - reference dB) for the target points inside the reference's time range,
    skipping points where both levels are at or below floorDb. */
std::vector<CurvePoint> apparentAttenuationSeries (const std::vector<CurvePoint>& reference,
                                                   const std::vector<CurvePoint>& target, float floorDb);

ApparentAttenuationSummary summariseApparentAttenuation (const std::vector<CurvePoint>& reference,
                                                         const std::vector<CurvePoint>& target);

juce::var apparentAttenuationToVar (const ApparentAttenuationSummary& summary);

} // namespace veldranix::audio_doctor
