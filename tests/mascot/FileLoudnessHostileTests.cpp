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
    ScopedTempFolder temp ("mascot_rates_");
    const struct { int rate; bool refused; } cases[] = {
        { 10, true }, { 100, true }, { 3000, true }, { 7999, true }, { 8000, false }, { 11025, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // Two seconds of a full-scale square wave, which at any rate has a finite loudness.
        const int frames = 2 * c.rate;
        HeaderBytes h;
        h.text ("RIFF").le32 ((std::uint32_t) (36 + frames * 2)).text ("WAVE");
        h.text ("fmt ").le32 (16).le16 (1).le16 (1).le32 ((std::uint32_t) c.rate).le32 ((std::uint32_t) c.rate * 2).le16 (2).le16 (16);
        h.text ("data").le32 ((std::uint32_t) frames * 2);
        for (int i = 0; i < frames; ++i)
            h.le16 ((i / 4) % 2 == 0 ? 0x7fffu : 0x8001u);
        const auto file = h.writeTo (temp.folder.getChildFile ("rate" + juce::String (c.rate) + ".wav"));

        if (c.refused)
        {
            expectRefused (file, "The sample rate of " + juce::String (c.rate)
                                     + " Hz is too low to measure loudness: at least 8000 Hz is needed.");
        }
        else
        {
            FileLoudnessResult r;
            EXPECT_TRUE (FileLoudnessMeter::measureFile (file, r));
            EXPECT_TRUE (r.readable);
            EXPECT_TRUE (r.problem.isEmpty());
            EXPECT_TRUE (std::isfinite (r.integratedLufs));
            EXPECT_LT (r.integratedLufs, 3.0f);
            EXPECT_GT (r.integratedLufs, -20.0f);
        }
    }
}
