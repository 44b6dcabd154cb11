/*
 * Runs twelve biquads as three vectors of four lanes and gathers loudness energy and band energies
 * in the same pass. The left and right samples each feed one vector of first stages, and four of
 * those eight outputs feed the third vector, so the third must run last in each frame. process()
 * uses SSE2 where available and otherwise calls processFrame() frame by frame. Both paths share
 * the same coefficients and state, which lets consecutive calls continue one signal.
 */
#include "metering/StereoFilterBank.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELDRANIX_FILTERBANK_SSE 1
#else
#define VELDRANIX_FILTERBANK_SSE 0
#endif

#if VELDRANIX_FILTERBANK_SSE
namespace
{
/** One vector of four biquads, its coefficients and state held in registers for a block. */
struct BiquadLanes
{
    __m128 b0, b1, b2, a1, a2, s1, s2;

    void load (const float (&c)[5][4], const float (&s)[2][4]) noexcept
    {
        // The aligned loads require 16-byte aligned arrays, which the alignas on coeffs and state
        // provides; every row of four floats keeps that alignment.
        b0 = _mm_load_ps (c[0]);
        b1 = _mm_load_ps (c[1]);
        b2 = _mm_load_ps (c[2]);
        a1 = _mm_load_ps (c[3]);
        a2 = _mm_load_ps (c[4]);
        s1 = _mm_load_ps (s[0]);
        s2 = _mm_load_ps (s[1]);
    }

    // Only the state goes back, because step() leaves the coefficients unchanged.
    void store (float (&s)[2][4]) const noexcept
    {
        _mm_store_ps (s[0], s1);
        _mm_store_ps (s[1], s2);
    }

    /** One frame of the four lanes (transposed direct form II): their outputs for the inputs x. */
    __m128 step (__m128 x) noexcept
    {
        const auto y = _mm_add_ps (_mm_mul_ps (x, b0), s1);
        // s1 needs the old s2, so it must be updated first; swapping these two lines would drop
        // one sample of delay.
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1), _mm_mul_ps (y, a1)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (x, b2), _mm_mul_ps (y, a2));
        return y;
    }
};

/** Band sums of squares, four lanes each; flushed to double every few hundred frames. */
struct BandSquares
{
    __m128 accL = _mm_setzero_ps(), accR = _mm_setzero_ps(), accB = _mm_setzero_ps();
    double low = 0, mid = 0, high = 0;

    /** Adds the squares of the first stages of both channels and the squares sq of the second stages. */
    void add (__m128 oL, __m128 oR, __m128 sq) noexcept
    {
        accL = _mm_add_ps (accL, _mm_mul_ps (oL, oL));
        accR = _mm_add_ps (accR, _mm_mul_ps (oR, oR));
        accB = _mm_add_ps (accB, sq);
    }

    // Lanes 2 and 3 of the first stages are the low and high bands. The mid band is complete only
    // after its second stage, so it comes from lanes 1 and 3 of the third vector. Moving the sums
    // to double regularly keeps small squares from vanishing against a large float total.
    void flush() noexcept
    {
        alignas (16) float l[4], r[4], b[4];
        _mm_store_ps (l, accL);
        _mm_store_ps (r, accR);
        _mm_store_ps (b, accB);
        low += (double) l[2] + (double) r[2];
        high += (double) l[3] + (double) r[3];
        mid += (double) b[1] + (double) b[3];
        accL = accR = accB = _mm_setzero_ps();
    }
};
} // namespace
#endif

StereoFilterBank::StereoFilterBank() noexcept
{
    // b0 = 1 with all else 0 makes every lane pass its input through until setCoefficients() is
    // called.
    for (auto& v : coeffs)
        for (int c = 0; c < 5; ++c)
            for (int lane = 0; lane < 4; ++lane)
                v[c][lane] = c == 0 ? 1.0f : 0.0f;

    reset();
}

void StereoFilterBank::setCoefficients (Stage stage, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    // The enum value encodes the position: highBandR is 7, which gives vector 1, lane 3.
    // Reordering Stage would therefore also break the wiring between the vectors.
    const auto vector = stage / 4;
    const auto lane = stage % 4;
    const auto* raw = coefficients.coefficients.begin();
    const auto count = coefficients.coefficients.size();

    // A set with any other number of coefficients leaves these defaults, a pass-through.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    if (count >= 5)
    {
        b0 = raw[0];
        b1 = raw[1];
        b2 = raw[2];
        a1 = raw[3];
        a2 = raw[4];
    }
    else if (count == 3)
    {
        // First order (b0, b1, a1): the same recursion with the second state term at zero.
        b0 = raw[0];
        b1 = raw[1];
        a1 = raw[2];
    }

    coeffs[vector][0][lane] = b0;
    coeffs[vector][1][lane] = b1;
    coeffs[vector][2][lane] = b2;
    coeffs[vector][3][lane] = a1;
    coeffs[vector][4][lane] = a2;
}

void StereoFilterBank::reset() noexcept
{
    for (auto& v : state)
        for (auto& s : v)
            for (auto& x : s)
                x = 0.0f;
}

std::array<float, StereoFilterBank::numStages> StereoFilterBank::processFrame (float left, float right) noexcept
{
    std::array<float, numStages> out {};
    float in[3][4] = { { left, left, left, left }, { right, right, right, right }, {} };

    for (int v = 0; v < 3; ++v)
    {
        if (v == 2)
        {
            // The wiring into the second stages: the shelf feeds the K-weighting high-pass, and
            // the mid-band high-pass feeds the mid-band low-pass, left channel before right.
            in[2][0] = out[kShelfL];
            in[2][1] = out[midHighPassL];
            in[2][2] = out[kShelfR];
            in[2][3] = out[midHighPassR];
        }

        for (int lane = 0; lane < 4; ++lane)
        {
            const auto x = in[v][lane];
            const auto y = (x * coeffs[v][0][lane]) + state[v][0][lane];
            state[v][0][lane] = (x * coeffs[v][1][lane]) - (y * coeffs[v][3][lane]) + state[v][1][lane];
            state[v][1][lane] = (x * coeffs[v][2][lane]) - (y * coeffs[v][4][lane]);
            out[(size_t) (v * 4 + lane)] = y;
        }
    }

    return out;
}

void StereoFilterBank::process (const float* left, const float* right, float* energyOut, int n, double& low2,
                                double& mid2, double& high2) noexcept
{
#if VELDRANIX_FILTERBANK_SSE
    BiquadLanes lanes[3];

    for (int v = 0; v < 3; ++v)
        lanes[v].load (coeffs[v], state[v]);

    BandSquares bands;

    for (int i = 0; i < n; ++i)
    {
        const auto oL = lanes[0].step (_mm_set1_ps (left[i]));
        const auto oR = lanes[1].step (_mm_set1_ps (right[i]));
        const auto oB = lanes[2].step (_mm_movelh_ps (oL, oR)); // shelf L, mid high-pass L, shelf R, mid high-pass R

        const auto sq = _mm_mul_ps (oB, oB);
        bands.add (oL, oR, sq);

        // kl*kl + kr*kr: lanes 0 and 2 of the second stage.
        _mm_store_ss (energyOut + i, _mm_add_ss (sq, _mm_movehl_ps (sq, sq)));

        // True at i = 255, 511 and so on, that is after every 256 frames; the flush after the loop
        // picks up the rest.
        if ((i & 255) == 255)
            bands.flush();
    }

    bands.flush();
    low2 += bands.low;
    mid2 += bands.mid;
    high2 += bands.high;

    // Without this the next call would start from stale filter state and produce a step at the
    // block boundary.
    for (int v = 0; v < 3; ++v)
        lanes[v].store (state[v]);
#else
    for (int i = 0; i < n; ++i)
    {
        const auto o = processFrame (left[i], right[i]);
        energyOut[i] = o[kHighPassL] * o[kHighPassL] + o[kHighPassR] * o[kHighPassR];
        low2 += (double) o[lowBandL] * o[lowBandL] + (double) o[lowBandR] * o[lowBandR];
        mid2 += (double) o[midLowPassL] * o[midLowPassL] + (double) o[midLowPassR] * o[midLowPassR];
        high2 += (double) o[highBandL] * o[highBandL] + (double) o[highBandR] * o[highBandR];
    }
#endif
}
