#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** One critical band at the focus time of a layer-fit crystal. The defaults are the values of a
    band that no cell reaches. */
struct CrystalBand
{
    float bandLowHz = 20.0f;
    float bandHighHz = 20000.0f;
    float stem1DensityDb = -120.0f;
    float stem2DensityDb = -120.0f;
    float stem3DensityDb = -120.0f;
    float bounceDensityDb = -120.0f; // the mix density
    float maskingRisk = 0.0f;
    float fusionTendency = 0.0f;
    float mixGainDb = 0.0f;
    float mixLossDb = 0.0f;
    float dominanceDb = 0.0f;
    juce::String dominantStem { "None" };
    juce::String maskedCandidate { "None" };
};

} // namespace veldranix::audio_doctor
