#include "audio_files/CheckedAudioFile.h"

#include "audio_files/AudioFileFormats.h"
#include "audio_files/FlacFile.h"
#include "platform/FileAttributes.h"
#include "audio_files/AudioRangeReader.h"
#include "audio_files/Mp3Frames.h"
#include "audio_files/Mp3InWav.h"
#include "audio_files/StreamedWav.h"
#include "audio_files/OggVorbisPages.h"
#include "audio_files/OggVorbisReader.h"
#include "audio_files/ReadMessages.h"
#include "audio_files/VorbisChannelOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    const auto falseHeader = ReadMessages::falseHeader;
    const auto tooManyChannels = ReadMessages::tooManyChannels;
    const auto declaresMoreThanTheFileCanHold = ReadMessages::declaresMoreThanTheFileCanHold;
    const auto endsEarly = ReadMessages::endsEarly;

    /** Most frames one byte of an MP3 file can hold: its lowest bit rates hold about 24 frames a byte. */
    constexpr std::int64_t maxMp3FramesPerByte = 64;

    /** The framework's WAV and AIFF readers move whole frames through a block of this many bytes;
        a wider frame never finishes. */
    constexpr int frameBlockBytes = 480 * 3 * 4;

    /** Reads exactly size bytes at position; false when the file ends first. */
    bool readAt (juce::InputStream& stream, std::int64_t position, void* destination, int size)
    {
        return stream.setPosition (position) && stream.read (destination, size) == size;
    }

    std::uint32_t littleEndian32 (const std::uint8_t* p) { return juce::ByteOrder::littleEndianInt (p); }
    std::uint32_t bigEndian32 (const std::uint8_t* p) { return juce::ByteOrder::bigEndianInt (p); }

    bool is (const std::uint8_t* p, const char* name) { return std::memcmp (p, name, 4) == 0; }

    juce::String chunkName (const std::uint8_t* p)
    {
        juce::String name;
        for (int i = 0; i < 4; ++i)
            name << (p[i] >= 32 && p[i] < 127 ? (juce::juce_wchar) p[i] : (juce::juce_wchar) '?');
        return name;
    }

    juce::String chunkTooLong (const std::uint8_t* name, std::uint64_t declared, std::int64_t left)
    {
        return falseHeader ("its \"" + chunkName (name) + "\" chunk declares " + juce::String ((juce::uint64) declared)
                            + " bytes, but only " + juce::String (left) + " bytes of the file follow it.");
    }

    juce::String ds64TooLarge (const juce::String& what, std::uint64_t declared, std::int64_t fileBytes)
    {
        return falseHeader ("its \"ds64\" chunk declares " + what + " of " + juce::String ((juce::uint64) declared)
                            + ", more than the file's " + juce::String (fileBytes) + " bytes hold.");
    }

    /** A WAV or RF64 file whose writer could not give its audio's length (see StreamedWav): its audio
        runs to the end of the file. */
    struct UnknownAudioLength
    {
        bool runsToEnd = false;

        /** Where the 64-bit RIFF and audio sizes of an RF64 file's "ds64" chunk stand when they must be
            filled in for the framework's reader (which stops at a RIFF size of 0), else -1. */
        std::int64_t ds64SizesAt = -1;
        std::uint64_t ds64DataBytes = 0;

        /** Other header bytes the framework's reader must read in place of those there (position, bytes): an
            AIFF file's FORM and sound chunk sizes. */
        std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> headerPatches;
    };

    juce::String emptyDataBeforeAudio (std::int64_t following)
    {
        return falseHeader (
            "its \"data\" chunk declares 0 bytes of audio, but " + juce::String (following)
            + " bytes that are no chunk follow it: the audio's length was never written into the header.");
    }

    /** Whether four bytes are a chunk's name as writers give them: letters, digits and spaces. */
    bool isChunkName (const std::uint8_t* p)
    {
        for (int i = 0; i < 4; ++i)
            if (! (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) p[i]) || p[i] == ' ') || p[i] > 127)
                return false;
        return true;
    }

    /** An audio chunk (a WAV "data", an AIFF "SSND") that declares fewer bytes than follow it, where what follows
        it has no chunk's name: the rest of its audio. */
    juce::String audioBeforeNoChunk (const char* chunk, std::uint64_t declared, std::int64_t following)
    {
        return falseHeader ("its \"" + juce::String (chunk) + "\" chunk declares "
                            + juce::String ((juce::uint64) declared) + " bytes of audio, but "
                            + juce::String (following) + " more bytes that are no chunk follow them.");
    }

    /** The name of a WAV sample format (its format tag, or its extensible subformat's, and its bits) that ffmpeg and
        sox write but the readers here cannot decode; empty for every other. */
    juce::String undecodedWavSamples (int formatTag, int bits)
    {
        if (formatTag == 6)
            return "A-law";
        if (formatTag == 7)
            return juce::String::fromUTF8 ("\xc2\xb5-law");
        if (formatTag == 3 && bits == 64)
            return "64-bit floating-point";
        return {};
    }

    /** Walks the chunks of a WAV or RF64 file as the framework's reader does, and refuses the first
        whose declared size reaches beyond the file or whose format the readers cannot take. Every
        step moves on by at least a chunk header, and a chunk that would end beyond the file ends
        the walk, so the walk ends. audioStart is where the (last) audio chunk's bytes begin, or -1;
        unknown says whether that chunk's length was left unknown by a streaming writer. */
    bool checkWavChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                         UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error)
    {
        std::uint8_t header[12];
        if (! readAt (stream, 0, header, 12))
            return true;

        const bool rf64 = is (header, "RF64");
        const auto riffBytes32 = littleEndian32 (header + 4);
        std::int64_t end = rf64 ? fileBytes : std::min<std::int64_t> (fileBytes, 8 + (std::int64_t) riffBytes32);
        std::int64_t position = 12;
        std::uint64_t rf64DataBytes = 0;
        int blockAlign = 0;
        std::int64_t emptyDataEnd = -1; // where a "data" chunk of 0 bytes ends
        std::int64_t dataEnd = -1;      // where the last "data" chunk ends by its declared size
        std::uint64_t dataDeclared = 0;

        if (rf64)
        {
            std::uint8_t ds64[8 + 24];
            if (! readAt (stream, 12, ds64, (int) sizeof (ds64)) || ! is (ds64, "ds64")
                || littleEndian32 (ds64 + 4) < 28)
            {
                error = CheckedAudioFile::unreadableMessage;
                return false;
            }
            const auto length = littleEndian32 (ds64 + 4);
            if ((std::int64_t) length > fileBytes - 20)
            {
                error = chunkTooLong (ds64, length, fileBytes - 20);
                return false;
            }

            // The 64-bit sizes: the RIFF size counts from byte 8, and neither the audio's bytes nor its frames
            // can outnumber the file's bytes.
            const auto riffBytes = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
            rf64DataBytes = juce::ByteOrder::littleEndianInt64 (ds64 + 16);
            unknown.ds64DataBytes = rf64DataBytes;
            const auto frames = juce::ByteOrder::littleEndianInt64 (ds64 + 24);
            const auto fileSize = (std::uint64_t) fileBytes;
            if (riffBytes > fileSize - 8)
                error = ds64TooLarge ("a RIFF size", riffBytes, fileBytes);
            else if (rf64DataBytes > fileSize)
                error = ds64TooLarge ("an audio size", rf64DataBytes, fileBytes);
            else if (frames > fileSize)
                error = ds64TooLarge ("a frame count", frames, fileBytes);
            if (error.isNotEmpty())
                return false;

            // A streaming writer leaves the RIFF size 0: the chunks run to the end of the file.
            end = riffBytes == 0 ? fileBytes : 8 + (std::int64_t) riffBytes;
            if (riffBytes == 0)
                unknown.ds64SizesAt = 20;
            position = 20 + (std::int64_t) length + (length & 1);
        }

        static const char* const readChunks[] = { "fmt ", "data", "bext", "smpl", "inst", "INST",
                                                  "cue ", "axml", "iXML", "LIST", "acid", "Trkn" };

        while (position + 8 <= end)
        {
            if (! watch.carryOn (position))
            {
                error = CheckedAudioFile::stoppedMessage;
                return false;
            }
            std::uint8_t chunk[8];
            if (! readAt (stream, position, chunk, 8))
                break;

            const auto length = littleEndian32 (chunk + 4);
            const auto left = fileBytes - position - 8;
            const bool isData = is (chunk, "data");

            // The audio itself is never read whole: its length is held against the file once the
            // reader has taken the format.
            const std::uint64_t declared = isData && rf64 && rf64DataBytes > 0 ? rf64DataBytes : length;
            if (isData)
            {
                audioStart = position + 8;
                unknown.runsToEnd = rf64
                                        ? StreamedWav::hasUnknownRf64DataSize (rf64DataBytes, length)
                                        : StreamedWav::hasUnknownDataSize (length, riffBytes32, blockAlign, audioStart);
                if (unknown.runsToEnd && rf64)
                    unknown.ds64SizesAt = 20;
                if (unknown.runsToEnd || declared > (std::uint64_t) left)
                    break; // the audio runs to the end of the file
                if (declared == 0 && left > 0)
                    emptyDataEnd = position + 8;
                dataEnd = position + 8 + (std::int64_t) declared + (std::int64_t) (declared & 1);
                dataDeclared = declared;
            }
            else if (declared > (std::uint64_t) left)
            {
                // Audio after a "data" chunk of no bytes reads as chunks of any size: that chunk is the cause. So is
                // a "data" chunk that declares less audio than it holds, where what follows it has no chunk's name.
                if (emptyDataEnd >= 0)
                    error = emptyDataBeforeAudio (fileBytes - emptyDataEnd);
                else if (position == dataEnd && ! isChunkName (chunk))
                    error = audioBeforeNoChunk ("data", dataDeclared, fileBytes - dataEnd);
                else
                    error = chunkTooLong (chunk, declared, left);
                return false;
            }

            if (is (chunk, "fmt "))
            {
                std::uint8_t format[16];
                if (length < 16 || ! readAt (stream, position + 8, format, 16))
                {
                    error = falseHeader ("its format chunk is too short.");
                    return false;
                }
                const int channels = (int) juce::ByteOrder::littleEndianShort (format + 2);
                if (channels < 1 || channels > CheckedAudioFile::maxChannels)
                {
                    error = channels < 1 ? CheckedAudioFile::unreadableMessage : tooManyChannels (channels);
                    return false;
                }
                blockAlign = (int) juce::ByteOrder::littleEndianShort (format + 12);

                // An extensible format names its samples' format in the first two bytes of its subformat.
                std::uint8_t subformat[2] {};
                auto tag = (int) juce::ByteOrder::littleEndianShort (format);
                if (tag == 0xfffe && length >= 40 && readAt (stream, position + 8 + 24, subformat, 2))
                    tag = (int) juce::ByteOrder::littleEndianShort (subformat);
                const auto bits = (int) juce::ByteOrder::littleEndianShort (format + 14);
                if (const auto samples = undecodedWavSamples (tag, bits); samples.isNotEmpty())
                {
                    error = "The audio file holds " + samples + " samples (WAV format " + juce::String (tag)
                            + "), which cannot be read here: only 8, 16, 24 and 32-bit PCM and 32-bit "
                              "floating-point samples can.";
                    return false;
                }
            }

            bool known = false;
            for (const auto* name : readChunks)
                known = known || is (chunk, name);
            // The framework's reader stops at an empty chunk it does not know. Before the audio, one with a chunk's name
            // (a writer's empty marker) is read as an empty chunk it passes by, as other readers do; anything else ends
            // the walk.
            if (! known && length == 0)
            {
                if (audioStart >= 0 || ! isChunkName (chunk))
                    break;
                unknown.headerPatches.emplace_back (position, std::vector<std::uint8_t> { 'i', 'X', 'M', 'L' });
            }

            position += 8 + (std::int64_t) declared + (std::int64_t) (declared & 1);
        }
        return true;
    }

    /** The bytes that an AIFF marker (MARK) or comment (COMT) entry at position takes, or -1 when they cannot be
        read. A marker is an id, a position and a text of a count byte and its letters, padded to an even length;
        a comment is a time, a marker id, a count of two bytes and its letters, padded likewise. */
    std::int64_t aiffEntryBytes (juce::InputStream& stream, std::int64_t position, bool marker)
    {
        std::uint8_t head[8];
        if (marker)
            return readAt (stream, position + 6, head, 1) ? 6 + 1 + head[0] + ((head[0] & 1) == 0 ? 1 : 0) : -1;
        if (! readAt (stream, position, head, 8))
            return -1;
        const auto letters = (std::int64_t) juce::ByteOrder::bigEndianShort (head + 6);
        return 8 + letters + (letters & 1);
    }

    /** An AIFF "MARK" or "COMT" chunk whose count of entries its bytes do not hold is refused at once: the
        framework's reader would read that many entries past the chunk, one small allocation after another. */
    juce::String checkAiffEntries (juce::InputStream& stream, const std::uint8_t* name, std::int64_t start,
                                   std::int64_t length)
    {
        const bool marker = is (name, "MARK");
        std::uint8_t countBytes[2];
        if (length < 2 || ! readAt (stream, start, countBytes, 2))
            return falseHeader ("its \"" + chunkName (name) + "\" chunk is too short.");

        const int count = juce::ByteOrder::bigEndianShort (countBytes);
        std::int64_t position = start + 2;
        for (int i = 0; i < count; ++i)
        {
            const auto bytes = aiffEntryBytes (stream, position, marker);
            if (bytes < 0 || position + bytes > start + length)
                return falseHeader ("its \"" + chunkName (name) + "\" chunk declares " + juce::String (count)
                                    + (marker ? " markers" : " comments") + ", but its " + juce::String (length)
                                    + " bytes hold only " + juce::String (i) + ".");
            position += bytes;
        }
        return {};
    }

    /** Four big-endian bytes of value. */
    std::vector<std::uint8_t> bigEndianBytes (std::uint32_t value)
    {
        return { (std::uint8_t) (value >> 24), (std::uint8_t) (value >> 16), (std::uint8_t) (value >> 8),
                 (std::uint8_t) value };
    }

    /** The same for an AIFF or AIFF-C file. A file written to a pipe (see StreamedWav::hasUnknownAiffSoundSize)
        has its audio run to the end of the file: unknown says so, with the sizes the framework's reader must read
        in place of the ones left unknown (it stops at a FORM size of 0). */
    bool checkAiffChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                          UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error)
    {
        std::uint8_t header[12];
        if (! readAt (stream, 0, header, 12))
            return true;

        const auto formBytes32 = bigEndian32 (header + 4);
        // A streaming writer leaves the FORM size 0, and a size beyond what the framework's reader takes (32 signed
        // bits, 0xFFFFFFFF among them) stands for one unknown as well: the chunks run to the end of the file.
        const bool formUnknown =
            formBytes32 == 0 || formBytes32 > (std::uint32_t) std::numeric_limits<std::int32_t>::max();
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

        while (position + 8 <= end)
        {
            if (! watch.carryOn (position))
            {
                error = CheckedAudioFile::stoppedMessage;
                return false;
            }
            std::uint8_t chunk[8];
            if (! readAt (stream, position, chunk, 8))
                break;

            const auto length = bigEndian32 (chunk + 4);
            const auto left = fileBytes - position - 8;
            if (! is (chunk, "SSND") && (std::int64_t) length > left)
            {
                // What follows a sound chunk that declares less audio than it holds is the rest of its audio.
                error =
                    position == soundEnd && ! isChunkName (chunk)
                        ? audioBeforeNoChunk ("SSND", soundDeclared > 8 ? soundDeclared - 8 : 0, fileBytes - soundEnd)
                        : chunkTooLong (chunk, length, left);
                return false;
            }

            if (is (chunk, "MARK") || is (chunk, "COMT"))
            {
                error = checkAiffEntries (stream, chunk, position + 8, (std::int64_t) length);
                if (error.isNotEmpty())
                    return false;
            }

            // The framework's reader sizes the audio by the common chunk's frame size.
            soundBeforeCommon = soundBeforeCommon || (is (chunk, "SSND") && ! sawCommon);

            if (is (chunk, "SSND"))
            {
                // The audio starts after the offset and block size, and then after as many bytes as the offset says.
                std::uint8_t offset[4];
                const auto skipped =
                    readAt (stream, position + 8, offset, 4) ? (std::int64_t) (std::int32_t) bigEndian32 (offset) : -1;
                if (skipped < 0 || position + 16 + skipped > fileBytes)
                {
                    error = falseHeader ("its sound chunk's data offset lies outside the file.");
                    return false;
                }
                audioStart = position + 16 + skipped;
                soundEnd = position + 8 + (std::int64_t) length + (length & 1);
                soundDeclared = length;

                if (sawCommon
                    && StreamedWav::hasUnknownAiffSoundSize (formBytes32, commonFrames, bytesPerFrame, length,
                                                             position))
                {
                    // The audio runs to the end of the file; the framework's reader is told so, and walks no further.
                    unknown.runsToEnd = true;
                    unknown.headerPatches.emplace_back (
                        position + 4, bigEndianBytes ((std::uint32_t) std::min<std::int64_t> (
                                          fileBytes - position - 8, std::numeric_limits<std::int32_t>::max())));
                    break;
                }
            }

            if (is (chunk, "COMM"))
            {
                std::uint8_t common[8];
                if (length < 18 || ! readAt (stream, position + 8, common, 8))
                {
                    error = falseHeader ("its common chunk is too short.");
                    return false;
                }
                const int channels = (int) juce::ByteOrder::bigEndianShort (common);
                if (channels < 1 || channels > CheckedAudioFile::maxChannels)
                {
                    error = channels < 1 ? CheckedAudioFile::unreadableMessage : tooManyChannels (channels);
                    return false;
                }
                sawCommon = true;
                commonFrames = bigEndian32 (common + 2);
                bytesPerFrame = channels * (int) juce::ByteOrder::bigEndianShort (common + 6) / 8;
            }

            const auto chunkEnd = position + 8 + (std::int64_t) length;
            position = chunkEnd + (chunkEnd & 1);
        }

        if (! sawCommon || soundBeforeCommon)
        {
            error = falseHeader (sawCommon ? "its sound chunk comes before its common chunk."
                                           : "it has no common chunk (its channels, length and sample format).");
            return false;
        }
        return true;
    }

    /** Where the bytes after the ID3v2 tags at the start of a stream begin (0 when there is none): one tag, or
        one after another, each with a footer or none. */
    std::int64_t afterId3Tags (juce::InputStream& stream)
    {
        std::int64_t position = 0;
        std::uint8_t tag[10] {};
        while (readAt (stream, position, tag, 10) && std::memcmp (tag, "ID3", 3) == 0)
            position += 10 + ((tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f))
                        + ((tag[5] & 0x10) != 0 ? 10 : 0);
        return position;
    }

    /** A FLAC or Ogg file's stream from where its audio stream starts: past the ID3v2 tags before it, which the
        decoder would otherwise have to find its way through (the FLAC decoder takes a tag's footer for damage, the
        walk over Ogg pages bytes that are no page). */
    std::unique_ptr<juce::InputStream> fromAudioStart (std::unique_ptr<juce::InputStream> stream)
    {
        const auto start = afterId3Tags (*stream);
        if (start <= 0 || start >= stream->getTotalLength())
            return stream;
        return std::make_unique<juce::SubregionStream> (stream.release(), start, -1, true);
    }

    /** The start of the name of the one format that a file's first bytes name ("WAV", "AIFF", "FLAC", "Ogg",
        "MP3"), or empty. */
    juce::String formatNamedByFirstBytes (juce::InputStream& stream)
    {
        std::uint8_t header[12] {};
        if (! readAt (stream, 0, header, 12))
            return {};

        if ((is (header, "RIFF") || is (header, "RF64") || is (header, "BW64")) && is (header + 8, "WAVE"))
            return "WAV";
        if (is (header, "FORM") && (is (header + 8, "AIFF") || is (header + 8, "AIFC")))
            return "AIFF";
        if (is (header, "fLaC"))
            return "FLAC";
        if (is (header, "OggS"))
            return "Ogg";
        if (std::memcmp (header, "ID3", 3) == 0)
        {
            // A tagger may put ID3v2 tags before a FLAC or Ogg stream too: what follows them decides.
            std::uint8_t after[4] {};
            const bool read = readAt (stream, afterId3Tags (stream), after, 4);
            return read && is (after, "fLaC") ? "FLAC" : (read && is (after, "OggS") ? "Ogg" : "MP3");
        }
        if (header[0] == 0xFF && (header[1] & 0xE0) == 0xE0)
            return "MP3";
        return {};
    }

    bool checkChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                      UnknownAudioLength& unknown, const ReadControl& control, juce::String& error)
    {
        ReadWatch watch (control, fileBytes);
        std::uint8_t header[12];
        if (! readAt (stream, 0, header, 12))
            return true; // too short for a chunked format; the readers decide

        if ((is (header, "RIFF") || is (header, "RF64")) && is (header + 8, "WAVE"))
            return checkWavChunks (stream, fileBytes, audioStart, unknown, watch, error);
        if (is (header, "FORM") && (is (header + 8, "AIFF") || is (header + 8, "AIFC")))
            return checkAiffChunks (stream, fileBytes, audioStart, unknown, watch, error);
        return true;
    }

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto format = reader.getFormatName();
        return format.startsWithIgnoreCase ("WAV") || format.startsWithIgnoreCase ("AIFF");
    }

    /** Most frames that one byte of an Ogg Vorbis file can hold: no audio packet takes less than a byte and its
        lacing value, and none decodes to more than half the longest block (8192 frames). */
    constexpr std::int64_t maxVorbisFramesPerByte = 2048;

    /** Most frames that a compressed file of these bytes and channels can hold, by what its format allows. */
    std::int64_t mostFramesOf (const juce::AudioFormatReader& reader, std::int64_t fileBytes)
    {
        const auto format = reader.getFormatName();
        if (format.startsWithIgnoreCase ("FLAC"))
            return FlacFile::mostFrames (fileBytes, (std::int64_t) reader.numChannels);
        if (format.startsWithIgnoreCase ("Ogg"))
            return fileBytes * maxVorbisFramesPerByte;
        return fileBytes * maxMp3FramesPerByte;
    }

    /** What the reader declares, against the file's size and what the reader that opens it holds; empty when it
        fits. */
    juce::String checkDeclaredFormat (const juce::AudioFormatReader& reader, std::int64_t fileBytes,
                                      CheckedAudioFile::Holds holds)
    {
        if (reader.numChannels < 1 || ! (reader.sampleRate > 0.0) || ! std::isfinite (reader.sampleRate)
            || reader.lengthInSamples < 0)
            return CheckedAudioFile::unreadableMessage;

        if (reader.numChannels > (unsigned int) CheckedAudioFile::maxChannels)
            return tooManyChannels (reader.numChannels);

        const auto frames = static_cast<std::int64_t> (reader.lengthInSamples);
        if (! isUncompressed (reader) && frames > mostFramesOf (reader, fileBytes))
            return declaresMoreThanTheFileCanHold (frames, fileBytes);

        if (isUncompressed (reader))
        {
            const auto bits = reader.bitsPerSample;
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return "The audio file declares " + juce::String (bits)
                       + "-bit samples; only 8, 16, 24 and 32-bit samples can be read.";

            const auto bytesPerFrame = static_cast<std::int64_t> (reader.numChannels) * (bits / 8);
            if (bytesPerFrame > frameBlockBytes)
                return tooManyChannels (reader.numChannels);
            if (frames > fileBytes / bytesPerFrame)
                return falseHeader ("it declares " + juce::String (frames) + " frames of "
                                    + juce::String (bytesPerFrame) + (bytesPerFrame == 1 ? " byte" : " bytes")
                                    + ", more than the file's " + juce::String (fileBytes) + " bytes hold.");
        }

        // What is too long to hold depends on what the reader holds.
        if (! CheckedAudioFile::fitsDecodeLimit (frames, (int) reader.numChannels, holds))
            return CheckedAudioFile::tooLongMessage;
        return {};
    }

    /** The audio that the file holds against what its reader declares: a declared length beyond the audio
        is refused (never read as silence), and a file without audio is refused. Empty when the audio is there.
        (An MP3 reader's length is its frames', set when it is made.) */
    juce::String checkHeldAudio (const juce::AudioFormatReader& reader, std::int64_t fileBytes, std::int64_t audioStart)
    {
        const auto declared = static_cast<std::int64_t> (reader.lengthInSamples);
        if (isUncompressed (reader))
        {
            const auto bytesPerFrame = static_cast<std::int64_t> (reader.numChannels) * (reader.bitsPerSample / 8);
            const auto held = audioStart >= 0 ? std::max<std::int64_t> (0, fileBytes - audioStart) / bytesPerFrame : 0;
            if (declared > held)
                return endsEarly (declared, held);
        }

        if (reader.lengthInSamples < 1)
            return CheckedAudioFile::unreadableMessage;
        return {};
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> CheckedAudioFile::openReader (const juce::File& file, juce::String& error,
                                                                       Holds holds, const ReadControl& control)
{
    std::int64_t fileBytes = 0;
    return openReader (file, fileBytes, error, holds, control);
}

namespace
{
    /** What a format's reader must not be given: empty when the file may go to it, with the stream it must read in
        stream. Where the check counts the frames that the file's audio holds (the pages of an Ogg file, the frames
        of a FLAC file), they are given in heldFrames, else -1. */
    juce::String checkForReader (const juce::AudioFormat& format, std::unique_ptr<juce::InputStream>& stream,
                                 std::int64_t fileBytes, CheckedAudioFile::Holds holds, const ReadControl& control,
                                 std::int64_t& heldFrames)
    {
        heldFrames = -1;
        if (format.getFormatName().startsWithIgnoreCase ("FLAC"))
        {
            stream = fromAudioStart (std::move (stream));
            return FlacFile::check (stream, fileBytes, holds, control, heldFrames);
        }
        if (format.getFormatName().startsWithIgnoreCase ("Ogg"))
        {
            const auto survey = OggVorbisPages::survey (*stream, control);
            if (survey.stopped)
                return CheckedAudioFile::stoppedMessage;
            heldFrames = survey.frames;
            return survey.problem;
        }
        return {};
    }

    /** Why a path gave no regular file of audio to open. */
    juce::String whyNotOpened (const juce::String& path)
    {
        if (! platform::FileAttributes::exists (path))
            return CheckedAudioFile::missingFileMessage;
        if (platform::FileAttributes::isDirectory (path))
            return CheckedAudioFile::folderMessage;
        if (! platform::FileAttributes::isFile (path))
            return CheckedAudioFile::notRegularFileMessage;
        return CheckedAudioFile::unreadableMessage;
    }

    /** The file's stream as the framework's reader must see it: where a streaming writer left an RF64
        file's sizes 0, they read as the file's (the RIFF up to its end, the audio from its chunk to the
        end), and so do an AIFF file's sizes that such a writer left unknown; every other stream as it is. */
    std::unique_ptr<juce::InputStream> withKnownLength (std::unique_ptr<juce::InputStream> stream,
                                                        std::int64_t fileBytes, std::int64_t audioStart,
                                                        const UnknownAudioLength& unknown)
    {
        for (const auto& patch : unknown.headerPatches)
            stream = StreamedWav::withHeaderBytes (std::move (stream), patch.first, patch.second);
        if (unknown.ds64SizesAt < 0)
            return stream;

        const auto riffBytes = (std::uint64_t) (fileBytes - 8);
        const auto dataBytes =
            unknown.runsToEnd && audioStart >= 0 ? (std::uint64_t) (fileBytes - audioStart) : unknown.ds64DataBytes;
        std::vector<std::uint8_t> sizes (16);
        for (int i = 0; i < 8; ++i)
        {
            sizes[(size_t) i] = (std::uint8_t) (riffBytes >> (8 * i));
            sizes[(size_t) i + 8] = (std::uint8_t) (dataBytes >> (8 * i));
        }
        return StreamedWav::withHeaderBytes (std::move (stream), unknown.ds64SizesAt, std::move (sizes));
    }

    /** A WAV reader of a file whose writer could not give its audio's length reads the whole frames up to
        the end of the file. */
    void readToTheEnd (juce::AudioFormatReader& reader, std::int64_t fileBytes, std::int64_t audioStart)
    {
        const auto bytesPerFrame = static_cast<std::int64_t> (reader.numChannels) * (reader.bitsPerSample / 8);
        if (isUncompressed (reader) && bytesPerFrame > 0 && audioStart >= 0)
            reader.lengthInSamples = (fileBytes - audioStart) / bytesPerFrame;
    }

    /** Why the MPEG audio frames of a stream are not read; empty when they are. */
    juce::String checkMpegLayout (const MpegStreamLayout& layout, std::int64_t fileBytes)
    {
        if (layout.stopped)
            return CheckedAudioFile::stoppedMessage;
        if (! layout.first)
            return CheckedAudioFile::unreadableMessage;
        if (layout.freeFormat)
            return "The audio file is free-format MPEG audio (" + layout.first->describe()
                   + ", at a bit rate that its frames do not give), which the decoder here cannot read.";
        if (layout.change)
            return "The audio file joins MPEG audio of two kinds: " + layout.first->describe() + " for "
                   + juce::String ((double) layout.samples() / layout.first->sampleRate, 3) + " s, then "
                   + layout.change->next.describe() + " (as files joined end to end); it cannot be read as one stream.";
        if (layout.tooBroken)
            return "The audio file is damaged: its MPEG audio frames are broken up by more than "
                   + juce::String ((int) MpegStreamLayout::maxSpans) + " stretches of other bytes.";

        const auto samplesPerFrame = layout.samplesPerFrame();
        if (layout.declaredFrames && *layout.declaredFrames * samplesPerFrame / maxMp3FramesPerByte > fileBytes)
            return declaresMoreThanTheFileCanHold (*layout.declaredFrames * samplesPerFrame, fileBytes);
        if (! layout.holdsDeclaredFrames())
            return endsEarly (*layout.declaredFrames * samplesPerFrame, layout.samples());
        if (layout.frames < 1)
            return CheckedAudioFile::unreadableMessage;
        return {};
    }

    /** A reader of an MPEG audio stream (MP3, and Layer I and II): the framework's decoder is given the stream's
        frames alone (no tag, no header frame, no bytes between frames), so that it decodes every whole frame there
        is and nothing else; its length is those frames', and where the header frame records the encoder's delay
        and padding, it reads the encoded audio alone (see findMp3EncodedAudio), in every reader. Null with the
        reason in refused when the stream is not read. */
    std::unique_ptr<juce::AudioFormatReader> createMp3Reader (juce::AudioFormat& format,
                                                              std::unique_ptr<juce::InputStream> stream,
                                                              juce::String& refused, const ReadControl& control)
    {
        const auto fileBytes = stream->getTotalLength();
        const auto layout = scanMpegStream (*stream, control);
        refused = checkMpegLayout (layout, fileBytes);
        if (refused.isNotEmpty())
            return {};

        const auto audio = findMp3EncodedAudio (*stream, layout);
        auto frames = mpegFramesOnly (std::move (stream), layout);
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (frames.get(), false));
        if (reader == nullptr)
            return {};
        frames.release(); // the reader owns it now

        // The framework's decoder is read on from where it stands, never sought into (it seeks as if every frame
        // held 1152 samples).
        reader->lengthInSamples = layout.samples();
        return std::make_unique<AudioRangeReader> (std::move (reader), audio ? audio->first : 0,
                                                   audio ? audio->length : layout.samples());
    }

    /** The reader of the format that the file's content names: the one its first bytes name, and only
        when they name none, those that claim the file's extension (an MP3 that starts with other
        bytes). So a WAV, AIFF or FLAC file opens under any name, and no reader is given bytes of
        another format: the MP3 reader looks for a frame header anywhere in a file and would take
        another format's file for its own and decode noise. A format's own checks (checkForReader) run
        before its reader is given the file: a file they refuse never reaches that reader, and their
        reason is given in refusedBeforeReading. Null when none reads it. */
    std::unique_ptr<juce::AudioFormatReader>
    createReader (const juce::File& file, std::unique_ptr<juce::InputStream> stream, CheckedAudioFile::Holds holds,
                  juce::String& refusedBeforeReading, const ReadControl& control)
    {
        const auto fileBytes = stream->getTotalLength();
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto named = formatNamedByFirstBytes (*stream);
        if (named == "Ogg")
            stream = fromAudioStart (std::move (stream));
        if (const auto mp3 = named == "WAV" ? Mp3InWav::framesIn (*stream) : std::nullopt)
        {
            stream =
                std::make_unique<juce::SubregionStream> (stream.release(), mp3->getStart(), mp3->getLength(), true);
            named = "MP3";
        }
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);
            if (named.isNotEmpty() ? ! format->getFormatName().startsWithIgnoreCase (named)
                                   : ! format->canHandleFile (file))
                continue;

            std::int64_t heldFrames = -1;
            if (const auto problem = checkForReader (*format, stream, fileBytes, holds, control, heldFrames);
                problem.isNotEmpty())
            {
                refusedBeforeReading = problem;
                if (problem == CheckedAudioFile::stoppedMessage)
                    return {};
                continue;
            }

            if (format->getFormatName().startsWithIgnoreCase ("MP3"))
                return createMp3Reader (*format, std::move (stream), refusedBeforeReading, control);
            if (format->getFormatName().startsWithIgnoreCase ("Ogg"))
                return VorbisChannelOrder::inWavOrder (OggVorbisReader::open (std::move (stream), heldFrames));

            stream->setPosition (0);
            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
            if (reader != nullptr)
            {
                stream.release(); // the reader owns it now
                // A reader that would read another length than the audio its checks counted is never given the file.
                if (heldFrames >= 0 && reader->lengthInSamples != heldFrames)
                {
                    refusedBeforeReading =
                        falseHeader ("it declares " + juce::String (reader->lengthInSamples)
                                     + " frames, but its audio holds " + juce::String (heldFrames) + ".");
                    return {};
                }
                return reader;
            }
        }
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> openCheckedReader (const juce::File& file, std::int64_t& fileBytes,
                                                                juce::String& error, CheckedAudioFile::Holds holds,
                                                                const ReadControl& control)
    {
        fileBytes = 0;
        const auto path = file.getFullPathName();
        auto stream = platform::FileAttributes::openRegularFile (path);
        if (stream == nullptr || stream->getTotalLength() <= 0)
        {
            error = whyNotOpened (path);
            return {};
        }
        fileBytes = stream->getTotalLength();

        std::int64_t audioStart = -1;
        UnknownAudioLength unknownLength;
        if (! checkChunks (*stream, fileBytes, audioStart, unknownLength, control, error))
            return {};
        stream = withKnownLength (std::move (stream), fileBytes, audioStart, unknownLength);
        stream->setPosition (0);

        juce::String refusedBeforeReading;
        auto reader = createReader (file, std::move (stream), holds, refusedBeforeReading, control);
        if (reader == nullptr)
        {
            error = refusedBeforeReading.isNotEmpty() ? refusedBeforeReading
                                                      : juce::String (CheckedAudioFile::unreadableMessage);
            return {};
        }
        if (unknownLength.runsToEnd)
            readToTheEnd (*reader, fileBytes, audioStart);

        auto problem = checkDeclaredFormat (*reader, fileBytes, holds);
        if (problem.isEmpty())
            problem = checkHeldAudio (*reader, fileBytes, audioStart);
        if (problem.isNotEmpty())
        {
            error = problem;
            return {};
        }
        return reader;
    }

} // namespace

std::unique_ptr<juce::AudioFormatReader> CheckedAudioFile::openReader (const juce::File& file, std::int64_t& fileBytes,
                                                                       juce::String& error, Holds holds,
                                                                       const ReadControl& control)
{
    auto reader = openCheckedReader (file, fileBytes, error, holds, control);
    if (reader != nullptr && control.progress != nullptr)
        control.progress->store (1.0f, std::memory_order_relaxed);

    // A file of a format that no reader here decodes (M4A, CAF) says so rather than that it is unreadable: a
    // reader may still take its first bytes for something else and then find nothing it can use.
    if (reader == nullptr && error == unreadableMessage)
    {
        const auto unsupported = AudioFileFormats::unsupportedFormatMessage (file);
        if (unsupported.isNotEmpty())
            error = unsupported;
    }

    return reader;
}

} // namespace veldranix::audio_files
