#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>

/** The processor's twelve biquads (two K-weighting stages and four crossover filters per channel) run side by side:
    per channel the four filters fed by the input share one vector (K-weighting shelf, mid-band high-pass, low band,
    high band), and the four second stages (K-weighting high-pass and mid-band low-pass of both channels) share a
    third. Each lane computes exactly what the framework's transposed direct form II filter computes for the same
    coefficients, so results match juce::dsp::IIR::Filter sample for sample. */
class StereoFilterBank
{
public:
    StereoFilterBank() noexcept;

    /** Lane order of setCoefficients. */
    enum Stage
    {
        kShelfL,
        midHighPassL,
        lowBandL,
        highBandL,
        kShelfR,
        midHighPassR,
        lowBandR,
        highBandR,
        kHighPassL,
        midLowPassL,
        kHighPassR,
        midLowPassR,
        numStages
    };

    /** Copies normalised second-order coefficients (b0, b1, b2, a1, a2). A first-order set (b0, b1, a1) is
        accepted too, as is the framework's default pass-through. */
    void setCoefficients (Stage stage, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;

    void reset() noexcept;

    /** Filters n frames. Writes the K-weighted energy kl*kl + kr*kr of each frame to energyOut and adds the sums
        of squares of the band outputs (left plus right) to low2, mid2 and high2. */
    void process (const float* left, const float* right, float* energyOut, int n, double& low2, double& mid2,
                  double& high2) noexcept;

    /** One frame, for tests: the outputs of every stage in Stage order. */
    std::array<float, numStages> processFrame (float left, float right) noexcept;

private:
    // [vector][coefficient b0 b1 b2 a1 a2][lane]; vectors: 0 = left first stages, 1 = right first stages, 2 = second stages.
    alignas (16) float coeffs[3][5][4];
    alignas (16) float state[3][2][4];
};
