// The metering engine against libebur128 on the same ten minutes of stereo 48 kHz audio in 512-frame blocks.
// Throughput is reported as frames per second (items_per_second).
#include "metering/AudioHistoryBuffer.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "tests/common/MessageThreadGaps.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int totalFrames = 10 * 60 * 48000;

/** Ten minutes of programme-like audio: noise and tones whose level changes every few seconds, with pauses. */
struct TestAudio
{
    std::vector<float> left, right, interleaved;

    TestAudio()
    {
        left.resize (totalFrames);
        right.resize (totalFrames);
        interleaved.resize ((size_t) totalFrames * 2);

        juce::Random random (2024);
        double gain = 0.1, phase = 0.0, frequency = 440.0;

        for (int i = 0; i < totalFrames; ++i)
        {
            if (i % 144000 == 0)
            {
                gain = (i / 144000) % 7 == 3 ? 0.0 : std::pow (10.0, -(5.0 + 40.0 * random.nextDouble()) / 20.0);
                frequency = 100.0 + 4000.0 * random.nextDouble();
            }

            phase += 2.0 * M_PI * frequency / rate;
            const auto tone = std::sin (phase);
            const auto l = (float) (gain * (0.6 * tone + 0.4 * (random.nextDouble() * 2.0 - 1.0)));
            const auto r = (float) (gain * (0.5 * tone + 0.5 * (random.nextDouble() * 2.0 - 1.0)));
            left[(size_t) i] = l;
            right[(size_t) i] = r;
            interleaved[(size_t) i * 2] = l;
            interleaved[(size_t) i * 2 + 1] = r;
        }
    }
};

const TestAudio& testAudio()
{
    static const TestAudio audio;
    return audio;
}

/** A libebur128 state for the stereo test audio with the modes our processor covers: M, S, I, LRA and
        TRUE_PEAK. */
ebur128_state* newEbur128Meter()
{
    return ebur128_init (2, (unsigned long) rate,
                         EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
}
} // namespace

// Our full processBlock: levels, K-weighting, momentary, short-term and gated integrated loudness, true peak, bands,
// spectrum frames, stereo blocks and the rewind ring. The queues are drained as the meters drain them (a few
// copies of 8 KiB per 1024 frames, included in the time).
static void BM_Metering_ProcessBlock_10min (benchmark::State& state)
{
    const auto& audio = testAudio();
    auto processor = std::make_unique<VELDRANIXAudioProcessor>();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> frame (FrameQueue::slotFloats);
    float sink = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        processor->prepareToPlay (rate, blockSize);
        state.ResumeTiming();

        for (int offset = 0; offset < totalFrames; offset += blockSize)
        {
            buffer.copyFrom (0, 0, audio.left.data() + offset, blockSize);
            buffer.copyFrom (1, 0, audio.right.data() + offset, blockSize);
            processor->processBlock (buffer, midi);

            for (auto* queue : { &processor->spectrumFrames, &processor->spectrogramFrames,
                                 &processor->stereoLeftFrames, &processor->stereoRightFrames })
                while (queue->pop (frame.data()))
                {
                }
        }

        sink += processor->integratedLufs.load() + processor->truePeakLeftDb.load();
    }

    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed ((int64_t) state.iterations() * totalFrames);
    state.counters["integrated_LUFS"] = processor->integratedLufs.load();
}
BENCHMARK (BM_Metering_ProcessBlock_10min)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// libebur128 with modes M, S, I, LRA and TRUE_PEAK over the same frames in 512-frame blocks; the integrated
// loudness, the loudness range and the true peaks are asked for once at the end.
static void BM_Ebur128_AddFrames_10min (benchmark::State& state)
{
    const auto& audio = testAudio();
    double sink = 0;
    double integrated = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto* meter = newEbur128Meter();
        state.ResumeTiming();

        for (int offset = 0; offset < totalFrames; offset += blockSize)
            ebur128_add_frames_float (meter, audio.interleaved.data() + (size_t) offset * 2, blockSize);

        double range = 0, peakL = 0, peakR = 0;
        ebur128_loudness_global (meter, &integrated);
        ebur128_loudness_range (meter, &range);
        ebur128_true_peak (meter, 0, &peakL);
        ebur128_true_peak (meter, 1, &peakR);
        sink += integrated + range + peakL + peakR;

        state.PauseTiming();
        ebur128_destroy (&meter);
        state.ResumeTiming();
    }

    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed ((int64_t) state.iterations() * totalFrames);
    state.counters["integrated_LUFS"] = integrated;
}
BENCHMARK (BM_Ebur128_AddFrames_10min)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// libebur128 used as a live meter: after every block the momentary and short-term loudness and the true peak of
// the block are read, as our processor publishes them.
static void BM_Ebur128_AddFramesWithLiveReadings_10min (benchmark::State& state)
{
    const auto& audio = testAudio();
    double sink = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto* meter = newEbur128Meter();
        state.ResumeTiming();

        for (int offset = 0; offset < totalFrames; offset += blockSize)
        {
            ebur128_add_frames_float (meter, audio.interleaved.data() + (size_t) offset * 2, blockSize);

            double m = 0, s = 0, peakL = 0, peakR = 0;
            ebur128_loudness_momentary (meter, &m);
            ebur128_loudness_shortterm (meter, &s);
            ebur128_prev_true_peak (meter, 0, &peakL);
            ebur128_prev_true_peak (meter, 1, &peakR);
            sink += m + s + peakL + peakR;
        }

        double integrated = 0, range = 0;
        ebur128_loudness_global (meter, &integrated);
        ebur128_loudness_range (meter, &range);
        sink += integrated + range;

        state.PauseTiming();
        ebur128_destroy (&meter);
        state.ResumeTiming();
    }

    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed ((int64_t) state.iterations() * totalFrames);
}
BENCHMARK (BM_Ebur128_AddFramesWithLiveReadings_10min)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// The longest rewind save (300 s at 48 kHz from a wrapped ring) asked for on the message thread: the call's own time
// and the message thread's longest own gap while the save's worker copies the ring (goal: both under 250 ms). The
// writer writes nothing (the file's writing is a worker's, as the copy is); the rewind tests ask where each runs.
static void BM_RewindSave300sAt48kHz (benchmark::State& state)
{
    std::optional<AudioHistoryBuffer::SaveResult> result;
    AudioHistoryBuffer ring (
        [] (std::shared_ptr<juce::AudioBuffer<float>>, const juce::File& file, double)
        {
        file.deleteFile(); // the empty reservation
        AudioHistoryBuffer::SaveResult r;
        r.file = file;
        r.written = true;
        return r;
    });
    ring.prepare (rate);
    std::vector<float> block (4096, 0.25f);
    for (int pushed = 0; pushed < 305 * 48000 + 1234567; pushed += 4096)
        ring.push (block.data(), block.data(), 4096);
    const auto folder = juce::File::createTempFile ("_rewind_bench");
    folder.createDirectory();

    double longestCall = 0.0, longestGap = 0.0;
    for (auto _ : state)
    {
        result.reset();
        veldranix::test::MessageThreadGaps gaps;
        const auto callMs = veldranix::test::ownMillisecondsOf (
            [&]
            {
            ring.saveLastSeconds (300, folder.getChildFile ("Rewind.wav"),
                                  [&result] (const AudioHistoryBuffer::SaveResult& r) { result = r; });
        });
        const auto end = juce::Time::getMillisecondCounterHiRes() + 120000.0;
        while (! result.has_value() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        gaps.stop();
        state.SetIterationTime (callMs / 1000.0);
        longestCall = std::max (longestCall, callMs);
        longestGap = std::max (longestGap, gaps.longestOwn());
    }
    state.counters["callMs"] = longestCall;
    state.counters["ownStallMs"] = longestGap;
    folder.deleteRecursively();
}
BENCHMARK (BM_RewindSave300sAt48kHz)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
