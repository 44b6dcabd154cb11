#pragma once

#include "audio_files/FlacDecoder.h"
#include "audio_files/ReadControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace veldranix::audio_files
{

/** A reader of a FLAC stream that checks every frame as it decodes it, so that a file is decoded once and never
    walked for its checks beforehand. The framework's reader puts silence in place of a frame it cannot decode,
    sizes every sample by the header's bits, and reads the frames in the order they come; here a read fails, and
    problem() says why, where:

    - a frame cannot be decoded (damaged);
    - a frame holds other bits, channels or a rate than STREAMINFO;
    - frames are missing, repeated or out of order (each frame's number, or its first sample's, follows the one
      before; the first may be any, as in a stream cut from a longer one);
    - STREAMINFO declares blocks of one size larger than its frames': libFLAC counts the frames' samples by it,
      takes samples for missing between frames and gives silence in place of the frames (flac -t fails it);
    - another FLAC stream follows (files joined end to end), or more frames follow those its opening counted: once
      the last frame is given, the stream is read on to its end, where nothing but a tag or a frame cut short by
      the end of the file may follow.

    A failed read never gives samples of the frame it failed at, and every later read fails the same way. Reads
    go on from where the last one ended (one going back decodes again from the start). Its samples are those of
    the framework's reader: integers left-justified in 32 bits. Runs on one thread at a time. */
class FlacReader final : public juce::AudioFormatReader
{
public:
    /** A reader of the stream (from its "fLaC") whose frames hold frames frames, or null where its STREAMINFO
        cannot be read. */
    static std::unique_ptr<FlacReader> open (std::unique_ptr<juce::InputStream> stream, std::int64_t frames);

    ~FlacReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** The text for a frame, after at frames of audio, whose content cannot be decoded. */
    static juce::String damagedFrameMessage (std::int64_t at, double sampleRate);

    /** Why a read failed; empty while none has. */
    const juce::String& problem() const noexcept { return whyNot; }

    /** Walks the frames not read yet to the stream's end with the checks of a read, without decoding their samples;
        false where one fails them (problem() says why) or control's stop request ended the walk (stopped is then
        set). The frames walked are in walked. */
    bool checkTheRest (const ReadControl& control, bool& stopped, std::int64_t& walked);

private:
    explicit FlacReader (std::unique_ptr<juce::InputStream> stream);

    /** Takes the next frame into the decoder's samples, checked; false at the stream's end or where the frame fails
        its checks (problem() then says why). */
    bool nextFrame (bool decode);

    /** Whether what follows the last frame counted is the stream's end. */
    bool checkTheEnd();

    bool fail (const juce::String& why);
    bool restart();

    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<FlacDecoder> decoder;
    std::int64_t frameStart = 0;           // the stream's frame (from 0) where the decoder's samples begin
    int frameSize = 0, used = 0;           // the samples the decoder holds, and those given out of them
    std::optional<std::uint64_t> expected; // the first sample the next frame's header must number
    bool endChecked = false;
    bool walkedOver = false; // frames were walked over without their samples: a read starts again
    juce::String whyNot;
};

} // namespace veldranix::audio_files
