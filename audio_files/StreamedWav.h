#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace veldranix::audio_files
{

/** The sizes that a writer of a stream (a pipe, a socket: nothing it can seek back into) leaves in a
    WAV header (and an AIFF one, see hasUnknownAiffSoundSize) because it cannot know the length when it
    writes them:

    - 0xFFFFFFFF as the RIFF and the "data" size (ffmpeg and most streaming writers);
    - the largest whole frames within 0x7FFFF000 bytes as the "data" size, and a RIFF size that
      counts them (sox);
    - in an RF64 file, 0 as the 64-bit RIFF and audio sizes of the "ds64" chunk, with 0xFFFFFFFF as
      the "data" chunk's own size (ffmpeg).

    The audio of such a file runs from its "data" chunk to the end of the file. */
class StreamedWav
{
public:
    /** Whether a RIFF file's "data" chunk of dataBytes, whose audio starts at dataStart, marks a length
        its writer did not know: a streaming writer's size, with a RIFF size that is the same marker or
        ends with that chunk. blockAlign is the bytes of one frame (0 when not known). */
    static bool hasUnknownDataSize (std::uint32_t dataBytes, std::uint32_t riffBytes, int blockAlign,
                                    std::int64_t dataStart);

    /** The same for an RF64 file: the "ds64" chunk's audio size is 0 and the "data" chunk's own
        size is 0xFFFFFFFF. */
    static bool hasUnknownRf64DataSize (std::uint64_t ds64DataBytes, std::uint32_t dataBytes);

    /** Whether an AIFF file's sound chunk ("SSND") of soundBytes, at soundChunkStart, marks a length its writer
        did not know, after a common chunk of commonFrames frames of bytesPerFrame: a FORM and sound size of 0
        (ffmpeg), or the whole frames within 0x7F000000 bytes as the common chunk's frames, counted by the sound
        chunk, with a FORM that ends with it (sox). Its audio then runs to the end of the file. */
    static bool hasUnknownAiffSoundSize (std::uint32_t formBytes, std::uint32_t commonFrames, int bytesPerFrame,
                                         std::uint32_t soundBytes, std::int64_t soundChunkStart);

    /** A stream of the same bytes as source but for the given header bytes, which read as replaced. */
    static std::unique_ptr<juce::InputStream> withHeaderBytes (std::unique_ptr<juce::InputStream> source,
                                                               std::int64_t position, std::vector<std::uint8_t> bytes);
};

} // namespace veldranix::audio_files
