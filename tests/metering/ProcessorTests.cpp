/*
 * Pushes synthetic stereo signals through the audio processor and checks the values it publishes,
 * then checks its building blocks on their own against plain or framework computations. Most
 * processor tests go through MeterRig, which cuts a signal into device blocks, calls processBlock
 * for each and keeps the analysis running from one run call to the next. Values are read after run
 * returns, so block levels describe the last block fed, while loudness, held peaks and queues
 * reach further back. Rigs made with reuse share one processor that is prepared again for each
 * case; tests that count queued frames or rely on initial values build their own.
 */
#include "MeteringTestRig.h"

#include <gtest/gtest.h>

using namespace metering_test;

namespace
{
// Calls sample once per frame with an index that starts at 0 on each call, so a second signal does
// not continue the phase of the first.
StereoSignal makeSignal (int n, const std::function<std::pair<float, float> (int)>& sample)
{
    StereoSignal s;
    for (int i = 0; i < n; ++i)
    {
        const auto [l, r] = sample (i);
        s.left.push_back (l);
        s.right.push_back (r);
    }
    return s;
}

// The phase comes from the index alone, not from a running sum, so any index can be asked for in
// any order, as the check of every second sample does with sine (2 * k). At the defaults a period
// is 48 samples and the crest of 1.0 falls exactly on i = 12.
float sine (int i, double frequency = 1000.0, double rate = 48000.0)
{
    return (float) std::sin (2.0 * M_PI * frequency * i / rate);
}
} // namespace

TEST (Processor, FrameworkFacts)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    EXPECT_EQ (p->getName(), "VELDRANIX");
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi() || p->producesMidi() || p->isMidiEffect());
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    // Read before any prepareToPlay, so this is the rate the processor assumes until a host gives
    // it one.
    EXPECT_EQ (p->getAnalysisSampleRate(), 48000.0);

    juce::MemoryBlock state;
    p->getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.add (Set::stereo());
    EXPECT_TRUE (p->isBusesLayoutSupported (layout));
    // Only the input changes here while the output stays stereo, so the refusal is down to the
    // input bus.
    layout.inputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (p->isBusesLayoutSupported (layout));
    layout.inputBuses.getReference (0) = Set::disabled();
    EXPECT_FALSE (p->isBusesLayoutSupported (layout));
    // The input goes back to stereo first; otherwise the refusal below could still come from the
    // disabled input and would say nothing about a mono output.
    layout.inputBuses.getReference (0) = Set::stereo();
    layout.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (p->isBusesLayoutSupported (layout));

    // The factory hands over a raw pointer, and the unique_ptr takes ownership so that the
    // instance is deleted at the end of the test.
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    EXPECT_NE (dynamic_cast<VELDRANIXAudioProcessor*> (made.get()), nullptr);
}

// Block values of simple signals (one 512-sample block after one second of the same signal).
TEST (Processor, BlockValuesOfSimpleSignals)
{
    struct Case
    {
        const char* name;
        std::function<std::pair<float, float> (int)> sample;
        // Expected levels in dB with -90 as the floor, and the correlation from -1 to 1. Mid and
        // side are half the sum and half the difference: two identical sines at -3.01 dB give a
        // mid of -3.01 dB, where an unhalved sum would read +3.01. Silence must give a correlation
        // of 0, although its quotient would be 0 / 0.
        float peak, rms, mid, side, corr;
    };

    const std::vector<Case> cases = {
        { "silence", [] (int) { return std::pair { 0.0f, 0.0f }; }, -90, -90, -90, -90, 0 },
        { "full-scale 1 kHz, identical", [] (int i) { return std::pair { sine (i), sine (i) }; }, 0, -3.0103f, -3.0103f,
          -90, 1 },
        { "inverted right", [] (int i) { return std::pair { sine (i), -sine (i) }; }, 0, -3.0103f, -90, -3.0103f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterRig rig (48000.0, 512, true);
        // 48000 frames are 93 blocks of 512 and a last one of 384. Those 384 frames are eight
        // whole periods of 48 samples, so the RMS has no part-period error and a sample lies on
        // the crest, which allows the narrow tolerances below.
        rig.run (makeSignal (48000, c.sample));
        auto& p = *rig.processor;
        EXPECT_NEAR (p.peakLeftDb.load(), c.peak, 0.01);
        EXPECT_NEAR (p.rmsLeftDb.load(), c.rms, 0.02);
        EXPECT_NEAR (p.rmsRightDb.load(), c.rms, 0.02);
        EXPECT_NEAR (p.midRmsDb.load(), c.mid, 0.02);
        EXPECT_NEAR (p.sideRmsDb.load(), c.side, 0.02);
        EXPECT_NEAR (p.correlation.load(), c.corr, 1.0e-5);
    }

    // Digital silence: loudness floors, integrated unchanged from its initial value.
    MeterRig rig;
    // Uses a processor of its own: silence adds nothing to the integrated loudness, so a shared
    // processor could still show the value of an earlier case.
    rig.run (makeSignal (96000, [] (int) { return std::pair { 0.0f, 0.0f }; }));
    EXPECT_EQ (rig.processor->momentaryLufs.load(), -70.0f);
    EXPECT_EQ (rig.processor->shortTermLufs.load(), -70.0f);
    EXPECT_EQ (rig.processor->integratedLufs.load(), -70.0f);
    EXPECT_EQ (rig.processor->truePeakLeftDb.load(), -90.0f);
    EXPECT_EQ (rig.processor->lowBandDb.load(), -90.0f);
}

// A display that reads the peaks less often than blocks arrive (a tick of 16 ms takes several blocks of 32 frames)
// reads the largest of every block since it last read them, however the peaks fall among the blocks.
TEST (Processor, ThePeaksOfEveryBlockSinceTheLastReadingAreHeldForIt)
{
    MeterRig rig (48000.0, 32);
    auto& p = *rig.processor;
    // Reading also empties the hold, so each call in this test changes what the next one returns.
    EXPECT_EQ (p.takeHeldPeaksDb(), std::make_pair (-90.0f, -90.0f)); // no block yet

    // Ten blocks of 32 frames: one peak of 0.5 on the left in the third block, 0.25 on the right in the ninth, the
    // rest quiet.
    const auto signal = makeSignal (320,
                                    [] (int i) {
        // The right peak is negative, so the hold has to work on magnitudes: 0.25 gives -12.04 dB
        // whatever its sign, and the quiet 0.01 gives -40 dB.
        return std::pair { i == 70 ? 0.5f : 0.01f, i == 260 ? -0.25f : 0.01f };
    });
    rig.run (signal);
    EXPECT_NEAR (p.peakLeftDb.load(), -40.0f, 0.01f); // the last block alone
    const auto [left, right] = p.takeHeldPeaksDb();
    EXPECT_NEAR (left, -6.0206f, 0.001f);
    EXPECT_NEAR (right, -12.0412f, 0.001f);
    // Taken: the next reading holds only what came after.
    EXPECT_EQ (p.takeHeldPeaksDb(), std::make_pair (-90.0f, -90.0f));
    // One block at 0.1 reads -20 dB on the left; a leftover of the earlier 0.5 would show as -6
    // dB.
    rig.run (makeSignal (32, [] (int) { return std::pair { 0.1f, 0.01f }; }));
    const auto [left2, right2] = p.takeHeldPeaksDb();
    EXPECT_NEAR (left2, -20.0f, 0.001f);
    EXPECT_NEAR (right2, -40.0f, 0.001f);
}

TEST (Processor, ZeroSampleBlockPublishesFloors)
{
    MeterRig rig;
    // 100 ms of full-scale tone lifts the levels off the floor first, so the -90 values below can
    // only come from the empty block.
    rig.run (makeSignal (4800, [] (int i) { return std::pair { sine (i), sine (i) }; }));
    const auto momentary = rig.processor->momentaryLufs.load();

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // Called directly because MeterRig::run sends no block at all for a signal of length 0.
    rig.processor->processBlock (empty, midi);

    auto& p = *rig.processor;
    for (auto* v : { &p.peakLeftDb, &p.peakRightDb, &p.rmsLeftDb, &p.rmsRightDb, &p.midRmsDb, &p.sideRmsDb,
                     &p.lowBandDb, &p.midBandDb, &p.highBandDb, &p.truePeakLeftDb, &p.truePeakRightDb })
        EXPECT_EQ (v->load(), -90.0f);
    EXPECT_EQ (p.correlation.load(), 0.0f);
    EXPECT_EQ (p.momentaryLufs.load(), momentary); // the windows over unchanged rings
}

// The three crossover bands: a tone lands in its own band.
TEST (Processor, BandsFollowTheCrossovers)
{
    struct Case
    {
        double frequency;
        // Index into bands below: 0 low, 1 mid, 2 high.
        int band;
    };
    for (const auto c : { Case { 60.0, 0 }, Case { 700.0, 1 }, Case { 8000.0, 2 } })
    {
        SCOPED_TRACE (c.frequency);
        MeterRig rig (48000.0, 512, true);
        rig.run (makeSignal (48000,
                             [&] (int i) {
            return std::pair { 0.5f * sine (i, c.frequency), 0.5f * sine (i, c.frequency) };
        }));
        const float bands[] = { rig.processor->lowBandDb.load(), rig.processor->midBandDb.load(),
                                rig.processor->highBandDb.load() };
        // A sine of peak 0.5 has an RMS of 0.354, or -9.03 dB, so the other two bands must stay
        // under -19.03 dB. The last block holds 384 frames, 0.48 of a 60 Hz period; a squared sine
        // averages out over half a period, so even the lowest tone reads close to its full RMS
        // there.
        const auto rms = 20.0f * std::log10 (0.5f / std::sqrt (2.0f));

        EXPECT_NEAR (bands[c.band], rms, 1.0);
        for (int b = 0; b < 3; ++b)
        {
            if (b != c.band)
            {
                EXPECT_LT (bands[b], rms - 10.0f);
            }
        }
    }
}

// Momentary and short-term windows are 400 ms and 3 s at every rate: after a tone stops, a quarter of the momentary
// window 300 ms later and a third of the short-term window 2 s later still hold it.
TEST (Processor, LoudnessWindowsAtEveryRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        MeterRig rig (rate, 500, true); // the block size divides 0.3 s and 2 s at every rate here
        EXPECT_EQ (rig.processor->getMomentaryWindowSamples(), (int) (0.4 * rate));
        EXPECT_EQ (rig.processor->getShortTermWindowSamples(), (int) (3.0 * rate));

        // Four seconds fill the 3 s window completely, so both windows start from a steady -23.
        rig.run (makeTones ({ { -23, 4.0 } }, rate));
        EXPECT_NEAR (rig.processor->momentaryLufs.load(), -23.0, 0.05);
        EXPECT_NEAR (rig.processor->shortTermLufs.load(), -23.0, 0.05);

        // A level below -200 makes silence. After 0.3 s of it, 0.1 s of tone is left in the 0.4 s
        // window: a quarter of the energy, 6.02 dB less, so about -29.02.
        rig.run (makeTones ({ { -300, 0.3 } }, rate));
        EXPECT_NEAR (rig.processor->momentaryLufs.load(), -23.0 + 10.0 * std::log10 (0.25), 0.05);

        // Adds to the 0.3 s above for 2 s of silence in all. One second of tone is left in the 3 s
        // window, 4.77 dB less, so about -27.77, while the momentary window now holds silence
        // alone and reads its floor.
        rig.run (makeTones ({ { -300, 1.7 } }, rate));
        EXPECT_NEAR (rig.processor->shortTermLufs.load(), -23.0 + 10.0 * std::log10 (1.0 / 3.0), 0.05);
        EXPECT_EQ (rig.processor->momentaryLufs.load(), -70.0f);
    }
}

// Gating blocks of 400 ms start every 100 ms of audio, whatever the device block size.
TEST (Processor, GatingBlocksOverlapByThreeQuartersAtAnyBlockSize)
{
    // A sub-block is 4800 samples. 480 divides it exactly; with the other sizes its end falls
    // inside a device block, which then has to be split there for the count to come out right.
    for (const auto blockSize : { 480, 512, 1000, 4096, 7 })
    {
        SCOPED_TRACE (blockSize);
        MeterRig rig (48000.0, blockSize, true);
        rig.run (makeTones ({ { -30, 10.0 } }, 48000.0));
        // The first gating block is complete after four sub-blocks and each of the other 96
        // completes one more: 1 + 96 = 97. At -30 LUFS the tone is far above the absolute gate, so
        // none is left out.
        EXPECT_EQ (rig.processor->getNumGatedBlocks(), 97u); // 100 sub-blocks of 100 ms, 4 per gating block
        EXPECT_NEAR (rig.processor->integratedLufs.load(), -30.0, 0.05);
    }
}

// The filter bank runs the framework's biquads exactly: same output as KWeightingFilter::processSample and the
// crossover filters, sample for sample.
TEST (Processor, FilterBankReproducesTheFrameworkFilters)
{
    // Covers both the bank and the reference filters, so that very small values are flushed alike
    // and the exact comparisons below can hold.
    juce::ScopedNoDenormals noDenormals;
    const double rate = 44100.0;

    KWeightingFilter kl, kr;
    kl.prepare (rate);
    kr.prepare (rate);
    using C = juce::dsp::IIR::Coefficients<float>;
    // The mid band is two filters in series, a high-pass at 250 Hz followed by a low-pass at 2
    // kHz.
    juce::dsp::IIR::Filter<float> low (C::makeLowPass (rate, 250.0f, 0.707f)),
        midHp (C::makeHighPass (rate, 250.0f, 0.707f)), midLp (C::makeLowPass (rate, 2000.0f, 0.707f)),
        high (C::makeHighPass (rate, 2000.0f, 0.707f));
    // The right side shares the coefficient objects but has filter objects of its own, because
    // each filter carries the state of one channel.
    juce::dsp::IIR::Filter<float> lowR (low.coefficients), midHpR (midHp.coefficients), midLpR (midLp.coefficients),
        highR (high.coefficients);

    StereoFilterBank bank;
    using S = StereoFilterBank;
    bank.setCoefficients (S::kShelfL, *kl.shelf.coefficients);
    bank.setCoefficients (S::kShelfR, *kr.shelf.coefficients);
    bank.setCoefficients (S::kHighPassL, *kl.highPass.coefficients);
    bank.setCoefficients (S::kHighPassR, *kr.highPass.coefficients);
    bank.setCoefficients (S::lowBandL, *low.coefficients);
    bank.setCoefficients (S::lowBandR, *low.coefficients);
    bank.setCoefficients (S::midHighPassL, *midHp.coefficients);
    bank.setCoefficients (S::midHighPassR, *midHp.coefficients);
    bank.setCoefficients (S::midLowPassL, *midLp.coefficients);
    bank.setCoefficients (S::midLowPassR, *midLp.coefficients);
    bank.setCoefficients (S::highBandL, *high.coefficients);
    bank.setCoefficients (S::highBandR, *high.coefficients);

    juce::Random random (7);
    std::vector<float> left (5000), right (5000), energy (5000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    // Copied after the coefficients are set and before any frame runs, so that both banks start
    // from the same state. Processing advances that state, so one bank could not serve both
    // passes.
    StereoFilterBank vectorBank = bank;
    double low2 = 0, mid2 = 0, high2 = 0;
    vectorBank.process (left.data(), right.data(), energy.data(), (int) left.size(), low2, mid2, high2);

    double refLow2 = 0, refMid2 = 0, refHigh2 = 0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Each reference filter must see each sample exactly once and in order; a second
        // processSample call for the same sample would advance its state and break the match from
        // there on.
        const auto o = bank.processFrame (left[i], right[i]);
        const auto a = kl.processSample (left[i]), b = kr.processSample (right[i]);
        // The K-weighted result is read at the high-pass output, so the bank must feed the shelf
        // into the high-pass within the same frame. The mid band is likewise read at its low-pass.
        ASSERT_EQ (o[S::kHighPassL], a) << i;
        ASSERT_EQ (o[S::kHighPassR], b) << i;
        ASSERT_EQ (o[S::lowBandL], low.processSample (left[i])) << i;
        ASSERT_EQ (o[S::lowBandR], lowR.processSample (right[i])) << i;
        ASSERT_EQ (o[S::midLowPassL], midLp.processSample (midHp.processSample (left[i]))) << i;
        ASSERT_EQ (o[S::midLowPassR], midLpR.processSample (midHpR.processSample (right[i]))) << i;
        ASSERT_EQ (o[S::highBandL], high.processSample (left[i])) << i;
        ASSERT_EQ (o[S::highBandR], highR.processSample (right[i])) << i;
        ASSERT_EQ (energy[i], a * a + b * b) << i;
        refLow2 += (double) o[S::lowBandL] * o[S::lowBandL] + (double) o[S::lowBandR] * o[S::lowBandR];
        refMid2 += (double) o[S::midLowPassL] * o[S::midLowPassL] + (double) o[S::midLowPassR] * o[S::midLowPassR];
        refHigh2 += (double) o[S::highBandL] * o[S::highBandL] + (double) o[S::highBandR] * o[S::highBandR];
    }

    // The band sums are compared with a relative tolerance, unlike the samples, since adding 5000
    // squares in another order or precision rounds differently.
    EXPECT_NEAR (low2, refLow2, refLow2 * 1.0e-5);
    EXPECT_NEAR (mid2, refMid2, refMid2 * 1.0e-5);
    EXPECT_NEAR (high2, refHigh2, refHigh2 * 1.0e-5);
}

// Spectrum frames every 1024 samples whatever the block size, stereo blocks from every second sample.
TEST (Processor, SpectrumFramesAndStereoBlocks)
{
    struct Case
    {
        int blockSize, blocks, frames, stereoBlocks;
    };
    // 256 * 16 and 2048 * 2 are both 4096 samples, or 4 frames of 1024; a block of 2048 has to
    // yield two frames. 1000 * 2048 samples make 2000 frames, far more than a queue holds, and
    // nothing reads the queues meanwhile.
    for (const auto c : { Case { 256, 16, 4, 4 }, Case { 2048, 2, 4, 4 }, Case { 1000, 2048, 2000, 2000 } })
    {
        SCOPED_TRACE (c.blockSize);
        MeterRig rig (48000.0, c.blockSize);
        rig.run (makeSignal (c.blockSize * c.blocks, [] (int i) { return std::pair { sine (i), 0.5f * sine (i) }; }));

        auto& p = *rig.processor;
        // A queue holds at most 255 frames.
        EXPECT_EQ (p.spectrumFrames.getNumReady(), std::min (c.frames, 255));
        EXPECT_EQ (p.spectrogramFrames.getNumReady(), std::min (c.frames, 255));
        EXPECT_EQ (p.stereoLeftFrames.getNumReady(), std::min (c.stereoBlocks, 255));
        EXPECT_EQ (p.stereoRightFrames.getNumReady(), std::min (c.stereoBlocks, 255));
    }

    // The frame of a full-scale 1 kHz sine peaks at bin 1000 * 4096 / 48000 = 85.3, with the normalised Hann window
    // (mean 1) giving at most 4096 / 2 = 2048 there.
    MeterRig rig;
    rig.run (makeSignal (8192, [] (int i) { return std::pair { sine (i), sine (i) }; }));
    std::vector<float> frame (2048), newest (2048);
    // Keeps the newest frame. Frames come every 1024 samples but span 4096, so the first ones are
    // made before that much signal has arrived and would peak lower.
    while (rig.processor->spectrumFrames.pop (newest.data()))
        frame = newest;
    const auto peakBin = (int) (std::max_element (frame.begin(), frame.end()) - frame.begin());
    EXPECT_EQ (peakBin, 85);
    // The tone lies a third of a bin from bin 85, where a Hann window keeps about 0.93 of the
    // height: roughly 1905.
    EXPECT_GT (frame[85], 1500.0f); // 2048 for a sine centred on a bin, less the window's scalloping
    EXPECT_LT (frame[85], 2100.0f);

    // Stereo blocks hold every second sample.
    std::vector<float> stereo (2048), stereoRight (2048);
    // The first block popped is the oldest, so it starts at input sample 0 and its 512 values
    // reach up to sample 1022.
    ASSERT_TRUE (rig.processor->stereoLeftFrames.pop (stereo.data()));
    ASSERT_TRUE (rig.processor->stereoRightFrames.pop (stereoRight.data()));
    for (int k = 0; k < 512; ++k)
    {
        ASSERT_FLOAT_EQ (stereo[(size_t) k], sine (2 * k));
        ASSERT_FLOAT_EQ (stereoRight[(size_t) k], sine (2 * k));
    }
}

TEST (Processor, FrameQueueDropsWhenFullAndKeepsOrder)
{
    auto queue = std::make_unique<FrameQueue>();
    float frame[2048] = {};
    for (int i = 0; i < 300; ++i)
    {
        frame[0] = (float) i;
        // The first 255 pushes succeed and the other 45 are refused. A full queue drops the new
        // frame, not the oldest, which is why 0 to 254 come back below.
        EXPECT_EQ (queue->push (frame, sizeof (frame)), i < 255);
    }
    EXPECT_EQ (queue->getNumReady(), 255);

    float out[2048];
    for (int i = 0; i < 255; ++i)
    {
        ASSERT_TRUE (queue->pop (out));
        EXPECT_EQ (out[0], (float) i);
    }
    EXPECT_FALSE (queue->pop (out));
}

TEST (Processor, SingleInputChannelIsUsedAsBothSides)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (48000.0, 512);

    // Built by hand, as MeterRig feeds two channels.
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 10; ++block)
    {
        // Refilled for each block because processBlock leaves the buffer silent, as checked below.
        // The index runs on across blocks to keep the sine continuous.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.5f * sine (block * 512 + i));
        p->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    }
    // The last block holds 10.67 periods, which puts its RMS about 0.03 dB under the ideal value
    // and within the tolerance.
    EXPECT_NEAR (p->rmsLeftDb.load(), 20.0f * std::log10 (0.5f / std::sqrt (2.0f)), 0.05);
    EXPECT_EQ (p->rmsLeftDb.load(), p->rmsRightDb.load());
    EXPECT_NEAR (p->correlation.load(), 1.0f, 1.0e-5);
}

TEST (LoudnessRange, WorkedValues)
{
    using P = VELDRANIXAudioProcessor;
    EXPECT_EQ (P::computeLoudnessRange ({}), 0.0f);
    EXPECT_EQ (P::computeLoudnessRange ({ -20.0f }), 0.0f);
    EXPECT_EQ (P::computeLoudnessRange (std::vector<float> (100, -70.0f)), 0.0f);
    EXPECT_FLOAT_EQ (P::computeLoudnessRange ({ -20.0f, -14.0f }), 6.0f);

    std::vector<float> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back (-30.0f + (float) i);
    // The expected positions are 10 % and 95 % of the count, cut to whole numbers, in ascending
    // order: 10 values give 1 and 9 (from 9.5), a range of 8 LU; 20 values give 2 and 19, a range
    // of 8.5 LU; the pair above gives 0 and 1.
    EXPECT_FLOAT_EQ (P::computeLoudnessRange (ten), ten[9] - ten[1]);

    std::vector<float> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back (-30.0f + 0.5f * (float) i);
    EXPECT_FLOAT_EQ (P::computeLoudnessRange (twenty), twenty[19] - twenty[2]);

    // A long passage 25 LU under the rest falls under the relative gate.
    std::vector<float> withQuiet (50, -20.0f);
    // The mean energy of all 101 values is about -22.9 LUFS, so a gate 20 LU lower sits near -42.9
    // and removes the -45 values. If they stayed, the range would be 25 LU.
    withQuiet.insert (withQuiet.end(), 50, -45.0f);
    withQuiet.push_back (-18.0f);
    EXPECT_LE (P::computeLoudnessRange (withQuiet), 2.0f);

    auto p = std::make_unique<P>();
    // One value more than the history keeps: the oldest, 0, is dropped and 1 moves to the front.
    // At one value every 96 ms, 3000 values cover 288 s.
    for (int i = 0; i < 3001; ++i)
        p->appendLoudnessHistory ((float) i);
    EXPECT_EQ (p->loudnessHistory.size(), 3000u);
    EXPECT_EQ (p->loudnessHistory.front(), 1.0f);
}

// The spectrum transform gives the framework's frequency-only forward transform (order 12), bin for bin.
TEST (Processor, SpectrumTransformMatchesTheFrameworkTransform)
{
    juce::Random random (5);
    // The framework transform works in place and needs room for twice its 4096 points, hence 8192
    // floats of which only the first half is filled, and a separate copy for the reference.
    std::vector<float> input (8192), reference (8192), ours (2048);
    for (int i = 0; i < 4096; ++i)
        input[(size_t) i] = random.nextFloat() * 2.0f - 1.0f + 0.3f * std::sin ((float) i * 0.37f);

    reference = input;
    juce::dsp::FFT (12).performFrequencyOnlyForwardTransform (reference.data());

    SpectrumTransform transform;
    transform.magnitudes (input.data(), ours.data());

    // The tolerance follows the largest bin, because float rounding in a transform spreads over
    // the bins in proportion to the overall level; small bins could not meet one relative to
    // themselves.
    const auto largest = *std::max_element (reference.begin(), reference.begin() + 2048);
    for (int k = 0; k < 2048; ++k)
        ASSERT_NEAR (ours[(size_t) k], reference[(size_t) k], largest * 2.0e-6f) << "bin " << k;
}

// The true-peak meter against the plain polyphase sum, over pieces of any length (history carried between calls).
TEST (Processor, TruePeakMeterMatchesThePlainInterpolation)
{
    juce::Random random (9);
    std::vector<float> x (5000);
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    // Reference: the largest magnitude of every phase at every input position, history of zeros before the start.
    const auto reference = [&] (int from, int to)
    {
        float peak = 0.0f;
        for (int i = from; i < to; ++i)
        {
            // The raw sample counts too, so the reading cannot fall below the sample peak.
            peak = std::max (peak, std::abs (x[(size_t) i]));
            for (int p = 0; p < TruePeakMeter::numPhases; ++p)
            {
                float acc = 0.0f;
                // Reaches back before from, into samples of earlier pieces, which the meter can
                // only know from the history it has kept. Positions before the start of x count as
                // zero.
                for (int k = 0; k < TruePeakMeter::tapsPerPhase; ++k)
                    if (i - k >= 0)
                        acc += TruePeakMeter::phaseCoefficients[p][k] * x[(size_t) (i - k)];
                peak = std::max (peak, std::abs (acc));
            }
        }
        return peak;
    };

    // One meter takes all the pieces in order; a new one per piece would lose the history.
    TruePeakMeter meter;
    int done = 0;
    for (const auto n : { 1, 7, 1024, 1500, 3, 2465 })
    {
        // Each call must return the peak of its own piece alone, not the largest so far, even
        // though the interpolation reads samples from the piece before.
        EXPECT_NEAR (meter.process (x.data() + done, n), reference (done, done + n), 1.0e-5f) << done;
        done += n;
    }
    EXPECT_EQ (done, 5000);
}
