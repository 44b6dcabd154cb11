// The mascot's analysis against hostile files and rates its filters cannot serve: each ends at once with a
// reason and no measurement.
#include <gtest/gtest.h>

#include "mascot/FileLoudnessMeter.h"
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <cmath>

using namespace veldranix::test;

namespace
{
void expectRefused (const juce::File& file, const juce::String& message)
{
    const CostProbe cost;
    FileLoudnessResult r;
    EXPECT_TRUE (FileLoudnessMeter::measureFile (file, r));
    EXPECT_FALSE (r.readable);
    EXPECT_EQ (r.problem, message);
    EXPECT_EQ (r.integratedLufs, -100.0f);
    EXPECT_EQ (r.maxMomentaryLufs, -100.0f);
    EXPECT_EQ (r.channelCount, 0);
    EXPECT_LT (cost.seconds(), maxHostileSeconds);
    EXPECT_LT (cost.peakGrowthMegabytes(), maxHostileMegabytes);
}
} // namespace

TEST (FileLoudnessHostile, EveryHostileFileIsRefusedWithItsReason)
{
    ScopedTempFolder temp ("mascot_hostile_");
    for (const auto& c : hostileAudioCases())
    {
        SCOPED_TRACE (c.name);
        expectRefused (c.make (temp.folder), c.message);
    }
}

TEST (FileLoudnessHostile, RatesBelowWhatTheFiltersServeAreRefusedNotMeasured)
{
    // The pre-filter's shelf lies at 1681.97 Hz: the filter exists for every rate above twice that, 3363.95 Hz.
    ScopedTempFolder temp ("mascot_rates_");
    const struct
    {
        int rate;
        bool refused;
    } cases[] = {
        { 10, true },    { 100, true },   { 3000, true },  { 3363, true },  { 3364, false },
        { 4000, false }, { 6000, false }, { 7999, false }, { 8000, false }, { 11025, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Two seconds of a 250 Hz sine at half scale (a full-scale square wave where the rate cannot hold 250 Hz).
        const int frames = 2 * c.rate;
        const bool sine = c.rate > 1000;
        HeaderBytes h;
        h.text ("RIFF").le32 ((std::uint32_t) (36 + frames * 2)).text ("WAVE");
        h.text ("fmt ")
            .le32 (16)
            .le16 (1)
            .le16 (1)
            .le32 ((std::uint32_t) c.rate)
            .le32 ((std::uint32_t) c.rate * 2)
            .le16 (2)
            .le16 (16);
        h.text ("data").le32 ((std::uint32_t) frames * 2);
        for (int i = 0; i < frames; ++i)
        {
            const auto value =
                sine
                    ? juce::roundToInt (16384.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 250.0 * i / c.rate))
                    : ((i / 4) % 2 == 0 ? 0x7fff : -0x7fff);
            h.le16 ((std::uint16_t) (std::int16_t) value);
        }
        const auto file = h.writeTo (temp.folder.getChildFile ("rate" + juce::String (c.rate) + ".wav"));

        if (c.refused)
        {
            expectRefused (file,
                           "The sample rate of " + juce::String (c.rate)
                               + " Hz is too low to measure loudness: the loudness filter needs at least 3364 Hz.");
        }
        else
        {
            // BS.1770: a sine of peak 0.5 has the mean square 0.125, and the K-weighting passes 250 Hz at -0.196 dB
            // (at 48 kHz; at every rate from 3364 Hz on within 0.01 dB): 10 log10 (0.125) - 0.691 - 0.196 LUFS.
            FileLoudnessResult r;
            EXPECT_TRUE (FileLoudnessMeter::measureFile (file, r));
            EXPECT_TRUE (r.readable);
            EXPECT_TRUE (r.problem.isEmpty());
            EXPECT_NEAR (r.integratedLufs, 10.0 * std::log10 (0.125) - 0.691 - 0.196, 0.05);
        }
    }
}
