/*
 * Measures gated loudness from a histogram instead of a list of blocks. addBlock() files each
 * block's energy at three levels, namely its bin, the bin's group and the totals.
 * getIntegratedLoudness() derives the gate from the totals and then sums whole groups, single bins
 * and one edge bin above it. The three levels must stay in step, or the gate and the sums would
 * describe different sets of blocks.
 */
#include "metering/GatedLoudnessHistogram.h"

#include <algorithm>
#include <cmath>

double GatedLoudnessHistogram::energyToLufs (double meanEnergy) noexcept
{
    return -0.691 + 10.0 * std::log10 (meanEnergy);
}

double GatedLoudnessHistogram::lufsToEnergy (double lufs) noexcept { return std::pow (10.0, (lufs + 0.691) / 10.0); }

void GatedLoudnessHistogram::reset() noexcept
{
    bins.fill ({});
    groups.fill ({});
    totalEnergy = 0;
    totalCount = 0;
}

void GatedLoudnessHistogram::addBlock (double meanEnergy) noexcept
{
    // Zero, negative, NaN and infinite energies stop here, before the logarithm and before they
    // could spoil the running sums.
    if (! (meanEnergy > 0.0) || ! std::isfinite (meanEnergy))
        return;

    const auto lufs = energyToLufs (meanEnergy);

    if (! (lufs > lowestLufs))
        return;

    // The guard above keeps the index from going negative. For example, -22.9995 LUFS lies 47.0005
    // LU above the bottom and lands in bin 47000, group 470.
    const auto index = (int) std::min ((double) (numBins - 1), std::floor ((lufs - lowestLufs) / binWidthLu));
    auto& bin = bins[(size_t) index];
    bin.energy += meanEnergy;
    ++bin.count;

    auto& group = groups[(size_t) (index / binsPerGroup)];
    group.energy += meanEnergy;
    ++group.count;

    totalEnergy += meanEnergy;
    ++totalCount;
}

bool GatedLoudnessHistogram::getIntegratedLoudness (double& lufs) const noexcept
{
    if (totalCount == 0)
        return false;

    // Relative gate: 10 LU under the mean of everything above the absolute gate.
    const auto gate = energyToLufs (totalEnergy / (double) totalCount) - 10.0;

    double energy = 0;
    std::uint64_t count = 0;

    auto gateIndex = (int) std::floor ((gate - lowestLufs) / binWidthLu);

    // A mean below -60 LUFS puts the gate under -70, where no block is stored, so everything
    // counts.
    if (gateIndex < 0)
    {
        energy = totalEnergy;
        count = totalCount;
    }
    else
    {
        gateIndex = std::min (gateIndex, numBins - 1);
        const auto gateGroup = gateIndex / binsPerGroup;

        for (int g = gateGroup + 1; g < numGroups; ++g)
        {
            energy += groups[(size_t) g].energy;
            count += groups[(size_t) g].count;
        }

        for (int b = gateIndex + 1; b < (gateGroup + 1) * binsPerGroup; ++b)
        {
            energy += bins[(size_t) b].energy;
            count += bins[(size_t) b].count;
        }

        // The bin holding the gate: its blocks lie within one bin width of it.
        const auto& edge = bins[(size_t) gateIndex];
        if (edge.count > 0 && energyToLufs (edge.energy / (double) edge.count) > gate)
        {
            energy += edge.energy;
            count += edge.count;
        }
    }

    if (count == 0)
        return false;

    // lufs is written only on success; a false return leaves the caller's value as it was.
    lufs = energyToLufs (energy / (double) count);
    return true;
}
