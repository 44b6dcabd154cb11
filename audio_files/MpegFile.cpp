#include "audio_files/MpegFile.h"

#include "audio_files/AudioRangeReader.h"
#include "audio_files/CheckedAudioFile.h"
#include "audio_files/Mp3Frames.h"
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

    /** The samples that the framework's decoder gives nothing for at the start of the layout's frames. It gives
        nothing for a first frame whose main data begins in frames before the stream (a stream cut without decoding),
        and may give nothing for the next ones, whose main data it then reads from bytes it never had; other decoders
        give every frame's samples (silence where their bytes are missing). Found by decoding the first frames: the
        decoder gives their samples and then, once its stream is exhausted, one block of silence. */
    std::int64_t samplesNotDecodedAtTheStart (juce::AudioFormat& format, juce::InputStream& stream,
                                              const MpegStreamLayout& layout)
    {
        if (! layout.first || ! mp3FirstFrameLeansOnFramesBefore (stream, layout))
            return 0;

        // The first frames, whole, until their main data reaches well past the farthest a frame may lean back.
        constexpr int leastFrames = 8, leastBytes = 4096, silenceBlock = 1152;
        juce::MemoryOutputStream first;
        int frames = 0;
        for (const auto& span : layout.spans)
        {
            for (auto at = span.first;
                 at < span.first + span.second && (frames < leastFrames || first.getDataSize() < leastBytes);)
            {
                std::uint8_t h[4] {};
                const auto header =
                    stream.setPosition (at) && stream.read (h, 4) == 4 ? parseMpegFrameHeader (h) : std::nullopt;
                if (! header || header->bytes <= 0 || at + header->bytes > span.first + span.second)
                    return 0;
                juce::MemoryBlock frame ((size_t) header->bytes);
                if (! stream.setPosition (at) || stream.read (frame.getData(), header->bytes) != header->bytes)
                    return 0;
                first.write (frame.getData(), frame.getSize());
                at += header->bytes;
                ++frames;
            }
            if (frames >= leastFrames && first.getDataSize() >= leastBytes)
                break;
        }

        std::unique_ptr<juce::AudioFormatReader> probe (
            format.createReaderFor (new juce::MemoryInputStream (first.getMemoryBlock(), true), true));
        if (probe == nullptr)
            return 0;
        const auto framesSamples = (std::int64_t) frames * layout.samplesPerFrame();
        std::vector<float> left ((size_t) silenceBlock), right ((size_t) silenceBlock);
        int* const channels[2] = { reinterpret_cast<int*> (left.data()), reinterpret_cast<int*> (right.data()) };
        std::int64_t given = 0;
        // One sample at a time, so that the count ends where the decoder's output does.
        while (given < framesSamples + 2 * silenceBlock && probe->readSamples (channels, 2, 0, given, 1))
            ++given;
        const auto lost = framesSamples + silenceBlock - given;
        return lost > 0 && lost < framesSamples ? lost : 0;
    }
} // namespace

std::unique_ptr<juce::AudioFormatReader> MpegFile::createReader (juce::AudioFormat& format,
                                                                 std::unique_ptr<juce::InputStream> stream,
                                                                 std::int64_t start, juce::String& refused,
                                                                 const ReadControl& control)
{
    const auto fileBytes = stream->getTotalLength();
    const auto layout = scanMpegStream (*stream, start, control);
    refused = checkMpegLayout (layout, fileBytes);
    if (refused.isNotEmpty())
        return {};

    auto audio = findMp3EncodedAudio (*stream, layout);
    // The encoder's delay is counted from the first frame: it ends earlier in the decoder's output by what the decoder
    // gives nothing for.
    if (audio)
        audio->first = std::max<std::int64_t> (0, audio->first - samplesNotDecodedAtTheStart (format, *stream, layout));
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
