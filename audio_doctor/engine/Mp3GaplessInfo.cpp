#include "audio_doctor/engine/Mp3GaplessInfo.h"

#include <cstring>

namespace veldranix::audio_doctor
{

namespace
{
    std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
    {
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | std::uint32_t (p[3]);
    }
}

std::optional<Mp3GaplessInfo> readMp3GaplessInfo (juce::InputStream& stream)
{
    // An ID3v2 tag first: "ID3", version (2 bytes), flags, and a 28-bit synchsafe size,
    // followed by a 10-byte footer when flag 0x10 is set.
    std::uint8_t id3[10] = {};
    if (stream.read (id3, 10) != 10)
        return std::nullopt;
    std::int64_t frameStart = 0;
    if (id3[0] == 'I' && id3[1] == 'D' && id3[2] == '3')
    {
        if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
            return std::nullopt;
        const std::int64_t size = (std::int64_t (id3[6]) << 21) | (std::int64_t (id3[7]) << 14)
                                | (std::int64_t (id3[8]) << 7) | std::int64_t (id3[9]);
        frameStart = 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
    }

    // The header frame: sync, version, layer III; the tag follows the side information.
    constexpr int maxHeaderFrame = 200;  // header, CRC, side information, tag and LAME extension
    std::uint8_t d[maxHeaderFrame] = {};
    if (! stream.setPosition (frameStart) || stream.read (d, maxHeaderFrame) != maxHeaderFrame)
        return std::nullopt;
    if (d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
        return std::nullopt;

    const int version = (d[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
    const int layer = (d[1] >> 1) & 3;    // 1: Layer III
    if (version == 1 || layer != 1)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const bool mono = ((d[3] >> 6) & 3) == 3;
    const bool crc = (d[1] & 1) == 0;
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);

    int p = 4 + (crc ? 2 : 0) + sideInfo;
    const bool xing = std::memcmp (d + p, "Xing", 4) == 0;
    const bool info = std::memcmp (d + p, "Info", 4) == 0;
    if (! xing && ! info)
        return std::nullopt;

    const auto flags = bigEndian32 (d + p + 4);
    p += 8;
    if ((flags & 1) == 0)
        return std::nullopt;  // the frame count is needed
    Mp3GaplessInfo result;
    result.frames = bigEndian32 (d + p);
    p += 4;
    if ((flags & 2) != 0)
        p += 4;    // byte count
    if ((flags & 4) != 0)
        p += 100;  // seek table
    if ((flags & 8) != 0)
        p += 4;    // quality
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
    result.samplesPerFrame = mpeg1 ? 1152 : 576;

    if (result.frames <= 0 || result.audioSamples() <= 0)
        return std::nullopt;
    return result;
}

} // namespace veldranix::audio_doctor
