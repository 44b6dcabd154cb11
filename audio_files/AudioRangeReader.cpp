/*
 * Presents a stretch of a source reader as a reader counted from 0. Each read is cut to the range,
 * then to what the source holds, and moveSourceTo decodes up to the wanted sample before the
 * caller's buffers are filled. Reads share sourcePosition and the scratch buffers, so two threads
 * must not read one instance at once.
 */
#include "audio_files/AudioRangeReader.h"

#include <algorithm>
#include <limits>

namespace veldranix::audio_files
{

// The base is built first, so the format name is taken before the source is moved from; its stream
// is null because the source keeps its own.
AudioRangeReader::AudioRangeReader (std::unique_ptr<juce::AudioFormatReader> sourceReader, std::int64_t firstSample,
                                    std::int64_t rangeLength)
    : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()), source (std::move (sourceReader)),
      first (std::max<std::int64_t> (0, firstSample))
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    lengthInSamples = std::max<std::int64_t> (0, rangeLength);
    metadataValues = source->metadataValues;

    const auto channels = (size_t) std::max (1u, numChannels);
    scratch.calloc (channels * scratchSamples);
    scratchChannels.calloc (channels);
    for (size_t ch = 0; ch < channels; ++ch)
        scratchChannels[ch] = scratch.get() + ch * scratchSamples;
}

bool AudioRangeReader::moveSourceTo (std::int64_t position)
{
    if (position < sourcePosition)
        sourcePosition = 0;

    // From 0 to 10000 this drops blocks of 4096, 4096 and 1808 samples.
    while (sourcePosition < position)
    {
        const auto count = (int) std::min<std::int64_t> (scratchSamples, position - sourcePosition);
        if (! source->readSamples (scratchChannels.get(), (int) source->numChannels, 0, sourcePosition, count))
            return false;
        sourcePosition += count;
    }
    return true;
}

bool AudioRangeReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes what lies past the range and shortens numSamples to the rest.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    // What lies beyond the source's end is silence.
    const auto position = first + startSampleInFile;
    // With 1000 source samples, a position of 980 and 64 wanted, held is 20 and 44 zeros follow.
    const auto held = (int) std::clamp<std::int64_t> (source->lengthInSamples - position, 0, numSamples);
    if (held < numSamples)
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destSamples[ch] != nullptr)
                std::fill_n (destSamples[ch] + startOffsetInDestBuffer + held, numSamples - held, 0);
    // Leaves before the source is moved, so sourcePosition stays true.
    if (held == 0)
        return true;

    if (! moveSourceTo (position)
        || ! source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, position, held))
    {
        sourcePosition =
            std::numeric_limits<std::int64_t>::max(); // not known: the next read starts from the source's start
        return false;
    }
    sourcePosition = position + held;
    return true;
}

} // namespace veldranix::audio_files
