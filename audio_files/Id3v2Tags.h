#pragma once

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

    /** Where the bytes after the ID3v2 tags at the start of a stream begin (0 when there is none): one tag, or one
        after another, each with a footer or none, up to one whose size is not synchsafe. */
    static std::int64_t end (juce::InputStream& stream);

    /** A FLAC or Ogg file's stream from where its audio stream starts: past the ID3v2 tags before it, which the
        decoder would otherwise have to find its way through (the FLAC decoder takes a tag's footer for damage, the
        walk over Ogg pages bytes that are no page). The stream itself where no tag comes first. */
    static std::unique_ptr<juce::InputStream> skipped (std::unique_ptr<juce::InputStream> stream);
};

} // namespace veldranix::audio_files
