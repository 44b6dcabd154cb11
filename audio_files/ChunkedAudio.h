#pragma once

#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace veldranix::audio_files
{

/** A WAV, RF64 or AIFF file whose writer could not give its audio's length (see StreamedWav), and other header bytes
    that the framework's reader must read in place of those there. */
struct UnknownAudioLength
{
    bool runsToEnd = false;

    /** Where the 64-bit RIFF and audio sizes of an RF64 file's "ds64" chunk stand when they must be
        filled in for the framework's reader (which stops at a RIFF size of 0), else -1. */
    std::int64_t ds64SizesAt = -1;
    std::uint64_t ds64DataBytes = 0;

    /** Other header bytes the framework's reader must read in place of those there (position, bytes): an
        AIFF file's FORM and sound chunk sizes, the name of an empty WAV chunk before the audio. */
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> headerPatches;
};

/** What the chunk walks of WAV, RF64 and AIFF files share, and their opening: each walk refuses the first chunk whose
    declared size reaches beyond the file or whose format the readers cannot take, and every step moves on. */
struct ChunkedAudio
{
    /** The framework's WAV and AIFF readers move whole frames through a block of this many bytes; a wider frame
        never finishes. */
    static constexpr int frameBlockBytes = 480 * 3 * 4;

    /** Walks the chunks of a WAV, RF64 or AIFF file (any other stream passes): false with the reason in error when it
        is refused. audioStart is where its audio begins, or -1; unknown what its reader must be told. */
    static bool check (juce::InputStream& stream, std::int64_t fileBytes, std::int64_t& audioStart,
                       UnknownAudioLength& unknown, const ReadControl& control, juce::String& error);

    /** The file's stream as the framework's reader must see it: where a streaming writer left an RF64 file's sizes 0,
        they read as the file's (the RIFF up to its end, the audio from its chunk to the end), and so do an AIFF
        file's sizes that such a writer left unknown, and the other header bytes that unknown holds; every other
        stream as it is. */
    static std::unique_ptr<juce::InputStream> withKnownLength (std::unique_ptr<juce::InputStream> stream,
                                                               std::int64_t fileBytes, std::int64_t audioStart,
                                                               const UnknownAudioLength& unknown);

    // The pieces of a walk.

    /** Reads exactly size bytes at position; false when the file ends first. */
    static bool readAt (juce::InputStream& stream, std::int64_t position, void* destination, int size);

    /** A chunk's header: its name and the length it declares. */
    struct Header
    {
        std::uint8_t name[4] {};
        std::uint32_t length = 0;
    };

    /** Reads the header of the chunk at position (its length big-endian in AIFF) once the walk's watch lets it go
        on: false where the walk ends there, at end or where the file does, or with the reason in error when its
        stop was requested. */
    static bool readHeader (juce::InputStream& stream, std::int64_t position, std::int64_t end, ReadWatch& watch,
                            bool bigEndian, Header& header, juce::String& error);

    /** Whether four bytes are the name. */
    static bool is (const std::uint8_t* p, const char* name);

    /** Four bytes as a chunk's name in a message (a byte that is no letter as "?"). */
    static juce::String nameOf (const std::uint8_t* p);

    /** Whether four bytes are a chunk's name as writers give them: letters, digits and spaces. */
    static bool isChunkName (const std::uint8_t* p);

    /** A chunk that declares more bytes than the file holds after it. */
    static juce::String tooLong (const std::uint8_t* name, std::uint64_t declared, std::int64_t left);

    /** An audio chunk (a WAV "data", an AIFF "SSND") that declares fewer bytes than follow it, where what follows
        it has no chunk's name: the rest of its audio. */
    static juce::String audioBeforeNoChunk (const char* chunk, std::uint64_t declared, std::int64_t following);
};

} // namespace veldranix::audio_files
