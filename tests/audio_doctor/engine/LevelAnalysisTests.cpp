#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace veldranix::audio_doctor;

TEST (LevelAnalysis, LevelsAgreeWithSoxStats)
{
    // sox writes the test files and measures them; the engine loads and measures the same files.
    engine_test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        juce::StringArray synth;
    };
    const Case cases[] = {
        { "sine.wav", { "synth", "2", "sine", "997", "vol", "0.5" } },
        { "noise.wav", { "synth", "2", "whitenoise", "vol", "0.3" } },
        { "mix.wav", { "synth", "2", "sine", "220", "sine", "3000", "remix", "1", "2", "vol", "0.7" } },
    };

    for (const auto& c : cases)
    {
        const auto file = scratch.file (c.name);
        juce::StringArray create { "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", file.getFullPathName() };
        create.addArray (c.synth);
        bool ok = false;
        engine_test::run (create, ok);
        ASSERT_TRUE (ok) << c.name;

        const auto stats = engine_test::run ({ "sox", file.getFullPathName(), "-n", "stats" }, ok);
        ASSERT_TRUE (ok);
        const double soxPeak = engine_test::soxStatsValue (stats, "Pk lev dB");
        const double soxRms = engine_test::soxStatsValue (stats, "RMS lev dB");
        ASSERT_FALSE (std::isnan (soxPeak)) << stats;

        Asset asset;
        juce::String error;
        ASSERT_TRUE (loadAudioFileAsset (file, asset, error)) << error;
        EXPECT_NEAR (asset.stats.peakDb, soxPeak, 0.01) << c.name;
        EXPECT_NEAR (asset.stats.rmsDb, soxRms, 0.01) << c.name;
        EXPECT_NEAR (asset.stats.crestDb, soxPeak - soxRms, 0.02) << c.name;
        EXPECT_EQ (asset.stats.samples, 96000);
        EXPECT_DOUBLE_EQ (asset.stats.durationSeconds, 2.0);
    }
}

TEST (LevelAnalysis, BufferUtilities)
{
    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, static_cast<float> (i));
    const auto stereo = toStereo (mono);
    ASSERT_EQ (stereo.getNumChannels(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (stereo.getSample (1, i), static_cast<float> (i));

    juce::AudioBuffer<float> four (4, 3);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < 3; ++i)
            four.setSample (ch, i, static_cast<float> (10 * ch + i));
    const auto kept = toStereo (four);
    EXPECT_EQ (kept.getSample (0, 2), 2.0f);
    EXPECT_EQ (kept.getSample (1, 2), 12.0f);

    const auto silentStereo = toStereo (juce::AudioBuffer<float>());
    EXPECT_EQ (silentStereo.getNumChannels(), 2);
    EXPECT_EQ (silentStereo.getNumSamples(), 0);

    const auto mixed = mixToMono (kept);
    EXPECT_EQ (mixed.getNumChannels(), 1);
    EXPECT_FLOAT_EQ (mixed.getSample (0, 2), 7.0f);

    juce::AudioBuffer<float> ramp (1, 44100);
    for (int i = 0; i < 44100; ++i)
        ramp.setSample (0, i, static_cast<float> (i) / 44100.0f);
    EXPECT_EQ (resampleLinear (ramp, 44100.0, 48000.0).getNumSamples(), 48000);
    const auto same = resampleLinear (ramp, 44100.0, 44100.4);
    EXPECT_EQ (same.getNumSamples(), 44100);
    EXPECT_EQ (same.getSample (0, 1000), ramp.getSample (0, 1000));
    const auto half = resampleLinear (ramp, 48000.0, 24000.0);
    EXPECT_EQ (half.getNumSamples(), 22050);
    EXPECT_FLOAT_EQ (half.getSample (0, 100), ramp.getSample (0, 200));
}

TEST (LevelAnalysis, CurvesOfVeryShortAudio)
{
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 0.5f);
    one.setSample (1, 0, 0.5f);
    const auto peak = computePeakEnvelope (one, 48000.0);
    const auto rms = computeRmsEnvelope (one, 48000.0, 50.0);
    const auto decay = computeEnergyDecayCurve (one, 48000.0);
    ASSERT_EQ (peak.size(), 1u);
    ASSERT_EQ (rms.size(), 1u);
    ASSERT_EQ (decay.size(), 1u);
    EXPECT_NEAR (peak[0].y, -6.0206f, 1.0e-3f);
    EXPECT_NEAR (rms[0].y, -6.0206f, 1.0e-3f); // window [0, 1)
    EXPECT_EQ (decay[0].x, 0.0f);
    EXPECT_EQ (decay[0].y, 0.0f);

    for (int length : { 1200, 1201, 5000 })
    {
        const auto buffer = engine_test::noise (2, length, 0.5f);
        const auto expected = static_cast<size_t> (std::min (length, 1200));
        EXPECT_EQ (computePeakEnvelope (buffer, 48000.0).size(), expected);
        EXPECT_EQ (computeRmsEnvelope (buffer, 48000.0, 50.0).size(), expected);
        // steady noise held for two 10 ms blocks or more is an interrupted noise's excitation, whose curve is a level
        // of 10 ms blocks
        EXPECT_EQ (computeEnergyDecayCurve (buffer, 48000.0).size(), static_cast<size_t> ((length + 479) / 480));
        // a decay from its onset is an impulse response's: its backward integral has a point every millisecond, the
        // last on the last sample that sounds (120 dB under the loudest 5 ms and more is silence)
        auto decaying = buffer;
        for (int i = 0; i < length; ++i)
            decaying.applyGain (i, 1, std::pow (10.0f, -3.0f * (float) i / 480.0f));
        const auto curve = computeEnergyDecayCurve (decaying, 48000.0);
        ASSERT_GE (curve.size(), 2u);
        for (size_t i = 1; i + 1 < curve.size(); ++i)
            ASSERT_NEAR (curve[i].x - curve[i - 1].x, 0.001f, 1.0e-5f);
        EXPECT_LE (curve.back().x - curve[curve.size() - 2].x, 0.001f + 1.0e-5f);
        EXPECT_LE (curve.back().x, (float) (length - 1) / 48000.0f);
    }
}

TEST (LevelAnalysis, LongAudioKeepsCurvePositionsInRange)
{
    // 2 minutes at 48 kHz: products of point index and length exceed 32 bits.
    const int length = 48000 * 120;
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, length - 1, 1.0f); // the peak sits in the very last segment
    const auto peak = computePeakEnvelope (buffer, 48000.0);
    const auto rms = computeRmsEnvelope (buffer, 48000.0, 50.0);
    ASSERT_EQ (peak.size(), 1200u);
    ASSERT_EQ (rms.size(), 1200u);
    for (size_t i = 1; i < peak.size(); ++i)
    {
        ASSERT_GT (peak[i].x, peak[i - 1].x);
        ASSERT_GT (rms[i].x, rms[i - 1].x);
    }
    EXPECT_NEAR (peak.back().x, 120.0 * 1199.0 / 1200.0, 1.0e-3);
    EXPECT_EQ (peak.back().y, 0.0f);
    EXPECT_EQ (peak[1198].y, -120.0f);

    // an impulse response (a 1 s exponential decay, then silence): the backward integral's points lie 1 ms apart to
    // the decay's last sample, as in a file of one second: the silence after it is no part of it
    juce::AudioBuffer<float> decaying (1, length);
    for (int i = 0; i < length; ++i)
        decaying.setSample (0, i, i < 48000 ? std::pow (10.0f, -3.0f * (float) i / 48000.0f) : 0.0f);
    const auto decay = computeEnergyDecayCurve (decaying, 48000.0);
    juce::AudioBuffer<float> second (1, 48000);
    second.copyFrom (0, 0, decaying, 0, 0, 48000);
    const auto alone = computeEnergyDecayCurve (second, 48000.0);
    ASSERT_EQ (decay.size(), alone.size());
    for (size_t i = 0; i < decay.size(); ++i)
    {
        ASSERT_EQ (decay[i].x, alone[i].x);
        ASSERT_NEAR (decay[i].y, alone[i].y, 1.0e-4f);
    }
    EXPECT_NEAR (decay.back().x, 47999.0 / 48000.0, 1.0e-3);
    for (size_t i = 1; i < decay.size(); ++i)
        ASSERT_GT (decay[i].x, decay[i - 1].x);

    // a steady sound that stops (1 s, then silence): an interrupted noise, whose level blocks of 10 ms end at the
    // stop and reach one block past it, whatever silence follows
    juce::AudioBuffer<float> stopping (1, length);
    for (int i = 0; i < length; ++i)
        stopping.setSample (0, i, i < 48000 ? 1.0f : 0.0f);
    const auto level = computeEnergyDecayCurve (stopping, 48000.0);
    ASSERT_EQ (level.size(), 101u);
    EXPECT_NEAR (level.back().x, 1.0, 1.0e-3);
    for (size_t i = 1; i < level.size(); ++i)
        ASSERT_GT (level[i].x, level[i - 1].x);
}

TEST (LevelAnalysis, ReverbTimesOfExponentialDecays)
{
    // Noise with an exponential envelope of known RT60 (60 dB energy drop in rt60 seconds).
    const double rate = 48000.0;
    for (double rt60 : { 0.3, 0.8, 1.6 })
    {
        const int length = static_cast<int> (rate * rt60 * 1.5);
        auto buffer = engine_test::noise (2, length, 1.0f, 7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (
                    ch, i, buffer.getSample (ch, i) * static_cast<float> (std::pow (10.0, -3.0 * (i / rate) / rt60)));

        Asset asset;
        asset.buffer = buffer;
        asset.analyse();
        ASSERT_TRUE (asset.reverbSpace.valid);
        EXPECT_NEAR (asset.reverbSpace.rt20Seconds, rt60 / 3.0, rt60 / 3.0 * 0.05) << rt60;
        EXPECT_NEAR (asset.reverbSpace.rt30Seconds, rt60 / 2.0, rt60 / 2.0 * 0.05) << rt60;
        EXPECT_NEAR (asset.reverbSpace.rt60Seconds, rt60, rt60 * 0.05) << rt60;
        EXPECT_NEAR (asset.reverbSpace.tailEndSeconds, rt60, rt60 * 0.1) << rt60;
        EXPECT_NEAR (asset.reverbSpace.onsetSeconds, 0.0, 0.001);
        EXPECT_LT (std::abs (asset.reverbSpace.stereoCorrelation), 0.1f); // independent noise per channel
    }
}

TEST (LevelAnalysis, ReverbEdgeCases)
{
    // A decay that never reaches -60 dB: the tail runs to the end of the audio.
    juce::AudioBuffer<float> steady (1, 48000);
    for (int i = 0; i < 48000; ++i)
        steady.setSample (0, i, 0.5f);
    steady.setSample (0, 100, 1.0f);
    const auto metrics = computeReverbMetrics (steady, 48000.0);
    const int onset = findOnsetSample (steady, 36.0f);
    EXPECT_NEAR (metrics.tailEndSeconds, (48000 - onset) / 48000.0, 1.0e-6);
    EXPECT_EQ (metrics.stereoCorrelation, 0.0f); // one channel
    EXPECT_EQ (metrics.sideToMidDb, 0.0f);

    // Identical channels: correlation 1 and a side level set by the guard.
    const auto mono = engine_test::noise (1, 4800, 0.5f);
    juce::AudioBuffer<float> twin (2, 4800);
    twin.copyFrom (0, 0, mono, 0, 0, 4800);
    twin.copyFrom (1, 0, mono, 0, 0, 4800);
    const auto twinMetrics = computeReverbMetrics (twin, 48000.0);
    EXPECT_NEAR (twinMetrics.stereoCorrelation, 1.0f, 1.0e-6f);
    EXPECT_LT (twinMetrics.sideToMidDb, -150.0f);

    // Too few points in the RT20 range: 0, and RT60 then from RT30 only or 0.
    const std::vector<CurvePoint> sparse { { 0.0f, 0.0f }, { 0.1f, -10.0f }, { 0.2f, -20.0f }, { 0.3f, -40.0f } };
    EXPECT_EQ (estimateDecayTime (sparse, -5.0f, -25.0f, 20.0f), 0.0f);
    std::vector<CurvePoint> line;
    for (int i = 0; i <= 10; ++i)
        line.push_back ({ i * 0.1f, -6.0f * static_cast<float> (i) }); // -60 dB per second
    EXPECT_NEAR (estimateDecayTime (line, -5.0f, -35.0f, 30.0f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (estimateDecayTime (line, -5.0f, -25.0f, 20.0f), 1.0f / 3.0f, 1.0e-4f);
}

TEST (LevelAnalysis, OnsetAndDynamics)
{
    juce::AudioBuffer<float> click (2, 48000);
    click.clear();
    click.setSample (0, 1000, 0.02f); // below -36 dB of the peak: ignored
    click.setSample (0, 2000, 1.0f);
    click.setSample (1, 2000, 1.0f);
    EXPECT_EQ (findOnsetSample (click, 36.0f), 2000);
    EXPECT_EQ (findOnsetSample (click, 45.0f), 1000); // mono level of that sample: -40 dB
    EXPECT_EQ (findOnsetSample (juce::AudioBuffer<float>(), 36.0f), 0);

    // A sound that ends 10 ms after its onset: the sustain window is empty.
    juce::AudioBuffer<float> burst (1, 48000 / 100 + 200);
    burst.clear();
    for (int i = 200; i < burst.getNumSamples(); ++i)
        burst.setSample (0, i, 0.5f);
    const auto env = computeRmsEnvelope (burst, 48000.0, 50.0);
    const auto dyn = computeDynamicsMetrics (burst, 48000.0, env);
    ASSERT_TRUE (dyn.valid);
    EXPECT_EQ (dyn.warning,
               "Sustain window shorter than 50 ms; transient/sustain ratio uses the actual available window.");
    EXPECT_EQ (dyn.actualSustainWindowStartSeconds, dyn.actualSustainWindowEndSeconds);
    // no ratio against an empty window (it read more than 200 dB, set by the 1e-12 guard)
    EXPECT_TRUE (dyn.sustainSilent);
    EXPECT_EQ (dyn.transientToSustainDb, 0.0f);
    EXPECT_STREQ (dyn.transientToSustainReason, "no sustain window: the audio ends within 50 ms of the onset");
    EXPECT_NEAR (dyn.onsetSeconds, 200.0f / 48000.0f, 1.0e-6f);
    EXPECT_NEAR (dyn.sustainWindowEndSeconds, (200.0f + 24000.0f) / 48000.0f, 1.0e-6f);

    // Steady noise: percentiles close together, no warning.
    const auto steady = engine_test::noise (2, 48000 * 2, 0.5f);
    const auto steadyDyn = computeDynamicsMetrics (steady, 48000.0, computeRmsEnvelope (steady, 48000.0, 50.0));
    ASSERT_TRUE (steadyDyn.valid);
    EXPECT_TRUE (steadyDyn.warning.isEmpty());
    EXPECT_LT (steadyDyn.rmsRangeDb, 1.0f);
    EXPECT_LE (steadyDyn.rmsP10Db, steadyDyn.rmsP50Db);
    EXPECT_LE (steadyDyn.rmsP50Db, steadyDyn.rmsP90Db);
    EXPECT_NEAR (steadyDyn.transientToSustainDb, 0.0f, 0.5f);

    EXPECT_DOUBLE_EQ (sumOfSquares (click, -10, 1000000), 1.0 + static_cast<double> (0.02f) * 0.02f);
    EXPECT_EQ (sumOfSquares (click, 3000, 2000), 0.0);
}

TEST (LevelAnalysis, PeakIsTheLargestMagnitudeWhereverItLies)
{
    // A loud sample, a NaN or an infinity at each place of short runs (the head, the middle and
    // the tail of the samples compared several at a time): the peak is the one of one comparison
    // per sample in order, in which a NaN never wins.
    const float specials[] = { -0.9f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                               -0.0f };
    for (int length = 1; length <= 19; ++length)
        for (const auto special : specials)
            for (int at = 0; at < length; ++at)
            {
                juce::AudioBuffer<float> buffer (1, length);
                for (int i = 0; i < length; ++i)
                    buffer.setSample (0, i, 0.01f * (float) ((i * 7) % 11) - 0.05f);
                buffer.setSample (0, at, special);

                float peak = 0.0f;
                for (int i = 0; i < length; ++i)
                    peak = std::max (peak, std::abs (buffer.getSample (0, i)));

                EXPECT_EQ (computeAudioStats (buffer, 48000.0).peakDb, amplitudeToDb (peak))
                    << "length " << length << ", special " << special << " at " << at;

                // The same samples on the right of a stereo buffer, measured with the sums of one pass.
                juce::AudioBuffer<float> stereo (2, length);
                stereo.clear();
                stereo.copyFrom (1, 0, buffer, 0, 0, length);
                const auto products = mono::channelProducts (stereo);
                EXPECT_EQ (computeAudioStats (stereo, 48000.0, &products).peakDb, amplitudeToDb (peak))
                    << "stereo, length " << length << ", special " << special << " at " << at;
            }
}
