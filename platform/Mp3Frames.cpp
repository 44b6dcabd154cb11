#include "platform/Mp3Frames.h"

#include <algorithm>
#include <cstring>

namespace veldranix::platform
{

namespace
{
    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8)
               | std::uint32_t (p[3]);
    }

    /** Where the first frame starts: after an ID3v2 tag ("ID3", version (2 bytes), flags, and a
        28-bit synchsafe size, followed by a 10-byte footer when flag 0x10 is set), else at 0.
        Nothing when the stream is too short or the tag's size is not synchsafe. */
    std::optional<std::int64_t> firstFrameStart (juce::InputStream& stream)
    {
        std::uint8_t id3[10] = {};
        if (! stream.setPosition (0) || stream.read (id3, 10) != 10)
            return std::nullopt;
        if (id3[0] != 'I' || id3[1] != 'D' || id3[2] != '3')
            return 0;
        if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
            return std::nullopt;
        const std::int64_t size = (std::int64_t (id3[6]) << 21) | (std::int64_t (id3[7]) << 14)
                                  | (std::int64_t (id3[8]) << 7) | std::int64_t (id3[9]);
        return 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
    }

    /** The parts of a Layer III frame header that the walk and the header frame need. */
    struct FrameHeader
    {
        int version = 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        int rateIndex = 0;
        int bytes = 0; // the whole frame, header included; 0 for a free bit rate
        bool mpeg1 = true;
        int tagOffset = 0; // where a "Xing" or "Info" tag would start: after the side information

        int samplesPerFrame() const noexcept { return mpeg1 ? 1152 : 576; }
    };

    /** The header at d, when it is one of Layer III (sync, a known version and rate). */
    std::optional<FrameHeader> parseLayer3Header (const std::uint8_t* d) noexcept
    {
        if (d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
            return std::nullopt;

        FrameHeader h;
        h.version = (d[1] >> 3) & 3;
        const int layer = (d[1] >> 1) & 3; // 1: Layer III
        h.rateIndex = (d[2] >> 2) & 3;
        const int bitRateIndex = d[2] >> 4;
        if (h.version == 1 || layer != 1 || h.rateIndex == 3 || bitRateIndex == 15)
            return std::nullopt;

        h.mpeg1 = h.version == 3;
        static constexpr int mpeg1Rates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
        static constexpr int mpeg2Rates[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
        static constexpr int sampleRates[] = { 44100, 48000, 32000 };
        const int divisor = h.version == 3 ? 1 : (h.version == 2 ? 2 : 4);
        const int sampleRate = sampleRates[h.rateIndex] / divisor;
        const int kbits = (h.mpeg1 ? mpeg1Rates : mpeg2Rates)[bitRateIndex];
        const int padding = (d[2] >> 1) & 1;
        h.bytes = kbits == 0 ? 0 : (h.mpeg1 ? 144000 : 72000) * kbits / sampleRate + padding;

        const bool mono = ((d[3] >> 6) & 3) == 3;
        const bool crc = (d[1] & 1) == 0;
        h.tagOffset = 4 + (crc ? 2 : 0) + (h.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        return h;
    }

    bool isTag (const std::uint8_t* d) noexcept
    {
        return std::memcmp (d, "Xing", 4) == 0 || std::memcmp (d, "Info", 4) == 0;
    }

    /** The header frame's bytes: header, CRC, side information, tag and LAME extension. */
    constexpr int maxHeaderFrame = 200;
} // namespace

std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream)
{
    const auto frameStart = firstFrameStart (stream);
    if (! frameStart)
        return std::nullopt;

    // The header frame: sync, version, layer III; the tag follows the side information.
    std::uint8_t d[maxHeaderFrame] = {};
    if (! stream.setPosition (*frameStart) || stream.read (d, maxHeaderFrame) != maxHeaderFrame)
        return std::nullopt;
    const auto header = parseLayer3Header (d);
    if (! header)
        return std::nullopt;

    int p = header->tagOffset;
    if (! isTag (d + p))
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

    if (result.frames <= 0 || result.audioSamples() <= 0)
        return std::nullopt;
    return result;
}

std::optional<Mp3FrameCount> countMp3Frames (juce::InputStream& source)
{
    const auto start = firstFrameStart (source);
    const auto total = source.getTotalLength();
    if (! start || *start + 4 > total)
        return std::nullopt;

    juce::BufferedInputStream stream (&source, 1 << 16, false);
    std::uint8_t d[maxHeaderFrame] = {};
    if (! stream.setPosition (*start) || stream.read (d, 4) != 4)
        return std::nullopt;
    const auto first = parseLayer3Header (d);
    if (! first || first->bytes == 0)
        return std::nullopt;

    Mp3FrameCount count;
    count.samplesPerFrame = first->samplesPerFrame();

    // The header frame carries no audio; its tag may say how many frames follow.
    std::int64_t position = *start;
    if (stream.setPosition (*start) && stream.read (d, maxHeaderFrame) == maxHeaderFrame
        && isTag (d + first->tagOffset))
    {
        if ((bigEndian32 (d + first->tagOffset + 4) & 1) != 0)
            count.declaredFrames = (std::int64_t) bigEndian32 (d + first->tagOffset + 8);
        position += first->bytes;
    }

    // A header of the same stream whose frame the stream holds whole.
    const auto frameAt = [&] (std::int64_t at) -> std::optional<FrameHeader>
    {
        std::uint8_t h[4];
        if (at + 4 > total || ! stream.setPosition (at) || stream.read (h, 4) != 4)
            return std::nullopt;
        auto header = parseLayer3Header (h);
        if (! header || header->version != first->version || header->rateIndex != first->rateIndex || header->bytes == 0
            || at + header->bytes > total)
            return std::nullopt;
        return header;
    };

    bool inStep = true;
    while (position + 4 <= total)
    {
        // A header of this stream in step whose frame runs past the end: the stream was cut inside it.
        if (inStep)
        {
            std::uint8_t h[4];
            if (stream.setPosition (position) && stream.read (h, 4) == 4)
                if (const auto cut = parseLayer3Header (h); cut && cut->version == first->version
                                                            && cut->rateIndex == first->rateIndex && cut->bytes > 0
                                                            && position + cut->bytes > total)
                {
                    count.endsInsideFrame = true;
                    break;
                }
        }

        const auto header = frameAt (position);
        // After bytes that are no frame, a header counts only when a frame or the end follows its own frame:
        // the audio inside a frame is full of bytes that look like a sync.
        if (header && (inStep || position + header->bytes == total || frameAt (position + header->bytes)))
        {
            ++count.frames;
            position += header->bytes;
            inStep = true;
        }
        else
        {
            ++position;
            inStep = false;
        }
    }
    // Fewer bytes than a frame header after the last whole frame are the start of a frame cut short.
    if (inStep && position < total && position + 4 > total)
        count.endsInsideFrame = true;
    return count;
}

std::optional<Mp3EncodedAudio> findMp3EncodedAudio (juce::InputStream& stream, std::int64_t decodedSamples)
{
    const auto gapless = readMp3GaplessInfo (stream);
    if (! gapless)
        return std::nullopt;

    auto frames = gapless->frames;
    if (const auto count = countMp3Frames (stream))
        frames = std::min (frames, count->frames);

    Mp3EncodedAudio audio;
    audio.first = gapless->encoderDelay + mp3DecoderDelaySamples;
    audio.length = frames * gapless->samplesPerFrame - gapless->encoderDelay - gapless->padding;
    if (frames * gapless->samplesPerFrame > decodedSamples || audio.length < 1)
        return std::nullopt;
    return audio;
}

bool holdsMpegFrameHeader (juce::InputStream& source)
{
    const auto start = firstFrameStart (source);
    if (! start.has_value())
        return true; // a tag of a size that is no tag's: the reader decides
    if (! source.setPosition (*start))
        return false;

    // A frame sync (11 bits set) with a layer, a bit rate index other than "bad" and a sample rate index other than
    // "reserved".
    juce::BufferedInputStream stream (&source, 1 << 16, false);
    int previous = -1;
    for (std::uint8_t byte = 0; stream.read (&byte, 1) == 1; previous = byte)
        if (previous == 0xff && (byte & 0xe0) == 0xe0 && (byte & 0x06) != 0)
        {
            std::uint8_t next = 0;
            if (stream.read (&next, 1) != 1)
                return false;
            if ((next & 0xf0) != 0xf0 && (next & 0x0c) != 0x0c)
                return true;
            byte = next;
        }
    return false;
}

} // namespace veldranix::platform
