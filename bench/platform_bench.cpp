// The checked opening of outside audio: what holding a compressed file's declared length against the frames it
// holds costs (a walk over the MP3 frame headers or the Ogg pages, or for FLAC finding its first and last frames),
// next to decoding the file once.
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

const char* const formats[] = { "flac", "mp3", "ogg" };

/** An hour of 96 kHz 24-bit stereo pink noise as the reference FLAC encoder writes it (made once, about 600 MB), or
    the empty path. */
juce::File anHourOfFlacAt96k()
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_bench_1h_96k.flac");
    if (file.existsAsFile())
        return file;
    juce::ChildProcess encode;
    const auto command = "sox -R -n -r 96000 -c 2 -b 24 -t wav - synth 3600 pinknoise vol 0.05 | flac -s -f "
                         "--ignore-chunk-sizes -o '"
                         + file.getFullPathName() + "' -";
    if (! encode.start (juce::StringArray { "sh", "-c", command }, 0) || ! encode.waitForProcessToFinish (1800000)
        || encode.getExitCode() != 0)
    {
        file.deleteFile();
        return {};
    }
    return file;
}

// Argument: 0 FLAC, 1 MP3, 2 Ogg Vorbis.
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
BENCHMARK (CheckedOpen10min)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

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
BENCHMARK (CheckedOpenAndDecode10min)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (2);

// The hour of 96 kHz FLAC opened (its frames counted) and then decoded once, block by block as the mascot reads it.
void CheckedOpenThenDecode1h96kFlac (benchmark::State& state)
{
    const auto file = anHourOfFlacAt96k();
    if (file == juce::File())
    {
        state.SkipWithError ("sox and flac could not make the file");
        return;
    }
    juce::AudioBuffer<float> block (2, 1 << 16);
    for (auto _ : state)
    {
        juce::String error;
        const auto opening = juce::Time::getMillisecondCounterHiRes();
        auto reader = veldranix::audio_files::CheckedAudioFile::openReader (
            file, error, veldranix::audio_files::CheckedAudioFile::Holds::blocks);
        state.counters["open_ms"] = juce::Time::getMillisecondCounterHiRes() - opening;
        if (reader == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }
        for (juce::int64 position = 0; position < reader->lengthInSamples; position += block.getNumSamples())
            if (! reader->read (&block, 0,
                                (int) std::min<juce::int64> (block.getNumSamples(), reader->lengthInSamples - position),
                                position, true, true))
            {
                state.SkipWithError (veldranix::audio_files::CheckedAudioFile::whyNotRead (*reader).toRawUTF8());
                break;
            }
        benchmark::DoNotOptimize (block.getSample (0, 0));
    }
}
BENCHMARK (CheckedOpenThenDecode1h96kFlac)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
