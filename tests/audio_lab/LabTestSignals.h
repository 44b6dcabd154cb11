#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace veldranix::audio_lab::test
{

/** Uniform white noise of the given peak amplitude, channel after channel from one seeded generator. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, int start, int end, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** A sine of the given amplitude on every channel. */
inline void fillSine (juce::AudioBuffer<float>& buffer, int start, int end, float amplitude, double cyclesPerSample)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            buffer.setSample (
                c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));
}

/** A loud tone (-9 dB RMS) with noise-only gaps: the gaps [start, end) hold noise 50 dB down only. */
inline juce::AudioBuffer<float> toneWithGaps (int channels, int length, std::initializer_list<juce::Range<int>> gaps)
{
    juce::AudioBuffer<float> buffer (channels, length);
    fillSine (buffer, 0, length, 0.5f, 0.0123);
    for (auto gap : gaps)
        fillNoise (buffer, gap.getStart(), gap.getEnd(), 0.005f, 77 + gap.getStart());
    return buffer;
}

/** RMS of one channel, accumulated in double. */
inline double channelRms (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    const auto* p = buffer.getReadPointer (channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += (double) p[i] * p[i];
    return buffer.getNumSamples() > 0 ? std::sqrt (sum / buffer.getNumSamples()) : 0.0;
}

inline bool buffersIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

} // namespace veldranix::audio_lab::test
