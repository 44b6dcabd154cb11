#pragma once

#include <array>
#include <cstdint>

/** Integrated loudness of any number of 400 ms gating blocks (ITU-R BS.1770-4: absolute gate -70 LUFS, relative
    gate -10 LU) in fixed memory.

    Blocks are kept in 100000 bins of 0.001 LU from -70 to +30 LUFS (louder blocks share the top bin); each bin holds
    the count and the exact energy sum of its blocks, 100 bins form a group with its own sums. The gated mean is
    therefore exact except for the blocks of the one bin the relative gate falls into, which count as a whole when
    their mean lies above the gate: an error only for blocks within 0.001 LU of the gate. Adding a block and
    computing the result cost a few hundred operations and never allocate. */
class GatedLoudnessHistogram
{
public:
    static constexpr double lowestLufs = -70.0;
    static constexpr double binWidthLu = 0.001;
    static constexpr int numBins = 100000;
    static constexpr int binsPerGroup = 100;
    static constexpr int numGroups = numBins / binsPerGroup;

    void reset() noexcept;

    /** Adds one gating block by its mean energy z (the channel-summed mean square of the K-weighted signal, so that
        its loudness is -0.691 + 10 log10 z). Blocks at or below -70 LUFS are ignored. */
    void addBlock (double meanEnergy) noexcept;

    /** The gated integrated loudness in LUFS, or false when no block passes both gates. */
    bool getIntegratedLoudness (double& lufs) const noexcept;

    std::uint64_t getNumBlocks() const noexcept { return totalCount; }

    static double energyToLufs (double meanEnergy) noexcept;
    static double lufsToEnergy (double lufs) noexcept;

private:
    struct Bin
    {
        double energy = 0;
        std::uint64_t count = 0;
    };

    std::array<Bin, numBins> bins {};
    std::array<Bin, numGroups> groups {};
    double totalEnergy = 0;
    std::uint64_t totalCount = 0;
};
