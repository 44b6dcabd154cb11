#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The samples [first, first + length) of another reader, as a reader of their own that starts at 0:
    an MP3's encoded audio without the encoder's and the decoder's delay and the encoder's padding.
    The source is always read on from where it stands, never sought into: the samples before a read
    are decoded and dropped (from the source's start when a read goes back), so that a decoder whose
    output depends on what came before gives the samples of one read from its start, in every reader.
    Where the range reaches beyond the source's length (a decoder delay longer than the encoder's
    padding), it reads as silence. Its format name is the source's. */
class AudioRangeReader final : public juce::AudioFormatReader
{
public:
    AudioRangeReader (std::unique_ptr<juce::AudioFormatReader> source, std::int64_t first, std::int64_t length);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    /** Reads the source on up to position (from its start when it stands beyond), dropping what it reads. */
    bool moveSourceTo (std::int64_t position);

    std::unique_ptr<juce::AudioFormatReader> source;
    std::int64_t first = 0;
    std::int64_t sourcePosition = 0; // the source's next sample

    static constexpr int scratchSamples = 4096;
    juce::HeapBlock<int> scratch;
    juce::HeapBlock<int*> scratchChannels;
};

} // namespace veldranix::audio_files
