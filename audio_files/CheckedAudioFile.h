#pragma once

#include "audio_files/ReadControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace veldranix::audio_files
{

/** The one way an audio file from outside is opened for reading (WAV, RF64, AIFF, FLAC, Ogg Vorbis,
    MP3). The framework's readers trust what a header declares: they allocate a metadata chunk of any
    declared size, never finish a frame wider than their read block, and decode a declared length
    as silence up to its end. Here every declared size is held against the bytes the file holds
    before a reader sees it:

    - only a regular file, checked on the opened file (a device or a named pipe is never read or
      waited for);
    - every chunk of a WAV, RF64 or AIFF file (but the audio) ends within the file, its channel
      count is 1 to maxChannels and its samples are 8, 16, 24 or 32 bits;
    - every chunk walk moves on or stops, and the 64-bit sizes of an RF64 file fit the file;
    - the declared length fits the file: for the compressed formats at most the frames that a valid
      stream of its bytes can hold (the densest of them, digital silence in FLAC's longest frames, is
      read as any other), and then no more than the audio the file holds (the
      whole frames of WAV and AIFF, the frames of FLAC and MP3 that the file holds whole). A file
      whose audio ends before its header says is refused, the same for every reader, and never
      read with silence in place of what is missing; an MPEG audio reader (MP3, Layer I and II)
      decodes every whole frame there is, and nothing but frames, and its length is theirs;
    - a sample rate above 0 and at most ReadMessages::maxSampleRate (in the header of every format alike),
      and at least one frame of audio;
    - decoded, what the reader holds of the audio fits maxDecodedBytes (checked before a sample is
      decoded, so that a small file of constant FLAC frames never decodes to gigabytes);
    - a format whose decoder can be ended by what its headers hold (Ogg Vorbis) has them checked
      before its reader sees the file, and every page of an Ogg file is walked (checksums, missing
      pages, positions, the format of each chained link) so that its reader never reads silence or
      audio twice in place of what is damaged; a FLAC file's length is its frames' (counted from its
      first and last frames, see FlacFile), and each of its frames is checked as it is decoded, against
      its checksums, its header's format and the number of the frame before (see FlacReader): a read
      of frames that cannot be decoded, not at the header's bits, channels and rate, or missing,
      repeated or out of order fails (whyNotRead says why) rather than give silence in their place,
      a wrong level or audio out of order.

    The walks of an opening ask the caller's ReadControl as they go (each format's walk is of the
    file's bytes, never of its decoded audio), and a stopped opening returns stoppedMessage.

    Runs on any thread. */
class CheckedAudioFile
{
public:
    /** Most channels a file may declare. */
    static constexpr int maxChannels = 256;

    /** The text for a file that no reader takes, that is no regular file, that holds no audio, or whose
        audio cannot be decoded up to the length it was opened with. */
    static constexpr const char* unreadableMessage = "Unsupported or unreadable audio file.";

    /** The text for a path where nothing is (a link to nothing included). */
    static constexpr const char* missingFileMessage = "The audio file does not exist.";

    /** The text for a folder in place of an audio file. */
    static constexpr const char* folderMessage = "The audio file is a folder, not a file.";

    /** The text for a named pipe, a device or a socket in place of an audio file (a link to one included). */
    static constexpr const char* notRegularFileMessage =
        "The audio file is not a regular file (a named pipe or a device is never read).";

    /** How much of a file's decoded audio a reader holds in memory, which the decode limit counts. */
    enum class Holds
    {
        twoChannels,  // the whole length in two channels (a mono file's channel copied into both, further ones left)
        everyChannel, // the whole length in every channel of the file
        blocks        // a block at a time, measured as it is read: no length is too long to hold
    };

    /** Most bytes the decoded audio that a reader holds may take, as 32-bit samples: 2 GiB. A file whose audio
        would take more in the reader is refused before any of it is decoded. */
    static constexpr std::int64_t maxDecodedBytes = std::int64_t (2) * 1024 * 1024 * 1024;

    /** The text for a file whose decoded audio would take more than maxDecodedBytes. */
    static constexpr const char* tooLongMessage =
        "Audio file is too long: its decoded audio would need more than 2 GiB of memory.";

    /** True when frames of the given channels (one at least) fit in maxDecodedBytes. */
    static bool fitsDecodeLimit (std::int64_t frames, int channels) noexcept
    {
        const auto bytesPerFrame = (std::int64_t) std::max (1, channels) * (std::int64_t) sizeof (float);
        return frames >= 0 && frames <= maxDecodedBytes / bytesPerFrame;
    }

    /** True when a reader that holds what holds says fits the frames of a file of these channels in
        maxDecodedBytes. */
    static bool fitsDecodeLimit (std::int64_t frames, int channels, Holds holds) noexcept
    {
        return holds == Holds::blocks || fitsDecodeLimit (frames, holds == Holds::twoChannels ? 2 : channels);
    }

    /** The text for an opening ended by its caller's stop request. */
    static constexpr const char* stoppedMessage = "The reading of the audio file was stopped.";

    /** A reader of the file for a reader that holds what holds says of its audio, or null with the reason in
        error. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, juce::String& error,
                                                                Holds holds = Holds::everyChannel,
                                                                const ReadControl& control = {});

    /** The same with the file's size (as found at opening) in fileBytes. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, std::int64_t& fileBytes,
                                                                juce::String& error, Holds holds = Holds::everyChannel,
                                                                const ReadControl& control = {});

    /** Why a read of a reader opened here failed: what its checks found (a FLAC frame damaged, of another format or
        out of place), else unreadableMessage. */
    static juce::String whyNotRead (const juce::AudioFormatReader& reader);

    /** For a caller that reads only the start of a file: walks what it did not read with the checks a read of it
        would make (a FLAC stream's frames; the other formats were walked whole when they were opened), so that the
        file gets the verdict of a reader that reads it all. False with the reason in error (stoppedMessage where
        control's stop request ended it). */
    static bool checkTheRest (juce::AudioFormatReader& reader, const ReadControl& control, juce::String& error);
};

} // namespace veldranix::audio_files
