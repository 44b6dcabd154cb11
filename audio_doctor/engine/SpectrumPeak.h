#pragma once

namespace veldranix::audio_doctor
{

/** One spectral peak, labelled relative to the estimated fundamental. */
struct SpectrumPeak
{
    float frequencyHz = 0.0f;
    float dB = 0.0f;           // level on the spectrum's dB scale (at the true peak when measured on the bins)
    int harmonicNumber = 0;    // nearest harmonic of the fundamental (0 when none)
    float expectedHz = 0.0f;   // frequency of that harmonic
    float deltaCents = 0.0f;   // distance from expectedHz
    bool nearHarmonic = false; // within the harmonic tolerance
};

} // namespace veldranix::audio_doctor
