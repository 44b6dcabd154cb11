#pragma once

#include "audio_files/ChunkedAudio.h"
#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_files
{

/** The checks of a WAV or RF64 file's header made before a reader is given it. Runs on any thread. */
struct WavFile
{
    /** Walks the chunks of a WAV or RF64 file as the framework's reader does, and refuses the first
        whose declared size reaches beyond the file or whose format the readers cannot take. Every
        step moves on by at least a chunk header, and a chunk that would end beyond the file ends
        the walk, so the walk ends. audioStart is where the (last) audio chunk's bytes begin, or -1;
        unknown says whether that chunk's length was left unknown by a streaming writer. */
    static bool checkChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                             UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error);
};

} // namespace veldranix::audio_files
