#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace veldranix::test
{

/** Writes the audio as a WAV file with the framework's writer, 24-bit by default (32 bits give floating-point
    samples, read back exactly); true on success. */
inline bool writeTestWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

} // namespace veldranix::test
