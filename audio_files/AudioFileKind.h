#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace veldranix::audio_files
{

/** The formats read here, each by the framework's reader of its kind. */
enum class AudioFileKind
{
    none,
    wav,       // WAV, RF64, BW64
    aiff,      // AIFF, AIFF-C
    flac,      // FLAC, also behind ID3v2 tags
    oggVorbis, // Ogg Vorbis, also behind ID3v2 tags
    mpeg       // MPEG audio: MP3, Layer I and II
};

/** The kind that a framework format reads. */
AudioFileKind kindOf (const juce::AudioFormat& format);

/** The kind of file that a reader reads (a reader made here: the framework's own, or one that reads through it). */
AudioFileKind kindOf (const juce::AudioFormatReader& reader);

/** The one kind that a stream's first bytes name (past the ID3v2 tags that end at tagsEnd, where a FLAC or Ogg stream
    may follow them as well as MPEG audio), or none. */
AudioFileKind kindNamedByFirstBytes (juce::InputStream& stream, std::int64_t tagsEnd);

/** Whether files of the kind hold their frames uncompressed, each at a fixed place (WAV, AIFF). */
bool isUncompressed (AudioFileKind kind) noexcept;

} // namespace veldranix::audio_files
