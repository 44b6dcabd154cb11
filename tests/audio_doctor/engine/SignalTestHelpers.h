#pragma once

// Independent measurements for the generator tests: nothing here uses the generator code.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <vector>

namespace signal_test
{

/** Amplitude of a sinusoid at hz in samples [start, start + count): 2 |DFT| / count. Exact for a
    sinusoid with a whole number of cycles in the window. */
inline double amplitudeAt (const float* x, int start, int count, double hz, double sampleRate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    std::complex<double> sum;
    for (int i = 0; i < count; ++i)
        sum += (double) x[start + i] * std::polar (1.0, -w * i);
    return 2.0 * std::abs (sum) / count;
}

/** Mean power at hz over Hann-windowed segments of segmentLength samples. */
inline double averagedPowerAt (const float* x, int n, int segmentLength, double hz, double sampleRate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    double total = 0.0;
    int segments = 0;
    for (int start = 0; start + segmentLength <= n; start += segmentLength)
    {
        std::complex<double> sum;
        for (int i = 0; i < segmentLength; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / segmentLength);
            sum += hann * (double) x[start + i] * std::polar (1.0, -w * i);
        }
        total += std::norm (sum);
        ++segments;
    }
    return segments > 0 ? total / segments : 0.0;
}

/** Times (in samples, interpolated) of upward zero crossings in [start, end). */
inline std::vector<double> upwardCrossings (const float* x, int start, int end)
{
    std::vector<double> times;
    for (int i = std::max (start, 1); i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back (i - 1 + (double) -x[i - 1] / ((double) x[i] - (double) x[i - 1]));
    return times;
}

/** Frequency from the upward zero crossings of [start, end). */
inline double zeroCrossingFrequency (const float* x, int start, int end, double sampleRate)
{
    const auto t = upwardCrossings (x, start, end);
    if (t.size() < 2)
        return 0.0;
    return (double) (t.size() - 1) * sampleRate / (t.back() - t.front());
}

inline double rms (const float* x, int start, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) x[start + i] * x[start + i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

inline double peak (const float* x, int start, int count)
{
    double p = 0.0;
    for (int i = 0; i < count; ++i)
        p = std::max (p, (double) std::abs (x[start + i]));
    return p;
}

inline bool channelsEqual (const juce::AudioBuffer<float>& b, int c1, int c2)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (c1, i) != b.getSample (c2, i))
            return false;
    return true;
}

inline bool buffersEqual (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}

} // namespace signal_test
