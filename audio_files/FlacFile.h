#pragma once

#include "audio_files/CheckedAudioFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The checks of a FLAC stream made before a reader is given it. The framework's reader trusts the
    STREAMINFO block: it reads its total as the length (as silence where the frames end before it, not
    at all past it), puts silence in place of a frame it cannot decode, sizes every sample by its bits,
    and reads the frames in the order they come. So every frame of the stream is walked here, checked
    against its checksums, its header's format and its number, and the stream is refused, the same for
    every reader, where:

    - another FLAC stream follows (files joined end to end);
    - a frame cannot be decoded (damaged), or holds other bits, channels or a rate than STREAMINFO;
    - frames are missing, repeated or out of order (each frame's number, or its first sample's, follows
      the one before; the first may be any, as in a stream cut from a longer one);
    - STREAMINFO declares more frames than the frames hold (a file cut short), more than a valid stream
      of the file's bytes can hold, or more than the reader that opens it can hold.

    A STREAMINFO total of 0 (unknown: a stream written to a pipe) or one below the frames' is read as the
    frames hold it: the reader's stream then gives the frames' total in STREAMINFO. Frames cut short by
    the end of the file count for nothing, and bytes after the last frame (a tag) are no damage. Runs on
    any thread; the walk asks its ReadControl as it goes. */
class FlacFile
{
public:
    /** Most frames that a FLAC file of the given bytes and channels can hold. */
    static std::int64_t mostFrames (std::int64_t fileBytes, std::int64_t channels);

    /** Checks the stream (from its "fLaC"), which starts fileBytes - its length into the file, for a reader that
        holds what holds says. Empty when a reader may be given it: stream is then the stream to give it, and
        frames the frames its audio holds (-1 where its STREAMINFO could not be read: the reader decides). Else
        why not. */
    static juce::String check (std::unique_ptr<juce::InputStream>& stream, std::int64_t fileBytes,
                               CheckedAudioFile::Holds holds, const ReadControl& control, std::int64_t& frames);
};

} // namespace veldranix::audio_files
