#pragma once

#include "audio_files/ChunkedAudio.h"
#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_files
{

/** The checks of a AIFF or AIFF-C file's header made before a reader is given it. Runs on any thread. */
struct AiffFile
{
    /** Walks the chunks of an AIFF or AIFF-C file as the framework's reader does, and refuses the first whose declared
        size reaches beyond the file or whose format the readers cannot take. A file written to a pipe (see StreamedWav::hasUnknownAiffSoundSize)
        has its audio run to the end of the file: unknown says so, with the sizes the framework's reader must read
        in place of the ones left unknown (it stops at a FORM size of 0). */
    static bool checkChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                             UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error);
};

} // namespace veldranix::audio_files
