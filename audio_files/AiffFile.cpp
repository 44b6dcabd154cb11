#include "audio_files/AiffFile.h"

#include "audio_files/CheckedAudioFile.h"
#include "audio_files/ReadMessages.h"
#include "audio_files/StreamedWav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    std::uint32_t bigEndian32 (const std::uint8_t* p) { return juce::ByteOrder::bigEndianInt (p); }

    /** The bytes that an AIFF marker (MARK) or comment (COMT) entry at position takes, or -1 when they cannot be
        read. A marker is an id, a position and a text of a count byte and its letters, padded to an even length;
        a comment is a time, a marker id, a count of two bytes and its letters, padded likewise. */
    std::int64_t aiffEntryBytes (juce::InputStream& stream, std::int64_t position, bool marker)
    {
        std::uint8_t head[8];
        if (marker)
            return ChunkedAudio::readAt (stream, position + 6, head, 1) ? 6 + 1 + head[0] + ((head[0] & 1) == 0 ? 1 : 0)
                                                                        : -1;
        if (! ChunkedAudio::readAt (stream, position, head, 8))
            return -1;
        const auto letters = (std::int64_t) juce::ByteOrder::bigEndianShort (head + 6);
        return 8 + letters + (letters & 1);
    }

    /** An AIFF "MARK" or "COMT" chunk whose count of entries its bytes do not hold is refused at once: the
        framework's reader would read that many entries past the chunk, one small allocation after another. */
    juce::String checkAiffEntries (juce::InputStream& stream, const std::uint8_t* name, std::int64_t start,
                                   std::int64_t length)
    {
        const bool marker = ChunkedAudio::is (name, "MARK");
        std::uint8_t countBytes[2];
        if (length < 2 || ! ChunkedAudio::readAt (stream, start, countBytes, 2))
            return ReadMessages::falseHeader ("its \"" + ChunkedAudio::nameOf (name) + "\" chunk is too short.");

        const int count = juce::ByteOrder::bigEndianShort (countBytes);
        std::int64_t position = start + 2;
        for (int i = 0; i < count; ++i)
        {
            const auto bytes = aiffEntryBytes (stream, position, marker);
            if (bytes < 0 || position + bytes > start + length)
                return ReadMessages::falseHeader ("its \"" + ChunkedAudio::nameOf (name) + "\" chunk declares "
                                                  + juce::String (count) + (marker ? " markers" : " comments")
                                                  + ", but its " + juce::String (length) + " bytes hold only "
                                                  + juce::String (i) + ".");
            position += bytes;
        }
        return {};
    }

    /** An 80-bit extended number (an AIFF sample rate), or -1 where it is negative or no number. */
    double extendedNumber (const std::uint8_t* bytes)
    {
        const auto exponent = (int) (juce::ByteOrder::bigEndianShort (bytes) & 0x7fff);
        if ((bytes[0] & 0x80) != 0 || exponent == 0x7fff)
            return -1.0;
        std::uint64_t mantissa = 0;
        for (int i = 2; i < 10; ++i)
            mantissa = (mantissa << 8) | bytes[i];
        return std::ldexp ((double) mantissa, exponent - 16383 - 63);
    }

    /** The name of an AIFF-C compression type that the framework's reader does not decode, with what it holds where
        writers use it; empty for those it decodes (uncompressed and 32-bit floating-point samples). */
    juce::String undecodedAiffSamples (const std::uint8_t* type)
    {
        for (const auto* decoded : { "NONE", "twos", "sowt", "fl32", "FL32" })
            if (ChunkedAudio::is (type, decoded))
                return {};
        struct Named
        {
            const char* type;
            const char* what;
        };
        static const Named named[] = { { "fl64", "64-bit floating-point" },
                                       { "FL64", "64-bit floating-point" },
                                       { "ulaw", "Âµ-law" },
                                       { "ULAW", "Âµ-law" },
                                       { "alaw", "A-law" },
                                       { "ALAW", "A-law" },
                                       { "ima4", "IMA ADPCM" } };
        for (const auto& n : named)
            if (ChunkedAudio::is (type, n.type))
                return juce::String::fromUTF8 (n.what) + " samples (AIFF-C type \"" + n.type + "\")";
        return "samples of AIFF-C type \"" + ChunkedAudio::nameOf (type) + "\"";
    }

    /** Four big-endian bytes of value. */
    std::vector<std::uint8_t> bigEndianBytes (std::uint32_t value)
    {
        return { (std::uint8_t) (value >> 24), (std::uint8_t) (value >> 16), (std::uint8_t) (value >> 8),
                 (std::uint8_t) value };
    }
} // namespace

bool AiffFile::checkChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                            UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error)
{
    std::uint8_t header[12];
    if (! ChunkedAudio::readAt (stream, 0, header, 12))
        return true;

    const auto formBytes32 = bigEndian32 (header + 4);
    // A streaming writer leaves the FORM size 0, and a size beyond what the framework's reader takes (32 signed
    // bits, 0xFFFFFFFF among them) stands for one unknown as well: the chunks run to the end of the file.
    const bool formUnknown = formBytes32 == 0 || formBytes32 > (std::uint32_t) std::numeric_limits<std::int32_t>::max();
    const auto end = formUnknown ? fileBytes : std::min<std::int64_t> (fileBytes, 8 + (std::int64_t) formBytes32);
    if (formUnknown)
        unknown.headerPatches.emplace_back (4, bigEndianBytes ((std::uint32_t) std::min<std::int64_t> (
                                                   fileBytes - 8, std::numeric_limits<std::int32_t>::max())));
    std::int64_t position = 12;
    std::int64_t soundEnd = -1; // where the sound chunk ends by its declared size
    std::uint32_t soundDeclared = 0;
    bool sawCommon = false, soundBeforeCommon = false;
    std::uint32_t commonFrames = 0;
    int bytesPerFrame = 0;

    for (ChunkedAudio::Header header; ChunkedAudio::readHeader (stream, position, end, watch, true, header, error);)
    {
        const auto* chunk = header.name;
        const auto length = header.length;
        const auto left = fileBytes - position - 8;
        if (! ChunkedAudio::is (chunk, "SSND") && (std::int64_t) length > left)
        {
            // What follows a sound chunk that declares less audio than it holds is the rest of its audio.
            error = position == soundEnd && ! ChunkedAudio::isChunkName (chunk)
                        ? ChunkedAudio::audioBeforeNoChunk ("SSND", soundDeclared > 8 ? soundDeclared - 8 : 0,
                                                            fileBytes - soundEnd)
                        : ChunkedAudio::tooLong (chunk, length, left);
            return false;
        }

        if (ChunkedAudio::is (chunk, "MARK") || ChunkedAudio::is (chunk, "COMT"))
        {
            error = checkAiffEntries (stream, chunk, position + 8, (std::int64_t) length);
            if (error.isNotEmpty())
                return false;
        }

        // The framework's reader sizes the audio by the common chunk's frame size.
        soundBeforeCommon = soundBeforeCommon || (ChunkedAudio::is (chunk, "SSND") && ! sawCommon);

        if (ChunkedAudio::is (chunk, "SSND"))
        {
            // The audio starts after the offset and block size, and then after as many bytes as the offset says.
            std::uint8_t offset[4];
            const auto skipped = ChunkedAudio::readAt (stream, position + 8, offset, 4)
                                     ? (std::int64_t) (std::int32_t) bigEndian32 (offset)
                                     : -1;
            if (skipped < 0 || position + 16 + skipped > fileBytes)
            {
                error = ReadMessages::falseHeader ("its sound chunk's data offset lies outside the file.");
                return false;
            }
            audioStart = position + 16 + skipped;
            soundEnd = position + 8 + (std::int64_t) length + (length & 1);
            soundDeclared = length;

            if (sawCommon
                && StreamedWav::hasUnknownAiffSoundSize (formBytes32, commonFrames, bytesPerFrame, length, position))
            {
                // The audio runs to the end of the file; the framework's reader is told so, and walks no further.
                unknown.runsToEnd = true;
                unknown.headerPatches.emplace_back (
                    position + 4, bigEndianBytes ((std::uint32_t) std::min<std::int64_t> (
                                      fileBytes - position - 8, std::numeric_limits<std::int32_t>::max())));
                break;
            }
        }

        if (ChunkedAudio::is (chunk, "COMM"))
        {
            std::uint8_t common[22] {};
            if (length < 18 || ! ChunkedAudio::readAt (stream, position + 8, common, length >= 22 ? 22 : 18))
            {
                error = ReadMessages::falseHeader ("its common chunk is too short.");
                return false;
            }
            const int channels = (int) juce::ByteOrder::bigEndianShort (common);
            if (channels < 1 || channels > CheckedAudioFile::maxChannels)
            {
                error = channels < 1 ? CheckedAudioFile::unreadableMessage : ReadMessages::tooManyChannels (channels);
                return false;
            }
            if (const auto rate = extendedNumber (common + 8); rate > ReadMessages::maxSampleRate)
            {
                error = ReadMessages::impossibleRate (rate);
                return false;
            }
            if (length >= 22)
                if (const auto samples = undecodedAiffSamples (common + 18); samples.isNotEmpty())
                {
                    error = "The audio file holds " + samples
                            + ", which cannot be read here: only 8, 16, 24 and 32-bit PCM and 32-bit floating-point "
                              "samples can.";
                    return false;
                }
            sawCommon = true;
            commonFrames = bigEndian32 (common + 2);
            bytesPerFrame = channels * (int) juce::ByteOrder::bigEndianShort (common + 6) / 8;
        }

        const auto chunkEnd = position + 8 + (std::int64_t) length;
        position = chunkEnd + (chunkEnd & 1);
    }

    if (error.isNotEmpty())
        return false;
    if (! sawCommon || soundBeforeCommon)
    {
        error =
            ReadMessages::falseHeader (sawCommon ? "its sound chunk comes before its common chunk."
                                                 : "it has no common chunk (its channels, length and sample format).");
        return false;
    }
    return true;
}

} // namespace veldranix::audio_files
