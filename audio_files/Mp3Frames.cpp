#include "audio_files/Mp3Frames.h"

#include "audio_files/Id3v2Tags.h"

#include <algorithm>
#include <cstring>

namespace veldranix::audio_files
{

namespace
{
    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8)
               | std::uint32_t (p[3]);
    }

    bool isXingTag (const std::uint8_t* d) noexcept
    {
        return std::memcmp (d, "Xing", 4) == 0 || std::memcmp (d, "Info", 4) == 0;
    }

    /** Where a "VBRI" tag stands in its frame: after the header and 32 bytes, whatever the frame's kind. */
    constexpr int vbriOffset = 36;

    /** The header frame's bytes: header, CRC, side information, tag and LAME extension. */
    constexpr int maxHeaderFrame = 200;

    /** Bytes of a stream read through a window of a block, for a walk that mostly moves forward. */
    class ByteWindow
    {
    public:
        explicit ByteWindow (juce::InputStream& source) : stream (source), total (source.getTotalLength()) {}

        std::int64_t size() const noexcept { return total; }

        /** Copies count bytes (at most a block) at position; false when the stream does not hold them. */
        bool get (std::int64_t position, std::uint8_t* destination, int count)
        {
            if (position < 0 || count > blockBytes - lookBehind || position + count > total)
                return false;
            // A block that starts a little before: a walk looks a frame ahead and comes back.
            if (position < start || position + count > start + held)
                if (! load (std::max<std::int64_t> (0, position - lookBehind)))
                    return false;
            if (position + count > start + held)
                return false;
            std::memcpy (destination, block.data() + (position - start), (size_t) count);
            return true;
        }

        /** The first position at or after from that holds the byte a or the byte b, or -1. */
        std::int64_t find (std::int64_t from, std::uint8_t a, std::uint8_t b)
        {
            for (auto position = std::max<std::int64_t> (0, from); position < total;)
            {
                if (position < start || position >= start + held)
                    if (! load (position))
                        return -1;
                for (auto i = (int) (position - start); i < held; ++i)
                    if (block[(size_t) i] == a || block[(size_t) i] == b)
                        return start + i;
                position = start + held;
            }
            return -1;
        }

        std::int64_t find (std::int64_t from, std::uint8_t byte) { return find (from, byte, byte); }

    private:
        bool load (std::int64_t position)
        {
            const auto count = (int) std::min<std::int64_t> (blockBytes, total - position);
            start = position;
            held = 0;
            if (count <= 0 || ! stream.setPosition (position))
                return false;
            held = std::max (0, stream.read (block.data(), count));
            return held > 0;
        }

        static constexpr int blockBytes = 1 << 16;
        static constexpr int lookBehind = 1 << 13;
        juce::InputStream& stream;
        std::int64_t total;
        std::vector<std::uint8_t> block = std::vector<std::uint8_t> ((size_t) blockBytes);
        std::int64_t start = 0;
        int held = 0;
    };

    /** The header at position, when it is one whose frame the stream holds whole (a free bit rate gives none). */
    std::optional<MpegFrameHeader> wholeFrameAt (ByteWindow& bytes, std::int64_t position)
    {
        std::uint8_t h[4];
        if (! bytes.get (position, h, 4))
            return std::nullopt;
        auto header = parseMpegFrameHeader (h);
        if (! header || header->bytes == 0 || position + header->bytes > bytes.size())
            return std::nullopt;
        return header;
    }

    /** A frame of the stream of model at position, followed by another of it or by the end of the stream: after
        bytes that are no frame, a header counts only then, since audio is full of bytes that look like a sync. */
    std::optional<MpegFrameHeader> confirmedFrameAt (ByteWindow& bytes, std::int64_t position,
                                                     const MpegFrameHeader& model)
    {
        const auto header = wholeFrameAt (bytes, position);
        if (! header || ! header->sameStreamAs (model))
            return std::nullopt;
        const auto next = position + header->bytes;
        if (next == bytes.size())
            return header;
        const auto following = wholeFrameAt (bytes, next);
        return following && following->sameStreamAs (model) ? header : std::nullopt;
    }

    /** Whether the bytes [from, to) between two frames of a stream are what tools put there: nothing, a tag (ID3v1,
        APE, Lyrics3, as where files are joined end to end) or zeros; not a frame damaged or cut short. */
    bool harmlessGap (ByteWindow& bytes, std::int64_t from, std::int64_t to)
    {
        if (to <= from)
            return true;
        std::uint8_t d[11] = {};
        const auto head = (int) std::min<std::int64_t> (11, to - from);
        if (! bytes.get (from, d, head))
            return false;
        const auto startsWith = [&] (const char* text)
        {
            const auto length = (int) std::strlen (text);
            return head >= length && std::memcmp (d, text, (size_t) length) == 0;
        };
        if (startsWith ("TAG") || startsWith ("APETAGEX") || startsWith ("LYRICSBEGIN"))
            return true;
        std::uint8_t block[4096];
        for (auto at = from; at < to;)
        {
            const auto count = (int) std::min<std::int64_t> (sizeof (block), to - at);
            if (! bytes.get (at, block, count))
                return false;
            for (int i = 0; i < count; ++i)
                if (block[i] != 0)
                    return false;
            at += count;
        }
        return true;
    }

    /** Frames that must follow one another for a stream of another kind to count as such (rather than as bytes
        that happen to look like a frame header). */
    constexpr int framesOfAnotherStream = 3;

    /** Whether framesOfAnotherStream frames of the kind of the header at position follow one another there. */
    bool anotherStreamAt (ByteWindow& bytes, std::int64_t position)
    {
        const auto model = wholeFrameAt (bytes, position);
        if (! model)
            return false;
        for (int i = 0; i < framesOfAnotherStream; ++i)
        {
            const auto header = wholeFrameAt (bytes, position);
            if (! header || ! header->sameStreamAs (*model))
                return false;
            position += header->bytes;
        }
        return true;
    }
} // namespace

juce::String MpegFrameHeader::describe() const
{
    static const char* const versions[] = { "MPEG-2.5", "", "MPEG-2", "MPEG-1" };
    static const char* const layers[] = { "", "Layer I", "Layer II", "Layer III" };
    return juce::String (versions[version & 3]) + " " + layers[layer & 3] + ", " + juce::String (sampleRate) + " Hz, "
           + (channels == 1 ? "mono" : "stereo");
}

std::optional<MpegFrameHeader> parseMpegFrameHeader (const std::uint8_t* d) noexcept
{
    if (d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
        return std::nullopt;

    MpegFrameHeader h;
    h.version = (d[1] >> 3) & 3;
    const int layerBits = (d[1] >> 1) & 3; // 3: Layer I, 2: Layer II, 1: Layer III
    h.rateIndex = (d[2] >> 2) & 3;
    const int bitRateIndex = d[2] >> 4;
    if (h.version == 1 || layerBits == 0 || h.rateIndex == 3 || bitRateIndex == 15 || (d[3] & 3) == 2)
        return std::nullopt;
    h.layer = 4 - layerBits;

    const bool mpeg1 = h.version == 3;
    static constexpr int kbits[2][3][15] = { { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                                               { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                                               { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
                                             { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                                               { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
                                               { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } } };
    static constexpr int sampleRates[] = { 44100, 48000, 32000 };
    h.sampleRate = sampleRates[h.rateIndex] / (mpeg1 ? 1 : (h.version == 2 ? 2 : 4));
    const int rate = kbits[mpeg1 ? 0 : 1][h.layer - 1][bitRateIndex] * 1000;
    const int padding = (d[2] >> 1) & 1;
    if (rate == 0)
        h.bytes = 0;
    else if (h.layer == 1)
        h.bytes = (12 * rate / h.sampleRate + padding) * 4;
    else
        h.bytes = (h.layer == 3 && ! mpeg1 ? 72 : 144) * rate / h.sampleRate + padding;

    const bool mono = ((d[3] >> 6) & 3) == 3;
    h.channels = mono ? 1 : 2;
    // The tag stands where the side information would end without a CRC, with one or without: so lame writes it
    // (-p), and so ffmpeg and lame read it.
    h.tagOffset = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    return h;
}

std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream)
{
    return readMp3GaplessInfo (stream, Id3v2Tags::end (stream));
}

namespace
{
    /** The gapless record of the header frame at frameStart as it is written, consistent or not. */
    std::optional<Mp3GaplessInfo> readGaplessRecord (juce::InputStream& stream, std::int64_t frameStart)
    {
        // The header frame: sync, version, layer III; the tag follows the side information.
        std::uint8_t d[maxHeaderFrame] = {};
        if (! stream.setPosition (frameStart) || stream.read (d, maxHeaderFrame) != maxHeaderFrame)
            return std::nullopt;
        const auto header = parseMpegFrameHeader (d);
        if (! header || header->layer != 3)
            return std::nullopt;

        int p = header->tagOffset;
        if (! isXingTag (d + p))
            return std::nullopt;

        const auto flags = bigEndian32 (d + p + 4);
        p += 8;
        if ((flags & 1) == 0)
            return std::nullopt; // the frame count is needed
        Mp3GaplessInfo result;
        result.frames = bigEndian32 (d + p);
        p += 4;
        if ((flags & 2) != 0)
            p += 4; // byte count
        if ((flags & 4) != 0)
            p += 100; // seek table
        if ((flags & 8) != 0)
            p += 4; // quality
        if (p + 24 > maxHeaderFrame)
            return std::nullopt;

        // The LAME extension: a 9-byte encoder name, then at byte 21 the 12-bit delay and the
        // 12-bit padding.
        const bool lame = std::memcmp (d + p, "LAME", 4) == 0 || std::memcmp (d + p, "Lavf", 4) == 0
                          || std::memcmp (d + p, "Lavc", 4) == 0;
        if (! lame)
            return std::nullopt;
        const std::uint8_t* gap = d + p + 21;
        result.encoderDelay = (gap[0] << 4) | (gap[1] >> 4);
        result.padding = ((gap[1] & 0x0F) << 8) | gap[2];
        result.samplesPerFrame = header->samplesPerFrame();
        return result;
    }
} // namespace

std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream, std::int64_t frameStart)
{
    const auto result = readGaplessRecord (stream, frameStart);
    if (! result || result->frames <= 0 || result->audioSamples() <= 0)
        return std::nullopt;
    return result;
}

MpegStreamLayout scanMpegStream (juce::InputStream& source, std::int64_t start, const ReadControl& control)
{
    MpegStreamLayout layout;
    ByteWindow bytes (source);
    const auto total = bytes.size();
    ReadWatch watch (control, total);
    auto position = std::clamp<std::int64_t> (start, 0, total);

    // The first frame: right there, or else the first that a frame or the end follows.
    std::uint8_t h[4];
    if (! bytes.get (position, h, 4))
        return layout;
    if (const auto header = parseMpegFrameHeader (h))
    {
        layout.first = header;
        layout.freeFormat = header->bytes == 0;
        layout.endsInsideFrame = position + header->bytes > total;
        if (layout.freeFormat || layout.endsInsideFrame)
            return layout;
    }
    else
    {
        auto at = bytes.find (position, 0xFF);
        for (; at >= 0; at = bytes.find (at + 1, 0xFF))
        {
            if (! watch.carryOn (at))
            {
                layout.stopped = true;
                return layout;
            }
            if (const auto candidate = wholeFrameAt (bytes, at); candidate && confirmedFrameAt (bytes, at, *candidate))
                break;
        }
        if (at < 0)
            return layout;
        position = at;
    }
    const auto firstHeader = wholeFrameAt (bytes, position);
    if (! firstHeader)
        return layout;
    layout.first = firstHeader;
    const auto& model = *firstHeader;

    // A header frame carries no audio; its tag may say how many frames follow.
    std::uint8_t d[maxHeaderFrame] = {};
    if (model.layer == 3 && bytes.get (position, d, std::min<int> (maxHeaderFrame, (int) (total - position))))
    {
        if (isXingTag (d + model.tagOffset))
        {
            layout.headerFrame = MpegStreamLayout::HeaderFrame::xing;
            if ((bigEndian32 (d + model.tagOffset + 4) & 1) != 0)
                layout.declaredFrames = (std::int64_t) bigEndian32 (d + model.tagOffset + 8);
        }
        else if (std::memcmp (d + vbriOffset, "VBRI", 4) == 0)
        {
            layout.headerFrame = MpegStreamLayout::HeaderFrame::vbri;
            layout.declaredFrames = (std::int64_t) bigEndian32 (d + vbriOffset + 14);
        }
        if (layout.headerFrame != MpegStreamLayout::HeaderFrame::none)
        {
            layout.headerFrameStart = position;
            position += model.bytes;
        }
    }

    const auto addFrame = [&layout] (std::int64_t at, std::int64_t frameBytes)
    {
        ++layout.frames;
        if (! layout.spans.empty() && layout.spans.back().first + layout.spans.back().second == at)
            layout.spans.back().second += frameBytes;
        else if (layout.spans.size() < MpegStreamLayout::maxSpans)
            layout.spans.emplace_back (at, frameBytes);
        else
            layout.tooBroken = true;
    };

    // Where the bytes after a frame are not the next one: what lies between it and the next frame is looked at.
    std::int64_t gapStart = -1;
    const auto gapEnds = [&] (std::int64_t at)
    {
        if (gapStart >= 0 && ! layout.brokenAfterFrames && ! harmlessGap (bytes, gapStart, at))
            layout.brokenAfterFrames = layout.frames;
        gapStart = -1;
    };

    bool inStep = true;
    while (position + 4 <= total && ! layout.tooBroken)
    {
        if (! watch.carryOn (position))
        {
            layout.stopped = true;
            break;
        }
        if (inStep)
        {
            if (bytes.get (position, h, 4))
                if (const auto header = parseMpegFrameHeader (h); header && header->bytes > 0)
                {
                    // A header of this stream in step whose frame runs past the end: the stream was cut inside it.
                    if (header->sameStreamAs (model) && position + header->bytes > total)
                    {
                        layout.endsInsideFrame = true;
                        break;
                    }
                    if (header->sameStreamAs (model))
                    {
                        addFrame (position, header->bytes);
                        position += header->bytes;
                        continue;
                    }
                    if (anotherStreamAt (bytes, position))
                    {
                        layout.change = MpegStreamLayout::Change { layout.frames, *header };
                        break;
                    }
                }
            inStep = false;
            if (layout.frames > 0)
                gapStart = position;
        }

        // Other bytes: on to an ID3v2 tag's end, or to the next frame of this stream that a frame or the end
        // follows, or to where frames of another stream follow one another.
        const auto sync = bytes.find (position, 0xFF, 'I');
        if (sync < 0)
            break;
        std::uint8_t id3[10];
        if (bytes.get (sync, id3, 1) && id3[0] == 'I')
        {
            const auto tagBytes = bytes.get (sync, id3, 10) ? Id3v2Tags::tagBytes (id3) : 0;
            if (tagBytes > 0 && sync + tagBytes <= total)
            {
                if (gapStart >= 0)
                {
                    gapEnds (sync);
                    gapStart = sync + tagBytes;
                }
                position = sync + tagBytes;
            }
            else
                position = sync + 1;
            continue;
        }
        if (confirmedFrameAt (bytes, sync, model))
        {
            gapEnds (sync);
            position = sync;
            inStep = true;
        }
        else if (const auto header = wholeFrameAt (bytes, sync);
                 header && ! header->sameStreamAs (model) && anotherStreamAt (bytes, sync))
        {
            layout.change = MpegStreamLayout::Change { layout.frames, *header };
            break;
        }
        else
        {
            position = sync + 1;
        }
    }
    // Fewer bytes than a frame header after the last whole frame are the start of a frame cut short.
    if (inStep && ! layout.change && position < total && position + 4 > total)
        layout.endsInsideFrame = true;
    return layout;
}

std::optional<Mp3EncodedAudio> findMp3EncodedAudio (juce::InputStream& stream, const MpegStreamLayout& layout)
{
    if (layout.headerFrame != MpegStreamLayout::HeaderFrame::xing)
        return std::nullopt;
    // Where the record counts the frames (within an encoder's slack), its padding ends the stream; where more
    // frames follow than it counts, its delay still starts the audio, which runs to the last of them.
    const auto counted = layout.declaredFrames && *layout.declaredFrames >= layout.frames;
    const auto gapless = counted ? readMp3GaplessInfo (stream, layout.headerFrameStart)
                                 : readGaplessRecord (stream, layout.headerFrameStart);
    if (! gapless)
        return std::nullopt;

    const auto decoded = layout.frames * gapless->samplesPerFrame;
    Mp3EncodedAudio audio;
    audio.first = gapless->encoderDelay + mp3DecoderDelaySamples;
    // The record's end lies the decoder's delay after the frames it counts, less the padding; the audio ends there
    // or with the decoder's output, whichever comes first (as ffmpeg ends it): a cut that records less padding than
    // that delay (ffmpeg's write none) ends with its last frame, as does a stream that holds fewer frames than its
    // record counts.
    const auto end =
        counted
            ? std::min (decoded, gapless->frames * gapless->samplesPerFrame + mp3DecoderDelaySamples - gapless->padding)
            : decoded;
    audio.length = end - audio.first;
    if (audio.length < 1)
        return std::nullopt;
    return audio;
}

} // namespace veldranix::audio_files
