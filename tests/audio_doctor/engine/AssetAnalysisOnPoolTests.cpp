// A source's analyses on a job's worker threads: the passes over the whole file that are split
// among the threads (each channel's peak and energy, the late energy beside the stereo products
// and the decay curve, the peak envelope's stretches, the onset's peak) give the very bits of one
// thread adding every sample in order.
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"
#include "audio_doctor/engine/WorkPool.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
/** Stereo, 2.5 M frames: 1.2 M of silence (more than one stretch of the onset search), then
        decaying noise, louder and differently seeded on the right. */
juce::AudioBuffer<float> testSource()
{
    constexpr int length = 2'500'000, silence = 1'200'000;
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    juce::Random random (7345);
    for (int i = silence; i < length; ++i)
    {
        const auto decay = std::exp (-3.0f * (float) (i - silence) / (float) (length - silence));
        buffer.setSample (0, i, 0.3f * decay * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (1, i, 0.5f * decay * (random.nextFloat() * 2.0f - 1.0f) + 0.1f * buffer.getSample (0, i));
    }
    return buffer;
}

void expectSameCurve (const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].x, b[i].x) << what << " " << i;
        EXPECT_EQ (a[i].y, b[i].y) << what << " " << i;
    }
}
} // namespace

TEST (AssetAnalysisOnPool, SplitPassesGiveTheBitsOfOneThread)
{
    Asset alone;
    alone.buffer = testSource();
    alone.sampleRate = 48000.0;
    alone.analyse();

    Asset pooled;
    pooled.buffer = alone.buffer;
    pooled.sampleRate = 48000.0;
    {
        WorkPool pool (8);
        const WorkPool::ActiveScope active (&pool);
        pooled.analyse();
    }

    // One thread adding every sample in order, as the statistics and the stereo image define them.
    const auto& b = alone.buffer;
    float peak = 0.0f;
    double sum = 0.0, lr = 0.0, ll = 0.0, rr = 0.0, side = 0.0, mid = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        double channelSum = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            peak = std::max (peak, std::abs (b.getSample (ch, i)));
            channelSum += (double) b.getSample (ch, i) * (double) b.getSample (ch, i);
        }
        sum += channelSum;
    }
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double l = b.getSample (0, i), r = b.getSample (1, i);
        lr += l * r;
        ll += l * l;
        rr += r * r;
        const double s = (l - r) * 0.5, m = (l + r) * 0.5;
        side += s * s;
        mid += m * m;
    }

    for (const auto* a : { &alone, &pooled })
    {
        EXPECT_EQ (a->stats.peakDb, amplitudeToDb (peak));
        EXPECT_EQ (a->stats.rmsDb, amplitudeToDb ((float) std::sqrt (sum / (2.0 * b.getNumSamples()))));
        EXPECT_EQ (a->reverbSpace.stereoCorrelation, (float) (lr / std::sqrt ((rr + 1.0e-18) * (ll + 1.0e-18))));
        EXPECT_EQ (a->reverbSpace.sideToMidDb, (float) (10.0 * std::log10 ((side + 1.0e-18) / (mid + 1.0e-18))));
        EXPECT_NEAR (a->reverbSpace.onsetSeconds, 1'200'000 / 48000.0, 0.01);
        EXPECT_EQ (a->spatialHeatmap.leftRmsDb, amplitudeToDb ((float) std::sqrt (ll / b.getNumSamples())));
        EXPECT_EQ (a->spatialHeatmap.rightRmsDb, amplitudeToDb ((float) std::sqrt (rr / b.getNumSamples())));
    }

    // The analyses on their own, each with its own passes, report the same.
    EXPECT_EQ (computeAudioStats (b, 48000.0).rmsDb, alone.stats.rmsDb);
    const auto heatmap = computeSpatialHeatmap (b, 48000.0, 1536, 10);
    EXPECT_EQ (heatmap.leftRmsDb, alone.spatialHeatmap.leftRmsDb);
    EXPECT_EQ (heatmap.rightRmsDb, alone.spatialHeatmap.rightRmsDb);

    const auto& r1 = alone.reverbSpace;
    const auto& r2 = pooled.reverbSpace;
    EXPECT_EQ (r1.onsetSeconds, r2.onsetSeconds);
    EXPECT_EQ (r1.directEnergyDb, r2.directEnergyDb);
    EXPECT_EQ (r1.earlyEnergyDb, r2.earlyEnergyDb);
    EXPECT_EQ (r1.lateEnergyDb, r2.lateEnergyDb);
    EXPECT_EQ (r1.drrDb, r2.drrDb);
    EXPECT_EQ (r1.earlyLateDb, r2.earlyLateDb);
    EXPECT_EQ (r1.tailEndSeconds, r2.tailEndSeconds);
    EXPECT_EQ (r1.rt30Seconds, r2.rt30Seconds);
    EXPECT_EQ (alone.stats.crestDb, pooled.stats.crestDb);

    expectSameCurve (alone.peakEnvelope, pooled.peakEnvelope, "peak envelope");
    expectSameCurve (alone.energyDecay, pooled.energyDecay, "energy decay");
    expectSameCurve (alone.rmsEnvelope, pooled.rmsEnvelope, "rms envelope");
    expectSameCurve (alone.spectrum, pooled.spectrum, "spectrum");

    const auto& h1 = alone.spatialHeatmap;
    const auto& h2 = pooled.spatialHeatmap;
    ASSERT_TRUE (h1.valid && h2.valid);
    EXPECT_EQ (h1.leftRmsDb, h2.leftRmsDb);
    EXPECT_EQ (h1.rightRmsDb, h2.rightRmsDb);
    EXPECT_EQ (h1.stereoCorrelationMean, h2.stereoCorrelationMean);
    EXPECT_EQ (h1.sideToMidDbMean, h2.sideToMidDbMean);
    EXPECT_EQ (h1.cells.size(), h2.cells.size());
}

TEST (AssetAnalysisOnPool, AOneChannelBufferIsBothSidesOfTheStereoSums)
{
    Asset mono;
    mono.buffer = juce::AudioBuffer<float> (1, 200'000);
    juce::Random random (41);
    for (int i = 0; i < mono.buffer.getNumSamples(); ++i)
        mono.buffer.setSample (0, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
    mono.sampleRate = 48000.0;
    {
        WorkPool pool (4);
        const WorkPool::ActiveScope active (&pool);
        mono.analyse();
    }

    double squares = 0.0;
    for (int i = 0; i < mono.buffer.getNumSamples(); ++i)
        squares += (double) mono.buffer.getSample (0, i) * (double) mono.buffer.getSample (0, i);
    const auto level = amplitudeToDb ((float) std::sqrt (squares / mono.buffer.getNumSamples()));

    EXPECT_EQ (mono.stats.rmsDb, level);
    EXPECT_EQ (mono.spatialHeatmap.leftRmsDb, level);
    EXPECT_EQ (mono.spatialHeatmap.rightRmsDb, level);
    EXPECT_EQ (mono.reverbSpace.stereoCorrelation, 0.0f); // no stereo products for one channel
    EXPECT_EQ (mono.reverbSpace.sideToMidDb, 0.0f);
}
