#include "metering/StereoFilterBank.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define VELDRANIX_FILTERBANK_SSE 1
#else
 #define VELDRANIX_FILTERBANK_SSE 0
#endif

StereoFilterBank::StereoFilterBank() noexcept
{
    for (auto& v : coeffs)
        for (int c = 0; c < 5; ++c)
            for (int lane = 0; lane < 4; ++lane)
                v[c][lane] = c == 0 ? 1.0f : 0.0f;

    reset();
}

void StereoFilterBank::setCoefficients (Stage stage, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    const auto vector = stage / 4;
    const auto lane = stage % 4;
    const auto* raw = coefficients.coefficients.begin();
    const auto count = coefficients.coefficients.size();

    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    if (count >= 5)
    {
        b0 = raw[0]; b1 = raw[1]; b2 = raw[2]; a1 = raw[3]; a2 = raw[4];
    }
    else if (count == 3)
    {
        // First order (b0, b1, a1): the same recursion with the second state term at zero.
        b0 = raw[0]; b1 = raw[1]; a1 = raw[2];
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
            in[2][0] = out[kShelfL]; in[2][1] = out[midHighPassL];
            in[2][2] = out[kShelfR]; in[2][3] = out[midHighPassR];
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

void StereoFilterBank::process (const float* left, const float* right, float* energyOut, int n,
                                double& low2, double& mid2, double& high2) noexcept
{
#if VELDRANIX_FILTERBANK_SSE
    __m128 b0[3], b1[3], b2[3], a1[3], a2[3], s1[3], s2[3];

    for (int v = 0; v < 3; ++v)
    {
        b0[v] = _mm_load_ps (coeffs[v][0]);
        b1[v] = _mm_load_ps (coeffs[v][1]);
        b2[v] = _mm_load_ps (coeffs[v][2]);
        a1[v] = _mm_load_ps (coeffs[v][3]);
        a2[v] = _mm_load_ps (coeffs[v][4]);
        s1[v] = _mm_load_ps (state[v][0]);
        s2[v] = _mm_load_ps (state[v][1]);
    }

    // Band sums of squares, four lanes each; flushed to double every few hundred frames.
    __m128 accL = _mm_setzero_ps(), accR = _mm_setzero_ps(), accB = _mm_setzero_ps();
    double sumLow = 0, sumMid = 0, sumHigh = 0;

    const auto flush = [&]
    {
        alignas (16) float l[4], r[4], b[4];
        _mm_store_ps (l, accL);
        _mm_store_ps (r, accR);
        _mm_store_ps (b, accB);
        sumLow += (double) l[2] + (double) r[2];
        sumHigh += (double) l[3] + (double) r[3];
        sumMid += (double) b[1] + (double) b[3];
        accL = accR = accB = _mm_setzero_ps();
    };

    for (int i = 0; i < n; ++i)
    {
        const auto x = _mm_set1_ps (left[i]);
        const auto y = _mm_set1_ps (right[i]);

        const auto oL = _mm_add_ps (_mm_mul_ps (x, b0[0]), s1[0]);
        s1[0] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1[0]), _mm_mul_ps (oL, a1[0])), s2[0]);
        s2[0] = _mm_sub_ps (_mm_mul_ps (x, b2[0]), _mm_mul_ps (oL, a2[0]));

        const auto oR = _mm_add_ps (_mm_mul_ps (y, b0[1]), s1[1]);
        s1[1] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (y, b1[1]), _mm_mul_ps (oR, a1[1])), s2[1]);
        s2[1] = _mm_sub_ps (_mm_mul_ps (y, b2[1]), _mm_mul_ps (oR, a2[1]));

        const auto z = _mm_movelh_ps (oL, oR);   // shelf L, mid high-pass L, shelf R, mid high-pass R
        const auto oB = _mm_add_ps (_mm_mul_ps (z, b0[2]), s1[2]);
        s1[2] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (z, b1[2]), _mm_mul_ps (oB, a1[2])), s2[2]);
        s2[2] = _mm_sub_ps (_mm_mul_ps (z, b2[2]), _mm_mul_ps (oB, a2[2]));

        accL = _mm_add_ps (accL, _mm_mul_ps (oL, oL));
        accR = _mm_add_ps (accR, _mm_mul_ps (oR, oR));
        const auto sq = _mm_mul_ps (oB, oB);
        accB = _mm_add_ps (accB, sq);

        // kl*kl + kr*kr: lanes 0 and 2 of the second stage.
        _mm_store_ss (energyOut + i, _mm_add_ss (sq, _mm_movehl_ps (sq, sq)));

        if ((i & 255) == 255)
            flush();
    }

    flush();
    low2 += sumLow;
    mid2 += sumMid;
    high2 += sumHigh;

    for (int v = 0; v < 3; ++v)
    {
        _mm_store_ps (state[v][0], s1[v]);
        _mm_store_ps (state[v][1], s2[v]);
    }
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
