/*
 * Sets up the two filter stages for a sample rate.
 */
#include "metering/KWeightingFilter.h"

void KWeightingFilter::prepare (double sampleRate)
{
    // The shelf takes a linear gain, so +4 dB is passed as 10^(4/20), about 1.585.
    shelf.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, 1500.0f, 0.707f,
                                                                             std::pow (10.0f, 4.0f / 20.0f));
    highPass.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 38.0f, 0.5f);
    reset();
}
