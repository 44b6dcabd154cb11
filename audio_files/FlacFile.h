#pragma once

#include "audio_files/CheckedAudioFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The opening of a FLAC stream. The framework's reader trusts the STREAMINFO block: it reads its total as the
    length (as silence where the frames end before it, not at all past it). Here the frames decide the length:
    the first frame's number and the last sound frame's (found from the end of the file, where a tag or a frame
    cut short by the end may follow) give the frames the stream holds, and the stream is refused, the same for
    every reader, where STREAMINFO declares more frames than a valid stream of the file's bytes can hold, more
    than the reader that opens it can hold, or more than the frames hold (a file cut short: the frames are then
    walked, so that frames out of place or of another format are named rather than taken for a cut). A total of
    0 (unknown: a stream written to a pipe) or one below the frames' is read as the frames hold it. Every other
    check of the frames is made as they are decoded (see FlacReader). Runs on any thread; the opening asks its
    ReadControl as it goes. */
class FlacFile
{
public:
    /** Most frames that a FLAC file of the given bytes and channels can hold. */
    static std::int64_t mostFrames (std::int64_t fileBytes, std::int64_t channels);

    /** A reader of the stream (from its "fLaC"), which starts fileBytes - its length into the file; null with the
        reason in problem (empty where no STREAMINFO can be read). What the reader that opens it can hold is asked of
        the frames counted, once the stream is open (see CheckedAudioFile), never of the total STREAMINFO declares. */
    static std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream,
                                                          std::int64_t fileBytes, const ReadControl& control,
                                                          juce::String& problem);
};

} // namespace veldranix::audio_files
