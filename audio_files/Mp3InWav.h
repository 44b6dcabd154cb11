#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace veldranix::audio_files
{

/** A WAV file that wraps MP3 frames (format tag 0x55, as ffmpeg -c:a copy -f wav and older tools write them): its
    audio is the MP3 frames of its "data" chunk, read as an MP3 file of those frames alone is read. Runs on any
    thread. */
class Mp3InWav
{
public:
    /** The format tag of MPEG Layer III audio in a WAV file's "fmt " chunk. */
    static constexpr int formatTag = 0x55;

    /** Where the MP3 frames of a RIFF/WAVE stream whose format is formatTag lie (the "data" chunk's bytes, up to
        the end of the file where the chunk declares more or nothing); nothing for any other stream. Each step of
        the walk over the chunks moves on by at least a chunk's header, and it ends with the file. */
    static std::optional<juce::Range<std::int64_t>> framesIn (juce::InputStream& stream);
};

} // namespace veldranix::audio_files
