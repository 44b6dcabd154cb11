/*
 * Runs libFLAC over a juce::InputStream one frame at a time. start() rewinds the stream, sets
 * libFLAC up with the callbacks of Native and reads the metadata. Each step then clears the
 * owner's per-step fields, runs libFLAC once while the callbacks fill those fields, and turns them
 * into a Step. peek() reads the same stream behind libFLAC's back to look at header bytes. Until
 * start() has set libFLAC up, steps find no frame.
 */
#include "audio_files/FlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace veldranix::audio_files
{

// Ties the C decoder to its owner. The callbacks are static because libFLAC takes plain function
// pointers; they find the FlacDecoder through the data pointer, which start() sets to this object.
struct FlacDecoder::Native
{
    explicit Native (FlacDecoder& owner) : decoder (FLAC__stream_decoder_new()), self (owner) {}

    ~Native()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    Native (const Native&) = delete;
    Native& operator= (const Native&) = delete;

    FLAC__StreamDecoder* decoder;
    FlacDecoder& self;
    // True from a successful init until the next finish; step(), jumpTo() and position() call on
    // libFLAC only while it is set.
    bool initialised = false;

    static FlacDecoder& of (void* data) { return static_cast<Native*> (data)->self; }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* data)
    {
        auto& self = of (data);
        auto& stream = self.stream;
        // A stop leaves libFLAC aborted, which step() reports as no frame with damagedBefore set.
        // It looks like damage there, so callers have to ask the watch itself.
        if (self.watch != nullptr && ! self.watch->carryOn (stream.getPosition()))
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        // The stream counts in int, so one read is capped at 1048576 bytes and libFLAC asks again
        // for more. A negative result counts as zero bytes, and zero bytes end the stream.
        const auto got = *bytes > 0 ? stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)) : 0;
        *bytes = (size_t) std::max (got, 0);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        auto& stream = of (data).stream;
        return offset <= (FLAC__uint64) stream.getTotalLength() && stream.setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    // position() rests on this: libFLAC subtracts the bytes it has buffered but not used. Whatever
    // moves the stream without a flush has to put it back.
    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) of (data).stream.getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* data)
    {
        *bytes = (FLAC__uint64) of (data).stream.getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data) { return of (data).stream.isExhausted(); }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data)
    {
        auto& self = of (data);
        const auto& header = frame->header;
        // libFLAC fills what its count of the frames' samples finds missing before a frame with a frame of its own,
        // and then gives that frame's samples as silence too.
        self.filledGap = self.filledGap || self.wroteFrame;
        // Set after filledGap has looked at it: the first write of a step finds it false, a second
        // one finds it true and marks the gap.
        self.wroteFrame = true;
        auto& step = self.current;
        // Stands only where step() cannot read the number at its start byte, as after stray bytes.
        // With 4096 declared and frames of 1152, libFLAC gives frame 3 as 12288; the correction
        // below makes it 12288 / 4096 * 1152 = 3456.
        step.firstSample = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? (std::uint64_t) header.number.sample_number
                               : (std::uint64_t) header.number.frame_number * header.blocksize;
        // libFLAC numbers the frames of a stream of blocks of one size by STREAMINFO's block size, which may be
        // another than the frames' own: their frame number counts the frames' own blocks.
        if (header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER && self.frameBlock > 0
            && self.minBlockSize == self.maxBlockSize && self.minBlockSize > 0 && self.frameBlock != self.minBlockSize
            && step.firstSample % self.minBlockSize == 0)
            step.firstSample = step.firstSample / self.minBlockSize * self.frameBlock;
        step.blockSize = header.blocksize;
        step.format = { header.bits_per_sample, header.channels, header.sample_rate };

        // Samples of another format than the stream's are never given out: the reader refuses the frame.
        if (step.format != self.streamFormat || self.streamFormat.bits == 0 || self.streamFormat.bits > 32)
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        // 16-bit samples shift by 16: 1 becomes 65536 and -1 becomes -65536. The format check
        // above keeps the shift within 0 to 31 and ch within channels, which start() sized for the
        // stream's channel count.
        const auto shift = 32 - self.streamFormat.bits;
        for (unsigned int ch = 0; ch < header.channels; ++ch)
        {
            auto& out = self.channels[ch];
            // Only grown here, so older samples may remain behind a short block: whoever reads
            // them has to stop at the step's blockSize.
            if (out.size() < header.blocksize)
                out.resize (header.blocksize);
            const auto* in = buffer[ch];
            for (unsigned int i = 0; i < header.blocksize; ++i)
                out[i] = (int) ((std::uint32_t) in[i] << shift);
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        if (block == nullptr || block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& self = of (data);
        const auto& info = block->data.stream_info;
        self.hasInfo = true;
        self.streamFormat = { info.bits_per_sample, info.channels, info.sample_rate };
        self.declared = (std::int64_t) info.total_samples;
        self.minBlockSize = info.min_blocksize;
        self.maxBlockSize = info.max_blocksize;
        self.maxFrameBytes = info.max_framesize;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        auto& self = of (data);
        // A frame's own checksum: the frame was found, its content is damaged. Anything else lies before a frame.
        if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
            self.checksumMismatch = true;
        else
            ++self.errors;
    }
};

FlacDecoder::FlacDecoder (juce::InputStream& source) : stream (source), native (std::make_unique<Native> (*this)) {}

FlacDecoder::~FlacDecoder() = default;

// Multiplies by the first block's size, not the frame's own: with blocks of 4096, a last frame
// numbered 10 that holds 500 samples begins at 40960, not at 5000. start() clears the size.
std::uint64_t FlacDecoder::firstSampleOf (const FlacFrameNumber& number, unsigned int blockSize)
{
    if (number.ofSample)
        return number.value;
    if (frameBlock == 0)
        frameBlock = blockSize;
    return number.value * frameBlock;
}

bool FlacDecoder::start()
{
    auto* decoder = native->decoder;
    if (decoder == nullptr)
        return false;
    hasInfo = false;
    frameBlock = 0;
    // libFLAC refuses to set up a decoder that is already set up, so a restart finishes it first.
    // If the new setup fails, initialised stays false.
    if (native->initialised)
        FLAC__stream_decoder_finish (decoder);
    native->initialised = false;
    if (! stream.setPosition (0)
        || FLAC__stream_decoder_init_stream (decoder, Native::read, Native::seek, Native::tell, Native::length,
                                             Native::atEnd, Native::write, Native::metadata, Native::error,
                                             native.get())
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    native->initialised = true;
    // Metadata that does not come whole after STREAMINFO (a file cut inside it) leaves no frame to find: the steps
    // then find the end.
    FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    // The channel count is known only now, as metadata() fills streamFormat during the call above.
    // write() indexes these buffers without adding any.
    channels.assign (streamFormat.channels, {});
    return hasInfo;
}

FlacDecoder::Step FlacDecoder::step (bool decode)
{
    auto* decoder = native->decoder;
    // The callbacks add to these fields during the call below; one left over would charge this
    // frame with the last one's damage.
    current = {};
    errors = 0;
    checksumMismatch = false;
    wroteFrame = filledGap = false;
    if (! native->initialised)
        return current;

    current.startByte = position();

    const auto went =
        decode ? FLAC__stream_decoder_process_single (decoder) : FLAC__stream_decoder_skip_single_frame (decoder);
    const auto state = FLAC__stream_decoder_get_state (decoder);
    current.damagedBefore = errors > 0;
    current.checksumFailed = checksumMismatch;
    current.frameDamaged = checksumMismatch;
    current.gapFilled = filledGap;
    // A decoded frame shows itself by the write callback. A skipped one has none, and libFLAC
    // returns true at the end of the stream as well, so the state has to show that it is ready for
    // another frame.
    const bool found =
        decode
            ? wroteFrame
            : went && (state == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC || state == FLAC__STREAM_DECODER_READ_FRAME);
    if (! found)
    {
        // The end (a frame cut short by it included), or a decoder that can go no further.
        current.damagedBefore =
            current.damagedBefore || checksumMismatch
            || (state != FLAC__STREAM_DECODER_END_OF_STREAM && state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC);
        current.frameDamaged = false;
        return current;
    }

    current.frame = true;
    if (! wroteFrame)
    {
        // A frame walked over: its size and format from the decoder.
        current.blockSize = FLAC__stream_decoder_get_blocksize (decoder);
        current.format = { FLAC__stream_decoder_get_bits_per_sample (decoder),
                           FLAC__stream_decoder_get_channels (decoder),
                           FLAC__stream_decoder_get_sample_rate (decoder) };
    }
    // Its number from its header, where the frame begins where the step did.
    const auto number = current.damagedBefore ? std::nullopt : frameNumberAt (current.startByte);
    // A skipped frame after stray bytes keeps firstSample 0, as no number was read for it: callers
    // have to decode it again or treat it as damage.
    if (number)
        current.firstSample = firstSampleOf (*number, current.blockSize);
    return current;
}

// libFLAC buffers ahead, so the stream often stands beyond the last frame; its position serves
// only where libFLAC cannot tell its own.
std::int64_t FlacDecoder::position() const
{
    FLAC__uint64 at = 0;
    return native->initialised && FLAC__stream_decoder_get_decode_position (native->decoder, &at)
               ? (std::int64_t) at
               : stream.getPosition();
}

FlacDecoder::Step FlacDecoder::decodeNext() { return step (true); }

FlacDecoder::Step FlacDecoder::skipNext() { return step (false); }

// The flush drops the bytes buffered from the old place, which the next step would otherwise
// decode first. What start() read of the metadata stays.
bool FlacDecoder::jumpTo (std::int64_t position)
{
    return native->initialised && FLAC__stream_decoder_flush (native->decoder) && stream.setPosition (position);
}

int FlacDecoder::peek (std::int64_t position, std::uint8_t* destination, int count)
{
    // libFLAC reads on from where the stream stands: it is put back.
    const auto resume = stream.getPosition();
    // Near the end this gives fewer bytes than count, and 0 on failure, so callers check the
    // result before using the bytes.
    const auto got = stream.setPosition (position) ? stream.read (destination, count) : 0;
    stream.setPosition (resume);
    return std::max (got, 0);
}

bool FlacDecoder::streamMarkerAt (std::int64_t position)
{
    std::uint8_t marker[4] {};
    return peek (position, marker, 4) == 4 && std::memcmp (marker, "fLaC", 4) == 0;
}

std::optional<FlacFrameNumber> FlacDecoder::frameNumberAt (std::int64_t position)
{
    std::uint8_t h[16] {};
    const auto size = peek (position, h, (int) sizeof (h));
    if (size < 5 || h[0] != 0xff || (h[1] & 0xfe) != 0xf8)
        return std::nullopt;
    // Coded as UTF-8 is, stretched to 7 bytes and 36 bits.
    const auto first = h[4];
    int following = 0;
    std::uint64_t value = first;
    if (first >= 0x80)
    {
        // Each 1 bit after the top one stands for a further byte. 0xC2 0x80 has one: 0xC2 & 0x1F
        // is 2, and 2 << 6 | 0 is 128. A first byte of 0x80 to 0xBF gives none and 0xFF gives
        // seven; both are refused.
        while (following < 7 && (first & (0x40 >> following)) != 0)
            ++following;
        if (following == 0 || following > 6 || 5 + following > size)
            return std::nullopt;
        value = first & (0x3fu >> following);
    }
    for (int i = 0; i < following; ++i)
    {
        if ((h[5 + i] & 0xc0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (h[5 + i] & 0x3fu);
    }
    // The low bit of the second byte tells the kind: 0xF9 goes with a sample number, 0xF8 with a
    // frame number.
    return FlacFrameNumber { (h[1] & 1) != 0, value };
}

bool FlacDecoder::frameHeaderAt (std::int64_t position)
{
    // Room for the longest header: 4 bytes of sync and codes, 7 of number, 2 of block size, 2 of
    // rate and the CRC-8.
    std::uint8_t h[16] {};
    const auto size = peek (position, h, (int) sizeof (h));
    if (size < 6 || h[0] != 0xff || (h[1] & 0xfe) != 0xf8)
        return false;
    const auto blockCode = h[2] >> 4, rateCode = h[2] & 15, channelCode = h[3] >> 4, bitsCode = (h[3] >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (h[3] & 1) != 0)
        return false;
    // The number, coded as UTF-8 is (up to 7 bytes), then the block size and rate where the codes put them there.
    int at = 5;
    if (h[4] >= 0x80)
    {
        int following = 0;
        while (following < 7 && (h[4] & (0x40 >> following)) != 0)
            ++following;
        if (following == 0 || following > 6)
            return false;
        for (int i = 0; i < following; ++i, ++at)
            if (at >= size || (h[at] & 0xc0) != 0x80)
                return false;
    }
    // Moves at to the CRC-8's index: with a one-byte number, block code 7 and rate code 9, it goes
    // from 5 to 7.
    at += blockCode == 6 ? 1 : (blockCode == 7 ? 2 : 0);
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14 ? 2 : 0);
    if (at >= size)
        return false;
    std::uint8_t crc = 0;
    for (int i = 0; i < at; ++i)
    {
        crc ^= h[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc == h[at];
}

} // namespace veldranix::audio_files
