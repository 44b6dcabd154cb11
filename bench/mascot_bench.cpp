// The mascot: loudness of a ten-minute stereo 48 kHz WAV (the longest the mascot measures) beside libebur128's
// integrated loudness of the same file read the same way, and one paint of the mascot at the editor's size.
// The file benchmarks report the real-time factor (seconds of audio per second of work) as "realtime".
#include "mascot/FileLoudnessMeter.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "platform/WorkerThread.h"
#include "tests/common/MessageThreadGaps.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 600;

/** Ten minutes of programme-like stereo audio as 24-bit WAV in the temporary folder, written once. */
const juce::File& programmeFile()
{
    static const juce::File file = []
    {
        auto f =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("veldranix_mascot_bench_" + juce::String (juce::Time::currentTimeMillis()) + ".wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), rate, 2, 24, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        juce::Random random (11);
        double phase = 0.0, gain = 0.1, frequency = 440.0;
        for (int s = 0; s < seconds; ++s)
        {
            if (s % 3 == 0)
            {
                gain = (s / 3) % 7 == 3 ? 0.0 : std::pow (10.0, -(5.0 + 35.0 * random.nextDouble()) / 20.0);
                frequency = 80.0 + 5000.0 * random.nextDouble();
            }
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                phase += juce::MathConstants<double>::twoPi * frequency / rate;
                const double tone = std::sin (phase);
                block.setSample (0, i, (float) (gain * (0.6 * tone + 0.4 * (2.0 * random.nextDouble() - 1.0))));
                block.setSample (1, i, (float) (gain * (0.5 * tone + 0.5 * (2.0 * random.nextDouble() - 1.0))));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
        writer.reset();
        std::atexit ([] { programmeFile().deleteFile(); });
        return f;
    }();
    return file;
}

void BM_MascotFileLoudness600sStereo (benchmark::State& state)
{
    const auto& file = programmeFile();
    FileLoudnessResult result;
    for (auto _ : state)
    {
        FileLoudnessMeter::measureFile (file, result);
        benchmark::DoNotOptimize (result);
    }
    state.counters["realtime"] =
        benchmark::Counter ((double) seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["integratedLufs"] = benchmark::Counter ((double) result.integratedLufs);
}
BENCHMARK (BM_MascotFileLoudness600sStereo)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

void BM_Libebur128Integrated600sStereo (benchmark::State& state)
{
    const auto& file = programmeFile();
    double loudness = 0.0;
    for (auto _ : state)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        auto* meter = ebur128_init (2, (unsigned long) reader->sampleRate, EBUR128_MODE_I);
        juce::AudioBuffer<float> buffer (2, 65536);
        std::vector<float> interleaved (65536 * 2);
        for (juce::int64 pos = 0; pos < reader->lengthInSamples;)
        {
            const int n = (int) std::min<juce::int64> (65536, reader->lengthInSamples - pos);
            reader->read (buffer.getArrayOfWritePointers(), 2, pos, n);
            for (int i = 0; i < n; ++i)
            {
                interleaved[(size_t) i * 2] = buffer.getSample (0, i);
                interleaved[(size_t) i * 2 + 1] = buffer.getSample (1, i);
            }
            ebur128_add_frames_float (meter, interleaved.data(), (size_t) n);
            pos += n;
        }
        ebur128_loudness_global (meter, &loudness);
        ebur128_destroy (&meter);
        benchmark::DoNotOptimize (loudness);
    }
    state.counters["realtime"] =
        benchmark::Counter ((double) seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["integratedLufs"] = benchmark::Counter (loudness);
}
BENCHMARK (BM_Libebur128Integrated600sStereo)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

/** One paint of the mascot at the editor's size (280 x 360) into an image: 0 Tobik idle, 1 Pibo idle,
        2 Tobik with a six-channel result card, 3 Tobik recording, 4 Pibo with the shattered vial. */
void BM_MascotPaint (benchmark::State& state)
{
    static auto processor = std::make_unique<VELDRANIXAudioProcessor>();
    HoloPiboComponent mascot (*processor);
    mascot.stopTimer();
    mascot.setSize (280, 360);

    FileLoudnessResult r;
    r.readable = true;
    r.peakDbfs = state.range (0) == 4 ? 0.0f : -1.0f;
    r.maxMomentaryLufs = -9.0f;
    r.maxShortTermLufs = -11.0f;
    r.integratedLufs = -14.0f;
    r.centreChannelLufs = -20.0f;
    r.channelCount = 6;

    switch (state.range (0))
    {
        case 1:
        case 4:
            mascot.characterSkin = HoloPiboState::pibo;
            break;
        case 3:
            mascot.paintAsRecording = true;
            break;
        default:
            break;
    }

    HoloPiboState::TickInput in;
    in.width = 280;
    in.height = 360;
    in.peakLeftDb = in.peakRightDb = -8.0f;
    in.recording = state.range (0) == 3;
    if (state.range (0) == 2 || state.range (0) == 4)
    {
        mascot.panelState = 3;
        mascot.handleAnalysisResult (r);
    }
    for (int i = 0; i < 250; ++i)
        mascot.tick (in);

    juce::Image image (juce::Image::ARGB, 280, 360, true);
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        mascot.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MascotPaint)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);

/** The mascot going (its window closing) while its analysis of the ten-minute file runs, and a second file dropped
    meanwhile: the message thread's own time for each, the goal under 250 ms (the analysis' stop is waited for at
    most its short bound, then let go). The tests ask only that neither waits for the analysis. */
void BM_MascotGoesDuringAnalysis (benchmark::State& state)
{
    static auto processor = std::make_unique<VELDRANIXAudioProcessor>();
    const auto& file = programmeFile();
    double longestGo = 0.0, longestDrop = 0.0;
    for (auto _ : state)
    {
        auto mascot = std::make_unique<HoloPiboComponent> (*processor);
        mascot->setSize (280, 360);
        mascot->startAnalysis (file);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const auto dropMs = veldranix::test::ownMillisecondsOf ([&] { mascot->startAnalysis (file); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const auto goMs = veldranix::test::ownMillisecondsOf ([&] { mascot.reset(); });
        state.SetIterationTime (goMs / 1000.0);
        longestGo = std::max (longestGo, goMs);
        longestDrop = std::max (longestDrop, dropMs);
        veldranix::platform::WorkerThread::waitForLetGoThreads (120000);
    }
    state.counters["goMs"] = longestGo;
    state.counters["secondDropMs"] = longestDrop;
}
BENCHMARK (BM_MascotGoesDuringAnalysis)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
