// The Audio Lab's room-tone job on a ten-minute stereo 48 kHz take: quiet segments, noise spectrum, quiet level
// and 120 s of stereo room tone. x_realtime is the take's duration over the job's wall time (target: 50 or more).
#include "audio_lab/RoomToneSynthesis.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int takeSeconds = 600;
constexpr int totalFrames = takeSeconds * 48000;

/** Ten minutes of a spoken take: a room-noise floor 55 dB down throughout, and loud tone-and-noise phrases
        of one to six seconds separated by pauses of half a second to three seconds. */
const juce::AudioBuffer<float>& take()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, totalFrames);
        juce::Random random (4711);
        int i = 0;
        bool phrase = false;
        double phase = 0.0;

        while (i < totalFrames)
        {
            const auto seconds = phrase ? 1.0 + 5.0 * random.nextDouble() : 0.5 + 2.5 * random.nextDouble();
            const auto end = std::min (totalFrames, i + (int) (seconds * rate));
            const auto frequency = 150.0 + 300.0 * random.nextDouble();

            for (; i < end; ++i)
            {
                phase += 2.0 * M_PI * frequency / rate;
                const auto voice = phrase ? 0.3 * std::sin (phase) * (0.6 + 0.4 * std::sin (phase * 0.013)) : 0.0;
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, i, (float) (voice + 0.0018 * (2.0 * random.nextDouble() - 1.0)));
            }
            phrase = ! phrase;
        }
        return b;
    }();
    return buffer;
}

void BM_AudioLabRoomToneJob (benchmark::State& state)
{
    const auto& recording = take();

    for (auto _ : state)
    {
        auto roomTone = veldranix::audio_lab::makeRoomTone (recording, rate, 120.0f);
        benchmark::DoNotOptimize (roomTone.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter ((double) takeSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_AudioLabRoomToneJob)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
