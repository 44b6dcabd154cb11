#include "audio_files/FlacFile.h"

#include "audio_files/ReadMessages.h"
#include "audio_files/StreamedWav.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    /** The format of a FLAC frame: its samples' bits, its channels and its sample rate. */
    struct FlacFormat
    {
        unsigned int bits = 0, channels = 0, sampleRate = 0;

        bool operator!= (const FlacFormat& other) const noexcept
        {
            return bits != other.bits || channels != other.channels || sampleRate != other.sampleRate;
        }
    };

    /** What libFLAC reads from, the errors it reports while it walks the stream, and its STREAMINFO. */
    struct FlacSource
    {
        explicit FlacSource (juce::InputStream& source) : stream (source) {}

        juce::InputStream& stream;
        int errors = 0;
        bool hasInfo = false;
        FlacFormat format;
        std::int64_t declared = 0; // the STREAMINFO total: 0 where it is unknown
    };

    juce::InputStream& flacStream (void* data) { return static_cast<FlacSource*> (data)->stream; }

    /** libFLAC's view of a stream. */
    FLAC__StreamDecoderReadStatus readFlac (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& stream = flacStream (data);
        const auto read = *bytes > 0 ? stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)) : 0;
        *bytes = (size_t) std::max (read, 0);
        return read > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderSeekStatus seekFlac (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        auto& stream = flacStream (data);
        return offset <= (FLAC__uint64) stream.getTotalLength() && stream.setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    FLAC__StreamDecoderTellStatus tellFlac (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) flacStream (data).getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    FLAC__StreamDecoderLengthStatus lengthFlac (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        *length = (FLAC__uint64) flacStream (data).getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    FLAC__bool flacAtEnd (const FLAC__StreamDecoder*, void* data) { return flacStream (data).isExhausted(); }

    FLAC__StreamDecoderWriteStatus ignoreFlacAudio (const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                    const FLAC__int32* const[], void*)
    {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void takeFlacInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata == nullptr || metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& source = *static_cast<FlacSource*> (data);
        const auto& info = metadata->data.stream_info;
        source.hasInfo = true;
        source.format = { info.bits_per_sample, info.channels, info.sample_rate };
        source.declared = (std::int64_t) info.total_samples;
    }

    void countFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        ++static_cast<FlacSource*> (data)->errors;
    }

    using FlacDecoder = std::unique_ptr<FLAC__StreamDecoder, void (*) (FLAC__StreamDecoder*)>;

    /** A decoder of the stream from its start, past its metadata (its STREAMINFO taken into source); null when the
        metadata cannot be read whole. */
    FlacDecoder openFlac (FlacSource& source)
    {
        FlacDecoder decoder (FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
        if (decoder == nullptr || ! source.stream.setPosition (0)
            || FLAC__stream_decoder_init_stream (decoder.get(), readFlac, seekFlac, tellFlac, lengthFlac, flacAtEnd,
                                                 ignoreFlacAudio, takeFlacInfo, countFlacError, &source)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get())
            || FLAC__stream_decoder_get_state (decoder.get()) != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC)
            return { nullptr, FLAC__stream_decoder_delete };
        return decoder;
    }

    /** The number a frame's header carries (its frame number in a stream of blocks of one size, its first sample's
        in one of blocks of varying size), read from the header's first bytes; nothing when they hold none. */
    struct FrameNumber
    {
        bool ofSample = false;
        std::uint64_t value = 0;
    };

    std::optional<FrameNumber> frameNumberIn (const std::uint8_t* h, int size)
    {
        if (size < 5 || h[0] != 0xff || (h[1] & 0xfe) != 0xf8)
            return std::nullopt;
        // Coded as UTF-8 is, stretched to 7 bytes and 36 bits.
        const auto first = h[4];
        int following = 0;
        std::uint64_t value = first;
        if (first >= 0x80)
        {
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
        return FrameNumber { (h[1] & 1) != 0, value };
    }

    /** Reads up to count bytes at position and goes back to where the stream stood (where libFLAC reads on); the
        bytes read. */
    int peek (juce::InputStream& stream, std::int64_t position, std::uint8_t* destination, int count)
    {
        const auto resume = stream.getPosition();
        const auto got = stream.setPosition (position) ? stream.read (destination, count) : 0;
        stream.setPosition (resume);
        return std::max (got, 0);
    }

    /** What the audio frames of a FLAC stream hold. */
    struct FlacFrames
    {
        std::int64_t held = 0;           // samples per channel in the frames held whole and sound
        int damaged = 0;                 // frames (or stretches between frames) that cannot be decoded
        std::int64_t firstDamageAt = -1; // the sample where the first of them begins

        /** The first frame whose format differs from the stream's header (STREAMINFO): where it begins, and its
            format. A reader sizes every sample by the header's, so such a frame reads at a wrong level. */
        std::int64_t changedAt = -1;
        FlacFormat changedTo;

        /** The first frame out of its place (missing frames before it, repeated, or out of order): where it
            comes, its number and the number that belonged there. */
        std::int64_t misplacedAt = -1;
        FrameNumber misplaced, expected;

        std::int64_t joinedAt = -1; // where another FLAC stream begins (files joined end to end)

        bool stopped = false; // the walk was ended by its caller's stop request
    };

    /** Walks every audio frame, each checked against its checksum as it is skipped, so that a damaged frame is
        found where the framework's reader would put silence in its place, against its header's format
        (source.format), so that the first frame of another is found, and against the number of the frame before,
        so that frames missing, repeated or out of order are found. A frame cut short by the end of the file counts
        for nothing; each step reads on, so the walk ends with the stream. */
    FlacFrames walkFlacFrames (juce::InputStream& stream, FlacSource& source, FLAC__StreamDecoder* decoder,
                               const ReadControl& control)
    {
        FlacFrames frames;
        ReadWatch watch (control, stream.getTotalLength());

        // Errors count as damage once a sound frame follows them; errors that only the end of the file follows are
        // the frame that the end cut short (or a tag after the last frame).
        int unconfirmed = 0;
        std::int64_t unconfirmedAt = -1;
        std::optional<FrameNumber> next; // the number the next frame must carry
        for (;;)
        {
            FLAC__uint64 start = 0;
            if (! watch.carryOn (stream.getPosition()) || ! FLAC__stream_decoder_get_decode_position (decoder, &start))
            {
                frames.stopped = watch.stopped();
                break;
            }
            const auto errorsBefore = source.errors;
            const bool skipped =
                FLAC__stream_decoder_skip_single_frame (decoder)
                && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC;
            if (source.errors > errorsBefore)
            {
                // Another stream's "fLaC" where a frame belongs: files joined end to end.
                std::uint8_t marker[4] {};
                if (peek (stream, (std::int64_t) start, marker, 4) == 4 && std::memcmp (marker, "fLaC", 4) == 0)
                {
                    frames.joinedAt = frames.held;
                    break;
                }
                if (unconfirmed == 0)
                    unconfirmedAt = frames.held;
                unconfirmed += source.errors - errorsBefore;
            }
            else if (skipped)
            {
                if (unconfirmed > 0 && frames.firstDamageAt < 0)
                    frames.firstDamageAt = unconfirmedAt;
                frames.damaged += unconfirmed;
                unconfirmed = 0;
                const FlacFormat frameFormat { FLAC__stream_decoder_get_bits_per_sample (decoder),
                                               FLAC__stream_decoder_get_channels (decoder),
                                               FLAC__stream_decoder_get_sample_rate (decoder) };
                if (frameFormat != source.format && frames.changedAt < 0)
                {
                    frames.changedAt = frames.held;
                    frames.changedTo = frameFormat;
                }
                const auto blockSize = FLAC__stream_decoder_get_blocksize (decoder);

                // The frame's number, from its header's first bytes (where the frame began, with no error before it).
                std::uint8_t header[16] {};
                const auto number =
                    frameNumberIn (header, peek (stream, (std::int64_t) start, header, sizeof (header)));
                if (number && next && frames.misplacedAt < 0
                    && (number->ofSample != next->ofSample || number->value != next->value))
                {
                    frames.misplacedAt = frames.held;
                    frames.misplaced = *number;
                    frames.expected = *next;
                }
                if (number)
                    next = FrameNumber { number->ofSample, number->value + (number->ofSample ? blockSize : 1) };
                frames.held += blockSize;
            }
            if (! skipped || frames.misplacedAt >= 0)
                break;
        }
        return frames;
    }

    /** The first frame of another format than the header's. */
    juce::String changedFrames (const FlacFrames& frames, const FlacFormat& format)
    {
        const auto& to = frames.changedTo;
        juce::StringArray differences;
        if (to.bits != format.bits)
            differences.add (juce::String (to.bits) + "-bit samples (its header declares " + juce::String (format.bits)
                             + "-bit)");
        if (to.channels != format.channels)
            differences.add (juce::String (to.channels) + (to.channels == 1 ? " channel" : " channels")
                             + " (its header declares " + juce::String (format.channels) + ")");
        if (to.sampleRate != format.sampleRate)
            differences.add ("audio at " + juce::String (to.sampleRate) + " Hz (its header declares "
                             + juce::String (format.sampleRate) + " Hz)");
        return "The audio file's frames do not match its header: from "
               + juce::String ((double) frames.changedAt / format.sampleRate, 3) + " s they hold "
               + differences.joinIntoString (" and ") + "; it cannot be read as one stream.";
    }

    juce::String damagedFrames (const FlacFrames& frames, double sampleRate)
    {
        return "The audio file is damaged: " + juce::String (frames.damaged)
               + " of its audio frames cannot be decoded, "
                 "the first at "
               + juce::String ((double) frames.firstDamageAt / sampleRate, 3) + " s.";
    }

    /** The first frame out of its place. */
    juce::String misplacedFrames (const FlacFrames& frames, double sampleRate)
    {
        const auto name = [] (const FrameNumber& n)
        { return (n.ofSample ? "the frame of sample " : "frame ") + juce::String ((juce::int64) n.value); };
        const auto& found = frames.misplaced;
        const auto& expected = frames.expected;
        const auto step = found.ofSample ? 0 : 1; // the number of the frame before, in a stream of frame numbers
        juce::String what;
        if (found.ofSample == expected.ofSample && ! found.ofSample && found.value + step == expected.value)
            what = name (found) + " comes twice";
        else if (found.ofSample == expected.ofSample && found.value > expected.value)
            what = name (found) + " comes where " + name (expected) + " belongs (frames are missing or out of order)";
        else
            what = name (found) + " comes again where " + name (expected)
                   + " belongs (frames are repeated or out of order)";
        return "The audio file is damaged: its FLAC frames are missing, repeated or out of order: after "
               + juce::String ((double) frames.misplacedAt / sampleRate, 3) + " s of its audio, " + what + ".";
    }

    /** The stream with its STREAMINFO total replaced by frames (STREAMINFO is the first block, its total the low 36
        bits of the 8 bytes from byte 18). */
    std::unique_ptr<juce::InputStream> withTotal (std::unique_ptr<juce::InputStream> stream, std::int64_t frames)
    {
        std::uint8_t packed[8] {};
        if (! stream->setPosition (18) || stream->read (packed, 8) != 8)
            return stream;
        std::uint64_t v = 0;
        for (const auto b : packed)
            v = (v << 8) | b;
        v = (v & ~((std::uint64_t (1) << 36) - 1)) | ((std::uint64_t) frames & ((std::uint64_t (1) << 36) - 1));
        std::vector<std::uint8_t> bytes (8);
        for (int i = 7; i >= 0; --i, v >>= 8)
            bytes[(size_t) i] = (std::uint8_t) (v & 0xff);
        return StreamedWav::withHeaderBytes (std::move (stream), 18, std::move (bytes));
    }
} // namespace

std::int64_t FlacFile::mostFrames (std::int64_t fileBytes, std::int64_t channels)
{
    // No frame takes fewer bytes than a header of 8 (sync, codes, a frame number of one byte, a 16-bit block size
    // and the header's CRC-8), a constant subframe of 12 bits a channel (its header byte and a sample of 4 bits)
    // padded to a byte, and a CRC-16, and none holds more than 65536 frames. Digital silence from the reference
    // encoder at its longest block comes within a third of this.
    const auto smallestFrame = 8 + (12 * std::max<std::int64_t> (1, channels) + 7) / 8 + 2;
    return (fileBytes / smallestFrame + 1) * 65536;
}

juce::String FlacFile::check (std::unique_ptr<juce::InputStream>& stream, std::int64_t fileBytes,
                              CheckedAudioFile::Holds holds, const ReadControl& control, std::int64_t& frames)
{
    frames = -1;
    juce::String problem;
    {
        juce::BufferedInputStream buffered (stream.get(), 1 << 16, false);
        FlacSource source (buffered);
        const auto decoder = openFlac (source);
        if (! source.hasInfo || source.format.sampleRate == 0)
            return {}; // the reader refuses it

        // What the header declares is held against the file and the reader before a frame is walked.
        const auto declared = source.declared;
        const auto channels = (int) source.format.channels;
        if (declared > mostFrames (fileBytes, channels))
            return ReadMessages::declaresMoreThanTheFileCanHold (declared, fileBytes);
        if (! CheckedAudioFile::fitsDecodeLimit (declared, channels, holds))
            return CheckedAudioFile::tooLongMessage;

        const auto walked =
            decoder != nullptr ? walkFlacFrames (buffered, source, decoder.get(), control) : FlacFrames {};
        const auto rate = (double) source.format.sampleRate;
        if (walked.stopped)
            problem = CheckedAudioFile::stoppedMessage;
        else if (walked.joinedAt >= 0)
            problem = "The audio file joins two FLAC streams (as files joined end to end): the second begins after "
                      + juce::String ((double) walked.joinedAt / rate, 3)
                      + " s of audio; it cannot be read as one stream.";
        else if (walked.damaged > 0)
            problem = damagedFrames (walked, rate);
        else if (walked.changedAt >= 0)
            problem = changedFrames (walked, source.format);
        else if (walked.misplacedAt >= 0)
            problem = misplacedFrames (walked, rate);
        else if (declared > walked.held)
            problem = ReadMessages::endsEarly (declared, walked.held);
        if (problem.isNotEmpty())
            return problem;
        frames = walked.held;
        if (declared != frames)
        {
            stream->setPosition (0);
            stream = withTotal (std::move (stream), frames);
        }
    }
    stream->setPosition (0);
    return {};
}

} // namespace veldranix::audio_files
