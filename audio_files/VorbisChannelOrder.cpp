#include "audio_files/VorbisChannelOrder.h"

#include "audio_files/AudioFileKind.h"

#include <array>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    /** For each layout of 3 to 8 channels, the Vorbis channel of each channel in WAV order. */
    constexpr std::array<std::array<int, 8>, 6> vorbisChannels { {
        { 0, 2, 1 },                // L R C                       from L C R
        { 0, 1, 2, 3 },             // L R Lb Rb                   (the same)
        { 0, 2, 1, 3, 4 },          // L R C Lb Rb                 from L C R Lb Rb
        { 0, 2, 1, 5, 3, 4 },       // L R C LFE Lb Rb             from L C R Lb Rb LFE
        { 0, 2, 1, 6, 5, 3, 4 },    // L R C LFE Cb Ls Rs          from L C R Ls Rs Cb LFE
        { 0, 2, 1, 7, 5, 6, 3, 4 }, // L R C LFE Lb Rb Ls Rs       from L C R Ls Rs Lb Rb LFE
    } };

    bool isReordered (int channels) noexcept { return channels >= 3 && channels <= 8 && channels != 4; }

    /** The source's channels handed out in WAV order: each read passes the caller's channels to the source in its
        own order, so nothing is copied. */
    class ReorderedReader final : public juce::AudioFormatReader
    {
    public:
        explicit ReorderedReader (std::unique_ptr<juce::AudioFormatReader> sourceReader)
            : juce::AudioFormatReader (nullptr, sourceReader->getFormatName()), source (std::move (sourceReader))
        {
            sampleRate = source->sampleRate;
            bitsPerSample = source->bitsPerSample;
            numChannels = source->numChannels;
            usesFloatingPointData = source->usesFloatingPointData;
            lengthInSamples = source->lengthInSamples;
            metadataValues = source->metadataValues;
            sourceChannels.resize (numChannels);
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            const int channels = (int) numChannels;
            std::fill (sourceChannels.begin(), sourceChannels.end(), nullptr);
            for (int ch = 0; ch < std::min (numDestChannels, channels); ++ch)
                sourceChannels[(size_t) VorbisChannelOrder::vorbisChannelFor (ch, channels)] = destSamples[ch];

            const bool read = source->readSamples (sourceChannels.data(), channels, startOffsetInDestBuffer,
                                                   startSampleInFile, numSamples);
            for (int ch = channels; ch < numDestChannels; ++ch)
                if (destSamples[ch] != nullptr)
                    std::fill_n (destSamples[ch] + startOffsetInDestBuffer, numSamples, 0);
            return read;
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> source;
        std::vector<int*> sourceChannels;
    };
} // namespace

int VorbisChannelOrder::vorbisChannelFor (int wavChannel, int channels) noexcept
{
    if (! isReordered (channels) || wavChannel < 0 || wavChannel >= channels)
        return wavChannel;
    return vorbisChannels[(size_t) (channels - 3)][(size_t) wavChannel];
}

std::unique_ptr<juce::AudioFormatReader>
VorbisChannelOrder::inWavOrder (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr || kindOf (*reader) != AudioFileKind::oggVorbis || ! isReordered ((int) reader->numChannels))
        return reader;
    return std::make_unique<ReorderedReader> (std::move (reader));
}

} // namespace veldranix::audio_files
