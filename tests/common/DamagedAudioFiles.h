#pragma once

// Audio files damaged as disks, downloads and hostile senders damage them, made from a good file in a test's own
// folder: Ogg Vorbis files with a byte changed (their page checksums made right again, so that the change reaches
// the decoder) or damaged as storage damages them (a bit flipped under a page's checksum, pages lost, a block
// zeroed), or whose last page claims more audio than they hold, FLAC files cut in their metadata or with a byte changed in their frames, FLAC files of constant
// frames that decode to far more audio than their bytes, and AIFF files whose marker or comment counts lie.

#include "tests/common/HostileAudioFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace veldranix::test
{

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** One Ogg page: where it starts, and the bytes of its header and of its body. */
struct OggPageSpan
{
    size_t start = 0, headerBytes = 0, bodyBytes = 0;
};

inline std::vector<OggPageSpan> oggPages (const juce::MemoryBlock& bytes)
{
    std::vector<OggPageSpan> pages;
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t at = 0; at + 27 <= bytes.getSize() && std::memcmp (d + at, "OggS", 4) == 0;)
    {
        const size_t segments = d[at + 26];
        if (at + 27 + segments > bytes.getSize())
            break;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += d[at + 27 + i];
        pages.push_back ({ at, 27 + segments, body });
        at += 27 + segments + body;
    }
    return pages;
}

/** Every page's checksum (CRC-32 of polynomial 0x04C11DB7 over the page with its checksum field 0) made right. */
inline void refreshOggChecksums (juce::MemoryBlock& bytes)
{
    auto* d = static_cast<std::uint8_t*> (bytes.getData());
    for (const auto& page : oggPages (bytes))
    {
        std::memset (d + page.start + 22, 0, 4);
        std::uint32_t crc = 0;
        for (size_t i = 0; i < page.headerBytes + page.bodyBytes; ++i)
        {
            crc ^= (std::uint32_t) d[page.start + i] << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }
        for (int i = 0; i < 4; ++i)
            d[page.start + 22 + (size_t) i] = (std::uint8_t) (crc >> (8 * i));
    }
}

/** The bytes of an Ogg file with every page's stream serial number set to serial (as the next link of a chained
    file has a serial number of its own), the page checksums made right. */
inline juce::MemoryBlock oggWithSerial (juce::MemoryBlock bytes, std::uint32_t serial)
{
    auto* d = static_cast<std::uint8_t*> (bytes.getData());
    for (const auto& page : oggPages (bytes))
        for (int i = 0; i < 4; ++i)
            d[page.start + 14 + (size_t) i] = (std::uint8_t) (serial >> (8 * i));
    refreshOggChecksums (bytes);
    return bytes;
}

/** A copy of an Ogg file with the byte at position set to value, its page checksums made right. */
inline juce::File oggWithByte (const juce::File& source, size_t position, int value, const juce::File& file)
{
    auto bytes = bytesOf (source);
    if (position >= bytes.getSize())
        return {};
    static_cast<std::uint8_t*> (bytes.getData())[position] = (std::uint8_t) value;
    refreshOggChecksums (bytes);
    return writeBytes (file, bytes);
}

/** The bytes of an Ogg file with one bit of a page's body flipped and its checksum left as it was, as real
    damage leaves it. */
inline juce::MemoryBlock oggWithBitFlipped (juce::MemoryBlock bytes, size_t pageIndex)
{
    const auto pages = oggPages (bytes);
    if (pageIndex < pages.size() && pages[pageIndex].bodyBytes > 0)
    {
        const auto& page = pages[pageIndex];
        static_cast<std::uint8_t*> (bytes.getData())[page.start + page.headerBytes + page.bodyBytes / 2] ^= 0x10;
    }
    return bytes;
}

/** The bytes of an Ogg file without count of its pages from the page first on (a copy that lost them). */
inline juce::MemoryBlock oggWithoutPages (const juce::MemoryBlock& bytes, size_t first, size_t count)
{
    const auto pages = oggPages (bytes);
    if (first + count > pages.size())
        return bytes;
    const auto from = pages[first].start;
    const auto& last = pages[first + count - 1];
    const auto to = last.start + last.headerBytes + last.bodyBytes;
    juce::MemoryBlock out (bytes.getData(), from);
    out.append (static_cast<const char*> (bytes.getData()) + to, bytes.getSize() - to);
    return out;
}

/** The bytes with count of them from position set to 0 (a block of a disk lost). */
inline juce::MemoryBlock withBytesZeroed (juce::MemoryBlock bytes, size_t position, size_t count)
{
    if (position < bytes.getSize())
        std::memset (static_cast<std::uint8_t*> (bytes.getData()) + position, 0,
                     std::min (count, bytes.getSize() - position));
    return bytes;
}

/** The position (granule) of an Ogg page. */
inline std::int64_t oggPagePosition (const juce::MemoryBlock& bytes, const OggPageSpan& page)
{
    const auto* position = static_cast<const std::uint8_t*> (bytes.getData()) + page.start + 6;
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = (granule << 8) | position[i];
    return (std::int64_t) granule;
}

/** The bytes of an Ogg file whose page pageIndex gives the position (granule) position, its checksum made right. */
inline juce::MemoryBlock oggWithPagePosition (juce::MemoryBlock bytes, size_t pageIndex, std::int64_t position)
{
    const auto pages = oggPages (bytes);
    if (pageIndex >= pages.size())
        return bytes;
    auto* field = static_cast<std::uint8_t*> (bytes.getData()) + pages[pageIndex].start + 6;
    for (int i = 0; i < 8; ++i)
        field[i] = (std::uint8_t) ((std::uint64_t) position >> (8 * i));
    refreshOggChecksums (bytes);
    return bytes;
}

/** The bytes of an Ogg file whose last page's position (granule) is raised by frames, its checksum made right:
    a last page that claims more audio than the file holds. */
inline juce::MemoryBlock oggWithLastPositionRaised (const juce::MemoryBlock& bytes, std::int64_t frames)
{
    const auto pages = oggPages (bytes);
    if (pages.empty())
        return bytes;
    return oggWithPagePosition (bytes, pages.size() - 1, oggPagePosition (bytes, pages.back()) + frames);
}

/** The bytes of an Ogg Vorbis file whose identification header declares the block sizes of the given byte (the
    two exponents of the short and the long block, 0xb8 for 256 and 2048), its checksum made right. */
inline juce::MemoryBlock oggWithBlockSizes (juce::MemoryBlock bytes, int value)
{
    const auto pages = oggPages (bytes);
    if (pages.empty() || pages[0].bodyBytes < 30)
        return bytes;
    static_cast<std::uint8_t*> (bytes.getData())[pages[0].start + pages[0].headerBytes + 28] = (std::uint8_t) value;
    refreshOggChecksums (bytes);
    return bytes;
}

/** A copy of a FLAC file with a PICTURE block of pictureBytes bytes of image data after its STREAMINFO block. */
inline juce::File flacWithPicture (const juce::File& source, size_t pictureBytes, const juce::File& file)
{
    const auto bytes = bytesOf (source);
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    if (bytes.getSize() < 42 || std::memcmp (d, "fLaC", 4) != 0)
        return {};

    HeaderBytes picture;
    picture.be32 (3)
        .be32 (9)
        .text ("image/png")
        .be32 (0)
        .be32 (64)
        .be32 (64)
        .be32 (24)
        .be32 (0)
        .be32 ((std::uint32_t) pictureBytes);
    for (size_t i = 0; i < pictureBytes; ++i)
        picture.byte ((int) ((i * 37 + 11) & 0xff));
    const auto block = picture.out.getMemoryBlock();

    const bool streamInfoLast = (d[4] & 0x80) != 0;
    HeaderBytes out;
    out.out.write (d, 4);
    out.byte (d[4] & 0x7f);
    out.out.write (d + 5, 37);
    out.byte ((streamInfoLast ? 0x80 : 0) | 6);
    out.byte ((int) (block.getSize() >> 16) & 0xff)
        .byte ((int) (block.getSize() >> 8) & 0xff)
        .byte ((int) block.getSize() & 0xff);
    out.out.write (block.getData(), block.getSize());
    out.out.write (d + 42, bytes.getSize() - 42);
    return out.writeTo (file);
}

/** A copy of a file of only its first bytes. */
inline juce::File firstBytes (const juce::File& source, size_t count, const juce::File& file)
{
    auto bytes = bytesOf (source);
    bytes.setSize (std::min (count, bytes.getSize()));
    return writeBytes (file, bytes);
}

/** A copy of a file with the byte at the given share of its length inverted. */
inline juce::File withByteInverted (const juce::File& source, double share, const juce::File& file)
{
    auto bytes = bytesOf (source);
    const auto position = (size_t) ((double) bytes.getSize() * share);
    if (position >= bytes.getSize())
        return {};
    static_cast<std::uint8_t*> (bytes.getData())[position] ^= 0xff;
    return writeBytes (file, bytes);
}

/** Sets the total of a FLAC file's STREAMINFO (a file that starts with "fLaC"): its 36 bits after the bits per
    sample. */
inline void setFlacTotal (juce::MemoryBlock& bytes, std::uint64_t total)
{
    auto* d = static_cast<std::uint8_t*> (bytes.getData()) + 21;
    d[0] = (std::uint8_t) ((d[0] & 0xf0) | ((total >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        d[1 + i] = (std::uint8_t) (total >> (24 - 8 * i));
}

/** The CRC-8 of a FLAC frame header's bytes (polynomial 0x07). */
inline std::uint8_t flacCrc8 (const std::uint8_t* bytes, size_t count)
{
    std::uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

/** A 16-bit 44.1 kHz FLAC of totalFrames frames of the given channels, all in constant frames of 65535 frames
    (about 14 bytes each): a legal file that decodes to thousands of frames per byte. paddingBytes of padding after
    its STREAMINFO block make it less dense. */
inline juce::File writeConstantFlac (const juce::File& file, int channels, std::uint64_t totalFrames,
                                     std::uint32_t paddingBytes = 0)
{
    const auto crc16 = [] (const std::vector<std::uint8_t>& b)
    {
        std::uint16_t crc = 0;
        for (const auto x : b)
        {
            crc ^= (std::uint16_t) (x << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (std::uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    };

    constexpr std::uint64_t blockFrames = 65535;
    HeaderBytes h;
    h.text ("fLaC").byte (paddingBytes > 0 ? 0 : 0x80).byte (0).byte (0).byte (34);
    h.be16 ((std::uint32_t) blockFrames).be16 ((std::uint32_t) blockFrames).zeros (6);
    const std::uint64_t packed = ((std::uint64_t) 44100 << 44) | ((std::uint64_t) (channels - 1) << 41)
                                 | ((std::uint64_t) 15 << 36) | (totalFrames & 0xfffffffffull);
    for (int shift = 56; shift >= 0; shift -= 8)
        h.byte ((int) ((packed >> shift) & 0xff));
    h.zeros (16);
    if (paddingBytes > 0)
        h.byte (0x81)
            .byte ((int) (paddingBytes >> 16) & 0xff)
            .byte ((int) (paddingBytes >> 8) & 0xff)
            .byte ((int) paddingBytes & 0xff)
            .zeros (paddingBytes);

    std::uint32_t index = 0;
    for (std::uint64_t done = 0; done < totalFrames; done += blockFrames, ++index)
    {
        const auto frames = (std::uint32_t) std::min (blockFrames, totalFrames - done);
        std::vector<std::uint8_t> frame { 0xff, 0xf8, 0x79, (std::uint8_t) (((channels - 1) << 4) | 0x08) };
        // The frame number, UTF-8 coded.
        if (index < 0x80)
            frame.push_back ((std::uint8_t) index);
        else if (index < 0x800)
            frame.insert (frame.end(),
                          { (std::uint8_t) (0xc0 | (index >> 6)), (std::uint8_t) (0x80 | (index & 0x3f)) });
        else if (index < 0x10000)
            frame.insert (frame.end(),
                          { (std::uint8_t) (0xe0 | (index >> 12)), (std::uint8_t) (0x80 | ((index >> 6) & 0x3f)),
                            (std::uint8_t) (0x80 | (index & 0x3f)) });
        else
            frame.insert (frame.end(),
                          { (std::uint8_t) (0xf0 | (index >> 18)), (std::uint8_t) (0x80 | ((index >> 12) & 0x3f)),
                            (std::uint8_t) (0x80 | ((index >> 6) & 0x3f)), (std::uint8_t) (0x80 | (index & 0x3f)) });
        frame.push_back ((std::uint8_t) ((frames - 1) >> 8));
        frame.push_back ((std::uint8_t) ((frames - 1) & 0xff));
        frame.push_back (flacCrc8 (frame.data(), frame.size()));
        for (int c = 0; c < channels; ++c)
            frame.insert (frame.end(), { 0x00, 0x03, 0xe8 }); // a constant subframe of the value 1000
        const auto crc = crc16 (frame);
        frame.push_back ((std::uint8_t) (crc >> 8));
        frame.push_back ((std::uint8_t) (crc & 0xff));
        h.out.write (frame.data(), frame.size());
    }
    return h.writeTo (file);
}

/** A 16-bit stereo AIFF of 100 frames with the given chunks before its sound chunk; its common chunk comes
    first, after the sound chunk, or not at all. */
enum class CommonChunk
{
    first,
    afterSound,
    none
};

inline juce::File writeAiffWithChunks (const juce::File& file, const juce::MemoryBlock& chunks,
                                       CommonChunk common = CommonChunk::first)
{
    HeaderBytes comm;
    comm.text ("COMM").be32 (18).be16 (2).be32 (100).be16 (16).byte (0x40).byte (0x0e).byte (0xac).byte (0x44).zeros (
        6);
    HeaderBytes sound;
    sound.text ("SSND").be32 (8 + 400).be32 (0).be32 (0);
    for (int i = 0; i < 200; ++i)
        sound.be16 ((std::uint32_t) (i * 97) & 0xffff);

    HeaderBytes body;
    body.text ("AIFF");
    if (common == CommonChunk::first)
        body.out.write (comm.out.getData(), comm.out.getDataSize());
    body.out.write (chunks.getData(), chunks.getSize());
    body.out.write (sound.out.getData(), sound.out.getDataSize());
    if (common == CommonChunk::afterSound)
        body.out.write (comm.out.getData(), comm.out.getDataSize());

    HeaderBytes h;
    h.text ("FORM").be32 ((std::uint32_t) body.out.getDataSize());
    h.out.write (body.out.getData(), body.out.getDataSize());
    return h.writeTo (file);
}

/** A "MARK" chunk that declares count markers and holds held of them (each named "Take"). */
inline juce::MemoryBlock aiffMarkers (int count, int held)
{
    HeaderBytes entries;
    entries.be16 ((std::uint32_t) count);
    for (int i = 0; i < held; ++i)
        entries.be16 ((std::uint32_t) i + 1).be32 ((std::uint32_t) i * 10).byte (4).text ("Take").byte (0);
    HeaderBytes h;
    h.text ("MARK").be32 ((std::uint32_t) entries.out.getDataSize());
    h.out.write (entries.out.getData(), entries.out.getDataSize());
    return h.out.getMemoryBlock();
}

/** A "COMT" chunk that declares count comments and holds held of them (each "Room A"). */
inline juce::MemoryBlock aiffComments (int count, int held)
{
    HeaderBytes entries;
    entries.be16 ((std::uint32_t) count);
    for (int i = 0; i < held; ++i)
        entries.be32 (0).be16 (0).be16 (6).text ("Room A");
    HeaderBytes h;
    h.text ("COMT").be32 ((std::uint32_t) entries.out.getDataSize());
    h.out.write (entries.out.getData(), entries.out.getDataSize());
    return h.out.getMemoryBlock();
}

} // namespace veldranix::test
