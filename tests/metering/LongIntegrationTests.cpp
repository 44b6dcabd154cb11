#include "MeteringTestRig.h"

#include <gtest/gtest.h>

using namespace metering_test;

namespace
{
/** BS.1770-4 gating computed directly over every block, in double precision. */
double exactIntegrated (const std::vector<double>& energies)
{
    double sum = 0;
    size_t count = 0;
    for (auto z : energies)
        if (GatedLoudnessHistogram::energyToLufs (z) > -70.0)
        {
            sum += z;
            ++count;
        }

    const auto gate = GatedLoudnessHistogram::energyToLufs (sum / (double) count) - 10.0;
    double gatedSum = 0;
    size_t gatedCount = 0;
    for (auto z : energies)
    {
        const auto l = GatedLoudnessHistogram::energyToLufs (z);
        if (l > -70.0 && l > gate)
        {
            gatedSum += z;
            ++gatedCount;
        }
    }
    return GatedLoudnessHistogram::energyToLufs (gatedSum / (double) gatedCount);
}
} // namespace

// 24 hours of gating blocks (one every 100 ms): the fixed histogram stays within 0.01 LU of the exact gating and
// keeps following the programme to the end.
TEST (LongIntegration, TwentyFourHoursOfGatingBlocks)
{
    auto histogram = std::make_unique<GatedLoudnessHistogram>();
    std::vector<double> energies;
    const auto blocksPerDay = 24 * 3600 * 10;
    energies.reserve ((size_t) blocksPerDay + 36000);

    juce::Random random (11);
    double level = -30.0;

    for (int i = 0; i < blocksPerDay; ++i)
    {
        // A wandering programme with pauses, quiet passages and loud scenes.
        if (i % 600 == 0)
            level = -50.0 + 40.0 * random.nextDouble();
        const auto lufs = (i % 5000) < 300 ? -80.0 : level + 3.0 * (random.nextDouble() - 0.5);
        const auto z = GatedLoudnessHistogram::lufsToEnergy (lufs);
        energies.push_back (z);
        histogram->addBlock (z);
    }

    double ours = 0;
    ASSERT_TRUE (histogram->getIntegratedLoudness (ours));
    EXPECT_NEAR (ours, exactIntegrated (energies), 0.01);

    // One more hour, much louder: the result moves with it.
    for (int i = 0; i < 36000; ++i)
    {
        const auto z = GatedLoudnessHistogram::lufsToEnergy (-5.0);
        energies.push_back (z);
        histogram->addBlock (z);
    }

    double later = 0;
    ASSERT_TRUE (histogram->getIntegratedLoudness (later));
    EXPECT_GT (later, ours + 1.0);
    EXPECT_NEAR (later, exactIntegrated (energies), 0.01);
}

TEST (LongIntegration, HistogramEdges)
{
    GatedLoudnessHistogram h;
    double lufs = 0;
    EXPECT_FALSE (h.getIntegratedLoudness (lufs));

    h.addBlock (GatedLoudnessHistogram::lufsToEnergy (-75.0)); // under the absolute gate
    h.addBlock (0.0);
    EXPECT_FALSE (h.getIntegratedLoudness (lufs));

    h.addBlock (GatedLoudnessHistogram::lufsToEnergy (-23.0));
    ASSERT_TRUE (h.getIntegratedLoudness (lufs));
    EXPECT_NEAR (lufs, -23.0, 1.0e-9);

    // Louder than the top bin still counts with its true energy.
    h.reset();
    h.addBlock (GatedLoudnessHistogram::lufsToEnergy (45.0));
    ASSERT_TRUE (h.getIntegratedLoudness (lufs));
    EXPECT_NEAR (lufs, 45.0, 1.0e-9);
}

// The processor keeps integrating past the hour: 40 minutes at -30 LUFS then 40 at -20 LUFS read the gated mean of
// both (about -22.6 LUFS), not a value frozen in the first hour. (8 kHz keeps the test quick; the gating is the same.)
TEST (LongIntegration, ProcessorIntegratesBeyondAnHour)
{
    const double rate = 8000.0;
    MeterRig rig (rate, 8000);
    rig.emulateEditor = false;

    const auto minute = makeTones ({ { -30.0, 60.0 } }, rate);
    auto louder = minute;
    for (auto* channel : { &louder.left, &louder.right })
        for (auto& v : *channel)
            v *= (float) std::pow (10.0, 10.0 / 20.0);

    for (int m = 0; m < 40; ++m)
        rig.run (minute);
    const auto first = rig.processor->integratedLufs.load();
    EXPECT_NEAR (first, -30.0, 0.25); // at 8 kHz the K-weighting at 1 kHz differs a little from 48 kHz

    for (int m = 0; m < 40; ++m)
        rig.run (louder);

    // Both halves pass the relative gate: the mean of their energies.
    const auto expected =
        10.0 * std::log10 ((std::pow (10.0, first / 10.0) + std::pow (10.0, (first + 10.0) / 10.0)) / 2.0);
    EXPECT_NEAR (rig.processor->integratedLufs.load(), expected, 0.02);
    EXPECT_EQ (rig.processor->getNumGatedBlocks(), (std::uint64_t) (80 * 600 - 3));
}
