#pragma once

#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The one reading of the ID3v2 tags that taggers put before an MP3, FLAC or Ogg stream. */
struct Id3v2Tags
{
    /** The bytes of the ID3v2 tag that starts with these ten ("ID3", version (2 bytes), flags, and a 28-bit synchsafe
        size, followed by a 10-byte footer when flag 0x10 is set); 0 when they start no tag, -1 when they start one
        whose size is not synchsafe. */
    static std::int64_t tagBytes (const std::uint8_t* firstTen) noexcept;

    /** Where the ID3v2 tags at the start of a stream end. */
    struct Walk
    {
        std::int64_t end = 0; // where the bytes after the tags begin (0 when there is none)
        bool stopped = false; // the caller's stop request ended the walk
    };

    /** Walks the ID3v2 tags at the start of the stream: one tag, or one after another, each with a footer or none, up
        to one whose size is not synchsafe or that does not end within the stream. The stream is read in blocks (a
        file may begin with millions of tags), the walk shows its share of the stream's bytes and asks control's stop
        request as it goes. */
    static Walk walk (juce::InputStream& stream, const ReadControl& control = {});

    /** Where the bytes after the ID3v2 tags at the start of a stream begin (the walk's end, unasked). */
    static std::int64_t end (juce::InputStream& stream);

    /** The stream from start on (where the tags before an audio stream end), as a stream that owns it: a FLAC or Ogg
        stream past the ID3v2 tags before it, which its decoder would otherwise have to find its way through (the FLAC
        decoder takes a tag's footer for damage, the walk over Ogg pages bytes that are no page). The stream itself
        where start is 0 or at its end. */
    static std::unique_ptr<juce::InputStream> from (std::unique_ptr<juce::InputStream> stream, std::int64_t start);
};

} // namespace veldranix::audio_files
