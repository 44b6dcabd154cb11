#include "audio_files/WavFile.h"

#include "audio_files/CheckedAudioFile.h"
#include "audio_files/ReadMessages.h"
#include "audio_files/StreamedWav.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    std::uint32_t littleEndian32 (const std::uint8_t* p) { return juce::ByteOrder::littleEndianInt (p); }

    juce::String ds64TooLarge (const juce::String& what, std::uint64_t declared, std::int64_t fileBytes)
    {
        return ReadMessages::falseHeader ("its \"ds64\" chunk declares " + what + " of "
                                          + juce::String ((juce::uint64) declared) + ", more than the file's "
                                          + juce::String (fileBytes) + " bytes hold.");
    }

    juce::String emptyDataBeforeAudio (std::int64_t following)
    {
        return ReadMessages::falseHeader (
            "its \"data\" chunk declares 0 bytes of audio, but " + juce::String (following)
            + " bytes that are no chunk follow it: the audio's length was never written into the header.");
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
} // namespace

bool WavFile::checkChunks (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                           UnknownAudioLength& unknown, ReadWatch& watch, juce::String& error)
{
    std::uint8_t header[12];
    if (! ChunkedAudio::readAt (stream, 0, header, 12))
        return true;

    // A BW64 file is an RF64 file under another name, its "ds64" chunk first: the framework's reader is given the
    // name it reads.
    const bool bw64 = ChunkedAudio::is (header, "BW64");
    const bool rf64 = ChunkedAudio::is (header, "RF64") || bw64;
    if (bw64)
        unknown.headerPatches.emplace_back (0, std::vector<std::uint8_t> { 'R', 'F', '6', '4' });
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
        if (! ChunkedAudio::readAt (stream, 12, ds64, (int) sizeof (ds64)) || ! ChunkedAudio::is (ds64, "ds64")
            || littleEndian32 (ds64 + 4) < 28)
        {
            error = bw64
                        ? ReadMessages::falseHeader ("its BW64 header is not followed by a \"ds64\" chunk (its sizes).")
                        : juce::String (CheckedAudioFile::unreadableMessage);
            return false;
        }
        const auto length = littleEndian32 (ds64 + 4);
        if ((std::int64_t) length > fileBytes - 20)
        {
            error = ChunkedAudio::tooLong (ds64, length, fileBytes - 20);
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

    for (ChunkedAudio::Header header; ChunkedAudio::readHeader (stream, position, end, watch, false, header, error);)
    {
        const auto* chunk = header.name;
        const auto length = header.length;
        const auto left = fileBytes - position - 8;
        const bool isData = ChunkedAudio::is (chunk, "data");

        // The audio itself is never read whole: its length is held against the file once the
        // reader has taken the format.
        const std::uint64_t declared = isData && rf64 && rf64DataBytes > 0 ? rf64DataBytes : length;
        if (isData)
        {
            audioStart = position + 8;
            unknown.runsToEnd = rf64 ? StreamedWav::hasUnknownRf64DataSize (rf64DataBytes, length)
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
            else if (position == dataEnd && ! ChunkedAudio::isChunkName (chunk))
                error = ChunkedAudio::audioBeforeNoChunk ("data", dataDeclared, fileBytes - dataEnd);
            else
                error = ChunkedAudio::tooLong (chunk, declared, left);
            return false;
        }

        if (ChunkedAudio::is (chunk, "fmt "))
        {
            std::uint8_t format[16];
            if (length < 16 || ! ChunkedAudio::readAt (stream, position + 8, format, 16))
            {
                error = ReadMessages::falseHeader ("its format chunk is too short.");
                return false;
            }
            const int channels = (int) juce::ByteOrder::littleEndianShort (format + 2);
            if (channels < 1 || channels > CheckedAudioFile::maxChannels)
            {
                error = channels < 1 ? CheckedAudioFile::unreadableMessage : ReadMessages::tooManyChannels (channels);
                return false;
            }
            const auto rate = littleEndian32 (format + 4);
            if ((double) rate > ReadMessages::maxSampleRate)
            {
                error = ReadMessages::impossibleRate ((double) rate);
                return false;
            }

            // An extensible format names its samples' format in the first two bytes of its subformat.
            std::uint8_t subformat[2] {};
            auto tag = (int) juce::ByteOrder::littleEndianShort (format);
            if (tag == 0xfffe && length >= 40 && ChunkedAudio::readAt (stream, position + 8 + 24, subformat, 2))
                tag = (int) juce::ByteOrder::littleEndianShort (subformat);
            const auto bits = (int) juce::ByteOrder::littleEndianShort (format + 14);
            if (const auto samples = undecodedWavSamples (tag, bits); samples.isNotEmpty())
            {
                error = "The audio file holds " + samples + " samples (WAV format " + juce::String (tag)
                        + "), which cannot be read here: only 8, 16, 24 and 32-bit PCM and 32-bit "
                          "floating-point samples can.";
                return false;
            }
            // A frame is its channels' samples side by side, whatever the block size (block align) declares: the
            // framework's reader, sox and ffmpeg read it so (a writer may leave the block size 0 or wrong).
            blockAlign = channels * (bits / 8);
        }

        bool known = false;
        for (const auto* name : readChunks)
            known = known || ChunkedAudio::is (chunk, name);
        // The framework's reader stops at an empty chunk it does not know. Before the audio, one with a chunk's name
        // (a writer's empty marker) is read as an empty chunk it passes by, as other readers do; anything else ends
        // the walk.
        if (! known && length == 0)
        {
            if (audioStart >= 0 || ! ChunkedAudio::isChunkName (chunk))
                break;
            unknown.headerPatches.emplace_back (position, std::vector<std::uint8_t> { 'i', 'X', 'M', 'L' });
        }

        position += 8 + (std::int64_t) declared + (std::int64_t) (declared & 1);
    }
    return error.isEmpty();
}

} // namespace veldranix::audio_files
