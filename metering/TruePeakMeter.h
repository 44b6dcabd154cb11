#pragma once

#include <array>

/** True peak of one channel by 4x oversampling with the 48-tap polyphase interpolation filter of ITU-R BS.1770-4
    (Annex 2): the largest magnitude of the oversampled signal, never less than the largest sample magnitude.
    Keeps the last 11 input samples between calls, so consecutive blocks form one continuous signal. */
class TruePeakMeter
{
public:
    static constexpr int numPhases = 4;
    static constexpr int tapsPerPhase = 12;
    static constexpr int maxChunk = 1024;

    /** The interpolation filter, phase by phase (phase p holds taps p, p + 4, p + 8, ... of the 48-tap filter). */
    static const float phaseCoefficients[numPhases][tapsPerPhase];

    TruePeakMeter() noexcept;

    void reset() noexcept;

    /** Returns the peak magnitude (linear) over the oversampled n samples (any n: longer inputs are taken in
        pieces). The input must be finite. */
    float process (const float* samples, int n) noexcept;

private:
    float processChunk (const float* samples, int n) noexcept;

    // history (tapsPerPhase - 1 samples) followed by the current piece.
    alignas (16) std::array<float, tapsPerPhase - 1 + maxChunk> work {};

    // The coefficients tap by tap: the four phases of one tap side by side.
    alignas (16) float taps[tapsPerPhase][numPhases] {};
};
