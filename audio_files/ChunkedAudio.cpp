/*
 * Tells WAV-family and AIFF files apart by their first twelve bytes, hands each to its own chunk
 * walk, and gives those walks shared pieces for reading headers and wording refusals. A walk
 * reports through the audio start, the unknown-length record and the error text. The stream
 * wrapper then takes the first two, so check comes before withKnownLength. The file itself is
 * never written: corrected sizes exist only in the stream that is handed on.
 */
#include "audio_files/ChunkedAudio.h"

#include "audio_files/AiffFile.h"
#include "audio_files/CheckedAudioFile.h"
#include "audio_files/ReadMessages.h"
#include "audio_files/StreamedWav.h"
#include "audio_files/WavFile.h"

#include <cstring>

namespace veldranix::audio_files
{

bool ChunkedAudio::readAt (juce::InputStream& stream, std::int64_t position, void* destination, int size)
{
    // A short read counts as failure, though destination may by then be partly filled, so its
    // bytes are usable only after true.
    return stream.setPosition (position) && stream.read (destination, size) == size;
}

bool ChunkedAudio::readHeader (juce::InputStream& stream, std::int64_t position, std::int64_t end, ReadWatch& watch,
                               bool bigEndian, Header& header, juce::String& error)
{
    // Fewer than 8 bytes left cannot hold a header, so the walk ends here with error untouched.
    // With end at 100, a header at 92 is still read and one at 93 is not.
    if (position + 8 > end)
        return false;
    if (! watch.carryOn (position))
    {
        error = CheckedAudioFile::stoppedMessage;
        return false;
    }
    std::uint8_t bytes[8];
    if (! readAt (stream, position, bytes, 8))
        return false;
    std::memcpy (header.name, bytes, 4);
    header.length =
        bigEndian ? juce::ByteOrder::bigEndianInt (bytes + 4) : juce::ByteOrder::littleEndianInt (bytes + 4);
    return true;
}

bool ChunkedAudio::is (const std::uint8_t* p, const char* name) { return std::memcmp (p, name, 4) == 0; }

juce::String ChunkedAudio::nameOf (const std::uint8_t* p)
{
    juce::String name;
    // Printable ASCII, 32 to 126, is kept, spaces and punctuation included. The cast makes the
    // stream operator append a character rather than a number's digits.
    for (int i = 0; i < 4; ++i)
        name << (p[i] >= 32 && p[i] < 127 ? (juce::juce_wchar) p[i] : (juce::juce_wchar) '?');
    return name;
}

bool ChunkedAudio::isChunkName (const std::uint8_t* p)
{
    // The test against 127 is needed because isLetterOrDigit may also accept accented letters
    // above ASCII.
    for (int i = 0; i < 4; ++i)
        if (! (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) p[i]) || p[i] == ' ') || p[i] > 127)
            return false;
    return true;
}

juce::String ChunkedAudio::tooLong (const std::uint8_t* name, std::uint64_t declared, std::int64_t left)
{
    return ReadMessages::falseHeader ("its \"" + nameOf (name) + "\" chunk declares "
                                      + juce::String ((juce::uint64) declared) + " bytes, but only "
                                      + juce::String (left) + " bytes of the file follow it.");
}

juce::String ChunkedAudio::audioBeforeNoChunk (const char* chunk, std::uint64_t declared, std::int64_t following)
{
    return ReadMessages::falseHeader ("its \"" + juce::String (chunk) + "\" chunk declares "
                                      + juce::String ((juce::uint64) declared) + " bytes of audio, but "
                                      + juce::String (following) + " more bytes that are no chunk follow them.");
}

bool ChunkedAudio::check (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                          UnknownAudioLength& unknown, const ReadControl& control, juce::String& error)
{
    ReadWatch watch (control, fileBytes);
    error.clear(); // the walks read it to tell a stop from the end of the chunks
    std::uint8_t header[12];
    if (! readAt (stream, 0, header, 12))
        return true; // too short for a chunked format; the readers decide

    if ((is (header, "RIFF") || is (header, "RF64") || is (header, "BW64")) && is (header + 8, "WAVE"))
        return WavFile::checkChunks (stream, fileBytes, audioStart, unknown, watch, error);
    if (is (header, "FORM") && (is (header + 8, "AIFF") || is (header + 8, "AIFC")))
        return AiffFile::checkChunks (stream, fileBytes, audioStart, unknown, watch, error);
    return true;
}

std::unique_ptr<juce::InputStream> ChunkedAudio::withKnownLength (std::unique_ptr<juce::InputStream> stream,
                                                                  std::int64_t fileBytes, std::int64_t audioStart,
                                                                  const UnknownAudioLength& unknown)
{
    // Each pass wraps the stream of the pass before and takes ownership of it, so the patches add
    // up.
    for (const auto& patch : unknown.headerPatches)
        stream = StreamedWav::withHeaderBytes (std::move (stream), patch.first, patch.second);
    if (unknown.ds64SizesAt < 0)
        return stream;

    // A RIFF size leaves out its own 8 bytes of name and size: a file of 1000 bytes gives 992.
    // With audio running to the end from byte 80, the data size below is 920.
    const auto riffBytes = (std::uint64_t) (fileBytes - 8);
    const auto dataBytes =
        unknown.runsToEnd && audioStart >= 0 ? (std::uint64_t) (fileBytes - audioStart) : unknown.ds64DataBytes;
    std::vector<std::uint8_t> sizes (16);
    // Both sizes are written lowest byte first, the RIFF size in bytes 0 to 7 and the audio size
    // in 8 to 15: 992 begins E0 03.
    for (int i = 0; i < 8; ++i)
    {
        sizes[(size_t) i] = (std::uint8_t) (riffBytes >> (8 * i));
        sizes[(size_t) i + 8] = (std::uint8_t) (dataBytes >> (8 * i));
    }
    return StreamedWav::withHeaderBytes (std::move (stream), unknown.ds64SizesAt, std::move (sizes));
}

} // namespace veldranix::audio_files
