/*
 * Measures a recording as columns of spectral magnitudes and later paints them as an image.
 * compute() finds the onset, lays a frame grid through it, then windows, transforms and reduces
 * each chosen frame to rows, noting the largest magnitude. render() needs only those columns and
 * that maximum, so either palette can be drawn without another transform. A raised cancel flag
 * makes both return an empty result, never a partial one.
 */
#include "audio_lab/LabSpectrogram.h"

#include "audio_lab/RoomToneSynthesis.h"
#include "signal_frames/FrameGrid.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldranix::audio_lab
{

// Doubles from 2048 until four frames fit: 400 samples stay at 2048, 1024 give 4096 and 2048 give
// 8192. Growth stops at 2^24. compute() relies on the power of two for the FFT order and for whole
// bins per row.
int LabSpectrogram::transformSizeFor (int frameSamples) noexcept
{
    int size = 2048;
    while (size < 4 * frameSamples && size < (1 << 24))
        size *= 2;
    return size;
}

juce::int64 LabSpectrogram::onsetOf (const juce::AudioBuffer<float>& recording, const std::atomic<bool>* cancel)
{
    // The mono mix is made a block at a time, never for the whole recording (which may be hours long); the cancel is
    // looked at before each block.
    constexpr int block = 65536;
    const int length = recording.getNumSamples();
    // A short recording allocates only its own length, and an empty one still gets one element.
    std::vector<float> mono ((size_t) std::min (block, std::max (length, 1)));
    // The result tells only whether the walk was cancelled: false means cancel. A visitor that
    // returns false merely ends the walk early, which still counts as success.
    const auto forEachBlock = [&] (auto&& visit)
    {
        for (int start = 0; start < length; start += block)
        {
            if (cancel != nullptr && cancel->load())
                return false;
            const int n = std::min (block, length - start);
            labMonoMixInto (recording, start, n, mono.data());
            if (! visit (start, n))
                return true;
        }
        return true;
    };

    // Two passes are needed because the threshold depends on the peak of the whole recording,
    // which is unknown until its last sample.
    float peak = 0.0f;
    const auto findPeak = [&] (int, int n)
    {
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (mono[(size_t) i]));
        return true;
    };
    if (! forEachBlock (findPeak))
        return -1;
    // 36 dB below the peak is a factor of about 0.0158, so a peak of 0.5 gives a threshold near
    // 0.0079.
    const float threshold = peak * std::pow (10.0f, -onsetDbBelowPeak / 20.0f);
    // Silence has a threshold of 0 and is answered without a second pass.
    if (! (threshold > 0.0f))
        return 0;

    // The peak itself meets the threshold, so an uncancelled search finds a sample and the initial
    // 0 is replaced.
    juce::int64 onset = 0;
    const auto findOnset = [&] (int start, int n)
    {
        for (int i = 0; i < n; ++i)
            if (std::abs (mono[(size_t) i]) >= threshold)
            {
                onset = start + i;
                return false;
            }
        return true;
    };
    if (! forEachBlock (findOnset))
        return -1;
    return onset;
}

LabSpectrogram LabSpectrogram::compute (const juce::AudioBuffer<float>& recording, double sampleRate,
                                        const std::atomic<bool>* cancel)
{
    LabSpectrogram result;
    const auto length = (juce::int64) recording.getNumSamples();
    if (! (sampleRate > 0.0) || length == 0)
        return result;

    const auto onset = onsetOf (recording, cancel);
    // A negative onset means cancelled, and must not reach the grid as a position.
    if (onset < 0)
        return {};
    const auto grid = signal_frames::framesThroughOnset (length, sampleRate, onset, frameSeconds, hopSeconds);
    if (grid.frames == 0)
        return result;
    // The minimum is taken in 64 bits, before the cast, so a huge frame count cannot wrap.
    const auto count = (int) std::min<std::int64_t> (grid.frames, maxColumns);
    const int frame = grid.frameSamples;

    // The window of a frame: Hann, scaled to the sum of a 1024-sample one normalised to an average of 1.
    std::vector<float> window ((size_t) frame, 1.0f);
    {
        std::vector<double> w ((size_t) frame, 1.0);
        double sum = 0.0;
        for (int i = 0; i < frame; ++i)
        {
            // The divisor is frame - 1, so the window is symmetric with zeros at both ends. A
            // one-sample frame would divide by zero and keeps its weight of 1.
            if (frame > 1)
                w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (frame - 1));
            sum += w[(size_t) i];
        }
        // After scaling the weights add up to 1024 at any frame length, which makes magnitudes
        // comparable between rates. The sum is 0 for a two-sample frame, where both points are the
        // window's zeros.
        for (int i = 0; i < frame; ++i)
            window[(size_t) i] = sum > 0.0 ? (float) (w[(size_t) i] * 1024.0 / sum) : 0.0f;
    }

    const int size = transformSizeFor (frame);
    // A 4096-point transform gives 4 bins per row and a half row of 2, so row 10 reads bins 38 to
    // 42 and row 11 bins 42 to 46. The shared edge bin leaves no gap for a tone between rows. The
    // last row ends at bin 2046, below the Nyquist bin 2048.
    const int binsPerRow = size / (2 * numBins);
    const int halfRow = binsPerRow / 2;
    juce::dsp::FFT fft (juce::roundToInt (std::log2 ((double) size)));
    // The in-place transform needs room for twice its size.
    std::vector<float> work ((size_t) (2 * size));

    // A positive start keeps the logarithm finite for silence, where maxLog comes to about -9.7.
    float largest = 1.0e-10f;
    result.columns.resize ((size_t) count);
    result.columnStarts.resize ((size_t) count);
    result.frameCount = grid.frames;
    result.frameSamples = frame;

    // With 5000 frames and 2048 columns, column 1 shows frame 2 and column 2047 frame 4997. With
    // 2048 frames or fewer, each column shows its own frame.
    for (int k = 0; k < count; ++k)
    {
        if (cancel != nullptr && cancel->load())
            return {};
        // Column k shows frame trunc (k x frames / count), so the columns spread evenly over a long recording.
        const auto start = grid.startOf ((std::int64_t) k * grid.frames / count);
        result.columnStarts[(size_t) k] = start;
        // Only the frames shown are mixed to mono, never the whole recording (which may be hours long); samples
        // past the recording's end are digital silence.
        std::fill (work.begin(), work.end(), 0.0f);
        // The buffer still held the previous column's spectrum, hence the fill first. What lies
        // beyond the mixed samples stays zero and serves as the padding up to the transform size.
        labMonoMixInto (recording, (int) start, (int) std::clamp<juce::int64> (length - start, 0, frame), work.data());
        juce::FloatVectorOperations::multiply (work.data(), window.data(), frame);
        fft.performFrequencyOnlyForwardTransform (work.data());

        auto& column = result.columns[(size_t) k];
        for (int row = 0; row < numBins; ++row)
        {
            float m = 0.0f;
            for (int bin = row * binsPerRow - halfRow; bin <= row * binsPerRow + halfRow; ++bin)
                m = std::max (m, work[(size_t) std::abs (bin)]); // a negative frequency mirrors its positive one
            column[(size_t) row] = m;
            largest = std::max (largest, m);
        }
    }

    result.maxLog = std::log10 (largest + 1.0e-10f);
    return result;
}

// The four stops sit at 0, 0.3, 0.6 and 1, so e = 0.45 is halfway between the second and third.
juce::Colour LabSpectrogram::rampColour (float e, bool warm) noexcept
{
    const juce::Colour stops[2][4] = {
        { juce::Colour (0xFF0A0A18), juce::Colour (0xFF2244AA), juce::Colour (0xFF40C8E0), juce::Colour (0xFFE8E4F0) },
        { juce::Colour (0xFF0A0A04), juce::Colour (0xFF8B6600), juce::Colour (0xFFFFD700), juce::Colour (0xFFFFF8E8) },
    };
    const auto& s = stops[warm ? 1 : 0];

    if (e < 0.3f)
        return s[0].interpolatedWith (s[1], e / 0.3f);
    if (e < 0.6f)
        return s[1].interpolatedWith (s[2], (e - 0.3f) / 0.3f);
    if (e >= 1.0f)
        return s[3]; // the framework's interpolation rounds one step short of its end colour
    return s[2].interpolatedWith (s[3], (e - 0.6f) / 0.4f);
}

juce::Image LabSpectrogram::render (bool warm, const std::atomic<bool>* cancel) const
{
    if (columns.empty())
        return {};

    juce::Image image (juce::Image::ARGB, (int) columns.size(), numBins, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    // Four decades of magnitude are 80 dB; anything lower gets the darkest colour. The scale
    // follows each recording's own maximum, so a quiet recording uses the full ramp too.
    const auto floor = maxLog - 4.0f;

    for (int i = 0; i < (int) columns.size(); ++i)
    {
        if (cancel != nullptr && cancel->load())
            return {};
        for (int j = 0; j < numBins; ++j)
        {
            const auto level = std::log10 (columns[(size_t) i][(size_t) j] + 1.0e-10f);
            // A magnitude a tenth of the largest lies 3 decades above the floor and gives e =
            // 0.75.
            const auto e = juce::jlimit (0.0f, 1.0f, (level - floor) * 0.25f);
            // Image rows count downwards, so row 0 goes to the bottom line.
            pixels.setPixelColour (i, numBins - 1 - j, rampColour (e, warm));
        }
    }

    return image;
}

} // namespace veldranix::audio_lab
