/*
 * Computes the magnitude spectrum of a real frame with a complex transform of half the size. The
 * constructor builds the bit-reversal order and both twiddle tables once. magnitudes() then loads
 * the samples in that order, runs the butterfly stages in place over the two work arrays and
 * splits the result into the bins of the real signal. The work arrays are members, so calls on one
 * instance must not overlap.
 */
#include "metering/SpectrumTransform.h"

#include <cmath>

SpectrumTransform::SpectrumTransform() : re ((size_t) half), im ((size_t) half), bitReversed ((size_t) half)
{
    // half is 2048, so bits ends at 11. Reversing 11 bits sends index 1 to 1024 and index 3 to
    // 1536.
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;

    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b))
                r |= 1 << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    // The tables of successive stages lie end to end, 4 entries for h = 4, then 8, up to 1024, in
    // the order in which magnitudes() walks them.
    for (int h = 4; h < half; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const auto angle = -M_PI * (double) j / (double) h;
            twiddleRe.push_back ((float) std::cos (angle));
            twiddleIm.push_back ((float) std::sin (angle));
        }

    for (int k = 0; k < half; ++k)
    {
        const auto angle = -2.0 * M_PI * (double) k / (double) size;
        splitRe.push_back ((float) std::cos (angle));
        splitIm.push_back ((float) std::sin (angle));
    }
}

void SpectrumTransform::magnitudes (const float* input, float* output) noexcept
{
    // The whole input is copied into the work arrays before any output is written, which is what
    // lets both share memory.
    float* __restrict xr = re.data();
    float* __restrict xi = im.data();

    // z[m] = x[2m] + i x[2m + 1], in bit-reversed order.
    for (int m = 0; m < half; ++m)
    {
        const auto r = (size_t) bitReversed[(size_t) m];
        xr[r] = input[2 * m];
        xi[r] = input[2 * m + 1];
    }

    // First two stages together (twiddles 1 and -i).
    for (int s = 0; s < half; s += 4)
    {
        const auto a0r = xr[s] + xr[s + 1], a0i = xi[s] + xi[s + 1];
        const auto a1r = xr[s] - xr[s + 1], a1i = xi[s] - xi[s + 1];
        const auto b0r = xr[s + 2] + xr[s + 3], b0i = xi[s + 2] + xi[s + 3];
        const auto b1r = xr[s + 2] - xr[s + 3], b1i = xi[s + 2] - xi[s + 3];

        xr[s] = a0r + b0r;
        xi[s] = a0i + b0i;
        xr[s + 2] = a0r - b0r;
        xi[s + 2] = a0i - b0i;
        // b1 times -i is (b1i, -b1r)
        xr[s + 1] = a1r + b1i;
        xi[s + 1] = a1i - b1r;
        xr[s + 3] = a1r - b1i;
        xi[s + 3] = a1i + b1r;
    }

    const float* __restrict wr = twiddleRe.data();
    const float* __restrict wi = twiddleIm.data();

    for (int h = 4; h < half; h *= 2)
    {
        for (int s = 0; s < half; s += 2 * h)
        {
            float* __restrict ar = xr + s;
            float* __restrict ai = xi + s;
            float* __restrict br = xr + s + h;
            float* __restrict bi = xi + s + h;

            for (int j = 0; j < h; ++j)
            {
                const auto tr = br[j] * wr[j] - bi[j] * wi[j];
                const auto ti = br[j] * wi[j] + bi[j] * wr[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] = ar[j] + tr;
                ai[j] = ai[j] + ti;
            }
        }

        // Skips the h twiddles just used, so that both pointers reach the next stage's table.
        wr += h;
        wi += h;
    }

    // Separate the transforms of the even and odd samples and combine them: X[k] = E[k] + W^k O[k].
    for (int k = 0; k < half; ++k)
    {
        // The mask wraps k = 0 onto itself, where half - k would point one past the end; k = 1
        // pairs with 2047.
        const auto c = (half - k) & (half - 1);
        const auto zr = xr[k], zi = xi[k];
        const auto cr = xr[c], ci = -xi[c]; // conj (Z[half - k])

        const auto er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const auto dr = zr - cr, di = zi - ci;
        const auto orr = 0.5f * di, oi = -0.5f * dr; // (Z[k] - conj Z[half - k]) / 2i

        const auto xr2 = er + splitRe[(size_t) k] * orr - splitIm[(size_t) k] * oi;
        const auto xi2 = ei + splitRe[(size_t) k] * oi + splitIm[(size_t) k] * orr;
        output[k] = std::sqrt (xr2 * xr2 + xi2 * xi2);
    }
}
