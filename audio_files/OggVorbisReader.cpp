#include "audio_files/OggVorbisReader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace veldranix::audio_files
{

namespace
{
    juce::InputStream& inputOf (void* source) { return *static_cast<juce::InputStream*> (source); }

    size_t readOgg (void* destination, size_t size, size_t count, void* source)
    {
        const auto bytes = std::min<size_t> (size * count, 1 << 20);
        const auto read = size > 0 ? inputOf (source).read (destination, (int) bytes) : 0;
        return read > 0 ? (size_t) read / size : 0;
    }

    int seekOgg (void* source, ogg_int64_t offset, int whence)
    {
        auto& input = inputOf (source);
        if (whence == SEEK_CUR)
            offset += input.getPosition();
        else if (whence == SEEK_END)
            offset += input.getTotalLength();
        return offset >= 0 && offset <= input.getTotalLength() && input.setPosition (offset) ? 0 : -1;
    }

    long tellOgg (void* source) { return (long) inputOf (source).getPosition(); }
} // namespace

struct OggVorbisReader::Decoder
{
    OggVorbis_File file {};
    bool open = false;
    std::unique_ptr<juce::InputStream> partBytes; // the bytes of the part, where the file has more than one
    size_t part = 0;                              // the part being decoded

    ~Decoder() { close(); }

    void close()
    {
        if (open)
            ov_clear (&file);
        open = false;
        partBytes.reset();
    }

    /** Opens a part of the stream (from the start of the part at starts[index] to the next one's, or the end)
        from its start, as a seekable file (the decoder finds each link of the chain it holds). */
    bool openPart (juce::InputStream& input, const std::vector<std::int64_t>& starts, size_t index)
    {
        close();
        part = index;
        auto* source = &input;
        if (starts.size() > 1)
        {
            const auto end = index + 1 < starts.size() ? starts[index + 1] : input.getTotalLength();
            partBytes = std::make_unique<juce::SubregionStream> (&input, starts[index], end - starts[index], false);
            source = partBytes.get();
        }
        const ov_callbacks callbacks { readOgg, seekOgg, nullptr, tellOgg };
        open = source->setPosition (0) && ov_open_callbacks (source, &file, nullptr, 0, callbacks) == 0;
        return open;
    }
};

OggVorbisReader::OggVorbisReader (std::unique_ptr<juce::InputStream> source)
    : juce::AudioFormatReader (nullptr, "Ogg-Vorbis file"), stream (std::move (source)),
      decoder (std::make_unique<Decoder>())
{
}

OggVorbisReader::~OggVorbisReader() = default;

std::unique_ptr<juce::AudioFormatReader> OggVorbisReader::open (std::unique_ptr<juce::InputStream> stream,
                                                                std::int64_t frames,
                                                                const std::vector<std::int64_t>& restarts)
{
    std::unique_ptr<OggVorbisReader> reader (new OggVorbisReader (std::move (stream)));
    reader->partStarts.push_back (0);
    reader->partStarts.insert (reader->partStarts.end(), restarts.begin(), restarts.end());
    if (! reader->decoder->openPart (*reader->stream, reader->partStarts, 0))
        return {};
    const auto* info = ov_info (&reader->decoder->file, -1);
    if (info == nullptr || info->channels < 1)
        return {};
    reader->numChannels = (unsigned int) info->channels;
    reader->sampleRate = (double) info->rate;
    reader->bitsPerSample = 16;
    reader->usesFloatingPointData = true;
    reader->lengthInSamples = std::max<std::int64_t> (0, frames);
    return reader;
}

int OggVorbisReader::decode (int* const* channels, int numDestChannels, int offset, int count)
{
    int done = 0;
    while (done < count && decoder->open)
    {
        float** pcm = nullptr;
        int link = 0;
        const auto got = ov_read_float (&decoder->file, &pcm, count - done, &link);
        // The end of a part: the next one follows.
        if (got == 0 && decoder->part + 1 < partStarts.size())
        {
            if (! decoder->openPart (*stream, partStarts, decoder->part + 1))
                break;
            continue;
        }
        if (got <= 0)
            break; // the end, or damage that the walk over the pages has refused before

        for (int ch = 0; ch < std::min (numDestChannels, (int) numChannels); ++ch)
            if (channels != nullptr && channels[ch] != nullptr)
                std::memcpy (channels[ch] + offset + done, pcm[ch], (size_t) got * sizeof (float));
        done += (int) got;
        decoded += got;
    }
    return done;
}

bool OggVorbisReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    // Back to the start for a read before the decoder's place; the frames up to the read's start are dropped.
    if (startSampleInFile < decoded || ! decoder->open)
    {
        decoded = 0;
        if (! decoder->openPart (*stream, partStarts, 0))
            return false;
    }
    while (decoded < startSampleInFile)
        if (decode (nullptr, 0, 0, (int) std::min<std::int64_t> (startSampleInFile - decoded, 4096)) == 0)
            break;

    // What the stream does not hold is silence (a read beyond its end).
    const auto got =
        decoded == startSampleInFile ? decode (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples) : 0;
    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destSamples[ch] != nullptr)
            std::fill_n (destSamples[ch] + startOffsetInDestBuffer + got, numSamples - got, 0);
    // A part of the stream that the decoder could not open ends the reading as failed, never as silence.
    return decoder->open;
}

} // namespace veldranix::audio_files
