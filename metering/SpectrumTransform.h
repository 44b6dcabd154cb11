#pragma once

#include <vector>

/** Magnitudes of the 4096-point real discrete Fourier transform: |X[k]| for k = 0 ... 2047, not divided by the
    size (the same values as the framework's frequency-only forward transform of order 12).

    The real input is packed into a 2048-point complex transform (radix 2, tables built at construction) and the
    halves are separated afterwards. Takes no lock and allocates nothing after construction; one instance serves
    one thread. */
class SpectrumTransform
{
public:
    static constexpr int size = 4096;
    static constexpr int numBins = size / 2;

    SpectrumTransform();

    /** input: 4096 real samples; output: 2048 magnitudes (may be the same memory as input). */
    void magnitudes (const float* input, float* output) noexcept;

private:
    static constexpr int half = size / 2; // points of the complex transform

    std::vector<float> re, im; // work
    std::vector<int> bitReversed;
    std::vector<float> twiddleRe, twiddleIm; // per stage of half-size h >= 4: exp(-2 pi i j / 2h), j < h
    std::vector<float> splitRe, splitIm;     // exp(-2 pi i k / size), k < half
};
