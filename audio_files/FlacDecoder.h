#pragma once

#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace veldranix::audio_files
{

/** The format of a FLAC stream or of one of its frames: its samples' bits, its channels and its sample rate. */
struct FlacFormat
{
    unsigned int bits = 0, channels = 0, sampleRate = 0;

    bool operator!= (const FlacFormat& other) const noexcept
    {
        return bits != other.bits || channels != other.channels || sampleRate != other.sampleRate;
    }
};

/** The number a frame's header carries: its frame number in a stream of blocks of one size, its first sample's in
    one of blocks of varying size. */
struct FlacFrameNumber
{
    bool ofSample = false;
    std::uint64_t value = 0;
};

/** libFLAC's decoder over a stream (from its "fLaC"), a frame at a time. Each step decodes the next frame (or
    only walks over it, its checksums checked) and tells what came with it: bytes that are no frame before it, a
    frame whose checksum does not match, the frame's first sample, its size and its format. A step always reads on,
    so that steps end with the stream. Runs on one thread at a time. */
class FlacDecoder
{
public:
    /** A decoder of stream, which it does not own. */
    explicit FlacDecoder (juce::InputStream& stream);
    ~FlacDecoder();

    /** Reads the stream's metadata from its start (again after steps); false where no STREAMINFO comes whole (where
        later metadata does not, the steps find no frame). */
    bool start();

    /** What STREAMINFO declares. */
    const FlacFormat& format() const noexcept { return streamFormat; }
    std::int64_t declaredFrames() const noexcept { return declared; } // 0 where it is unknown
    unsigned int smallestBlock() const noexcept { return minBlockSize; }
    unsigned int largestBlock() const noexcept { return maxBlockSize; }
    unsigned int largestFrameBytes() const noexcept { return maxFrameBytes; } // 0 where it is unknown

    /** What one step met. */
    struct Step
    {
        bool frame = false;            // a frame was found (else the stream ended)
        bool damagedBefore = false;    // bytes that are no frame came before it (or before the end)
        bool frameDamaged = false;     // its checksum does not match: libFLAC gives silence in its place
        bool checksumFailed = false;   // a frame's checksum did not match (found or not: a frame came whole)
        bool gapFilled = false;        // libFLAC put silence before the frame and in its place: its count of the
                                       // frames' samples by STREAMINFO's block size found samples missing
        std::int64_t startByte = 0;    // where the step began in the stream
        std::uint64_t firstSample = 0; // the frame's first sample, as its header numbers it
        unsigned int blockSize = 0;
        FlacFormat format;
    };

    /** Decodes the next frame: its samples, when its format is the stream's, left-justified in 32 bits in
        samples() until the next step. */
    Step decodeNext();

    /** Walks over the next frame without decoding its samples (its checksums are checked). */
    Step skipNext();

    /** The decoded samples of a channel of the last frame decoded. */
    const int* samples (int channel) const noexcept { return channels[(size_t) channel].data(); }

    /** Makes the next step look for a frame from byte position of the stream on. */
    bool jumpTo (std::int64_t position);

    /** Whether another FLAC stream's "fLaC" begins at position (files joined end to end). */
    bool streamMarkerAt (std::int64_t position);

    /** The number in the header of the frame that begins at position, where one begins there. */
    std::optional<FlacFrameNumber> frameNumberAt (std::int64_t position);

    /** Whether a frame header begins at position: its sync code, no reserved code, and a CRC-8 that holds (bytes
        after a stream's last frame that begin so are a frame cut short or damaged, never a tag). */
    bool frameHeaderAt (std::int64_t position);

    /** Where the bytes not yet decoded begin: after the last frame, when no byte that is none followed it. */
    std::int64_t position() const;

    /** Lets watch, while it is set, end any step as its caller asks (asked as the stream is read, so that a long
        stretch of bytes that are no frame is no exception); a step so ended finds no frame, and the decoder must
        start again. */
    void setWatch (ReadWatch* watchToAsk) noexcept { watch = watchToAsk; }

    /** The stream's bytes. */
    std::int64_t streamBytes() const { return stream.getTotalLength(); }

private:
    struct Native; // libFLAC's decoder and its callbacks

    Step step (bool decode);
    int peek (std::int64_t position, std::uint8_t* destination, int count);

    /** The first sample of a frame whose header numbers it as a frame of a stream of blocks of one size: that size
        is the first such frame's own, whatever STREAMINFO's smallest and largest block say (the reference decoder
        reads the frames one after another, whatever their numbers count by STREAMINFO's sizes). */
    std::uint64_t firstSampleOf (const FlacFrameNumber& number, unsigned int blockSize);

    juce::InputStream& stream;
    std::unique_ptr<Native> native;
    unsigned int frameBlock = 0; // the block size of the stream's first frame numbered by frames, once met

    FlacFormat streamFormat;
    bool hasInfo = false;
    std::int64_t declared = 0;
    unsigned int minBlockSize = 0, maxBlockSize = 0, maxFrameBytes = 0;

    // What the callbacks of the current step met.
    ReadWatch* watch = nullptr;
    int errors = 0;
    bool checksumMismatch = false;
    bool wroteFrame = false;
    bool filledGap = false;
    Step current;
    std::vector<std::vector<int>> channels;
};

} // namespace veldranix::audio_files
