/*
 * Serves the samples of a FLAC stream to JUCE and fails once its frames turn out damaged, out of
 * place or of another format. FlacReader::open() takes the length from its caller; readSamples()
 * and checkTheRest() then pull frames from a FlacDecoder through nextFrame(), which holds each
 * against the one before. The position is kept in frameStart, frameSize and used, counted from 0
 * at the first frame whatever its number. A failure leaves its message in whyNot, and later reads
 * that need samples fail at once.
 */
#include "audio_files/FlacReader.h"

#include "audio_files/CheckedAudioFile.h"
#include "audio_files/ReadMessages.h"

#include <algorithm>
#include <cstring>

namespace veldranix::audio_files
{

namespace
{
    // 66150 frames at 44100 Hz give "1.500 s"; sampleRate must not be 0.
    juce::String secondsOf (std::int64_t frames, double sampleRate)
    {
        return juce::String ((double) frames / sampleRate, 3) + " s";
    }

    juce::String joinedStreams (std::int64_t at, double sampleRate)
    {
        return "The audio file joins two FLAC streams (as files joined end to end): the second begins after "
               + secondsOf (at, sampleRate) + " of audio; it cannot be read as one stream.";
    }

    juce::String damagedFrame (std::int64_t at, double sampleRate)
    {
        return "The audio file is damaged: its audio cannot be decoded after " + secondsOf (at, sampleRate)
               + " (a frame there is damaged).";
    }

    /** A frame of another format than the header's. */
    juce::String changedFrames (std::int64_t at, const FlacFormat& to, const FlacFormat& format)
    {
        juce::StringArray differences;
        if (to.bits != format.bits)
            differences.add (juce::String (to.bits) + "-bit samples (its header declares " + juce::String (format.bits)
                             + "-bit)");
        if (to.channels != format.channels)
            differences.add (juce::String (to.channels) + (to.channels == 1 ? " channel" : " channels")
                             + " (its header declares " + juce::String (format.channels) + ")");
        if (to.sampleRate != format.sampleRate)
            differences.add ("audio at " + juce::String (to.sampleRate) + " Hz (its header declares "
                             + juce::String (format.sampleRate) + " Hz)");
        return "The audio file's frames do not match its header: from " + secondsOf (at, format.sampleRate)
               + " they hold " + differences.joinIntoString (" and ") + "; it cannot be read as one stream.";
    }

    /** A frame out of its place: where it comes, the number it carries and the number that belonged there. */
    juce::String misplacedFrame (std::int64_t at, double sampleRate, const FlacFrameNumber& found,
                                 const FlacFrameNumber& expected)
    {
        const auto name = [] (const FlacFrameNumber& n)
        { return (n.ofSample ? "the frame of sample " : "frame ") + juce::String ((juce::int64) n.value); };
        const auto step = found.ofSample ? 0 : 1; // the number of the frame before, in a stream of frame numbers
        juce::String what;
        // Where 7 is expected, frame 6 comes twice, frame 9 means that frames are missing, and
        // frame 3 comes again. Numbers of different kinds cannot be compared and take the last
        // wording.
        if (found.ofSample == expected.ofSample && ! found.ofSample && found.value + step == expected.value)
            what = name (found) + " comes twice";
        else if (found.ofSample == expected.ofSample && found.value > expected.value)
            what = name (found) + " comes where " + name (expected) + " belongs (frames are missing or out of order)";
        else
            what = name (found) + " comes again where " + name (expected)
                   + " belongs (frames are repeated or out of order)";
        return "The audio file is damaged: its FLAC frames are missing, repeated or out of order: after "
               + secondsOf (at, sampleRate) + " of its audio, " + what + ".";
    }
} // namespace

// The base class gets null because it would delete a stream given to it, and this reader owns the
// stream itself. The decoder refers to the stream, so the stream has to be in place first.
FlacReader::FlacReader (std::unique_ptr<juce::InputStream> source)
    : juce::AudioFormatReader (nullptr, "FLAC file"), stream (std::move (source)),
      decoder (std::make_unique<FlacDecoder> (*stream))
{
}

FlacReader::~FlacReader() = default;

juce::String FlacReader::damagedFrameMessage (std::int64_t at, double sampleRate)
{
    return damagedFrame (at, sampleRate);
}

std::unique_ptr<FlacReader> FlacReader::open (std::unique_ptr<juce::InputStream> stream, std::int64_t frames)
{
    std::unique_ptr<FlacReader> reader (new FlacReader (std::move (stream)));
    if (! reader->decoder->start())
        return {};
    const auto& format = reader->decoder->format();
    if (format.channels < 1 || format.sampleRate == 0 || format.bits < 4 || format.bits > 32)
        return {};
    reader->numChannels = format.channels;
    reader->sampleRate = (double) format.sampleRate;
    reader->bitsPerSample = format.bits;
    reader->usesFloatingPointData = false;
    reader->lengthInSamples = std::max<std::int64_t> (0, frames);
    return reader;
}

bool FlacReader::fail (const juce::String& why)
{
    whyNot = why;
    return false;
}

bool FlacReader::restart()
{
    frameStart = 0;
    frameSize = used = 0;
    // Left empty, it lets the first frame pass whatever its number.
    expected.reset();
    endChecked = walkedOver = false;
    return decoder->start() || fail (CheckedAudioFile::unreadableMessage);
}

// False means the end of the stream or a failure, and only whyNot tells them apart, so callers
// have to look at it. Without decode, a true result leaves no samples of the new frame to read.
bool FlacReader::nextFrame (bool decode)
{
    // Bytes that are no frame, or a frame whose checksum fails, are damage once a sound frame follows them; before the
    // end of the stream they are a tag or the frame that the end of the file cut short.
    std::optional<std::int64_t> damageFrom;
    FlacDecoder::Step step;
    for (;;)
    {
        step = decode ? decoder->decodeNext() : decoder->skipNext();
        if (! step.frame)
            return false;
        if (step.damagedBefore && ! damageFrom)
            damageFrom = step.startByte;
        if (! step.frameDamaged)
            break;
        if (! damageFrom)
            damageFrom = step.startByte;
    }

    const auto at = frameStart + frameSize;
    const auto& format = decoder->format();
    const auto rate = (double) format.sampleRate;
    if (damageFrom)
        return fail (decoder->streamMarkerAt (*damageFrom) ? joinedStreams (at, rate) : damagedFrame (at, rate));
    if (step.format != format)
        return fail (changedFrames (at, step.format, format));
    if (expected && step.firstSample != *expected)
    {
        // Named as the frame's header numbers it.
        const auto found =
            decoder->frameNumberAt (step.startByte).value_or (FlacFrameNumber { true, step.firstSample });
        // Turns the expected sample into a frame number: 13824 with blocks of 1152 is frame 12.
        // The lower limit of 1 prevents a division by zero.
        const auto block = (std::uint64_t) std::max (1, frameSize); // the frames' own block size
        const auto wanted =
            found.ofSample ? FlacFrameNumber { true, *expected } : FlacFrameNumber { false, *expected / block };
        return fail (misplacedFrame (at, rate, found, wanted));
    }
    if (step.gapFilled)
        return fail (ReadMessages::falseHeader (
            "its STREAMINFO declares blocks of " + juce::String (decoder->largestBlock())
            + " samples, but its frames hold " + juce::String (step.blockSize)
            + ", which its decoder takes for frames missing after " + secondsOf (at, rate) + " of its audio."));
    // Changed only once every check has passed, so a refused frame leaves the position at the last
    // good one. expected keeps the stream's own numbering: a first frame at sample 8192 with 4096
    // samples gives frameStart 0 and expected 12288.
    expected = step.firstSample + step.blockSize;
    frameStart = at;
    frameSize = (int) step.blockSize;
    used = 0;
    return true;
}

bool FlacReader::checkTheEnd()
{
    if (endChecked)
        return true;
    // Set before the walk, so that repeated reads of the last samples do not step past the end
    // again.
    endChecked = true;
    const auto at = frameStart + frameSize;
    if (nextFrame (false))
        return fail ("The audio file is damaged: more FLAC frames follow after " + secondsOf (at, sampleRate)
                     + " of its audio than its frames' numbers count.");
    return whyNot.isEmpty();
}

// Decoding only goes forward: a read from before the current frame starts over at the first. False
// may come after part of the destination is filled, as damage in a later frame, or frames after
// the last, fail the whole read.
bool FlacReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    // Silences what lies past the length and shortens numSamples to what remains, so a read wholly
    // past the end has nothing left to do and succeeds.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;
    if (whyNot.isNotEmpty())
        return false;

    // Back to the start for a read before what the decoder holds; the frames before a read are decoded and dropped.
    if ((startSampleInFile < frameStart || walkedOver) && ! restart())
        return false;
    // Frames that end before the length the opening counted fail a read too.
    const auto endedEarly = [this]
    { return whyNot.isEmpty() ? fail (ReadMessages::endsEarly (lengthInSamples, frameStart + frameSize)) : false; };
    // With blocks of 4096, a read from 10000 decodes the frames at 0, 4096 and 8192 and stops, as
    // 12288 is beyond it; used becomes 1808.
    while (frameStart + frameSize <= startSampleInFile)
        if (! nextFrame (true))
            return endedEarly();
    used = (int) (startSampleInFile - frameStart);

    const auto channels = std::min (numDestChannels, (int) numChannels);
    for (int done = 0; done < numSamples;)
    {
        if (used == frameSize && ! nextFrame (true))
            return endedEarly();
        const auto count = std::min (numSamples - done, frameSize - used);
        // Channels passed as null are left out. The samples are already left-justified in 32 bits,
        // as JUCE takes them, so a plain copy will do.
        for (int ch = 0; ch < channels; ++ch)
            if (destSamples[ch] != nullptr)
                std::memcpy (destSamples[ch] + startOffsetInDestBuffer + done, decoder->samples (ch) + used,
                             (size_t) count * sizeof (int));
        used += count;
        done += count;
    }

    // The last frame given: nothing but the end may follow.
    return frameStart + used < lengthInSamples || checkTheEnd();
}

// Walks from where the decoder stands to the end without decoding samples. walked is set unless an
// earlier failure makes it return at once.
bool FlacReader::checkTheRest (const ReadControl& control, bool& stopped, std::int64_t& walked)
{
    stopped = false;
    if (whyNot.isNotEmpty())
        return false;
    ReadWatch watch (control, decoder->streamBytes());
    decoder->setWatch (&watch);
    while (nextFrame (false))
    {
    }
    // The watch is a local, so the decoder has to let go of it before this returns.
    decoder->setWatch (nullptr);
    walked = frameStart + frameSize;
    // walkedOver makes the next read restart, as the frame the position stands on may have no
    // samples decoded.
    endChecked = walkedOver = true;
    // A stopped walk ends just as the end of the stream does, with whyNot empty, so the watch has
    // to be asked first.
    if (watch.stopped())
    {
        stopped = true;
        return fail (CheckedAudioFile::stoppedMessage);
    }
    return whyNot.isEmpty();
}

} // namespace veldranix::audio_files
