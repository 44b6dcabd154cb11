#include "audio_files/FlacFile.h"

#include "audio_files/FlacDecoder.h"
#include "audio_files/FlacReader.h"
#include "audio_files/ReadMessages.h"

#include <algorithm>
#include <optional>

namespace veldranix::audio_files
{

namespace
{
    /** How the stream's last frame ends. */
    enum class LastFrame
    {
        whole,   // nothing, or bytes that are no frame (a tag, anything a tool left), follow the last sound frame
        cut,     // a frame that runs past the end of the file follows it (cut short, or damaged so that it reads so)
        damaged, // a whole frame follows it whose content cannot be decoded
    };

    /** The frames a stream holds as its frames' numbers count them, from its first frame to its last sound one. */
    struct CountedFrames
    {
        std::int64_t frames = 0;
        bool stopped = false;
        bool numbersBreak = false; // frames near the end do not follow one another by their numbers
        LastFrame last = LastFrame::whole;
    };

    /** The sound frames from byte from on, walked over. */
    struct SoundFramesEnd
    {
        std::optional<std::uint64_t> end; // the samples after the last of them, as their numbers count
        std::int64_t endByte = -1;        // where the bytes after the last of them begin
        bool numbersBreak = false;        // one of them does not begin where the one before it ends
    };

    /** Where the sound frames from byte from on end. Frames are walked over, not decoded (a dense stream holds
        thousands of frames a kilobyte); only a frame that does not begin where the frame before it ended, whose
        start and so whose number is not known, is decoded, from where the bytes before it begin. */
    SoundFramesEnd soundFramesEndFrom (FlacDecoder& decoder, std::int64_t from)
    {
        SoundFramesEnd found;
        if (! decoder.jumpTo (from))
            return found;
        bool decodeTheNext = true;
        bool follows = false; // the frame before was a sound frame right before this one
        for (;;)
        {
            const auto step = decodeTheNext ? decoder.decodeNext() : decoder.skipNext();
            if (! step.frame)
                break;
            if (step.frameDamaged)
            {
                decodeTheNext = true;
                follows = false;
                continue;
            }
            if (! decodeTheNext && step.damagedBefore)
            {
                if (! decoder.jumpTo (step.startByte))
                    break;
                decodeTheNext = true;
                follows = false;
                continue;
            }
            if (follows && ! step.damagedBefore && found.end && step.firstSample != *found.end)
                found.numbersBreak = true;
            found.end = step.firstSample + step.blockSize;
            found.endByte = decoder.position();
            decodeTheNext = false;
            follows = true;
        }
        return found;
    }

    /** What follows the last sound frame, which ends at endByte: a frame header whose checksum holds is a frame,
        never a tag; decoded, it is damaged where it comes whole and its checksum fails; else it runs into the end of
        the file, cut short (or damaged so that it reads so: the decoder tells the two apart no more than this). */
    LastFrame lastFrameAt (FlacDecoder& decoder, std::int64_t endByte)
    {
        if (endByte < 0 || ! decoder.frameHeaderAt (endByte) || ! decoder.jumpTo (endByte))
            return LastFrame::whole;
        const auto step = decoder.decodeNext();
        return step.frameDamaged || step.checksumFailed ? LastFrame::damaged : LastFrame::cut;
    }

    /** Counts the frames from the first frame's number and the last sound frame's, found from the end of the
        stream: from where a few of the largest frames the stream may hold begin (further back where none is
        whole there, as behind a large tag). A frame found after a jump into the middle of another is real once its
        checksum holds, and from it every frame follows where the one before ends. */
    CountedFrames countFrames (FlacDecoder& decoder, const ReadControl& control)
    {
        CountedFrames counted;
        const auto bytes = decoder.streamBytes();
        // Its reads jump to the end: they are no share of a walk to show.
        const ReadControl stopOnly { control.shouldStop, nullptr, nullptr };
        ReadWatch watch (stopOnly, bytes);
        decoder.setWatch (&watch);

        // The first sound frame, from where the metadata ends.
        std::optional<std::uint64_t> first;
        SoundFramesEnd last;
        for (;;)
        {
            const auto step = decoder.decodeNext();
            if (step.frame && step.frameDamaged)
                continue;
            if (step.frame)
            {
                first = step.firstSample;
                last.end = step.firstSample + step.blockSize;
                last.endByte = decoder.position();
            }
            break;
        }
        if (first && ! watch.stopped())
        {
            const auto firstFrameEnd = decoder.position();
            const auto& format = decoder.format();
            const auto block = (std::int64_t) (decoder.largestBlock() > 0 ? decoder.largestBlock() : 65535);
            const auto largestFrame = decoder.largestFrameBytes() > 0
                                          ? (std::int64_t) decoder.largestFrameBytes()
                                          : block * format.channels * ((format.bits + 7) / 8) + 64;
            auto window = std::max<std::int64_t> (1 << 20, 4 * largestFrame);
            for (;;)
            {
                const auto from = std::max (firstFrameEnd, bytes - window);
                const auto found = soundFramesEndFrom (decoder, from);
                if (watch.stopped())
                    break;
                if (found.end)
                    last = found;
                if (found.end || from == firstFrameEnd)
                    break;
                window *= 4;
            }
            if (! watch.stopped())
                counted.last = lastFrameAt (decoder, last.endByte);
            counted.frames = (std::int64_t) *last.end - (std::int64_t) *first;
            counted.numbersBreak = last.numbersBreak || *last.end < *first;
        }
        decoder.setWatch (nullptr);
        counted.stopped = watch.stopped();
        return counted;
    }
} // namespace

std::int64_t FlacFile::mostFrames (std::int64_t fileBytes, std::int64_t channels)
{
    // No frame takes fewer bytes than a header of 8 (sync, codes, a frame number of one byte, a 16-bit block size
    // and the header's CRC-8), a constant subframe of 12 bits a channel (its header byte and a sample of 4 bits)
    // padded to a byte, and a CRC-16, and none holds more than 65536 frames. Digital silence from the reference
    // encoder at its longest block comes within a third of this.
    const auto smallestFrame = 8 + (12 * std::max<std::int64_t> (1, channels) + 7) / 8 + 2;
    return (fileBytes / smallestFrame + 1) * 65536;
}

std::unique_ptr<juce::AudioFormatReader> FlacFile::open (std::unique_ptr<juce::InputStream> stream,
                                                         std::int64_t fileBytes, const ReadControl& control,
                                                         juce::String& problem)
{
    std::unique_ptr<juce::InputStream> buffered =
        std::make_unique<juce::BufferedInputStream> (stream.release(), 1 << 16, true);

    std::int64_t declared = 0;
    CountedFrames counted;
    {
        FlacDecoder decoder (*buffered);
        if (! decoder.start() || decoder.format().sampleRate == 0)
            return {}; // no reader takes it

        // What the header declares is held against the file before a frame is decoded.
        declared = decoder.declaredFrames();
        const auto channels = (int) decoder.format().channels;
        if (declared > mostFrames (fileBytes, channels))
        {
            problem = ReadMessages::declaresMoreThanTheFileCanHold (declared, fileBytes);
            return {};
        }
        // What the reader can hold is asked of the frames once they are counted (a header written before its
        // stream, as from a pipe, may declare any total): a total beyond them is named as such.
        counted = countFrames (decoder, control);
        if (counted.stopped)
        {
            problem = CheckedAudioFile::stoppedMessage;
            return {};
        }
        // A frame after the last sound frame that the end of the file cut short, or whose content is damaged: the
        // file is refused as the reference decoder's test refuses it, whether the header gives a total or none.
        if (counted.last == LastFrame::damaged)
        {
            problem = FlacReader::damagedFrameMessage (counted.frames, (double) decoder.format().sampleRate);
            return {};
        }
        if (counted.last == LastFrame::cut && declared <= counted.frames)
        {
            problem = "The audio file is cut short or damaged at its end: its last FLAC frame, after "
                      + juce::String ((double) counted.frames / decoder.format().sampleRate, 3)
                      + " s of its audio, runs past the end of the file.";
            return {};
        }
    }

    auto reader = FlacReader::open (std::move (buffered), std::max<std::int64_t> (0, counted.frames));
    if (reader == nullptr)
        return {};

    // Fewer frames than the header declares (or none counted): a file cut short, or frames out of place or of
    // another format, which the walk over every frame names. So are frames whose numbers do not follow one another
    // near the end (a last frame numbered past the stream), which the count from the end cannot be trusted with.
    if (declared > counted.frames || counted.frames <= 0 || counted.numbersBreak)
    {
        bool stopped = false;
        std::int64_t walked = 0;
        if (! reader->checkTheRest (control, stopped, walked))
        {
            problem = reader->problem();
            return {};
        }
        if (declared > walked)
        {
            problem = ReadMessages::endsEarly (declared, walked);
            return {};
        }
        reader->lengthInSamples = walked;
    }
    return reader;
}

} // namespace veldranix::audio_files
