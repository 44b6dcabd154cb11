#pragma once

// A noise that is a function of time, so that the same sound can be sampled at any rate from 32 kHz up.

#include "audio_doctor/engine/PinkNoiseFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace engine_test
{

/** A noise band-limited below 14.4 kHz as a function of time: white (or pink) samples at 32 kHz interpolated with a
    Blackman-windowed sinc, so that every rate from 32 kHz up samples the same sound. Scaled to about rms. */
class TimeNoise
{
public:
    TimeNoise (std::uint64_t seed, double seconds, bool pink, double rms)
    {
        const int count = static_cast<int> (std::ceil (seconds * baseRate)) + 2 * taps + 2;
        std::mt19937_64 g (seed);
        std::normal_distribution<double> normal;
        veldranix::audio_doctor::PinkNoiseFilter filter (baseRate);
        samples.resize (static_cast<size_t> (count));
        double sum = 0.0;
        for (auto& s : samples)
        {
            const double w = normal (g);
            s = pink ? filter.process (w) : w;
            sum += s * s;
        }
        const double scale = rms / std::sqrt (sum / count) / std::sqrt (cutoff);
        for (auto& s : samples)
            s *= scale;
    }

    double at (double t) const
    {
        const double u = t * baseRate + taps;
        const int centre = static_cast<int> (std::floor (u));
        double v = 0.0;
        for (int n = centre - taps + 1; n <= centre + taps; ++n)
        {
            if (n < 0 || n >= static_cast<int> (samples.size()))
                continue;
            const double x = u - n;
            const double window = 0.42 + 0.5 * std::cos (pi * x / taps) + 0.08 * std::cos (2.0 * pi * x / taps);
            const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (pi * cutoff * x) / (pi * cutoff * x);
            v += samples[static_cast<size_t> (n)] * cutoff * sinc * window;
        }
        return v;
    }

private:
    static constexpr double pi = juce::MathConstants<double>::pi;
    static constexpr double baseRate = 32000.0;
    static constexpr double cutoff = 0.9; // of the base rate's Nyquist frequency
    static constexpr int taps = 24;
    std::vector<double> samples;
};

} // namespace engine_test
