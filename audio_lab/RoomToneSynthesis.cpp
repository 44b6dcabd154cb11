#include "audio_lab/RoomToneSynthesis.h"

#include "audio_lab/LabRandom.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veldranix::audio_lab
{
namespace
{
    using namespace roomtone;

    /** The analysis window and FFT with their work area: one per function call, never shared between threads. */
    class FrameTransform
    {
    public:
        FrameTransform()
            : fft (fftOrder), window ((size_t) frameLength, juce::dsp::WindowingFunction<float>::hann, true)
        {
        }

        /** Magnitudes of bins 0 to 2047 of the windowed frame; valid until the next call. */
        const float* magnitudes (const float* frame)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            std::copy (frame, frame + frameLength, work.begin());
            window.multiplyWithWindowingTable (work.data(), (size_t) frameLength);
            fft.performFrequencyOnlyForwardTransform (work.data());
            return work.data();
        }

        /** Real inverse transform of bins 0 to 2048 (interleaved re, im in data), windowed; data holds 8192 floats. */
        void windowedInverse (float* data)
        {
            fft.performRealOnlyInverseTransform (data);
            window.multiplyWithWindowingTable (data, (size_t) frameLength);
        }

    private:
        juce::dsp::FFT fft;
        juce::dsp::WindowingFunction<float> window;
        std::array<float, 2 * frameLength> work {};
    };

    /** How often the long loops look at their cancel flag: every 64 frames (a few milliseconds of transforms) and
    every 2^20 samples of a mix or a sum. */
    constexpr int framesBetweenChecks = 64;
    constexpr juce::int64 samplesBetweenChecks = 1 << 20;

    bool isCancelled (const std::atomic<bool>* cancel) noexcept { return cancel != nullptr && cancel->load(); }

    struct FrameRecord
    {
        bool quiet = false;
        juce::int64 start = 0;
        float levelDb = 0.0f;
    };

    float frameLevelDb (const float* frame) noexcept
    {
        float sumSquares = 0.0f;
        for (int i = 0; i < frameLength; ++i)
            sumSquares += frame[i] * frame[i];

        const auto rms = std::sqrt (sumSquares * (1.0f / (float) frameLength));
        return rms > 1.0e-10f ? 20.0f * std::log10 (rms) : -120.0f;
    }

    /** Geometric over arithmetic mean of bins 1 to 2047, each floored at 1e-10. The sums are kept in double: a
    frame of digital silence then has an arithmetic mean of exactly the floor, so its flatness is 0 and it is
    never taken for room noise (a single-precision sum of 2047 floors can round above the floor). */
    float spectralFlatness (const float* magnitudes) noexcept
    {
        double sumLog = 0.0, sum = 0.0;
        constexpr int count = numBins - 1;

        for (int k = 1; k < numBins; ++k)
        {
            const auto m = std::max (magnitudes[k], 1.0e-10f);
            sumLog += (double) std::log (m);
            sum += (double) m;
        }

        const auto arithmetic = (float) (sum / (double) count);
        if (! (arithmetic > 1.0e-10f))
            return 0.0f;

        return std::exp ((float) (sumLog / (double) count)) / arithmetic;
    }

    std::vector<QuietSegment> findQuietSegmentsInMono (const float* mono, juce::int64 length,
                                                       const std::atomic<bool>* cancel = nullptr)
    {
        if (length < frameLength)
            return {};

        FrameTransform transform;
        std::vector<FrameRecord> frames;
        frames.reserve ((size_t) ((length - frameLength) / hop + 1));

        for (juce::int64 s = 0; s + frameLength <= length; s += hop)
        {
            if (frames.size() % framesBetweenChecks == 0 && isCancelled (cancel))
                return {};
            const auto* frame = mono + s;
            const auto levelDb = frameLevelDb (frame);
            const auto flatness = spectralFlatness (transform.magnitudes (frame));
            frames.push_back ({ levelDb < quietLevelDb && flatness > quietFlatness, s, levelDb });
        }

        std::vector<QuietSegment> segments;
        size_t runStart = 0;
        size_t runLength = 0;

        auto closeRun = [&]
        {
            if (runLength >= (size_t) minQuietRun)
                segments.push_back ({ frames[runStart].start, frames[runStart + runLength - 1].start + frameLength });
            runLength = 0;
        };

        for (size_t i = 0; i < frames.size(); ++i)
        {
            if (frames[i].quiet)
            {
                if (runLength == 0)
                    runStart = i;
                ++runLength;
            }
            else
            {
                closeRun();
            }
        }
        closeRun();

        if (! segments.empty())
            return segments;

        // No quiet run: fall back to the quietest frames. A stable sort keeps frames of equal level in time order,
        // so the choice is the same on every run.
        std::stable_sort (frames.begin(), frames.end(),
                          [] (const FrameRecord& a, const FrameRecord& b) { return a.levelDb < b.levelDb; });

        const auto count = std::min (frames.size(), std::max ((size_t) 8, frames.size() / 10));
        for (size_t i = 0; i < count; ++i)
            segments.push_back ({ frames[i].start, frames[i].start + frameLength });

        return segments;
    }

    NoiseSpectrum averageSpectrumOfMono (const float* mono, juce::int64 length,
                                         const std::vector<QuietSegment>& segments,
                                         const std::atomic<bool>* cancel = nullptr)
    {
        NoiseSpectrum sum {};
        if (segments.empty())
            return sum;

        FrameTransform transform;
        int accepted = 0;
        float meanEnergy = 0.0f;
        juce::int64 looked = 0;

        for (const auto& segment : segments)
        {
            const auto end = std::min (segment.end, length);

            for (auto s = std::max ((juce::int64) 0, segment.start); s + frameLength <= end; s += hop)
            {
                if (looked++ % framesBetweenChecks == 0 && isCancelled (cancel))
                    return {};
                const auto* magnitudes = transform.magnitudes (mono + s);

                float energy = 0.0f;
                for (int k = 0; k < numBins; ++k)
                    energy += magnitudes[k] * magnitudes[k];

                if (accepted >= 4 && meanEnergy > 1.0e-10f && energy / meanEnergy > 3.0f)
                    continue; // a transient, not room noise

                for (int k = 0; k < numBins; ++k)
                    sum[(size_t) k] += magnitudes[k];

                ++accepted;
                meanEnergy = (meanEnergy * (float) (accepted - 1) + energy) / (float) accepted;
            }
        }

        if (accepted > 0)
            for (auto& v : sum)
                v /= (float) accepted;

        return sum;
    }

    float quietLevelOfMono (const float* mono, juce::int64 length, const std::vector<QuietSegment>& segments,
                            const std::atomic<bool>* cancel = nullptr)
    {
        double sumSquares = 0.0;
        juce::int64 count = 0;

        for (const auto& segment : segments)
        {
            const auto end = std::min (segment.end, length);
            for (auto i = std::max ((juce::int64) 0, segment.start); i < end; ++i)
            {
                if (count % samplesBetweenChecks == 0 && isCancelled (cancel))
                    return 0.0f;
                sumSquares += (double) mono[i] * (double) mono[i];
                ++count;
            }
        }

        return count > 0 ? (float) std::sqrt (sumSquares / (double) count) : 0.0f;
    }

    void setProgress (std::atomic<float>* progress, float value) noexcept
    {
        if (progress != nullptr)
            progress->exchange (value);
    }

    /** The length in samples of a room tone of `seconds` (the default length when that is not a positive number), or 0
    when no buffer with its overlap tail can hold it. Lengths are computed in 64 bits. */
    int roomToneLength (float seconds, double sampleRate) noexcept
    {
        const auto requested = (double) seconds * sampleRate;
        auto length = std::isfinite (requested) && requested >= 1.0 ? (double) std::trunc (requested) : 0.0;
        if (length < 1.0)
            length = std::trunc ((double) defaultSeconds * sampleRate);

        constexpr auto maxLength = (double) (std::numeric_limits<int>::max() - 2 * frameLength - warmUpSamples);
        if (! (length >= 1.0) || length > maxLength)
            return 0;

        return (int) length;
    }

    /** The RMS the room tone is scaled to: a given level of the quiet parts less the target gain, else a fixed share of
    the shaped spectrum's mean magnitude. */
    float roomToneTargetRms (const NoiseSpectrum& shaped, float targetRms) noexcept
    {
        if (targetRms > 0.0f)
            return targetGain * targetRms;

        float sumSquares = 0.0f;
        for (auto v : shaped)
            sumSquares += v * v;
        return 0.03f * std::sqrt (sumSquares / (float) numBins);
    }

    /** Fills work (the warm-up, numSamples, and one frame of tail) with windowed frames of the shaped magnitudes under
    random phases from the seed, overlap-added every hop. The frames start warmUpSamples before the first sample
    kept, so that every kept sample lies under as many frames as any other: the room tone is at its level from its
    first sample, and a loop of it has no dip at the seam. */
    bool overlapAddRandomPhases (FrameTransform& transform, const NoiseSpectrum& shaped, juce::int64 seed,
                                 std::vector<float>& work, int numSamples, const std::atomic<bool>* cancel)
    {
        LabRandom random (seed);
        std::array<float, 2 * frameLength> bins {};
        std::fill (work.begin(), work.end(), 0.0f);

        for (juce::int64 f = 0; f <= (juce::int64) warmUpSamples + numSamples; f += hop)
        {
            if ((f / hop) % framesBetweenChecks == 0 && isCancelled (cancel))
                return false;
            std::fill (bins.begin(), bins.end(), 0.0f);

            for (int k = 0; k < numBins; ++k)
            {
                const auto phase = random.nextUnit() * 6.2831855f;
                bins[(size_t) (2 * k)] = shaped[(size_t) k] * std::cos (phase);
                bins[(size_t) (2 * k + 1)] = shaped[(size_t) k] * std::sin (phase);
            }

            transform.windowedInverse (bins.data());

            auto* out = work.data() + f;
            for (int n = 0; n < frameLength; ++n)
                out[n] += bins[(size_t) n];
        }
        return true;
    }

    /** Scales the first numSamples samples to the target RMS; a silent signal is left as it is. */
    void scaleToRms (float* samples, int numSamples, float target) noexcept
    {
        double sumSquares = 0.0;
        for (int n = 0; n < numSamples; ++n)
            sumSquares += (double) samples[n] * (double) samples[n];

        const auto rms = (float) std::sqrt (sumSquares / (double) numSamples);
        if (rms > 1.0e-10f)
        {
            const auto gain = target / rms;
            for (int n = 0; n < numSamples; ++n)
                samples[n] *= gain;
        }
    }
} // namespace

namespace
{
    /** labMonoMix a slice at a time, so that a cancel is heard between slices; false (mono unfinished) then. The
    slices are whole multiples of the vector width: every sample is mixed as in one pass. */
    bool monoMixInto (const juce::AudioBuffer<float>& recording, juce::AudioBuffer<float>& mono,
                      const std::atomic<bool>* cancel)
    {
        const auto numSamples = recording.getNumSamples();
        if (recording.getNumChannels() == 0)
        {
            mono.clear();
            return true;
        }
        for (int start = 0; start < numSamples; start += (int) samplesBetweenChecks)
        {
            if (isCancelled (cancel))
                return false;
            labMonoMixInto (recording, start, std::min ((int) samplesBetweenChecks, numSamples - start),
                            mono.getWritePointer (0, start));
        }
        return true;
    }
} // namespace

void labMonoMixInto (const juce::AudioBuffer<float>& recording, int start, int numSamples, float* dest) noexcept
{
    const auto numChannels = recording.getNumChannels();

    if (numChannels == 1)
    {
        juce::FloatVectorOperations::copy (dest, recording.getReadPointer (0, start), numSamples);
    }
    else if (numChannels > 1)
    {
        const auto gain = 1.0f / (float) numChannels;
        juce::FloatVectorOperations::copyWithMultiply (dest, recording.getReadPointer (0, start), gain, numSamples);
        for (int c = 1; c < numChannels; ++c)
            juce::FloatVectorOperations::addWithMultiply (dest, recording.getReadPointer (c, start), gain, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::clear (dest, numSamples);
    }
}

juce::AudioBuffer<float> labMonoMix (const juce::AudioBuffer<float>& recording)
{
    const auto numSamples = recording.getNumSamples();

    juce::AudioBuffer<float> mono (1, numSamples);
    monoMixInto (recording, mono, nullptr);
    return mono;
}

std::vector<QuietSegment> findQuietSegments (const juce::AudioBuffer<float>& recording)
{
    if (recording.getNumSamples() < frameLength)
        return {};

    const auto mono = labMonoMix (recording);
    return findQuietSegmentsInMono (mono.getReadPointer (0), mono.getNumSamples());
}

NoiseSpectrum averageNoiseSpectrum (const juce::AudioBuffer<float>& recording,
                                    const std::vector<QuietSegment>& segments)
{
    if (segments.empty())
        return {};

    const auto mono = labMonoMix (recording);
    return averageSpectrumOfMono (mono.getReadPointer (0), mono.getNumSamples(), segments);
}

float quietLevel (const juce::AudioBuffer<float>& recording, const std::vector<QuietSegment>& segments)
{
    if (segments.empty())
        return 0.0f;

    const auto mono = labMonoMix (recording);
    return quietLevelOfMono (mono.getReadPointer (0), mono.getNumSamples(), segments);
}

int lowCutBinCount (double sampleRate) noexcept
{
    const auto binWidth = (float) sampleRate / (float) frameLength;
    const auto bins = 80.0f / binWidth;
    return std::isfinite (bins) ? std::max (1, (int) bins) : 1;
}

NoiseSpectrum shapeRoomToneSpectrum (const NoiseSpectrum& spectrum, double sampleRate) noexcept
{
    auto shaped = spectrum;
    const auto lowCut = lowCutBinCount (sampleRate);

    for (int k = 0; k < std::min (lowCut, numBins); ++k)
    {
        const auto ratio = (float) k / (float) lowCut;
        shaped[(size_t) k] *= ratio * ratio;
    }

    shaped[0] = 0.0f;
    return shaped;
}

juce::AudioBuffer<float> synthesiseRoomTone (const NoiseSpectrum& spectrum, double sampleRate, float seconds,
                                             int numChannels, float targetRms, const std::atomic<bool>* cancel)
{
    const auto channels = std::max (1, numChannels);
    const auto numSamples = roomToneLength (seconds, sampleRate);
    if (numSamples < 1)
        return juce::AudioBuffer<float> (channels, 0);

    juce::AudioBuffer<float> result (channels, numSamples);
    result.clear();

    float spectrumSum = 0.0f;
    for (auto v : spectrum)
        spectrumSum += v;

    if (! (spectrumSum >= 1.0e-10f))
        return result;

    const auto shaped = shapeRoomToneSpectrum (spectrum, sampleRate);
    const auto target = roomToneTargetRms (shaped, targetRms);

    FrameTransform transform;
    std::vector<float> work ((size_t) warmUpSamples + (size_t) numSamples + (size_t) frameLength);

    for (int c = 0; c < channels; ++c)
    {
        if (! overlapAddRandomPhases (transform, shaped, (juce::int64) (c + 1) * seedStep, work, numSamples, cancel))
            return {};
        auto* kept = work.data() + warmUpSamples;
        scaleToRms (kept, numSamples, target);
        result.copyFrom (c, 0, kept, numSamples);
    }

    return result;
}

juce::AudioBuffer<float> makeRoomTone (const juce::AudioBuffer<float>& recording, double sampleRate, float seconds,
                                       std::atomic<float>* progress, const std::atomic<bool>* cancel)
{
    juce::AudioBuffer<float> mono (1, recording.getNumSamples());
    if (! monoMixInto (recording, mono, cancel))
        return {};
    const auto* samples = mono.getReadPointer (0);
    const auto length = (juce::int64) mono.getNumSamples();

    const auto segments = findQuietSegmentsInMono (samples, length, cancel);
    if (isCancelled (cancel))
        return {};
    setProgress (progress, 0.1f);

    const auto spectrum = averageSpectrumOfMono (samples, length, segments, cancel);
    if (isCancelled (cancel))
        return {};
    setProgress (progress, 0.15f);

    const auto level = quietLevelOfMono (samples, length, segments, cancel);
    auto roomTone = synthesiseRoomTone (spectrum, sampleRate, seconds, recording.getNumChannels(), level, cancel);
    if (isCancelled (cancel))
        return {};
    setProgress (progress, 0.2f);

    return roomTone;
}

} // namespace veldranix::audio_lab
