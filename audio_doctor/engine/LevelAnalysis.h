#pragma once

#include "audio_doctor/engine/AudioStats.h"
#include "audio_doctor/engine/ChannelProducts.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/DynamicsMetrics.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"

#include "audio_doctor/engine/TaskProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

#include <vector>

namespace veldranix::audio_doctor
{

/** Level of an amplitude: -120 dB when a <= 0, else max(20 log10 a, -120) (single precision). */
float amplitudeToDb (float amplitude) noexcept;

/** Two channels of the input's length: channel 0 <- input 0, channel 1 <- input 1 (or input 0
    for a mono input); further channels are dropped. */
juce::AudioBuffer<float> toStereo (const juce::AudioBuffer<float>& in);

/** One channel holding the mean of all channels (zeros for an empty buffer). */
juce::AudioBuffer<float> mixToMono (const juce::AudioBuffer<float>& in);

/** Linear resampling of channel 0 when both rates are positive and differ by more than 0.5 Hz;
    otherwise an unchanged copy of the input. A stop request, when given, is looked at every block of samples: once
    it is set the rest of the output stays silent (a result only fit to be thrown away). */
juce::AudioBuffer<float> resampleLinear (const juce::AudioBuffer<float>& in, double fromRate, double toRate,
                                         const std::atomic<bool>* stop = nullptr);

/** The buffer's level statistics; the peaks and sums of squares of a one- or two-channel buffer
    are taken from products when given (the channel products of the same buffer). Each channel is read a stretch at
    a time, with a look at the stop request of progress before each (progress moves with the first channel); once
    stopped, the statistics are only fit to be thrown away. */
AudioStats computeAudioStats (const juce::AudioBuffer<float>& buffer, double sampleRate,
                              const ChannelProducts* products = nullptr, ProgressSpan progress = {});

/** At most 1200 points (segment start in s, segment peak in dBFS) over the mono mix. */
std::vector<CurvePoint> computePeakEnvelope (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** First sample of the mono mix reaching the peak lowered by dbBelowPeak dB (0 when none). */
int findOnsetSample (const juce::AudioBuffer<float>& buffer, float dbBelowPeak);

/** The decay curve of the buffer (DecayReading): for an impulse-like signal the Schroeder backward-integrated energy
    from the onset, for an interrupted noise its level against the steady state; points a time apart (s after onset,
    dB). */
std::vector<CurvePoint> computeEnergyDecayCurve (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The window of every source's RMS envelope (Asset::rmsEnvelope), in milliseconds. */
inline constexpr double rmsEnvelopeWindowMs = 50.0;

/** At most 1200 points (centre in s, dBFS) of a windowMs RMS over the mono mix. */
std::vector<CurvePoint> computeRmsEnvelope (const juce::AudioBuffer<float>& buffer, double sampleRate, double windowMs);

/** Sum of squares of channel 0 over [start, end), both clamped to the buffer. */
double sumOfSquares (const juce::AudioBuffer<float>& buffer, int start, int end);

/** The reverb metrics, with the decay times fitted to the buffer's decay curve (computeEnergyDecayCurve). */
ReverbSpaceMetrics computeReverbMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Decay time for dropDb from a least-squares line through the points between lowerDb and upperDb. */
float estimateDecayTime (const std::vector<CurvePoint>& energyDecay, float upperDb, float lowerDb, float dropDb);

DynamicsMetrics computeDynamicsMetrics (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                        const std::vector<CurvePoint>& rmsEnvelope);

} // namespace veldranix::audio_doctor
