/*
 * Turns an MPEG audio stream into a reader, or into a sentence that says why it is refused. The
 * frame walk comes first and yields a layout; the layout is then judged by a list of checks, from
 * those that make its other values meaningless to those that compare its counts. Only a layout
 * that passes is searched for the encoded audio's place and handed, with the stream, to
 * MpegReader. No audio is decoded here, so damage inside a frame is found only when the reader
 * reads it.
 */
#include "audio_files/MpegFile.h"

#include "audio_files/CheckedAudioFile.h"
#include "audio_files/Mp3Frames.h"
#include "audio_files/MpegReader.h"
#include "audio_files/ReadMessages.h"

#include <algorithm>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    /** Why the MPEG audio frames of a stream are not read; empty when they are. */
    juce::String checkMpegLayout (const MpegStreamLayout& layout, std::int64_t fileBytes)
    {
        // This goes first because a walk that was stopped leaves counts for only part of the
        // stream, which the checks below would take for a file cut short.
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
        // With 1152 samples a frame and a file of 1000 bytes, 55 declared frames come to 990 and
        // pass, while 56 come to 1008 and are refused as a false count rather than as missing
        // audio.
        if (layout.declaredFrames && *layout.declaredFrames * samplesPerFrame / MpegFile::maxFramesPerByte > fileBytes)
            return ReadMessages::declaresMoreThanTheFileCanHold (*layout.declaredFrames * samplesPerFrame, fileBytes);
        // For a stream that ends on a whole frame, 100 declared frames with 98 present pass, and
        // with 97 they do not.
        if (! layout.holdsDeclaredFrames())
            return ReadMessages::endsEarly (*layout.declaredFrames * samplesPerFrame, layout.samples());
        // A stream with nothing but its header frame gets this far with a first frame and no audio
        // frames.
        if (layout.frames < 1)
            return CheckedAudioFile::unreadableMessage;
        return {};
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> MpegFile::createReader (juce::AudioFormat&,
                                                                 std::unique_ptr<juce::InputStream> stream,
                                                                 std::int64_t start, juce::String& refused,
                                                                 const ReadControl& control)
{
    const auto fileBytes = stream->getTotalLength();
    const auto layout = scanMpegStream (*stream, start, control);
    refused = checkMpegLayout (layout, fileBytes);
    if (refused.isNotEmpty())
        return {};

    // This needs the stream, so it has to run before the stream is moved into the reader.
    const auto audio = findMp3EncodedAudio (*stream, layout);
    if (layout.brokenAfterFrames)
    {
        // The frame count is in the decoder's output, but the user hears time from the audio's
        // start, so the delay is taken off: 100 frames of 1152 samples with a delay of 1105 give
        // 114095 samples, or 2.587 s at 44100 Hz. Damage within the delay gives 0.
        const auto at = std::max<std::int64_t> (0, *layout.brokenAfterFrames * layout.samplesPerFrame()
                                                       - (audio ? audio->first : 0));
        refused = "The audio file is damaged: its audio cannot be decoded after "
                  + juce::String ((double) at / layout.first->sampleRate, 3)
                  + " s (bytes that are no MPEG audio frame lie between its frames there: a frame's header is "
                    "damaged or a frame is cut short).";
        return {};
    }
    return std::make_unique<MpegReader> (std::move (stream), layout, audio ? audio->first : 0,
                                         audio ? audio->length : layout.samples());
}

} // namespace veldranix::audio_files
