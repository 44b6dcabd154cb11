#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace veldranix::audio_doctor
{

/** A mono signal that the analyses read in blocks.

    A buffer is mixed from its channels as it is read, so a long file is not held a second time
    as its mono mix: each sample is the first channel times 1 / channels, plus each further
    channel times 1 / channels in channel order, in single precision (mono::mixInto writes the
    same samples). A one-channel buffer is its own mix and a buffer without channels reads as
    silence of its length. A mono array is read in place (borrowed: it must outlive the signal)
    or owned (a resampled source, a sum of stems).

    Reading is thread-safe: several threads may read one signal at the same time. */
class MonoSignal
{
public:
    /** Samples that forEachBlock hands over at a time when it has to mix them. */
    static constexpr int blockSize = 4096;

    MonoSignal() = default;

    /** The mix of a buffer's channels, read from the buffer (which must outlive the signal). */
    explicit MonoSignal (const juce::AudioBuffer<float>& buffer);

    /** A view of a temporary buffer would outlive it. */
    explicit MonoSignal (juce::AudioBuffer<float>&&) = delete;

    /** A borrowed mono array of length samples. */
    MonoSignal (const float* samples, std::int64_t length);

    /** An owned mono array. */
    explicit MonoSignal (std::vector<float> samples);

    std::int64_t size() const noexcept { return length; }

    /** The samples as they lie in memory when they need no mixing (an array or a one-channel
        buffer), else null. */
    const float* contiguous() const noexcept;

    /** Copies count samples from start (at least 0) into dest; samples past the end read as zero. */
    void read (std::int64_t start, int count, float* dest) const;

    /** The count samples from start (inside the signal): a pointer into the signal when its samples
        lie in memory, else scratch (of at least count samples) filled by read(). */
    const float* samplesAt (std::int64_t start, int count, float* scratch) const;

    /** Adds the whole signal onto dest (which holds at least size() samples). */
    void addTo (std::vector<float>& dest) const;

    /** Calls visit (samples, first, count) for consecutive runs of samples that cover [start, end)
        clipped to the signal, in order: one run when the samples lie in memory, blocks of at most
        blockSize samples otherwise. A visitor that returns bool stops the walk by returning false. */
    template <typename Visit>
    void forEachBlock (std::int64_t start, std::int64_t end, Visit&& visit) const
    {
        start = std::max<std::int64_t> (start, 0);
        end = std::min (end, length);
        if (start >= end)
            return;

        if (const float* direct = contiguous())
        {
            visit (direct + start, start, end - start);
            return;
        }

        std::array<float, blockSize> block;
        for (std::int64_t first = start; first < end; first += blockSize)
        {
            const auto count = static_cast<int> (std::min<std::int64_t> (blockSize, end - first));
            read (first, count, block.data());
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const float*, std::int64_t, std::int64_t>, bool>)
            {
                if (! visit (static_cast<const float*> (block.data()), first, static_cast<std::int64_t> (count)))
                    return;
            }
            else
            {
                visit (static_cast<const float*> (block.data()), first, static_cast<std::int64_t> (count));
            }
        }
    }

private:
    const juce::AudioBuffer<float>* source = nullptr;
    const float* borrowed = nullptr;
    std::vector<float> owned;
    std::int64_t length = 0;
};

} // namespace veldranix::audio_doctor
