#include "audio_files/CheckedAudioFile.h"

#include "audio_files/AudioFileFormats.h"
#include "audio_files/AudioFileKind.h"
#include "audio_files/ChunkedAudio.h"
#include "audio_files/FlacFile.h"
#include "audio_files/FlacReader.h"
#include "audio_files/Id3v2Tags.h"
#include "audio_files/Mp3InWav.h"
#include "audio_files/MpegFile.h"
#include "audio_files/MpegReader.h"
#include "audio_files/OggVorbisPages.h"
#include "audio_files/OggVorbisReader.h"
#include "audio_files/ReadMessages.h"
#include "audio_files/VorbisChannelOrder.h"
#include "platform/FileAttributes.h"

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
    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        return audio_files::isUncompressed (kindOf (reader));
    }

    /** Most frames that one byte of an Ogg Vorbis file can hold: no audio packet takes less than a byte and its
        lacing value, and none decodes to more than half the longest block (8192 frames). */
    constexpr std::int64_t maxVorbisFramesPerByte = 2048;

    /** Most frames that a compressed file of these bytes and channels can hold, by what its format allows. */
    std::int64_t mostFramesOf (const juce::AudioFormatReader& reader, std::int64_t fileBytes)
    {
        switch (kindOf (reader))
        {
            case AudioFileKind::flac:
                return FlacFile::mostFrames (fileBytes, (std::int64_t) reader.numChannels);
            case AudioFileKind::oggVorbis:
                return fileBytes * maxVorbisFramesPerByte;
            default:
                return fileBytes * MpegFile::maxFramesPerByte;
        }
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
            return ReadMessages::tooManyChannels (reader.numChannels);
        if (reader.sampleRate > ReadMessages::maxSampleRate)
            return ReadMessages::impossibleRate (reader.sampleRate);

        const auto frames = static_cast<std::int64_t> (reader.lengthInSamples);
        if (! isUncompressed (reader) && frames > mostFramesOf (reader, fileBytes))
            return ReadMessages::declaresMoreThanTheFileCanHold (frames, fileBytes);

        if (isUncompressed (reader))
        {
            const auto bits = reader.bitsPerSample;
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return "The audio file declares " + juce::String (bits)
                       + "-bit samples; only 8, 16, 24 and 32-bit samples can be read.";

            const auto bytesPerFrame = static_cast<std::int64_t> (reader.numChannels) * (bits / 8);
            if (bytesPerFrame > ChunkedAudio::frameBlockBytes)
                return ReadMessages::tooManyChannels (reader.numChannels);
            if (frames > fileBytes / bytesPerFrame)
                return ReadMessages::falseHeader (
                    "it declares " + juce::String (frames) + " frames of " + juce::String (bytesPerFrame)
                    + (bytesPerFrame == 1 ? " byte" : " bytes") + ", more than the file's " + juce::String (fileBytes)
                    + " bytes hold.");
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
                return ReadMessages::endsEarly (declared, held);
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
        stream. Where the check counts the frames that the file's audio holds (the pages of an Ogg file), they are
        given in heldFrames, else -1; where it finds places at which the decoder must be opened anew (an Ogg
        file's), they are given in restarts. */
    juce::String checkForReader (const juce::AudioFormat& format, std::unique_ptr<juce::InputStream>& stream,
                                 const ReadControl& control, std::int64_t& heldFrames,
                                 std::vector<std::int64_t>& restarts)
    {
        heldFrames = -1;
        restarts.clear();
        if (kindOf (format) == AudioFileKind::oggVorbis)
        {
            auto survey = OggVorbisPages::survey (*stream, control);
            if (survey.stopped)
                return CheckedAudioFile::stoppedMessage;
            heldFrames = survey.frames;
            restarts = std::move (survey.restarts);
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

    /** A WAV reader of a file whose writer could not give its audio's length reads the whole frames up to
        the end of the file. */
    void readToTheEnd (juce::AudioFormatReader& reader, std::int64_t fileBytes, std::int64_t audioStart)
    {
        const auto bytesPerFrame = static_cast<std::int64_t> (reader.numChannels) * (reader.bitsPerSample / 8);
        if (isUncompressed (reader) && bytesPerFrame > 0 && audioStart >= 0)
            reader.lengthInSamples = (fileBytes - audioStart) / bytesPerFrame;
    }

    /** The reader of the format that the file's content names: the one its first bytes name, and only
        when they name none, those that claim the file's extension (an MP3 that starts with other
        bytes). So a WAV, AIFF or FLAC file opens under any name, and no reader is given bytes of
        another format: the MP3 reader looks for a frame header anywhere in a file and would take
        another format's file for its own and decode noise. A format's own checks (checkForReader) run
        before its reader is given the file: a file they refuse never reaches that reader, and their
        reason is given in refusedBeforeReading. Null when none reads it. */
    std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file,
                                                           std::unique_ptr<juce::InputStream> stream,
                                                           juce::String& refusedBeforeReading,
                                                           const ReadControl& control)
    {
        const auto fileBytes = stream->getTotalLength();
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The ID3v2 tags before an MP3, FLAC or Ogg stream are walked once, here.
        const auto tags = Id3v2Tags::walk (*stream, control);
        if (tags.stopped)
        {
            refusedBeforeReading = CheckedAudioFile::stoppedMessage;
            return {};
        }
        auto named = kindNamedByFirstBytes (*stream, tags.end);
        if (named == AudioFileKind::oggVorbis)
            stream = Id3v2Tags::from (std::move (stream), tags.end);
        auto mpegStart = tags.end;
        if (const auto mp3 = named == AudioFileKind::wav ? Mp3InWav::framesIn (*stream) : std::nullopt)
        {
            stream =
                std::make_unique<juce::SubregionStream> (stream.release(), mp3->getStart(), mp3->getLength(), true);
            named = AudioFileKind::mpeg;
            mpegStart = 0;
        }
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        {
            auto* format = formats.getKnownFormat (i);
            const auto kind = kindOf (*format);
            if (named != AudioFileKind::none ? kind != named : ! format->canHandleFile (file))
                continue;

            // A FLAC stream is opened by its frames and checked as it is decoded.
            if (kind == AudioFileKind::flac)
            {
                if (named != AudioFileKind::flac)
                    continue; // no "fLaC": no FLAC stream, whatever its name
                return FlacFile::open (Id3v2Tags::from (std::move (stream), tags.end), fileBytes, control,
                                       refusedBeforeReading);
            }

            std::int64_t heldFrames = -1;
            std::vector<std::int64_t> restarts;
            if (const auto problem = checkForReader (*format, stream, control, heldFrames, restarts);
                problem.isNotEmpty())
            {
                refusedBeforeReading = problem;
                if (problem == CheckedAudioFile::stoppedMessage)
                    return {};
                continue;
            }

            if (kind == AudioFileKind::mpeg)
                return MpegFile::createReader (*format, std::move (stream), mpegStart, refusedBeforeReading, control);
            if (kind == AudioFileKind::oggVorbis)
                return VorbisChannelOrder::inWavOrder (
                    OggVorbisReader::open (std::move (stream), heldFrames, restarts));

            stream->setPosition (0);
            std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
            if (reader != nullptr)
            {
                stream.release(); // the reader owns it now
                // A reader that would read another length than the audio its checks counted is never given the file.
                if (heldFrames >= 0 && reader->lengthInSamples != heldFrames)
                {
                    refusedBeforeReading =
                        ReadMessages::falseHeader ("it declares " + juce::String (reader->lengthInSamples)
                                                   + " frames, but its audio holds " + juce::String (heldFrames) + ".");
                    return {};
                }
                return reader;
            }
        }
        return {};
    }

    /** A tagger may put an ID3v2 tag before a WAV or AIFF file as well (ffmpeg reads it): its chunks are then read
        from where the tag ends. (Only one tag is looked past here: the tags before an MP3 stream are walked once,
        where its reader is made.) */
    void passTagBeforeChunks (std::unique_ptr<juce::InputStream>& stream)
    {
        std::uint8_t first[10] {};
        if (! ChunkedAudio::readAt (*stream, 0, first, 10))
            return;
        const auto end = Id3v2Tags::tagBytes (first);
        std::uint8_t after[12] {};
        const auto is = [&after] (const char* name, int at) { return ChunkedAudio::is (after + at, name); };
        if (end > 0 && ChunkedAudio::readAt (*stream, end, after, 12)
            && (((is ("RIFF", 0) || is ("RF64", 0) || is ("BW64", 0)) && is ("WAVE", 8))
                || (is ("FORM", 0) && (is ("AIFF", 8) || is ("AIFC", 8)))))
            stream = Id3v2Tags::from (std::move (stream), end);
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
        passTagBeforeChunks (stream);
        // The bytes of the audio file itself, past tags before it.
        const auto bytes = stream->getTotalLength();

        std::int64_t audioStart = -1;
        UnknownAudioLength unknownLength;
        if (! ChunkedAudio::check (*stream, bytes, audioStart, unknownLength, control, error))
            return {};
        stream = ChunkedAudio::withKnownLength (std::move (stream), bytes, audioStart, unknownLength);
        stream->setPosition (0);

        juce::String refusedBeforeReading;
        auto reader = createReader (file, std::move (stream), refusedBeforeReading, control);
        if (reader == nullptr)
        {
            error = refusedBeforeReading.isNotEmpty() ? refusedBeforeReading
                                                      : juce::String (CheckedAudioFile::unreadableMessage);
            return {};
        }
        if (unknownLength.runsToEnd)
            readToTheEnd (*reader, bytes, audioStart);

        auto problem = checkDeclaredFormat (*reader, bytes, holds);
        if (problem.isEmpty())
            problem = checkHeldAudio (*reader, bytes, audioStart);
        if (problem.isNotEmpty())
        {
            error = problem;
            return {};
        }
        return reader;
    }

} // namespace

juce::String CheckedAudioFile::whyNotRead (const juce::AudioFormatReader& reader)
{
    if (const auto* flac = dynamic_cast<const FlacReader*> (&reader); flac != nullptr && flac->problem().isNotEmpty())
        return flac->problem();
    if (const auto* mpeg = dynamic_cast<const MpegReader*> (&reader); mpeg != nullptr && mpeg->problem().isNotEmpty())
        return mpeg->problem();
    return unreadableMessage;
}

bool CheckedAudioFile::checkTheRest (juce::AudioFormatReader& reader, const ReadControl& control, juce::String& error)
{
    if (auto* mpeg = dynamic_cast<MpegReader*> (&reader))
    {
        bool stopped = false;
        if (mpeg->checkTheRest (control, stopped))
            return true;
        error = stopped ? juce::String (stoppedMessage) : mpeg->problem();
        return false;
    }
    auto* flac = dynamic_cast<FlacReader*> (&reader);
    if (flac == nullptr)
        return true;
    bool stopped = false;
    std::int64_t walked = 0;
    if (flac->checkTheRest (control, stopped, walked))
        return true;
    error = flac->problem();
    return false;
}

std::unique_ptr<juce::AudioFormatReader> CheckedAudioFile::openReader (const juce::File& file, std::int64_t& fileBytes,
                                                                       juce::String& error, Holds holds,
                                                                       const ReadControl& control)
{
    auto reader = openCheckedReader (file, fileBytes, error, holds, control);
    if (reader != nullptr && control.progress != nullptr)
        control.progress->store (1.0f, std::memory_order_relaxed);
    if (reader != nullptr && control.showProgress)
        control.showProgress (1.0f);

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
