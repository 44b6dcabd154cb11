/*
 * Compares the FFT with two references: a Fourier sum worked out term by term in double precision
 * on seeded noise, and a pure complex tone whose spectrum is known beforehand. Both expect a
 * forward transform with a negative exponent and no scaling, written to a separate output buffer.
 */
#include "audio_doctor/engine/ComplexFft.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

TEST (ComplexFft, AgreesWithADirectTransformInDoublePrecision)
{
    for (int order : { 2, 3, 4, 7, 10, 12 })
    {
        const int n = 1 << order;
        const ComplexFft fft (order);
        ASSERT_EQ (fft.getSize(), n);

        juce::Random random (order);
        std::vector<std::complex<float>> in (static_cast<size_t> (n)), out (static_cast<size_t> (n));
        for (auto& x : in)
            x = { random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f };
        fft.perform (in.data(), out.data());

        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // Reducing i * k modulo n first keeps the angle within one turn, so the reference
                // stays accurate at large indices.
                const double angle = -2.0 * juce::MathConstants<double>::pi
                                     * static_cast<double> ((static_cast<long long> (i) * k) % n) / n;
                sum += std::complex<double> (in[static_cast<size_t> (i)])
                       * std::complex<double> (std::cos (angle), std::sin (angle));
            }
            worst = std::max (worst, std::abs (sum - std::complex<double> (out[static_cast<size_t> (k)])));
        }
        // The limit grows with sqrt (n), as a noise spectrum does, and with the order: 1e-5 * 32 *
        // 10 = 0.0032 for order 10.
        EXPECT_LT (worst, 1.0e-5 * std::sqrt (static_cast<double> (n)) * order) << order;
    }
}

TEST (ComplexFft, ToneLandsInItsBin)
{
    const int n = 16384;
    const ComplexFft fft (14);
    std::vector<std::complex<float>> in (n), out (n);
    for (int i = 0; i < n; ++i)
        in[static_cast<size_t> (i)] =
            std::polar (1.0f, static_cast<float> (2.0 * juce::MathConstants<double>::pi * 341.0 * i / n));
    fft.perform (in.data(), out.data());
    // All 16384 unit samples add in phase in this bin.
    EXPECT_NEAR (std::abs (out[341]), static_cast<float> (n), 0.5f);
    for (int k = 0; k < n; k += 97)
        if (k != 341)
        {
            ASSERT_LT (std::abs (out[static_cast<size_t> (k)]), 0.5f) << k;
        }
}
