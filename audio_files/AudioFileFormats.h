#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_files
{

/** The audio file formats this platform reads: WAV, AIFF, FLAC, Ogg Vorbis and MP3, through the
    framework's own readers. There is no platform media decoder, so M4A (AAC, ALAC) and CAF files
    are read nowhere. */
class AudioFileFormats
{
public:
    /** The file patterns of the readable formats ("*.wav;*.aiff;..."), each also in upper case,
        since file names are case-sensitive here ("KICK.WAV"), joined with ";". */
    static juce::String readableWildcards();

    /** For a file whose extension names a format that no reader here decodes (".m4a", ".m4b",
        ".aac", ".alac", ".caf", any letter case), the message that says so:
        "M4A (AAC/ALAC) audio is not supported on this platform: there is no decoder for it here."
        Empty for every other file. */
    static juce::String unsupportedFormatMessage (const juce::File& file);
};

} // namespace veldranix::audio_files
