/*
 * Finds the largest magnitude between and at the samples of one channel. process() cuts the input
 * into pieces that fit the work buffer, and processChunk() places each piece behind the samples
 * kept from the previous one, evaluates four interpolated values per sample and saves the newest
 * samples for the next piece. Pieces must therefore arrive in signal order, with reset() between
 * unrelated signals. The SSE2 and plain loops evaluate the same sums.
 */
#include "metering/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELDRANIX_TRUEPEAK_SSE 1
#else
#define VELDRANIX_TRUEPEAK_SSE 0
#endif

// Phase 3 is phase 0 reversed and phase 2 is phase 1 reversed, so an edit to one row needs the
// mirrored edit in its partner.
const float TruePeakMeter::phaseCoefficients[numPhases][tapsPerPhase] = {
    { 0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
      0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f },
    { -0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
      0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f },
    { -0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
      0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f },
    { -0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
      0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f }
};

TruePeakMeter::TruePeakMeter() noexcept
{
    // Transposes the table so that one aligned load fetches the same tap of all four phases.
    for (int k = 0; k < tapsPerPhase; ++k)
        for (int p = 0; p < numPhases; ++p)
            taps[k][p] = phaseCoefficients[p][k];
}

void TruePeakMeter::reset() noexcept { work.fill (0.0f); }

float TruePeakMeter::process (const float* samples, int n) noexcept
{
    float peak = 0.0f;

    for (int done = 0; done < n;)
    {
        // 2500 samples are taken as 1024, 1024 and 452. The history carries over, so the cuts do
        // not affect the result.
        const auto count = std::min (maxChunk, n - done);
        peak = std::max (peak, processChunk (samples + done, count));
        done += count;
    }

    return peak;
}

float TruePeakMeter::processChunk (const float* samples, int n) noexcept
{
    constexpr int history = tapsPerPhase - 1;
    // The new samples go behind the 11 old ones. That makes x[i - k] valid even for i = 0 and k =
    // 11, which reads work[0].
    std::memcpy (work.data() + history, samples, sizeof (float) * (size_t) n);

    float samplePeak = 0.0f;
    for (int i = 0; i < n; ++i)
        samplePeak = std::max (samplePeak, std::abs (samples[i]));

    float peak = 0.0f;

#if VELDRANIX_TRUEPEAK_SSE
    // Output i of phase p is the sum over k of phaseCoefficients[p][k] * x[i - k]; the four phases of one input
    // sample share a vector.
    __m128 h[tapsPerPhase];
    for (int k = 0; k < tapsPerPhase; ++k)
        h[k] = _mm_load_ps (taps[k]);

    // Clearing the sign bit of each float gives its absolute value.
    const auto signMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto maxA = _mm_setzero_ps(), maxB = _mm_setzero_ps();
    const float* x = work.data() + history;

    int i = 0;
    // Two input samples are handled per pass with separate accumulators and maxima; the loop after
    // this one takes the last sample when n is odd.
    for (; i + 1 < n; i += 2)
    {
        auto accA = _mm_mul_ps (h[0], _mm_set1_ps (x[i]));
        auto accB = _mm_mul_ps (h[0], _mm_set1_ps (x[i + 1]));

        for (int k = 1; k < tapsPerPhase; ++k)
        {
            accA = _mm_add_ps (accA, _mm_mul_ps (h[k], _mm_set1_ps (x[i - k])));
            accB = _mm_add_ps (accB, _mm_mul_ps (h[k], _mm_set1_ps (x[i + 1 - k])));
        }

        maxA = _mm_max_ps (maxA, _mm_and_ps (accA, signMask));
        maxB = _mm_max_ps (maxB, _mm_and_ps (accB, signMask));
    }

    for (; i < n; ++i)
    {
        auto acc = _mm_mul_ps (h[0], _mm_set1_ps (x[i]));
        for (int k = 1; k < tapsPerPhase; ++k)
            acc = _mm_add_ps (acc, _mm_mul_ps (h[k], _mm_set1_ps (x[i - k])));
        maxA = _mm_max_ps (maxA, _mm_and_ps (acc, signMask));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (maxA, maxB));
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#else
    const float* x = work.data() + history;

    for (int i = 0; i < n; ++i)
        for (int p = 0; p < numPhases; ++p)
        {
            float acc = 0.0f;
            for (int k = 0; k < tapsPerPhase; ++k)
                acc += phaseCoefficients[p][k] * x[i - k];
            peak = std::max (peak, std::abs (acc));
        }
#endif

    // Keep the newest samples as the next call's history.
    std::memmove (work.data(), work.data() + n, sizeof (float) * (size_t) history);
    // None of the four phases reproduces an input sample exactly (the largest tap is about 0.97),
    // so the plain sample peak is compared as well.
    return std::max (peak, samplePeak);
}
