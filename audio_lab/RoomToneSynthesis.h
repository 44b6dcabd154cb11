#pragma once

#include "audio_lab/QuietSegment.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

/** Room tone from a recording: find its quiet parts, average their noise spectrum and synthesise new noise of
    any length with that spectrum and the level of the quiet parts.

    Free functions without state; they only read their input. For the same input they give the same output,
    sample for sample: the random phases come from fixed seeds through juce::Random, whose 48-bit generator
    (state = state x 0x5DEECE66D + 11 mod 2^48, 32 bits from bit 16) is the same on every platform.

    Analysis constants shared by all functions: frames of 4096 samples every 1024 samples, a 4096-point FFT and
    one Hann window (0.5 - 0.5 cos (2 pi n / 4095)) normalised so that its coefficients average 1. Arithmetic is
    single precision, except the sample rate, the length of the synthesis and the long level sums (quiet level,
    level match), which are accumulated in double so that a minutes-long sum keeps its precision.

    They run on a worker thread: a whole recording is mixed to mono, and a synthesis holds one channel of work
    memory at a time. makeRoomTone and synthesiseRoomTone can be stopped from another thread: they look at their
    cancel flag every few milliseconds of work (every 64 frames, every million samples of a mix or a sum) and give
    back an empty buffer once it is set.
*/
namespace veldranix::audio_lab
{

namespace roomtone
{
    inline constexpr int frameLength = 4096;
    inline constexpr int hop = 1024;
    inline constexpr int fftOrder = 12;
    inline constexpr int numBins = 2048;                    // bins 0 to 2047 of the 4096-point transform
    inline constexpr float quietLevelDb = -35.0f;           // a quiet frame is below this level ...
    inline constexpr float quietFlatness = 0.2f;            // ... and flatter than this
    inline constexpr int minQuietRun = 4;                   // consecutive quiet frames that make a segment
    inline constexpr float defaultSeconds = 30.0f;          // synthesis length when none is given
    inline constexpr float targetGain = 0.75f;              // room tone sits 2.5 dB below the quiet parts
    inline constexpr int seedStep = 31337;                  // channel c is seeded with (c + 1) x 31337
    inline constexpr int warmUpSamples = frameLength - hop; // frames start this far before the first sample kept
} // namespace roomtone

/** Mean magnitudes of bins 0 to 2047 of the windowed, unscaled forward transform. */
using NoiseSpectrum = std::array<float, roomtone::numBins>;

/** One channel: the input's channels each scaled by 1 / channels and summed. A mono input is copied unchanged;
    an input without channels gives silence of the input's length. */
juce::AudioBuffer<float> labMonoMix (const juce::AudioBuffer<float>& recording);

/** The same mix of numSamples samples from start into dest, for a stretch of the recording. */
void labMonoMixInto (const juce::AudioBuffer<float>& recording, int start, int numSamples, float* dest) noexcept;

/** The quiet stretches of the recording. Runs of at least four consecutive quiet frames (level below -35 dB,
    spectral flatness above 0.2) become one segment each, in time order; with no such run the quietest frames are
    taken instead (min (frames, max (8, frames / 10)) of them, quietest first, one frame each). Empty for a
    recording of fewer than 4096 samples. */
std::vector<QuietSegment> findQuietSegments (const juce::AudioBuffer<float>& recording);

/** The mean magnitude spectrum of the frames inside the segments. After four accepted frames, a frame with more
    than three times the mean energy of the accepted frames is left out (a transient). All zeros for no
    segments. Parts of segments outside the recording are ignored. */
NoiseSpectrum averageNoiseSpectrum (const juce::AudioBuffer<float>& recording,
                                    const std::vector<QuietSegment>& segments);

/** RMS of the recording's mono mix over every sample of every segment (a sample inside two overlapping segments
    counts twice; indices outside the recording do not count); 0 for no segments. */
float quietLevel (const juce::AudioBuffer<float>& recording, const std::vector<QuietSegment>& segments);

/** The number of low bins that the synthesis fades in: max (1, trunc (80 / (sampleRate / 4096))) in single
    precision: 6 at 48000 Hz, 7 at 44100 Hz. */
int lowCutBinCount (double sampleRate) noexcept;

/** The spectrum the synthesis uses: bins k below lowCutBinCount (K) multiplied by (k / K)^2, bin 0 removed. */
NoiseSpectrum shapeRoomToneSpectrum (const NoiseSpectrum& spectrum, double sampleRate) noexcept;

/** numChannels (at least 1) channels of room tone, seconds long (30 s when seconds <= 0), each with its own
    random phases, overlap-added from windowed inverse transforms of the shaped spectrum and scaled to an RMS of
    0.75 x targetRms (or, without a target, 0.03 x the RMS of the shaped spectrum). The overlap-add is warmed up:
    its first frames start 3072 samples before the first sample kept, so every sample of the result lies under
    four frames and the room tone is at its level from its first sample to its last (a loop has no dip). Silence when the spectrum is
    (nearly) all zero. A length that no buffer can hold, or a sample rate that is not positive, gives a buffer
    of no samples. */
juce::AudioBuffer<float> synthesiseRoomTone (const NoiseSpectrum& spectrum, double sampleRate, float seconds,
                                             int numChannels, float targetRms,
                                             const std::atomic<bool>* cancel = nullptr);

/** The whole road from a recording to its room tone: segments, spectrum, quiet level, synthesis with the
    recording's channel count. The recording is mixed to mono once. When progress is given it is set to 0.1
    after the segments, 0.15 after the spectrum and 0.2 after the synthesis. A cancel flag that becomes true
    stops the work within milliseconds: the result is then a buffer of no channels. */
juce::AudioBuffer<float> makeRoomTone (const juce::AudioBuffer<float>& recording, double sampleRate, float seconds,
                                       std::atomic<float>* progress = nullptr,
                                       const std::atomic<bool>* cancel = nullptr);

} // namespace veldranix::audio_lab
