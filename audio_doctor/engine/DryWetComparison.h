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

/** Reads the decay of a WET by the method of the excitation it was rendered from: its DRY's (ISO 3382 reads the
    response to an impulse by its integral and the response to an interrupted noise by its level after the stop).
    The WET's decay is its own: from its own onset against its own total energy, or from the instant its DRY stops
    against its own mean level over the 200 ms before that instant (its own stop when it is silent until then), so a
    WET equal to its DRY times a gain reads the DRY's decay. Its decay curve and times are read again unless both
    are read as impulse responses; the RT60 estimate and tail end follow. */
void readDecayAsResponseTo (const Asset& dry, Asset& wet);

/** Whether a group-delay curve holds at least one measured delay. */
bool groupDelayWasMeasured (const std::vector<CurvePoint>& groupDelay) noexcept;

/** What a chart or a metric line says of a group-delay curve without a measured delay. */
inline constexpr const char* groupDelayNotMeasuredText = "Delay not measurable: no delay of the DRY within -0.5..10 s";

/** A level of an RMS envelope at or below this is silence to the apparent attenuation: a point exists only where
    both levels lie above it, for a ratio against silence is no attenuation. */
inline constexpr float apparentAttenuationFloorDb = -78.0f;

/** The reasons a summary gives when it has no point. */
inline constexpr const char* apparentAttenuationReferenceSilent =
    "the reference is silent wherever the target sounds: no level to compare with";
inline constexpr const char* apparentAttenuationTargetSilent =
    "the target is silent wherever the reference sounds: no level to compare";
inline constexpr const char* apparentAttenuationBothSilent = "both are silent: no level to compare";
inline constexpr const char* apparentAttenuationNeverTogether =
    "the two never sound at the same time: no level to compare";

/** (seconds, target - reference dB) for the target points inside the reference's time range, skipping points
    where either level is at or below floorDb (a ratio against silence). */
std::vector<CurvePoint> apparentAttenuationSeries (const std::vector<CurvePoint>& reference,
                                                   const std::vector<CurvePoint>& target, float floorDb);

ApparentAttenuationSummary summariseApparentAttenuation (const std::vector<CurvePoint>& reference,
                                                         const std::vector<CurvePoint>& target);

/** The apparent attenuation of a target (a WET) against its reference (the DRY it was rendered from), compared like
    with like: at each point of the target's RMS envelope, the energy of the target's window against the energy of
    the reference over the same samples (silence after its end), so that a WET equal to its DRY times a gain reads
    that gain at every point. A point exists only where both levels lie above floorDb. Where the target's envelope
    is not one the analysis made of its audio, or the two rates differ, the two envelopes are compared as curves. */
std::vector<CurvePoint> apparentAttenuationSeries (const Asset& reference, const Asset& target, float floorDb);

/** The summary of apparentAttenuationSeries (floor apparentAttenuationFloorDb), with the reason when it has no
    point. */
ApparentAttenuationSummary summariseApparentAttenuation (const Asset& reference, const Asset& target);

juce::var apparentAttenuationToVar (const ApparentAttenuationSummary& summary);

} // namespace veldranix::audio_doctor
