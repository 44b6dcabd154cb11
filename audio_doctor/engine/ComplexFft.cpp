/*
 * Computes the transform out of place: the constructor prepares a bit-reversal table and the
 * twiddles, and perform() scatters the input through the first, then combines ever larger blocks
 * within the output using the second.
 */
#include "audio_doctor/engine/ComplexFft.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

// size is declared before both tables, so it is initialised first and can set their lengths. An
// order outside the range is clamped, not refused, so callers should take the length from
// getSize().
ComplexFft::ComplexFft (int order)
    : size (1 << std::clamp (order, 2, 24)), reversed (static_cast<size_t> (size)),
      twiddles (static_cast<size_t> (size))
{
    const int bits = std::clamp (order, 2, 24);
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        // Mirrors the index bits: with 3 bits, 1 (001) becomes 4 (100) and 3 (011) becomes 6
        // (110).
        for (int b = 0; b < bits; ++b)
            if ((i & (1 << b)) != 0)
                r |= 1 << (bits - 1 - b);
        reversed[static_cast<size_t> (i)] = r;
    }

    // Twiddles computed in double precision and rounded once.
    for (int h = 1; h < size; h <<= 1)
        for (int j = 0; j < h; ++j)
        {
            // The stages lie end to end: h = 1 fills entry 1, h = 2 entries 2 and 3, h = 4 entries
            // 4 to 7; entry 0 stays unused.
            const double angle = -3.14159265358979323846 * j / h;
            twiddles[static_cast<size_t> (h + j)] = { static_cast<float> (std::cos (angle)),
                                                      static_cast<float> (std::sin (angle)) };
        }
}

void ComplexFft::perform (const std::complex<float>* in, std::complex<float>* out) const noexcept
{
    const int n = size;
    for (int i = 0; i < n; ++i)
        out[reversed[static_cast<size_t> (i)]] = in[i];

    // The first two stages as one radix-4 step (twiddles 1 and -i).
    for (int i = 0; i < n; i += 4)
    {
        const auto x0 = out[i], x1 = out[i + 1], x2 = out[i + 2], x3 = out[i + 3];
        const auto a0 = x0 + x1, a1 = x0 - x1, a2 = x2 + x3, a3 = x2 - x3;
        const std::complex<float> a3TimesMinusI (a3.imag(), -a3.real());
        out[i] = a0 + a2;
        out[i + 2] = a0 - a2;
        out[i + 1] = a1 + a3TimesMinusI;
        out[i + 3] = a1 - a3TimesMinusI;
    }

    // Remaining radix-2 stages on interleaved floats (lets the compiler vectorise the inner loop).
    float* data = reinterpret_cast<float*> (out);
    // Starts at 4 because the step above covered half-sizes 1 and 2; a transform of size 4 is
    // already finished.
    for (int h = 4; h < n; h <<= 1)
    {
        // std::complex<float> is stored as real then imaginary part, so entry j is floats 2j and
        // 2j + 1.
        const float* w = reinterpret_cast<const float*> (twiddles.data() + h);
        for (int start = 0; start < n; start += 2 * h)
        {
            float* a = data + 2 * start;
            float* b = data + 2 * (start + h);
            for (int j = 0; j < h; ++j)
            {
                const float wr = w[2 * j], wi = w[2 * j + 1];
                const float br = b[2 * j] * wr - b[2 * j + 1] * wi;
                const float bi = b[2 * j] * wi + b[2 * j + 1] * wr;
                // Both results need the old value of a, so it is read before being overwritten.
                const float ar = a[2 * j], ai = a[2 * j + 1];
                a[2 * j] = ar + br;
                a[2 * j + 1] = ai + bi;
                b[2 * j] = ar - br;
                b[2 * j + 1] = ai - bi;
            }
        }
    }
}

} // namespace veldranix::audio_doctor
