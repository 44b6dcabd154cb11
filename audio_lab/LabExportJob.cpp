#include "audio_lab/LabExportJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace veldranix::audio_lab
{
namespace
{
    bool hasSamples (const LabExportJob::SharedBuffer& buffer)
    {
        return buffer != nullptr && buffer->getNumSamples() > 0 && buffer->getNumChannels() > 0;
    }
} // namespace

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

    auto fail = [&result] (const juce::String& message)
    {
        if (result.error.isEmpty())
            result.error = message;
    };

    auto write = [&] (const juce::AudioBuffer<float>& audio, bool roomTone)
    {
        const auto file = folder.getChildFile (fileName (baseName, channel, roomTone));
        juce::String error;
        if (writeLabWav (file, audio, sampleRate, error))
            result.written.add (file);
        else
            fail (error);
    };

    if (! modeWritesClean (mode) && ! modeWritesRoomTone (mode))
    {
        result.error = "Nothing exported: unknown export mode " + juce::String (mode) + ".";
        return result;
    }

    if (! hasSamples (loadedAudio))
    {
        result.error = "Nothing to export.";
        return result;
    }

    const bool soloed = channel >= 0;

    if (modeWritesClean (mode))
    {
        if (! soloed)
        {
            if (hasSamples (processedAudio))
                write (blendBuffers (*loadedAudio, *processedAudio, blend), false);
            else
                write (*loadedAudio, false);
        }
        else if (channel < loadedAudio->getNumChannels())
        {
            if (hasSamples (processedAudio) && processedAudio->getNumChannels() > channel)
                write (blendBuffers (extractChannel (*loadedAudio, channel), extractChannel (*processedAudio, channel),
                                     blend),
                       false);
            else
                write (extractChannel (*loadedAudio, channel), false);
        }
        else
        {
            fail ("The solo channel is not in the file.");
        }
    }

    if (modeWritesRoomTone (mode) && hasSamples (roomToneAudio))
    {
        if (! soloed)
            write (*roomToneAudio, true);
        else
            write (extractChannel (*roomToneAudio, std::min (channel, roomToneAudio->getNumChannels() - 1)), true);
    }

    if (result.written.isEmpty())
        fail ("Nothing was exported.");

    result.ok = result.error.isEmpty();
    return result;
}

bool LabExportJob::writeLabWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                                juce::String& error)
{
    const auto path = file.getFullPathName();

    if (buffer.getNumChannels() <= 0 || ! (sampleRate > 0.0))
    {
        error = "Nothing to write: " + path;
        return false;
    }

    // The target is only replaced by a rename of the complete temporary file; on failure the temporary file is
    // deleted with this object and the previous file stays as it was.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), 32768);
        if (! stream->openedOk())
        {
            error = "Could not create the file: " + path;
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
        {
            error = "Could not create the file: " + path;
            return false;
        }
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        {
            error = "Could not write the file: " + path;
            return false;
        }
        // Deleting the writer completes the header and closes the file.
    }

    // The header is written on close, where failures are not reported: check that every sample reached the disk.
    const auto dataBytes = (juce::int64) buffer.getNumSamples() * buffer.getNumChannels() * 3;
    if (temporary.getFile().getSize() < dataBytes + 44)
    {
        error = "Could not write the file: " + path;
        return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "Could not replace the file: " + path;
        return false;
    }

    return true;
}

juce::AudioBuffer<float> LabExportJob::extractChannel (const juce::AudioBuffer<float>& buffer, int k)
{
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
    const auto m = juce::jlimit (0.0f, 1.0f, amount);
    juce::AudioBuffer<float> out (a.getNumChannels(), a.getNumSamples());

    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        const auto* x = a.getReadPointer (c);
        auto* y = out.getWritePointer (c);
        const auto* other = c < b.getNumChannels() ? b.getReadPointer (c) : nullptr;
        const auto otherLength = other != nullptr ? b.getNumSamples() : 0;

        for (int i = 0; i < a.getNumSamples(); ++i)
            y[i] = (1.0f - m) * x[i] + m * (i < otherLength ? other[i] : 0.0f);
    }

    return out;
}

} // namespace veldranix::audio_lab
