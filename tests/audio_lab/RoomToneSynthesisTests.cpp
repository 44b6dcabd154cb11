// Room-tone synthesis: quiet segments, the noise spectrum, the quiet level, the synthesis and its generator.
#include "audio_lab/LabRandom.h"
#include "audio_lab/RoomToneSynthesis.h"
#include "tests/audio_lab/LabTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace veldranix::audio_lab;
using namespace veldranix::audio_lab::test;

namespace
{
constexpr int frameLength = 4096;
constexpr int hop = 1024;

int lengthForFrames (int frames) { return frameLength + (frames - 1) * hop; }

/** The generator's formula with plain 64-bit integers, independent of juce::Random. */
struct ReferenceLcg
{
    std::uint64_t state;
    std::uint32_t next()
    {
        state = (state * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1ULL);
        return (std::uint32_t) (state >> 16);
    }
};
} // namespace

TEST (LabRandom, FollowsThe48BitGeneratorForBothChannelSeeds)
{
    // First draws worked out by hand (python integers) for the two channel seeds.
    {
        LabRandom random (31337);
        for (auto expected : { 3466941690u, 1453347976u, 124059511u, 1184332357u, 4098710201u })
            EXPECT_EQ (random.nextBits(), expected);
    }
    {
        LabRandom random (62674);
        for (auto expected : { 2638916084u, 2902463714u, 69315232u })
            EXPECT_EQ (random.nextBits(), expected);
    }

    for (juce::int64 seed : { 31337LL, 62674LL, 94011LL, 0LL, (1LL << 47) + 5 })
    {
        LabRandom random (seed);
        ReferenceLcg reference { (std::uint64_t) seed };
        for (int i = 0; i < 200000; ++i)
            ASSERT_EQ (random.nextBits(), reference.next()) << "seed " << seed << " draw " << i;
    }
}

TEST (LabRandom, UnitValuesStayBelowOne)
{
    struct Case
    {
        std::uint32_t bits;
        float expected;
    };
    const Case cases[] = {
        { 0u, 0.0f },
        { 1u << 31, 0.5f },
        { 1u << 30, 0.25f },
        { 0xFFFFFF00u, 1.0f - 1.0f / 8388608.0f }, // 1 - 2^-24 before the limit
        { 0xFFFFFFFFu, 1.0f - 1.0f / 8388608.0f }, // rounds to 1 before the limit
    };
    for (const auto& c : cases)
        EXPECT_EQ (LabRandom::unitFromBits (c.bits), c.expected) << c.bits;

    LabRandom random (31337);
    for (int i = 0; i < 100000; ++i)
    {
        const auto u = random.nextUnit();
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
    }
}

TEST (LabMonoMix, ScalesEachChannelByOneOverTheChannelCount)
{
    juce::AudioBuffer<float> stereo (2, 4);
    for (int i = 0; i < 4; ++i)
    {
        stereo.setSample (0, i, 0.5f);
        stereo.setSample (1, i, (float) i);
    }
    const auto mono = labMonoMix (stereo);
    ASSERT_EQ (mono.getNumChannels(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (mono.getSample (0, i), 0.25f + 0.5f * (float) i);

    juce::AudioBuffer<float> none (0, 10);
    const auto silent = labMonoMix (none);
    EXPECT_EQ (silent.getNumSamples(), 10);
    EXPECT_EQ (silent.getMagnitude (0, 10), 0.0f);
}

TEST (FindQuietSegments, QuietRunsAndTheirEdges)
{
    // Exactly four quiet frames (10 to 13) form one segment of 7168 samples.
    {
        const auto take = toneWithGaps (2, lengthForFrames (30), { { 10240, 17408 } });
        const auto segments = findQuietSegments (take);
        ASSERT_EQ (segments.size(), 1u);
        EXPECT_EQ (segments[0], (QuietSegment { 10240, 17408 }));
        EXPECT_EQ (segments[0].length(), 7168);
    }

    // Three quiet frames form no segment: the quietest frames are taken instead, the three quiet ones first.
    {
        const auto take = toneWithGaps (1, lengthForFrames (30), { { 10240, 16384 } });
        const auto segments = findQuietSegments (take);
        ASSERT_EQ (segments.size(), 8u);
        for (const auto& s : segments)
            EXPECT_EQ (s.length(), frameLength);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_GE (segments[(size_t) i].start, 10240);
            EXPECT_LE (segments[(size_t) i].end, 16384);
        }
    }

    // Two separate runs, in time order.
    {
        const auto take = toneWithGaps (1, lengthForFrames (60), { { 5120, 15360 }, { 30720, 40960 } });
        const auto segments = findQuietSegments (take);
        ASSERT_EQ (segments.size(), 2u);
        EXPECT_EQ (segments[0], (QuietSegment { 5120, 15360 }));
        EXPECT_EQ (segments[1], (QuietSegment { 30720, 40960 }));
    }

    // Quiet from start to end: one segment up to the start of the last frame + 4096.
    {
        juce::AudioBuffer<float> take (2, lengthForFrames (21) + 700);
        fillNoise (take, 0, take.getNumSamples(), 0.005f, 5);
        const auto segments = findQuietSegments (take);
        ASSERT_EQ (segments.size(), 1u);
        EXPECT_EQ (segments[0], (QuietSegment { 0, 20 * hop + frameLength }));
    }

    // Fewer than 4096 samples: nothing.
    {
        juce::AudioBuffer<float> take (2, frameLength - 1);
        fillNoise (take, 0, take.getNumSamples(), 0.005f, 6);
        EXPECT_TRUE (findQuietSegments (take).empty());
    }
}

TEST (FindQuietSegments, FallbackTakesATenthOfTheFramesButAtLeastEight)
{
    struct Case
    {
        int frames;
        size_t segments;
    };
    for (const auto& c : { Case { 50, 8 }, Case { 200, 20 }, Case { 5, 5 }, Case { 1, 1 }, Case { 95, 9 } })
    {
        // A loud tone with a slowly falling level: no frame is quiet, the last frames are the quietest.
        juce::AudioBuffer<float> take (1, lengthForFrames (c.frames));
        fillSine (take, 0, take.getNumSamples(), 0.5f, 0.01);
        take.applyGainRamp (0, take.getNumSamples(), 1.0f, 0.5f);

        const auto segments = findQuietSegments (take);
        ASSERT_EQ (segments.size(), c.segments) << c.frames << " frames";
        for (const auto& s : segments)
            EXPECT_EQ (s.length(), frameLength);
        EXPECT_EQ (segments.front().start, (juce::int64) (c.frames - 1) * hop) << "quietest frame first";
    }
}

TEST (FindQuietSegments, DigitalSilenceIsNeverQuietAndGivesSilentRoomTone)
{
    // Silence (level -120 dB, flatness 0) and loud passages: the fallback takes silent frames, whose spectrum
    // is zero, so the room tone is silent at its full length.
    auto take = toneWithGaps (2, lengthForFrames (40), {});
    take.clear (0, 20 * hop);

    const auto segments = findQuietSegments (take);
    ASSERT_EQ (segments.size(), 8u);
    for (const auto& s : segments)
        EXPECT_LE (s.end, 20 * hop);

    const auto spectrum = averageNoiseSpectrum (take, segments);
    for (auto v : spectrum)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (quietLevel (take, segments), 0.0f);

    const auto roomTone = makeRoomTone (take, 48000.0, 10.0f);
    EXPECT_EQ (roomTone.getNumChannels(), 2);
    EXPECT_EQ (roomTone.getNumSamples(), 480000);
    EXPECT_EQ (roomTone.getMagnitude (0, roomTone.getNumSamples()), 0.0f);
}

TEST (AverageNoiseSpectrum, RejectsTransientsOnlyAfterFourFrames)
{
    // Six blocks of one frame each; block 4 has three times the amplitude (nine times the energy).
    juce::AudioBuffer<float> take (1, 6 * frameLength);
    for (int b = 0; b < 6; ++b)
        fillNoise (take, b * frameLength, (b + 1) * frameLength, b == 4 ? 0.03f : 0.01f, 100 + b);

    auto frames = [] (std::initializer_list<int> blocks)
    {
        std::vector<QuietSegment> list;
        for (auto b : blocks)
            list.push_back ({ (juce::int64) b * frameLength, (juce::int64) (b + 1) * frameLength });
        return list;
    };

    const auto all = averageNoiseSpectrum (take, frames ({ 0, 1, 2, 3, 4, 5 }));
    const auto withoutTransient = averageNoiseSpectrum (take, frames ({ 0, 1, 2, 3, 5 }));
    EXPECT_EQ (all, withoutTransient);

    // Among the first four frames the loud one is always accepted.
    const auto early = averageNoiseSpectrum (take, frames ({ 4, 0, 1, 2 }));
    const auto quietOnly = averageNoiseSpectrum (take, frames ({ 0, 1, 2 }));
    EXPECT_GT (early[100], 1.5f * quietOnly[100]);

    // Segments reaching past the recording only use the frames inside it; an empty list gives zeros.
    EXPECT_EQ (averageNoiseSpectrum (take, { { 0, 10 * frameLength } }),
               averageNoiseSpectrum (take, { { 0, 6 * frameLength } }));
    for (auto v : averageNoiseSpectrum (take, {}))
        ASSERT_EQ (v, 0.0f);
}

TEST (RoomTone, ChannelLevelIsThreeQuartersOfTheQuietLevel)
{
    const auto take = toneWithGaps (2, lengthForFrames (80), { { 10240, 40960 }, { 50000, 70000 } });
    const auto segments = findQuietSegments (take);
    ASSERT_EQ (segments.size(), 2u);

    // The quiet level against an independent sum over the mono mix of the segments.
    double sum = 0.0;
    juce::int64 count = 0;
    for (const auto& s : segments)
        for (auto i = s.start; i < s.end; ++i)
        {
            const double m = 0.5 * ((double) take.getSample (0, (int) i) + (double) take.getSample (1, (int) i));
            sum += m * m;
            ++count;
        }
    const auto expectedLevel = std::sqrt (sum / (double) count);
    const auto level = quietLevel (take, segments);
    EXPECT_NEAR (level, expectedLevel, expectedLevel * 1.0e-5);

    const auto roomTone = makeRoomTone (take, 48000.0, 10.0f);
    ASSERT_EQ (roomTone.getNumChannels(), 2);
    ASSERT_EQ (roomTone.getNumSamples(), 480000);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (channelRms (roomTone, c), 0.75 * expectedLevel, 0.75 * expectedLevel * 1.0e-4) << c;

    // Without a target the level is 0.03 x the RMS of the shaped spectrum.
    const auto spectrum = averageNoiseSpectrum (take, segments);
    const auto shaped = shapeRoomToneSpectrum (spectrum, 48000.0);
    double spectrumSquares = 0.0;
    for (auto v : shaped)
        spectrumSquares += (double) v * v;
    const auto defaultTarget = 0.03 * std::sqrt (spectrumSquares / 2048.0);
    const auto untargeted = synthesiseRoomTone (spectrum, 48000.0, 2.0f, 1, 0.0f);
    EXPECT_NEAR (channelRms (untargeted, 0), defaultTarget, defaultTarget * 1.0e-4);
}

TEST (RoomTone, LengthsAndChannelCounts)
{
    NoiseSpectrum flat;
    flat.fill (1.0f);

    // Lengths come out the same for silence (a zero spectrum) as for noise, so most cases skip the synthesis.
    struct Case
    {
        double rate;
        float seconds;
        int channels;
        int expectedChannels;
        int expectedSamples;
        bool noise;
    };
    const Case cases[] = {
        { 48000.0, 10.0f, 2, 2, 480000, true },
        { 48000.0, 30.0f, 2, 2, 1440000, false },
        { 48000.0, 0.0f, 2, 2, 1440000, false }, // no length: 30 s
        { 48000.0, -4.0f, 1, 1, 1440000, false },
        { 48000.0, std::nanf (""), 1, 1, 1440000, false },
        { 48000.0, 10.0f, 0, 1, 480000, true }, // no channels: one
        { 44100.0, 120.0f, 2, 2, 5292000, false },
        { 48000.0, 0.00001f, 1, 1, 1440000, false }, // under one sample: 30 s
        { 48000.0, 1.0e9f, 2, 2, 0, true },          // no buffer holds this: nothing
        { 0.0, 10.0f, 2, 2, 0, true },
    };
    for (const auto& c : cases)
    {
        const auto roomTone =
            synthesiseRoomTone (c.noise ? flat : NoiseSpectrum {}, c.rate, c.seconds, c.channels, 0.01f);
        EXPECT_EQ (roomTone.getNumChannels(), c.expectedChannels) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ (roomTone.getNumSamples(), c.expectedSamples) << c.rate << " Hz, " << c.seconds << " s";
        if (c.noise && c.expectedSamples > 0)
        {
            EXPECT_NEAR (channelRms (roomTone, 0), 0.0075, 0.0075 * 1.0e-4);
        }
    }

    // A zero spectrum gives silence of the full length; so does a recording shorter than one frame.
    const auto silent = synthesiseRoomTone (NoiseSpectrum {}, 48000.0, 1.0f, 2, 0.5f);
    EXPECT_EQ (silent.getNumSamples(), 48000);
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);

    juce::AudioBuffer<float> shortTake (2, 4000);
    fillNoise (shortTake, 0, 4000, 0.01f, 9);
    const auto fromShort = makeRoomTone (shortTake, 48000.0, 30.0f);
    EXPECT_EQ (fromShort.getNumSamples(), 1440000);
    EXPECT_EQ (fromShort.getMagnitude (0, fromShort.getNumSamples()), 0.0f);
}

TEST (RoomTone, ChannelsGetTheirOwnSeedAndRepeatBitForBit)
{
    const auto take = toneWithGaps (2, lengthForFrames (60), { { 4096, 40960 } });
    const auto spectrum = averageNoiseSpectrum (take, findQuietSegments (take));

    const auto stereo = synthesiseRoomTone (spectrum, 48000.0, 3.0f, 2, 0.004f);
    const auto again = synthesiseRoomTone (spectrum, 48000.0, 3.0f, 2, 0.004f);
    EXPECT_TRUE (buffersIdentical (stereo, again));

    // Seeds 31337 and 62674: different noise at the same level.
    int equalSamples = 0;
    for (int i = 0; i < stereo.getNumSamples(); ++i)
        equalSamples += stereo.getSample (0, i) == stereo.getSample (1, i) ? 1 : 0;
    EXPECT_LT (equalSamples, 10);
    EXPECT_NEAR (channelRms (stereo, 0), channelRms (stereo, 1), 0.003 * 1.0e-4);

    // Channel 0 does not depend on how many channels are made.
    const auto mono = synthesiseRoomTone (spectrum, 48000.0, 3.0f, 1, 0.004f);
    EXPECT_EQ (std::memcmp (mono.getReadPointer (0), stereo.getReadPointer (0), sizeof (float) * 144000), 0);

    // The overlap-add is warmed up before the first sample kept: no channel starts from silence.
    EXPECT_NE (stereo.getSample (0, 0), 0.0f);
    EXPECT_NE (stereo.getSample (1, 0), 0.0f);
}

TEST (RoomTone, IsAtLevelFromItsFirstSampleToItsLastSoALoopHasNoDip)
{
    // RMS in dB of n samples of a channel from start (wrapping round the end, as a loop plays it).
    const auto rmsDb = [] (const juce::AudioBuffer<float>& b, int channel, int start, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double v = b.getSample (channel, (start + i) % b.getNumSamples());
            sum += v * v;
        }
        return 10.0 * std::log10 (sum / n);
    };

    const auto take = toneWithGaps (2, lengthForFrames (80), { { 10240, 40960 }, { 50000, 70000 } });
    for (const auto rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto roomTone = makeRoomTone (take, rate, 3.0f);
        const auto length = roomTone.getNumSamples();
        const auto ms = [rate] (double milliseconds) { return (int) std::lround (milliseconds * rate / 1000.0); };

        for (int c = 0; c < roomTone.getNumChannels(); ++c)
        {
            const auto whole = rmsDb (roomTone, c, 0, length);
            EXPECT_NEAR (rmsDb (roomTone, c, 0, ms (50)), whole, 1.0) << "first 50 ms, channel " << c;
            EXPECT_NEAR (rmsDb (roomTone, c, length - ms (50), ms (50)), whole, 1.0) << "last 50 ms, channel " << c;
            // The seam of a loop: the last 25 ms and the first 25 ms played in a row.
            EXPECT_NEAR (rmsDb (roomTone, c, length - ms (25), ms (50)), whole, 1.0) << "loop seam, channel " << c;
            // Even the first 10 ms is at level (it was 26 dB down when the synthesis started from silence).
            EXPECT_NEAR (rmsDb (roomTone, c, 0, ms (10)), whole, 2.0) << "first 10 ms, channel " << c;
        }
    }
}

TEST (RoomTone, LowBinsFadeInBelowEightyHertz)
{
    EXPECT_EQ (lowCutBinCount (48000.0), 6);
    EXPECT_EQ (lowCutBinCount (44100.0), 7);
    EXPECT_EQ (lowCutBinCount (96000.0), 3);
    EXPECT_EQ (lowCutBinCount (1.0e9), 1);

    NoiseSpectrum flat;
    flat.fill (2.0f);
    for (auto [rate, cut] : { std::pair { 48000.0, 6 }, std::pair { 44100.0, 7 } })
    {
        const auto shaped = shapeRoomToneSpectrum (flat, rate);
        EXPECT_EQ (shaped[0], 0.0f);
        for (int k = 1; k < cut; ++k)
            EXPECT_FLOAT_EQ (shaped[(size_t) k], 2.0f * (float) (k * k) / (float) (cut * cut)) << rate << " bin " << k;
        for (int k = cut; k < 2048; ++k)
            ASSERT_EQ (shaped[(size_t) k], 2.0f) << rate << " bin " << k;
    }
}
