#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace veldranix::audio_files
{

/** A reader of an Ogg Vorbis stream that decodes it from its start, as a player and oggdec do, and never seeks
    by sample position: the framework's reader seeks to each read's start by the stream's positions, which a
    stream cut out of a longer one (ffmpeg -ss X -c copy) or one that starts beyond 0 counts otherwise than its
    audio, so that its audio was read out of place and in part twice. Here the samples before a read are decoded
    and dropped (from the stream's start when a read goes back), and every sample is where the decoder gives it.
    Its channels are in Vorbis order. Runs on any thread. */
class OggVorbisReader final : public juce::AudioFormatReader
{
public:
    /** A reader of the stream whose decoded audio holds frames frames (as OggVorbisPages counts them), or null when
        the decoder cannot open it. At each of the restarts (OggVorbisPages' byte offsets, where a link gives its
        stream the serial number of an earlier one) the decoder is opened anew: each part between them is decoded
        as a file of its own, one after another. */
    static std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream,
                                                          std::int64_t frames,
                                                          const std::vector<std::int64_t>& restarts = {});

    ~OggVorbisReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;

    explicit OggVorbisReader (std::unique_ptr<juce::InputStream> stream);

    /** Decodes count frames into the channels from offset on (nothing is kept where they are null); the frames
        decoded, fewer where the stream ends. */
    int decode (int* const* channels, int numDestChannels, int offset, int count);

    std::unique_ptr<juce::InputStream> stream;
    std::vector<std::int64_t> partStarts; // where each part of the stream begins (the first at 0)
    std::unique_ptr<Decoder> decoder;
    std::int64_t decoded = 0; // the frame the decoder gives next
};

} // namespace veldranix::audio_files
