#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace veldranix::audio_doctor
{

/** The gapless playback record an MP3 encoder writes into the file's first frame (a "Xing" or
    "Info" frame carrying the LAME extension): how many audio frames follow, how many samples
    the encoder put before the audio (delay) and after it (padding). */
struct Mp3GaplessInfo
{
    std::int64_t frames = 0;     // audio frames after the header frame
    int samplesPerFrame = 1152;  // 1152 for MPEG-1 Layer III, 576 for MPEG-2 and 2.5
    int encoderDelay = 0;        // samples before the audio
    int padding = 0;             // samples after the audio

    /** The number of samples of the audio that was encoded. */
    std::int64_t audioSamples() const noexcept { return frames * samplesPerFrame - encoderDelay - padding; }
};

/** Samples by which this program's MP3 decoder (the framework's) delays its output, on top of
    the encoder's delay: the 529 samples of the Layer III synthesis filter bank. */
constexpr int mp3DecoderDelaySamples = 529;

/** Reads the gapless record from the first frame of MP3 data (after any ID3v2 tag). Nothing
    when the stream has none, or when its values are not consistent (more delay and padding
    than the frames hold). Reads at most a few kilobytes of an ID3-less stream. */
std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream);

} // namespace veldranix::audio_doctor
