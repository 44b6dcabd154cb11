#include "audio_files/MpegFile.h"

#include "audio_files/AudioRangeReader.h"
#include "audio_files/CheckedAudioFile.h"
#include "audio_files/Mp3Frames.h"
#include "audio_files/ReadMessages.h"

namespace veldranix::audio_files
{

namespace
{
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
        if (layout.declaredFrames && *layout.declaredFrames * samplesPerFrame / MpegFile::maxFramesPerByte > fileBytes)
            return ReadMessages::declaresMoreThanTheFileCanHold (*layout.declaredFrames * samplesPerFrame, fileBytes);
        if (! layout.holdsDeclaredFrames())
            return ReadMessages::endsEarly (*layout.declaredFrames * samplesPerFrame, layout.samples());
        if (layout.frames < 1)
            return CheckedAudioFile::unreadableMessage;
        return {};
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> MpegFile::createReader (juce::AudioFormat& format,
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

} // namespace veldranix::audio_files
