#pragma once

#include "audio_files/Mp3Frames.h"
#include "audio_files/MpegFrameDecoder.h"
#include "audio_files/ReadControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace veldranix::audio_files
{

/** A reader of the frames of an MPEG audio stream (as scanMpegStream found them), each decoded whole and checked
    (see MpegFrameDecoder): its samples are the decoder's output [first, first + length), every frame giving its
    whole length. A frame found damaged fails the read, and every later one, and problem() says where and why: a
    damaged frame is never turned into a level. Reads go on from where the last one ended (one going back decodes
    again from the start). Its samples are 32-bit floats; its format name is the framework's for MP3. Runs on one
    thread at a time. */
class MpegReader final : public juce::AudioFormatReader
{
public:
    MpegReader (std::unique_ptr<juce::InputStream> stream, const MpegStreamLayout& layout, std::int64_t first,
                std::int64_t length);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Why a read failed; empty while none has. */
    const juce::String& problem() const noexcept { return whyNot; }

    /** Checks the frames not read yet to the stream's end as a read would, without giving their samples; false where
        one is damaged (problem() says why) or control's stop request ended the walk (stopped is then set). */
    bool checkTheRest (const ReadControl& control, bool& stopped);

private:
    /** Decodes the next frame; false at the stream's end or where it is damaged (problem() then says why). */
    bool nextFrame (bool synthesise);
    void restart();

    std::unique_ptr<juce::InputStream> input;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    size_t span = 0;
    std::int64_t next = 0; // where the next frame starts
    MpegFrameDecoder decoder;
    std::vector<std::uint8_t> frameBytes;
    std::vector<float> left, right;
    std::int64_t decodedStart = 0; // the decoder's output sample that left[0] holds
    int decoded = 0;
    std::int64_t first = 0;
    bool walkedOver = false; // frames were checked without their samples: a read starts again
    juce::String whyNot;
};

} // namespace veldranix::audio_files
