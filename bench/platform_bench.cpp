// The checked opening of outside audio: what holding a compressed file's declared length against the frames it
// holds costs (a walk over the frame headers), next to decoding the file once.
#include "audio_files/CheckedAudioFile.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
/** Ten minutes of 44.1 kHz stereo noise in the given format (made by sox once), or the empty path. */
juce::File tenMinutesOf (const char* extension)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (juce::String ("veldranix_bench_10min.") + extension);
    if (file.existsAsFile())
        return file;
    juce::ChildProcess sox;
    juce::StringArray command { "sox", "-n", "-r", "44100", "-c", "2" };
    if (juce::String (extension) == "flac")
        command.addArray ({ "-b", "16" });
    command.addArray ({ file.getFullPathName(), "synth", "600", "whitenoise", "vol", "0.3" });
    if (! sox.start (command, 0) || ! sox.waitForProcessToFinish (300000) || sox.getExitCode() != 0)
        return {};
    return file;
}

const char* const formats[] = { "flac", "mp3" };

// Argument: 0 FLAC, 1 MP3.
void CheckedOpen10min (benchmark::State& state)
{
    const auto file = tenMinutesOf (formats[state.range (0)]);
    if (file == juce::File())
    {
        state.SkipWithError ("sox could not make the file");
        return;
    }
    for (auto _ : state)
    {
        juce::String error;
        auto reader = veldranix::audio_files::CheckedAudioFile::openReader (file, error);
        if (reader == nullptr)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (reader);
    }
    state.SetLabel (formats[state.range (0)]);
}
BENCHMARK (CheckedOpen10min)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The same files decoded once through the opened reader, for scale.
void CheckedOpenAndDecode10min (benchmark::State& state)
{
    const auto file = tenMinutesOf (formats[state.range (0)]);
    if (file == juce::File())
    {
        state.SkipWithError ("sox could not make the file");
        return;
    }
    juce::AudioBuffer<float> block (2, 1 << 16);
    for (auto _ : state)
    {
        juce::String error;
        auto reader = veldranix::audio_files::CheckedAudioFile::openReader (file, error);
        if (reader == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        for (juce::int64 position = 0; position < reader->lengthInSamples; position += block.getNumSamples())
            reader->read (&block, 0,
                          (int) std::min<juce::int64> (block.getNumSamples(), reader->lengthInSamples - position),
                          position, true, true);
        benchmark::DoNotOptimize (block.getSample (0, 0));
    }
    state.SetLabel (formats[state.range (0)]);
}
BENCHMARK (CheckedOpenAndDecode10min)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (2);
} // namespace
