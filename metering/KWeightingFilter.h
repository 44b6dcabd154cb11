#pragma once

#include <juce_dsp/juce_dsp.h>

/** The loudness pre-filter of one channel: a high shelf (1500 Hz, +4 dB, Q 0.707) followed by a high-pass
    (38 Hz, Q 0.5). Until prepare() has run both stages pass the signal through unchanged. */
class KWeightingFilter
{
public:
    /** Designs both stages for the sample rate and resets their state. */
    void prepare (double sampleRate);

    /** Returns highPass (shelf (x)). */
    float processSample (float x) noexcept { return highPass.processSample (shelf.processSample (x)); }

    void reset() noexcept
    {
        shelf.reset();
        highPass.reset();
    }

    juce::dsp::IIR::Filter<float> shelf;
    juce::dsp::IIR::Filter<float> highPass;
};
