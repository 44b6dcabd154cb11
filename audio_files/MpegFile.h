#pragma once

#include "audio_files/ReadControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The reading of an MPEG audio file, its frames walked (see scanMpegStream) before a reader is given them. Runs on
    any thread. */
struct MpegFile
{
    /** Most frames one byte of an MP3 file can hold: its lowest bit rates hold about 24 frames a byte. */
    static constexpr std::int64_t maxFramesPerByte = 64;

    /** A reader of an MPEG audio stream (MP3, and Layer I and II): its frames alone (no tag, no header frame, no
        bytes between frames) are decoded, each whole and checked (see MpegReader); its length is theirs, and where
        the header frame records the encoder's delay and padding, it reads the encoded audio alone (see
        findMp3EncodedAudio), in every reader. The stream's frames are looked for from start on (where the ID3v2 tags
        before them end). Null with the reason in refused when the stream is not read: where bytes that are no frame
        lie between its frames (see MpegStreamLayout::brokenAfterFrames), naming the time. The format is not used
        (the decoding is MpegFrameDecoder's). */
    static std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormat& format,
                                                                  std::unique_ptr<juce::InputStream> stream,
                                                                  std::int64_t start, juce::String& refused,
                                                                  const ReadControl& control);
};

} // namespace veldranix::audio_files
