/*
 * Serves one mono stream of samples from a multichannel buffer, a borrowed array or an owned
 * vector. The constructor picks the storage and fixes the length; contiguous() then tells the
 * readers whether the samples can be used where they lie or must be mixed. read() clips to the
 * length before it touches the storage, and samplesAt() hands out a direct pointer where it can
 * and falls back on read().
 */
#include "audio_doctor/engine/MonoSignal.h"

namespace veldranix::audio_doctor
{

MonoSignal::MonoSignal (const juce::AudioBuffer<float>& buffer)
    : source (&buffer), length (std::max (buffer.getNumSamples(), 0))
{
}

// A null array gives an empty signal whatever sampleCount says, so no read reaches the pointer.
MonoSignal::MonoSignal (const float* samples, std::int64_t sampleCount)
    : borrowed (samples), length (samples != nullptr ? std::max<std::int64_t> (sampleCount, 0) : 0)
{
}

// owned is declared before length and so is initialised first: size() counts the moved samples.
MonoSignal::MonoSignal (std::vector<float> samples)
    : owned (std::move (samples)), length (static_cast<std::int64_t> (owned.size()))
{
}

const float* MonoSignal::contiguous() const noexcept
{
    if (source != nullptr)
        return source->getNumChannels() == 1 ? source->getReadPointer (0) : nullptr;
    if (borrowed != nullptr)
        return borrowed;
    return owned.data();
}

void MonoSignal::read (std::int64_t start, int count, float* dest) const
{
    jassert (start >= 0);
    // With length 1000, start 900 and count 256, 100 samples are available and the last 156 of
    // dest become zero. A start past the end gives 0.
    const auto available = static_cast<int> (juce::jlimit<std::int64_t> (0, std::max (count, 0), length - start));
    std::fill (dest + available, dest + std::max (count, 0), 0.0f);
    if (available <= 0)
        return;

    if (const float* direct = contiguous())
    {
        std::copy (direct + start, direct + start + available, dest);
        return;
    }

    // source is set here: without it, contiguous() is null only for an empty signal, which has
    // returned above.
    const int channels = source->getNumChannels();
    if (channels <= 0)
    {
        std::fill (dest, dest + available, 0.0f);
        return;
    }

    const float gain = 1.0f / static_cast<float> (channels);
    if (channels == 2)
    {
        // Every analysis reads a stereo file's mix this way, several times over: in one pass
        // rather than a copy and an add. The same two products and one sum in single precision.
        const float* left = source->getReadPointer (0) + start;
        const float* right = source->getReadPointer (1) + start;
        for (int i = 0; i < available; ++i)
            dest[i] = left[i] * gain + right[i] * gain;
        return;
    }

    juce::FloatVectorOperations::copyWithMultiply (dest, source->getReadPointer (0) + start, gain, available);
    for (int ch = 1; ch < channels; ++ch)
        juce::FloatVectorOperations::addWithMultiply (dest, source->getReadPointer (ch) + start, gain, available);
}

const float* MonoSignal::samplesAt (std::int64_t start, int count, float* scratch) const
{
    // A run that passes the end goes through read() even when the samples are contiguous, because
    // only read() pads with zeros.
    if (const float* direct = contiguous(); direct != nullptr && start >= 0 && start + count <= length)
        return direct + start;
    read (start, count, scratch);
    return scratch;
}

void MonoSignal::addTo (std::vector<float>& dest) const
{
    forEachBlock (0, length,
                  [&dest] (const float* samples, std::int64_t first, std::int64_t count)
                  {
        // first counts from the start of the signal, so each block lands at its own place in dest.
        float* out = dest.data() + first;
        for (std::int64_t i = 0; i < count; ++i)
            out[i] += samples[i];
    });
}

} // namespace veldranix::audio_doctor
