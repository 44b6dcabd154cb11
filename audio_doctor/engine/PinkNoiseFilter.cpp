#include "audio_doctor/engine/PinkNoiseFilter.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr double highestParallelFormRate = 192000.0;
} // namespace

PinkNoiseFilter::PinkNoiseFilter (double sampleRate)
{
    parallelForm = ! (sampleRate > highestParallelFormRate);
    if (parallelForm)
        return;

    // Pole-zero pairs, each zero half a step (in log frequency) above its pole: the response
    // alternates between -20 and 0 dB per decade and averages -10. Matched z-transform; the
    // pairs run to the Nyquist frequency, where this rate leaves them far above 20 kHz.
    const double pi = 3.14159265358979323846;
    const double step = std::pow (10.0, 1.0 / 3.0);
    for (double f = 2.0; f < 0.5 * sampleRate; f *= step)
    {
        Section s;
        s.pole = std::exp (-2.0 * pi * f / sampleRate);
        s.zero = std::exp (-2.0 * pi * f * std::sqrt (step) / sampleRate);
        cascade.push_back (s);
    }
}

double PinkNoiseFilter::process (double white) noexcept
{
    if (parallelForm)
    {
        auto& b = state;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        return pink;
    }

    double x = white;
    for (auto& s : cascade)
    {
        const double y = x - s.zero * s.previousIn + s.pole * s.previousOut;
        s.previousIn = x;
        s.previousOut = y;
        x = y;
    }
    return x;
}

} // namespace veldranix::audio_doctor
