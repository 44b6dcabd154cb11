/*
 * Finds where the MP3 bytes of a WAV file lie by walking the file's chunks and reading little more
 * than their headers, so that the caller can read that range as MP3 data.
 */
#include "audio_files/Mp3InWav.h"

#include <cstring>

namespace veldranix::audio_files
{

std::optional<juce::Range<std::int64_t>> Mp3InWav::framesIn (juce::InputStream& stream)
{
    const auto fileBytes = stream.getTotalLength();
    std::uint8_t header[12] {};
    if (! stream.setPosition (0) || stream.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return std::nullopt;

    bool mp3 = false;
    for (std::int64_t position = 12; position + 8 <= fileBytes;)
    {
        std::uint8_t chunk[10] {};
        if (! stream.setPosition (position) || stream.read (chunk, 8) != 8)
            break;
        const auto length = (std::int64_t) juce::ByteOrder::littleEndianInt (chunk + 4);
        const auto start = position + 8;

        // The format has to be known before "data" is met, since the walk ends there: a "data"
        // chunk that comes before any "fmt " chunk gives nothing.
        if (std::memcmp (chunk, "fmt ", 4) == 0)
            mp3 = length >= 2 && stream.read (chunk + 8, 2) == 2
                  && juce::ByteOrder::littleEndianShort (chunk + 8) == formatTag;
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (! mp3)
                return std::nullopt;
            // A writer that could not give the length (to a pipe) leaves it 0 or larger than the file: the frames
            // run to its end.
            const auto end = length == 0 || length > fileBytes - start ? fileBytes : start + length;
            return juce::Range<std::int64_t> (start, end);
        }
        // An odd chunk is followed by a pad byte: one of 5 bytes at 12 has its next header at 26,
        // not 25.
        position = start + length + (length & 1);
    }
    return std::nullopt;
}

} // namespace veldranix::audio_files
