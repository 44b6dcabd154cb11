#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** Decodes the frames of one MPEG audio stream (Layer I, II and III), a whole frame at a time, as the common
    reference decoder (ffmpeg's) decodes them, and finds the damage no encoder writes:

    - Layer III main data is taken from a bit reservoir kept as that decoder keeps it: what the frames before left
      unread (at most 512 bytes), then the frame's own bytes after its side information. A granule whose data would
      begin before the reservoir (the first frames of a stream cut without decoding, whose data lies in frames left
      out) is silence, as there, never decoded from bytes it was not given: the filter banks then give out what the
      frames before left in them;
    - a frame that carries a CRC is checked against it (what it covers as the encoder wrote it: the header's last
      two bytes, then Layer III's side information, or Layer I and II's bit allocation and Layer II's scale
      factor selection);
    - side information no encoder writes (more than 288 big values, a reserved block type), or main data that runs
      past its granule or past the frame, is damage.

    Every frame that is decoded gives its whole length (384, 576 or 1152 samples). Runs on one thread at a time. */
class MpegFrameDecoder
{
public:
    MpegFrameDecoder();
    ~MpegFrameDecoder();

    /** Most samples per channel one frame decodes to. */
    static constexpr int maxSamplesPerFrame = 1152;

    /** Forgets every frame before: the next frame is decoded as a stream's first. */
    void reset();

    /** Decodes the frame (bytes long, its header included) into left and right (a mono frame's samples into
        left alone; each takes maxSamplesPerFrame), its samples per channel in samples. Where synthesise is false
        only its checks are made and the reservoir kept, and nothing is written: the output of later frames is then
        not that of a decode from the start. False with the reason in damage (a few words: "its CRC does not
        match") where the frame is damaged. */
    bool decode (const std::uint8_t* frame, int bytes, float* left, float* right, int& samples, juce::String& damage,
                 bool synthesise = true);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace veldranix::audio_files
