#include "audio_doctor/engine/MagnitudeFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veldranix::audio_doctor
{

namespace
{
    /** The framework's twiddle table for a forward transform of size n, built as it builds it: the
    first quarter from cos and sin in double, rounded once, the rest by symmetry. */
    std::vector<std::complex<float>> twiddleTable (int n)
    {
        std::vector<std::complex<float>> table ((size_t) n);
        const auto factor = -2.0 * juce::MathConstants<double>::pi / (double) n;

        if (n <= 4)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto phase = i * factor;
                table[(size_t) i] = { (float) std::cos (phase), (float) std::sin (phase) };
            }
            return table;
        }

        for (int i = 0; i < n / 4; ++i)
        {
            const auto phase = i * factor;
            table[(size_t) i] = { (float) std::cos (phase), (float) std::sin (phase) };
        }

        for (int i = n / 4; i < n / 2; ++i)
        {
            const auto other = table[(size_t) (i - n / 4)];
            table[(size_t) i] = { other.imag(), -other.real() };
        }

        table[(size_t) (n / 2)] = { -1.0f, 0.0f };

        for (int i = n / 2; i < n; ++i)
            table[(size_t) i] = std::conj (table[(size_t) (n - i)]);

        return table;
    }

    /** The framework's factorisation of n: radix 4 while it divides, then 2 (then padding ones). */
    std::vector<std::pair<int, int>> radixAndLength (int n)
    {
        std::vector<std::pair<int, int>> factors;
        const auto root = (int) std::sqrt ((double) n);
        int divisor = 4;

        while (n > 1)
        {
            while ((n % divisor) != 0)
            {
                if (divisor == 2)
                    divisor = 3;
                else if (divisor == 4)
                    divisor = 2;
                else
                    divisor += 2;

                if (divisor > root)
                    divisor = n;
            }

            n /= divisor;
            factors.emplace_back (divisor, n);
        }

        return factors;
    }

    /** One radix-4 butterfly column: count points at a0[b], a1[b], a2[b], a3[b] (and the imaginary
    parts), twiddles w1, w2, w3, results to o0..o3. The operations and their order are the
    framework's: s0 = a1 w1, s1 = a2 w2, s2 = a3 w3, each product as (ac - bd, ad + bc). In the
    column of point 0 (unitTwiddles) the twiddles are all 1 and each product is its factor: a
    product by 1 - 0i could differ from it only in the sign of a zero. A fixedCount above 0
    replaces count, so that the short columns of the inner passes unroll. */
    template <bool unitTwiddles, int fixedCount>
    inline __attribute__ ((always_inline)) void
    radix4Column (int runtimeCount, const float* __restrict a0r, const float* __restrict a0i,
                  const float* __restrict a1r, const float* __restrict a1i, const float* __restrict a2r,
                  const float* __restrict a2i, const float* __restrict a3r, const float* __restrict a3i, float w1r,
                  float w1i, float w2r, float w2i, float w3r, float w3i, float* __restrict o0r, float* __restrict o0i,
                  float* __restrict o1r, float* __restrict o1i, float* __restrict o2r, float* __restrict o2i,
                  float* __restrict o3r, float* __restrict o3i) noexcept
    {
        const int count = fixedCount > 0 ? fixedCount : runtimeCount;
        for (int b = 0; b < count; ++b)
        {
            float s0r = a1r[b], s0i = a1i[b], s1r = a2r[b], s1i = a2i[b], s2r = a3r[b], s2i = a3i[b];
            if constexpr (! unitTwiddles)
            {
                s0r = a1r[b] * w1r - a1i[b] * w1i;
                s0i = a1r[b] * w1i + a1i[b] * w1r;
                s1r = a2r[b] * w2r - a2i[b] * w2i;
                s1i = a2r[b] * w2i + a2i[b] * w2r;
                s2r = a3r[b] * w3r - a3i[b] * w3i;
                s2i = a3r[b] * w3i + a3i[b] * w3r;
            }
            const float s3r = s0r + s2r, s3i = s0i + s2i;
            const float s4r = s0r - s2r, s4i = s0i - s2i;
            const float s5r = a0r[b] - s1r, s5i = a0i[b] - s1i;
            const float tr = a0r[b] + s1r, ti = a0i[b] + s1i;
            o0r[b] = tr + s3r;
            o0i[b] = ti + s3i;
            o2r[b] = tr - s3r;
            o2i[b] = ti - s3i;
            o1r[b] = s5r + s4i;
            o1i[b] = s5i - s4r;
            o3r[b] = s5r - s4i;
            o3i[b] = s5i + s4r;
        }
    }

    /** A radix-4 pass between the first and the last, column by column (see middlePass). */
    template <int fixedCount>
    void radix4Pass (int s, int length, const float* inRe, const float* inIm, float* outRe, float* outIm,
                     const float* twiddleRe, const float* twiddleIm) noexcept
    {
        const int quarter = s * length;
        const float* w1r = twiddleRe;
        const float* w1i = twiddleIm;
        const float* w2r = w1r + length;
        const float* w2i = w1i + length;
        const float* w3r = w2r + length;
        const float* w3i = w2i + length;

        for (int i = 0; i < length; ++i)
        {
            const float* ar = inRe + (size_t) i * 4 * (size_t) s;
            const float* ai = inIm + (size_t) i * 4 * (size_t) s;
            float* o0r = outRe + (size_t) i * (size_t) s;
            float* o0i = outIm + (size_t) i * (size_t) s;

            if (i == 0)
                radix4Column<true, fixedCount> (s, ar, ai, ar + s, ai + s, ar + 2 * s, ai + 2 * s, ar + 3 * s,
                                                ai + 3 * s, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, o0r, o0i, o0r + quarter,
                                                o0i + quarter, o0r + 2 * quarter, o0i + 2 * quarter, o0r + 3 * quarter,
                                                o0i + 3 * quarter);
            else
                radix4Column<false, fixedCount> (s, ar, ai, ar + s, ai + s, ar + 2 * s, ai + 2 * s, ar + 3 * s,
                                                 ai + 3 * s, w1r[i], w1i[i], w2r[i], w2i[i], w3r[i], w3i[i], o0r, o0i,
                                                 o0r + quarter, o0i + quarter, o0r + 2 * quarter, o0i + 2 * quarter,
                                                 o0r + 3 * quarter, o0i + 3 * quarter);
        }
    }

    /** The innermost radix-2 pass on real input: column b holds x0[b] and x1[b]. */
    void realRadix2Columns (int count, const float* __restrict x0, const float* __restrict x1, float* __restrict o0r,
                            float* __restrict o0i, float* __restrict o1r, float* __restrict o1i) noexcept
    {
        for (int b = 0; b < count; ++b)
        {
            o0r[b] = x0[b] + x1[b];
            o0i[b] = 0.0f;
            o1r[b] = x0[b] - x1[b];
            o1i[b] = 0.0f;
        }
    }

    /** The innermost radix-4 pass on real input: column b holds x0[b] .. x3[b]. With unit twiddles
    and zero imaginary parts the framework's butterfly reduces to these sums and differences. */
    void realRadix4Columns (int count, const float* __restrict x0, const float* __restrict x1,
                            const float* __restrict x2, const float* __restrict x3, float* __restrict o0r,
                            float* __restrict o0i, float* __restrict o1r, float* __restrict o1i, float* __restrict o2r,
                            float* __restrict o2i, float* __restrict o3r, float* __restrict o3i) noexcept
    {
        for (int b = 0; b < count; ++b)
        {
            const float s3 = x1[b] + x3[b], s4 = x1[b] - x3[b];
            const float s5 = x0[b] - x2[b], t = x0[b] + x2[b];
            o0r[b] = t + s3;
            o0i[b] = 0.0f;
            o1r[b] = s5;
            o1i[b] = -s4;
            o2r[b] = t - s3;
            o2i[b] = 0.0f;
            o3r[b] = s5;
            o3i[b] = s4;
        }
    }

    /** The outermost radix-4 pass for points 1 .. length-1: point i reads its four values at
    4i .. 4i+3 and keeps only the results of the first two quarters. */
    void outerRadix4HalfColumns (int length, const float* __restrict ar, const float* __restrict ai,
                                 const float* __restrict w1r, const float* __restrict w1i, const float* __restrict w2r,
                                 const float* __restrict w2i, const float* __restrict w3r, const float* __restrict w3i,
                                 float* __restrict o0r, float* __restrict o0i, float* __restrict o1r,
                                 float* __restrict o1i) noexcept
    {
        for (int i = 1; i < length; ++i)
        {
            const float a0r = ar[4 * i], a1r = ar[4 * i + 1], a2r = ar[4 * i + 2], a3r = ar[4 * i + 3];
            const float a0i = ai[4 * i], a1i = ai[4 * i + 1], a2i = ai[4 * i + 2], a3i = ai[4 * i + 3];
            const float s0r = a1r * w1r[i] - a1i * w1i[i], s0i = a1r * w1i[i] + a1i * w1r[i];
            const float s1r = a2r * w2r[i] - a2i * w2i[i], s1i = a2r * w2i[i] + a2i * w2r[i];
            const float s2r = a3r * w3r[i] - a3i * w3i[i], s2i = a3r * w3i[i] + a3i * w3r[i];
            const float s3r = s0r + s2r, s3i = s0i + s2i;
            const float s4r = s0r - s2r, s4i = s0i - s2i;
            const float s5r = a0r - s1r, s5i = a0i - s1i;
            const float tr = a0r + s1r, ti = a0i + s1i;
            o0r[i] = tr + s3r;
            o0i[i] = ti + s3i;
            o1r[i] = s5r + s4i;
            o1i[i] = s5i - s4r;
        }
    }
} // namespace

MagnitudeFft::MagnitudeFft (int orderToUse) : order (std::clamp (orderToUse, 0, 24)), size (1 << order)
{
    if (size == 1)
        return;

    const auto table = twiddleTable (size);
    int blocks = 1;

    for (const auto& [radix, length] : radixAndLength (size))
    {
        Pass pass;
        pass.radix = radix;
        pass.blocks = blocks;
        pass.length = length;
        pass.twiddleRe.resize ((size_t) ((radix - 1) * length));
        pass.twiddleIm.resize (pass.twiddleRe.size());

        for (int c = 1; c < radix; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto w = table[(size_t) (c * i * blocks)];
                pass.twiddleRe[(size_t) ((c - 1) * length + i)] = w.real();
                pass.twiddleIm[(size_t) ((c - 1) * length + i)] = w.imag();
            }

        passes.push_back (std::move (pass));
        blocks *= radix;

        if (length == 1)
            break;
    }

    for (int k = 0; k < 2; ++k)
    {
        bufferRe[k].assign ((size_t) size, 0.0f);
        bufferIm[k].assign ((size_t) size, 0.0f);
    }
    binsRe.assign ((size_t) (size / 2 + 1), 0.0f);
    binsIm.assign ((size_t) (size / 2 + 1), 0.0f);
}

MagnitudeFft::~MagnitudeFft() = default;

void MagnitudeFft::perform (const float* input, float* magnitudes)
{
    if (size == 1)
    {
        magnitudes[0] = input[0];
        return;
    }

    firstPass (input);

    int current = 0;
    for (auto p = passes.size() - 1; p-- > 1;)
    {
        middlePass (passes[p], bufferRe[current].data(), bufferIm[current].data(), bufferRe[1 - current].data(),
                    bufferIm[1 - current].data());
        current = 1 - current;
    }

    if (passes.size() > 1)
    {
        lastPass (passes.front(), bufferRe[current].data(), bufferIm[current].data());
    }
    else
    {
        std::copy_n (bufferRe[0].data(), binsRe.size(), binsRe.data());
        std::copy_n (bufferIm[0].data(), binsIm.size(), binsIm.data());
    }

    if (! writeMagnitudes (magnitudes))
        performWithFramework (input, magnitudes);
}

/** The innermost pass: one-point transforms of the real input, so the twiddles are all 1 and
    every imaginary part is zero; what is left of each butterfly is sums and differences. */
void MagnitudeFft::firstPass (const float* input)
{
    const auto& pass = passes.back();
    const int n = pass.blocks; // points per column
    float* re = bufferRe[0].data();
    float* im = bufferIm[0].data();

    if (pass.radix == 2)
        realRadix2Columns (n, input, input + n, re, im, re + n, im + n);
    else
        realRadix4Columns (n, input, input + n, input + 2 * n, input + 3 * n, re, im, re + n, im + n, re + 2 * n,
                           im + 2 * n, re + 3 * n, im + 3 * n);
}

/** A radix-4 pass between the first and the last. The input holds, for every point i of the
    sub-transforms, their 4 * blocks values side by side; the output holds the combined
    transforms the same way, blocks values per point, so every column runs over contiguous data. */
void MagnitudeFft::middlePass (const Pass& pass, const float* inRe, const float* inIm, float* outRe,
                               float* outIm) const noexcept
{
    const auto* twiddleRe = pass.twiddleRe.data();
    const auto* twiddleIm = pass.twiddleIm.data();

    switch (pass.blocks)
    {
        case 4:
            radix4Pass<4> (4, pass.length, inRe, inIm, outRe, outIm, twiddleRe, twiddleIm);
            break;
        case 16:
            radix4Pass<16> (16, pass.length, inRe, inIm, outRe, outIm, twiddleRe, twiddleIm);
            break;
        default:
            radix4Pass<0> (pass.blocks, pass.length, inRe, inIm, outRe, outIm, twiddleRe, twiddleIm);
            break;
    }
}

/** The outermost pass (one block): only the bins 0 .. size / 2 are kept, that is the first two
    quarters and the first value of the third. */
void MagnitudeFft::lastPass (const Pass& pass, const float* inRe, const float* inIm) noexcept
{
    const int length = pass.length;
    const float* a = inRe;
    const float* ai = inIm;
    float* o0r = binsRe.data();
    float* o0i = binsIm.data();
    float* o1r = o0r + length;
    float* o1i = o0i + length;

    {
        const float s3r = a[1] + a[3], s3i = ai[1] + ai[3];
        const float s4r = a[1] - a[3], s4i = ai[1] - ai[3];
        const float s5r = a[0] - a[2], s5i = ai[0] - ai[2];
        const float tr = a[0] + a[2], ti = ai[0] + ai[2];
        o0r[0] = tr + s3r;
        o0i[0] = ti + s3i;
        o0r[2 * length] = tr - s3r;
        o0i[2 * length] = ti - s3i;
        o1r[0] = s5r + s4i;
        o1i[0] = s5i - s4r;
    }

    const float* w = pass.twiddleRe.data();
    const float* wi = pass.twiddleIm.data();
    outerRadix4HalfColumns (length, a, ai, w, wi, w + length, wi + length, w + 2 * length, wi + 2 * length, o0r, o0i,
                            o1r, o1i);
}

/** |z| as the C library's hypotf computes it for finite values: the exact squares summed and
    rooted in double, rounded once to float. Returns false when a magnitude is not finite. */
bool MagnitudeFft::writeMagnitudes (float* magnitudes) const noexcept
{
    const int count = size / 2 + 1;
    const float* re = binsRe.data();
    const float* im = binsIm.data();
    int k = 0;
    bool finite = true;

#if defined(__SSE2__)
    const auto largest = _mm_set1_ps (FLT_MAX);
    auto notFinite = _mm_setzero_ps();
    for (; k + 4 <= count; k += 4)
    {
        const auto r = _mm_loadu_ps (re + k), i = _mm_loadu_ps (im + k);
        const auto rLow = _mm_cvtps_pd (r), rHigh = _mm_cvtps_pd (_mm_movehl_ps (r, r));
        const auto iLow = _mm_cvtps_pd (i), iHigh = _mm_cvtps_pd (_mm_movehl_ps (i, i));
        const auto low = _mm_cvtpd_ps (_mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (rLow, rLow), _mm_mul_pd (iLow, iLow))));
        const auto high =
            _mm_cvtpd_ps (_mm_sqrt_pd (_mm_add_pd (_mm_mul_pd (rHigh, rHigh), _mm_mul_pd (iHigh, iHigh))));
        const auto m = _mm_movelh_ps (low, high);
        notFinite = _mm_or_ps (notFinite, _mm_cmpnle_ps (m, largest));
        _mm_storeu_ps (magnitudes + k, m);
    }
    finite = _mm_movemask_ps (notFinite) == 0;
#endif

    for (; k < count; ++k)
    {
        magnitudes[k] = std::abs (std::complex<float> (re[k], im[k]));
        finite = finite && magnitudes[k] <= FLT_MAX;
    }

    return finite;
}

/** An infinity or NaN reached the spectrum: the framework's own transform decides the bits. */
void MagnitudeFft::performWithFramework (const float* input, float* magnitudes)
{
    if (framework == nullptr)
        framework = std::make_unique<juce::dsp::FFT> (order);

    frame.resize ((size_t) (2 * size));
    std::copy_n (input, size, frame.data());
    std::fill (frame.begin() + size, frame.end(), 0.0f);
    framework->performFrequencyOnlyForwardTransform (frame.data(), true);
    std::copy_n (frame.data(), size / 2 + 1, magnitudes);
}

} // namespace veldranix::audio_doctor
