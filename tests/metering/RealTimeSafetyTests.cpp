#include "AllocationCounter.h"
#include "MeteringTestRig.h"

#include <gtest/gtest.h>

using namespace metering_test;

// processBlock allocates nothing, takes no lock and leaves silence, with every analysis running, the recorder
// recording, the rewind ring filling, the queues overflowing, odd and long device blocks, and broken samples.
TEST (RealTime, ProcessBlockAllocatesNothingTakesNoLockAndOutputsSilence)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p->recorder.startRecording (testFolder ("realtime").getChildFile ("take.wav"), 48000.0));

    const int sizes[] = { 512, 1, 0, 4097, 8192, 333, 1024, 10000, 64 };
    juce::AudioBuffer<float> buffer (2, 10000);
    juce::MidiBuffer midi;
    juce::Random random (3);

    // The only lock of the processor is held by "another thread" for the whole run: processBlock must not wait.
    std::unique_lock<std::mutex> historyLock (p->loudnessHistoryMutex);

    std::uint64_t allocations = 0;
    std::int64_t frames = 0;

    for (int round = 0; round < 60; ++round)
    {
        for (const auto n : sizes)
        {
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            if (round == 7 && n > 0)
                buffer.setSample (0, n / 2, std::numeric_limits<float>::quiet_NaN());

            allocation_counter::start();
            p->processBlock (buffer, midi);
            allocations += allocation_counter::stop();
            frames += n;

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (buffer.getMagnitude (ch, 0, n), 0.0f);
        }

        // Lets the recorder thread keep up, as it does in real time.
        juce::Thread::sleep (2);
    }

    historyLock.unlock();
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (frames, 1'000'000);
    p->recorder.stopRecording();
}

// Non-finite samples are analysed as silence: after a burst of NaN and infinity every value equals that of a twin
// processor that was given zeros in their place, and nothing stays poisoned.
TEST (RealTime, NonFiniteSamplesAreAnalysedAsSilence)
{
    MeterRig broken, clean;
    const auto tone = makeTones ({ { -20, 5.0 } }, 48000.0);

    auto faulty = tone;
    auto zeroed = tone;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (int i = 96000; i < 96000 + 3000; ++i)
    {
        faulty.left[(size_t) i] = bad[i % 3];
        faulty.right[(size_t) i] = bad[(i + 1) % 3];
        zeroed.left[(size_t) i] = 0.0f;
        zeroed.right[(size_t) i] = 0.0f;
    }

    broken.run (faulty);
    clean.run (zeroed);

    auto& a = *broken.processor;
    auto& b = *clean.processor;
    const std::pair<std::atomic<float>*, std::atomic<float>*> values[] = {
        { &a.peakLeftDb, &b.peakLeftDb },         { &a.rmsLeftDb, &b.rmsLeftDb },
        { &a.momentaryLufs, &b.momentaryLufs },   { &a.shortTermLufs, &b.shortTermLufs },
        { &a.integratedLufs, &b.integratedLufs }, { &a.loudnessRangeLu, &b.loudnessRangeLu },
        { &a.correlation, &b.correlation },       { &a.lowBandDb, &b.lowBandDb },
        { &a.midBandDb, &b.midBandDb },           { &a.highBandDb, &b.highBandDb },
        { &a.truePeakLeftDb, &b.truePeakLeftDb }, { &a.truePeakRightDb, &b.truePeakRightDb },
    };

    for (const auto& [x, y] : values)
    {
        EXPECT_TRUE (std::isfinite (x->load()));
        EXPECT_EQ (x->load(), y->load());
    }

    EXPECT_NEAR (a.integratedLufs.load(), -20.0f, 0.2f);
    EXPECT_NEAR (a.momentaryLufs.load(), -20.0f, 0.1f);
}
