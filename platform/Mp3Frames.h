#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace veldranix::platform
{

/** The gapless playback record an MP3 encoder writes into the file's first frame (a "Xing" or
    "Info" frame carrying the LAME extension): how many audio frames follow, how many samples
    the encoder put before the audio (delay) and after it (padding). */
struct Mp3GaplessInfo
{
    std::int64_t frames = 0;    // audio frames after the header frame
    int samplesPerFrame = 1152; // 1152 for MPEG-1 Layer III, 576 for MPEG-2 and 2.5
    int encoderDelay = 0;       // samples before the audio
    int padding = 0;            // samples after the audio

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

/** Most frames by which a header frame's count may exceed the frames that follow it in a file that
    ends on a whole frame: encoders differ on whether the header frame counts itself, and some count
    the frame they flush last but do not write. A larger count, or any file that ends inside a frame,
    is audio cut short. */
constexpr std::int64_t mp3FrameCountSlack = 2;

/** What the Layer III frames of an MP3 stream hold, found from their headers alone. */
struct Mp3FrameCount
{
    /** Complete audio frames: every frame whose bytes the stream holds whole, after the header
        frame ("Xing" or "Info") when there is one. */
    std::int64_t frames = 0;

    /** Samples per channel that one frame decodes to: 1152 for MPEG-1, 576 for MPEG-2 and 2.5. */
    int samplesPerFrame = 1152;

    /** The audio frames that the header frame says follow it, when it says. */
    std::optional<std::int64_t> declaredFrames;

    /** The stream ends inside a frame: its last frame header is followed by fewer bytes than its
        frame takes (a file cut short). */
    bool endsInsideFrame = false;

    std::int64_t samples() const noexcept { return frames * samplesPerFrame; }

    /** Whether the stream holds what its header frame declares: no count, a count no larger than the
        frames, or one within mp3FrameCountSlack of them in a stream that ends on a whole frame. */
    bool holdsDeclaredFrames() const noexcept
    {
        if (! declaredFrames || *declaredFrames <= frames)
            return true;
        return ! endsInsideFrame && *declaredFrames - frames <= mp3FrameCountSlack;
    }
};

/** Counts the frames of a stream whose first frame (after any ID3v2 tag) is a Layer III frame of
    a fixed bit rate index; frames that follow a stretch of other bytes (a damaged frame, a tag)
    count too. Nothing when the stream starts otherwise (its frames cannot be told from here). */
std::optional<Mp3FrameCount> countMp3Frames (juce::InputStream& stream);

/** The samples of the decoder's output of an MP3 stream that hold the encoded audio. */
struct Mp3EncodedAudio
{
    std::int64_t first = 0;  // the decoder's and the encoder's delay
    std::int64_t length = 0; // the encoded audio, without the encoder's padding
};

/** The one rule by which every reader finds an MP3's audio in its decoder's output of decodedSamples:
    where the first frame holds a gapless record, the audio starts after the encoder's and the
    decoder's delay and ends before the encoder's padding, within the frames that the record counts
    and the stream holds whole (the fewer of the two). Nothing (the whole output is the audio) when
    the stream has no record, or one that cannot be of this stream (more frames than the decoder
    gives, or no audio left between delay and padding). */
std::optional<Mp3EncodedAudio> findMp3EncodedAudio (juce::InputStream& stream, std::int64_t decodedSamples);

/** Whether an MPEG audio frame header (a frame sync with a layer, a usable bit rate index and sample rate
    index) follows the stream's ID3v2 tag, if any. A file of only a tag holds none: the framework's reader would
    decode bytes it never read. Reads on until it finds one. */
bool holdsMpegFrameHeader (juce::InputStream& stream);

} // namespace veldranix::platform
