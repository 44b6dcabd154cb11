/*
 * Writes a job's audio to 24-bit WAV files without building the whole result in memory. run()
 * turns the mode and solo channel into one FileSource per file, and writeWav() pulls that source
 * through read() a block at a time, so channel choice and blending happen on the way to disk.
 * Failures come back as text, and run() keeps the first while still trying the remaining file. The
 * cancel flag is polled before each file, before each block and once more before the target is
 * replaced. writeLabWav() uses the same writer, and blendBuffers() the same arithmetic, so a blend
 * in memory matches an exported one.
 */
#include "audio_lab/LabExportJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace veldranix::audio_lab
{
namespace
{
    // Null, zero-length and channel-less buffers all count as absent. run() refuses the job when
    // the loaded audio is absent, but treats the other two buffers as optional.
    bool hasSamples (const LabExportJob::SharedBuffer& buffer)
    {
        return buffer != nullptr && buffer->getNumSamples() > 0 && buffer->getNumChannels() > 0;
    }

    // A null flag means the work cannot be cancelled, so callers need no check of their own.
    bool isCancelled (const std::atomic<bool>* cancel) noexcept { return cancel != nullptr && cancel->load(); }

    /** n samples from start of (1 - m) x + m other into y, other counting as 0 from otherLength on (or when null). */
    void blendRange (const float* x, const float* other, int otherLength, float m, int start, int n, float* y) noexcept
    {
        // x and other are indexed by position in the recording, y from 0 because it is the current
        // block. With m = 0.25, x = 0.8 and other = 0.4 the result is 0.6 + 0.1 = 0.7; past the
        // end of other it is 0.6.
        for (int i = 0; i < n; ++i)
        {
            const auto at = start + i;
            y[i] = (1.0f - m) * x[at] + m * (other != nullptr && at < otherLength ? other[at] : 0.0f);
        }
    }

    /** What one exported file holds: every channel of the audio, or its channel `channel` alone, blended with the
        same channels of the processed audio when that is given. Read a block at a time. */
    struct FileSource
    {
        // Borrowed pointers: the buffers must outlive the source. In run() the job's shared
        // references keep them alive.
        const juce::AudioBuffer<float>* audio = nullptr;
        const juce::AudioBuffer<float>* processed = nullptr; // null: the audio unchanged
        // Negative selects every channel; otherwise this is an index that must exist in audio,
        // since read() does not check it.
        int channel = -1;
        // Clamped to 0..1 in read(), and ignored when processed is null.
        float blend = 0.0f;

        int numChannels() const noexcept { return channel < 0 ? audio->getNumChannels() : 1; }
        int numSamples() const noexcept { return audio->getNumSamples(); }

        /** Samples start .. start + the block's length into the block. */
        void read (juce::AudioBuffer<float>& block, int start) const
        {
            // The block's own size decides how much is read, so the caller must shrink it for the
            // last block, or the read would run past the end of the audio.
            const auto n = block.getNumSamples();
            for (int c = 0; c < block.getNumChannels(); ++c)
            {
                const auto k = channel < 0 ? c : channel;
                // A plain copy keeps the samples at full level whatever blend holds; blending with
                // a null channel would scale them by 1 - blend.
                if (processed == nullptr)
                {
                    block.copyFrom (c, 0, *audio, k, start, n);
                    continue;
                }
                const auto* other = k < processed->getNumChannels() ? processed->getReadPointer (k) : nullptr;
                blendRange (audio->getReadPointer (k), other, processed->getNumSamples(),
                            juce::jlimit (0.0f, 1.0f, blend), start, n, block.getWritePointer (c));
            }
        }
    };

    // About 1.4 s of audio at 48 kHz. It bounds both the memory for a file and the work done
    // between two looks at the cancel flag.
    constexpr int blockSamples = 1 << 16;

    /** The file's samples as a 24-bit WAV through a temporary file that replaces the target when complete. */
    bool writeWav (const juce::File& file, const FileSource& source, double sampleRate, juce::String& error,
                   const std::atomic<bool>* cancel)
    {
        const auto path = file.getFullPathName();

        // Written as a negated comparison so that a NaN rate is refused as well. A source with
        // channels but no samples is let through here; run() screens those out beforehand.
        if (source.numChannels() <= 0 || ! (sampleRate > 0.0))
        {
            error = "Nothing to write: " + path;
            return false;
        }

        // The target is only replaced by a rename of the complete temporary file; on failure the temporary file is
        // deleted with this object and the previous file stays as it was.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        {
            // Stream and writer live in an inner scope so that the file is closed before its size
            // is checked and it is renamed. On an early return they are also destroyed before the
            // temporary file object, which can then delete a closed file.
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
            if (! stream->openedOk())
            {
                error = "Could not create the file: " + path;
                return false;
            }

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, (unsigned int) source.numChannels(), 24, {}, 0));
            // A failed createWriterFor() does not take the stream, so the unique_ptr still owns
            // and closes it. Releasing it before this test would leak it.
            if (writer == nullptr)
            {
                error = "Could not create the file: " + path;
                return false;
            }
            stream.release(); // the writer owns it now

            juce::AudioBuffer<float> block (source.numChannels(), blockSamples);
            // For 150000 samples the blocks are 65536, 65536 and 18928 long.
            for (int start = 0; start < source.numSamples(); start += blockSamples)
            {
                if (isCancelled (cancel))
                {
                    error = LabExportJob::cancelledMessage;
                    return false;
                }
                const auto n = std::min (blockSamples, source.numSamples() - start);
                // Only the last block changes the size. The final argument keeps the existing
                // allocation, and the old contents need not survive because read() fills every
                // sample.
                block.setSize (block.getNumChannels(), n, false, false, true);
                source.read (block, start);
                if (! writer->writeFromAudioSampleBuffer (block, 0, n))
                {
                    error = "Could not write the file: " + path;
                    return false;
                }
            }
            // Deleting the writer completes the header and closes the file.
        }

        // The header is written on close, where failures are not reported: check that every sample reached the disk.
        const auto dataBytes = (juce::int64) source.numSamples() * source.numChannels() * 3;
        // 24-bit samples take 3 bytes and the smallest plain PCM header 44, so one second of 48
        // kHz stereo needs at least 288044 bytes. The test is a lower bound because a header may
        // carry extra chunks. The product is made in 64 bits, as stereo passes the int range after
        // about two hours at 48 kHz.
        if (temporary.getFile().getSize() < dataBytes + 44)
        {
            error = "Could not write the file: " + path;
            return false;
        }

        // The loop looks at the flag only before a block, so a cancel raised during the last one
        // is caught here. After this point the file is put in place.
        if (isCancelled (cancel))
        {
            error = LabExportJob::cancelledMessage;
            return false;
        }

        if (! temporary.overwriteTargetFileWithTemporary())
        {
            error = "Could not replace the file: " + path;
            return false;
        }

        return true;
    }
} // namespace

// The channel is counted from 0 but named from 1: "take" with channel 0 gives
// "take_ch1_clean.wav", and with -1 "take_clean.wav".
juce::String LabExportJob::fileName (const juce::String& baseName, int channel, bool roomTone)
{
    auto name = baseName;
    if (channel >= 0)
        name << "_ch" << (channel + 1);
    return name + (roomTone ? "_roomtone.wav" : "_clean.wav");
}

LabExportJob::Result LabExportJob::run() const
{
    Result result;
    result.folder = folder;

    // Keeping the first message lets the closing "Nothing was exported." stand only when no
    // earlier cause is known.
    auto fail = [&result] (const juce::String& message)
    {
        if (result.error.isEmpty())
            result.error = message;
    };

    // A failure does not stop the job: if the clean file fails, the room tone is still tried, so
    // written can hold a file although ok is false. After a cancel the next call returns at once.
    auto write = [&] (const FileSource& source, bool roomTone)
    {
        if (isCancelled (cancel))
        {
            fail (cancelledMessage);
            return;
        }
        const auto file = folder.getChildFile (fileName (baseName, channel, roomTone));
        juce::String error;
        if (writeWav (file, source, sampleRate, error, cancel))
            result.written.add (file);
        else
            fail (error);
    };

    if (! modeWritesClean (mode) && ! modeWritesRoomTone (mode))
    {
        result.error = "Nothing exported: unknown export mode " + juce::String (mode) + ".";
        return result;
    }

    // The loaded audio is required in every mode, even when only the room tone is wanted.
    if (! hasSamples (loadedAudio))
    {
        result.error = "Nothing to export.";
        return result;
    }

    const bool soloed = channel >= 0;

    if (modeWritesClean (mode))
    {
        // A soloed channel is blended only if the processed audio has that same channel; otherwise
        // it is written unblended at full level. A solo index beyond the loaded audio is an error
        // rather than being moved to another channel.
        if (! soloed)
            write ({ loadedAudio.get(), hasSamples (processedAudio) ? processedAudio.get() : nullptr, -1, blend },
                   false);
        else if (channel < loadedAudio->getNumChannels())
            write ({ loadedAudio.get(),
                     hasSamples (processedAudio) && processedAudio->getNumChannels() > channel ? processedAudio.get()
                                                                                               : nullptr,
                     channel, blend },
                   false);
        else
            fail ("The solo channel is not in the file.");
    }

    // Room tone may have fewer channels than the recording, so the solo index is limited to its
    // last one: solo channel 3 with mono room tone reads channel 0, while the file name still says
    // "_ch4". Absent room tone is no error if the clean file was written.
    if (modeWritesRoomTone (mode) && hasSamples (roomToneAudio))
        write ({ roomToneAudio.get(), nullptr, soloed ? std::min (channel, roomToneAudio->getNumChannels() - 1) : -1 },
               true);

    // Reached without an earlier error when, for example, only room tone was asked for and there
    // is none.
    if (result.written.isEmpty())
        fail ("Nothing was exported.");

    result.ok = result.error.isEmpty();
    return result;
}

bool LabExportJob::writeLabWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                juce::String& error, const std::atomic<bool>* cancel)
{
    // The omitted members keep their defaults: every channel, no processed audio.
    return writeWav (file, { &buffer }, sampleRate, error, cancel);
}

juce::AudioBuffer<float> LabExportJob::extractChannel (const juce::AudioBuffer<float>& buffer, int k)
{
    // The new buffer's contents are undefined, so both branches must fill it.
    juce::AudioBuffer<float> channel (1, buffer.getNumSamples());
    if (k >= 0 && k < buffer.getNumChannels())
        channel.copyFrom (0, 0, buffer, k, 0, buffer.getNumSamples());
    else
        channel.clear();
    return channel;
}

juce::AudioBuffer<float> LabExportJob::blendBuffers (const juce::AudioBuffer<float>& a,
                                                     const juce::AudioBuffer<float>& b, float amount)
{
    // The same clamp as in FileSource::read(), which keeps the two blends equal for amounts
    // outside 0..1.
    const auto m = juce::jlimit (0.0f, 1.0f, amount);
    juce::AudioBuffer<float> out (a.getNumChannels(), a.getNumSamples());

    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        const auto* other = c < b.getNumChannels() ? b.getReadPointer (c) : nullptr;
        blendRange (a.getReadPointer (c), other, b.getNumSamples(), m, 0, a.getNumSamples(), out.getWritePointer (c));
    }

    return out;
}

} // namespace veldranix::audio_lab
