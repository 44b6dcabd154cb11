#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_lab
{

/** The random numbers of the room-tone synthesis: juce::Random's 48-bit linear congruential generator
    (state = (state x 0x5DEECE66D + 11) mod 2^48, each draw returning the 32 bits above bit 15), mapped to
    u = min (v / 2^32, 1 - 2^-23) in single precision. The same seed gives the same numbers on every platform,
    so room tone is repeatable sample for sample. */
class LabRandom
{
public:
    explicit LabRandom (juce::int64 seed) noexcept : random (seed) {}

    /** The next 32 bits of the generator, as an unsigned value. */
    std::uint32_t nextBits() noexcept { return (std::uint32_t) random.nextInt(); }

    /** The next value in [0, 1). */
    float nextUnit() noexcept { return unitFromBits (nextBits()); }

    /** min (v / 2^32, 1 - 2^-23), with v rounded to single precision first. */
    static float unitFromBits (std::uint32_t v) noexcept
    {
        constexpr float largest = 1.0f - 1.0f / 8388608.0f;
        const auto u = (float) v * (1.0f / 4294967296.0f);
        return u < largest ? u : largest;
    }

private:
    juce::Random random;
};

} // namespace veldranix::audio_lab
