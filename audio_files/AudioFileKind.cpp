#include "audio_files/AudioFileKind.h"

#include "audio_files/ChunkedAudio.h"

namespace veldranix::audio_files
{

namespace
{
    /** The kind that a framework reader's format name stands for ("WAV file", "AIFF file", "FLAC file",
        "Ogg-Vorbis file", "MP3 file"): the one place where the framework's names are read. */
    AudioFileKind kindNamed (const juce::String& formatName)
    {
        if (formatName.startsWithIgnoreCase ("WAV"))
            return AudioFileKind::wav;
        if (formatName.startsWithIgnoreCase ("AIFF"))
            return AudioFileKind::aiff;
        if (formatName.startsWithIgnoreCase ("FLAC"))
            return AudioFileKind::flac;
        if (formatName.startsWithIgnoreCase ("Ogg"))
            return AudioFileKind::oggVorbis;
        if (formatName.startsWithIgnoreCase ("MP3"))
            return AudioFileKind::mpeg;
        return AudioFileKind::none;
    }
} // namespace

AudioFileKind kindOf (const juce::AudioFormat& format) { return kindNamed (format.getFormatName()); }

AudioFileKind kindOf (const juce::AudioFormatReader& reader) { return kindNamed (reader.getFormatName()); }

AudioFileKind kindNamedByFirstBytes (juce::InputStream& stream, std::int64_t tagsEnd)
{
    using Chunks = ChunkedAudio;
    std::uint8_t header[12] {};
    if (! Chunks::readAt (stream, 0, header, 12))
        return AudioFileKind::none;

    if ((Chunks::is (header, "RIFF") || Chunks::is (header, "RF64") || Chunks::is (header, "BW64"))
        && Chunks::is (header + 8, "WAVE"))
        return AudioFileKind::wav;
    if (Chunks::is (header, "FORM") && (Chunks::is (header + 8, "AIFF") || Chunks::is (header + 8, "AIFC")))
        return AudioFileKind::aiff;
    if (Chunks::is (header, "fLaC"))
        return AudioFileKind::flac;
    if (Chunks::is (header, "OggS"))
        return AudioFileKind::oggVorbis;
    if (header[0] == 'I' && header[1] == 'D' && header[2] == '3')
    {
        // A tagger may put ID3v2 tags before a FLAC or Ogg stream too: what follows them decides.
        std::uint8_t after[4] {};
        const bool read = Chunks::readAt (stream, tagsEnd, after, 4);
        return read && Chunks::is (after, "fLaC")
                   ? AudioFileKind::flac
                   : (read && Chunks::is (after, "OggS") ? AudioFileKind::oggVorbis : AudioFileKind::mpeg);
    }
    if (header[0] == 0xFF && (header[1] & 0xE0) == 0xE0)
        return AudioFileKind::mpeg;
    return AudioFileKind::none;
}

bool isUncompressed (AudioFileKind kind) noexcept { return kind == AudioFileKind::wav || kind == AudioFileKind::aiff; }

} // namespace veldranix::audio_files
