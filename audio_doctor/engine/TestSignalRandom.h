#pragma once

#include <cstdint>

namespace veldranix::audio_doctor
{

/** The seeded random source of the test-signal generators: a 48-bit linear congruential
    generator with the drand48 multiplier, increment and modulus, whose state starts at the
    seed sign-extended to 64 bits. Every draw is a double in [0, 1). */
class TestSignalRandom
{
public:
    explicit TestSignalRandom (int seed) noexcept
        : state (static_cast<std::uint64_t> (static_cast<std::int64_t> (seed)))
    {
    }

    /** Advances the state and returns bits 16..47 of it scaled by 2^-32. */
    double next() noexcept
    {
        state = (state * 25214903917ull + 11ull) & ((std::uint64_t (1) << 48) - 1);
        return static_cast<double> (static_cast<std::uint32_t> (state >> 16)) * (1.0 / 4294967296.0);
    }

private:
    std::uint64_t state;
};

} // namespace veldranix::audio_doctor
