#pragma once

#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veldranix::audio_files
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

/** Samples by which an MP3 decoder delays its output, on top of the encoder's delay: the 529 samples of the
    Layer III synthesis filter bank. */
constexpr int mp3DecoderDelaySamples = 529;

/** Reads the gapless record from the first frame of MP3 data (after any ID3v2 tags). Nothing
    when the stream has none, or when its values are not consistent (more delay and padding
    than the frames hold). Reads at most a few kilobytes of an ID3-less stream. */
std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream);

/** The same from the header frame that starts at frameStart. */
std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream, std::int64_t frameStart);

/** Most frames by which a header frame's count may exceed the frames that follow it in a file that
    ends on a whole frame: encoders differ on whether the header frame counts itself, and some count
    the frame they flush last but do not write. A larger count, or any file that ends inside a frame,
    is audio cut short. */
constexpr std::int64_t mp3FrameCountSlack = 2;

/** The header of an MPEG audio frame of Layer I, II or III. */
struct MpegFrameHeader
{
    int version = 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = 3;   // 1, 2 or 3
    int rateIndex = 0;
    int sampleRate = 44100;
    int channels = 2;
    int bytes = 0;     // the whole frame, header included; 0 for a free bit rate (no bit rate of the standard's table)
    int tagOffset = 0; // Layer III: where a "Xing" or "Info" tag starts: after the side information, a CRC not counted

    /** Samples per channel that one frame decodes to: 384 for Layer I, 1152 for Layer II and for Layer III of
        MPEG-1, 576 for Layer III of MPEG-2 and 2.5. */
    int samplesPerFrame() const noexcept { return layer == 1 ? 384 : (layer == 3 && version != 3 ? 576 : 1152); }

    /** Frames of one stream share their version, layer, sample rate and channels. */
    bool sameStreamAs (const MpegFrameHeader& other) const noexcept
    {
        return version == other.version && layer == other.layer && rateIndex == other.rateIndex
               && channels == other.channels;
    }

    /** "MPEG-1 Layer III, 44100 Hz, stereo" */
    juce::String describe() const;
};

/** The header at d (four bytes), when they are one: a frame sync, a known version and layer, a bit rate index
    other than "bad", a sample rate and an emphasis other than "reserved". */
std::optional<MpegFrameHeader> parseMpegFrameHeader (const std::uint8_t* d) noexcept;

/** What the frames of an MPEG audio stream (Layer I, II or III) hold, found from their headers alone: where
    its frames lie among other bytes (ID3v2 tags, junk before the first frame or between frames), how many
    whole frames there are, and what its header frame declares. */
struct MpegStreamLayout
{
    /** The header of the stream's first frame (the header frame, when there is one); none when the stream
        holds no frame. */
    std::optional<MpegFrameHeader> first;

    /** The first frame has a free bit rate: its frames' sizes are not written in their headers. */
    bool freeFormat = false;

    /** The kind of the header frame that comes first and carries no audio. */
    enum class HeaderFrame
    {
        none,
        xing, // "Xing" or "Info", from lame, ffmpeg and most encoders
        vbri  // "VBRI" (a VBRI header), from some other encoders
    };
    HeaderFrame headerFrame = HeaderFrame::none;

    /** Where the header frame starts, or -1. */
    std::int64_t headerFrameStart = -1;

    /** Complete audio frames: every frame of the stream whose bytes the stream holds whole, after the header
        frame. */
    std::int64_t frames = 0;

    /** The audio frames that the header frame says follow it, when it says. */
    std::optional<std::int64_t> declaredFrames;

    /** The stream ends inside a frame: its last frame header is followed by fewer bytes than its frame takes
        (a file cut short). */
    bool endsInsideFrame = false;

    /** Where frames of another stream (another sample rate, number of channels or layer) follow those of the
        first, as where two files are joined end to end: the audio frames before them and the header of the
        first of them. */
    struct Change
    {
        std::int64_t framesBefore = 0;
        MpegFrameHeader next;
    };
    std::optional<Change> change;

    /** Where bytes that are neither a frame nor a tag (ID3v1, ID3v2, APE, Lyrics3) nor zeros lie between two frames
        of the stream, as where a frame's header is damaged or a frame is cut short: the audio frames before them. */
    std::optional<std::int64_t> brokenAfterFrames;

    /** The bytes that a decoder is given, in order (offset, length): the audio frames alone, without the header
        frame and the bytes between frames. */
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;

    /** Most stretches of frames between other bytes that are followed; a stream broken up more than this is
        damaged beyond reading. */
    static constexpr size_t maxSpans = 1 << 16;

    /** More stretches than maxSpans. */
    bool tooBroken = false;

    /** The walk was ended by its caller's stop request before the end of the stream. */
    bool stopped = false;

    int samplesPerFrame() const noexcept { return first ? first->samplesPerFrame() : 1152; }
    std::int64_t samples() const noexcept { return frames * samplesPerFrame(); }

    /** Whether the stream holds what its header frame declares: no count, a count no larger than the
        frames, or one within mp3FrameCountSlack of them in a stream that ends on a whole frame. */
    bool holdsDeclaredFrames() const noexcept
    {
        if (! declaredFrames || *declaredFrames <= frames)
            return true;
        return ! endsInsideFrame && *declaredFrames - frames <= mp3FrameCountSlack;
    }
};

/** Walks the frames of the stream: from its first frame (from start, where the ID3v2 tags before it end; where other
    bytes come first,
    from the first frame that a frame or the end of the stream follows), each frame to the next, over any
    stretch of other bytes to a frame of the same stream that a frame or the end follows, and up to where
    frames of another stream begin. Reads each byte once at most a few times; every step moves on. */
MpegStreamLayout scanMpegStream (juce::InputStream& stream, std::int64_t start, const ReadControl& control = {});

/** The samples of the decoder's output of an MP3 stream that hold the encoded audio. */
struct Mp3EncodedAudio
{
    std::int64_t first = 0;  // the decoder's and the encoder's delay
    std::int64_t length = 0; // the encoded audio, without the encoder's padding
};

/** The one rule by which every reader finds an MP3's audio in its decoder's output of the layout's frames:
    where the header frame holds a gapless record, the audio starts after the encoder's and the decoder's
    delay and ends the decoder's delay after the frames that the record counts, less the encoder's padding, or
    with the decoder's output of the frames the stream holds whole, whichever comes first (as ffmpeg reads it:
    a cut that records less padding than the decoder's delay, or none, ends with its last frame, and so does a
    stream that holds a frame or two fewer than its record counts). Where more frames follow than the record counts (files joined end to
    end, or a count written wrong), the record's padding does not end the stream: the audio runs to the last
    frame. Nothing (the whole output is the audio) when the stream has no record, or one that leaves no audio. */
std::optional<Mp3EncodedAudio> findMp3EncodedAudio (juce::InputStream& stream, const MpegStreamLayout& layout);

} // namespace veldranix::audio_files
