#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Summary of a Layer Fit / Fusion analysis, with the values it holds before any analysis. */
struct LayerFitSummary
{
    bool valid = false;           // the result holds at least one cell
    float riskAreaPercent = 0.0f; // cells with maskingRiskIndex above 0.15
    float strongestRiskFrequencyHz = 0.0f;
    float strongestRiskTimeSeconds = 0.0f;
    int strongestRiskBandIndex = 0;
    float meanOverlapDb = -120.0f;
    float meanMixGainDb = 0.0f;
    float meanMixLossDb = 0.0f;
    juce::String bounceSourceMode { "linear_sum" };
    juce::String bounceLengthPolicy { "external_bounce_source_duration" };
    juce::String sampleRatePolicy { "analysis_sample_rate_first_valid_stem" };
    double analysisSampleRate = 0.0;
    double source1SampleRate = 0.0;
    double source2SampleRate = 0.0;
    double source3SampleRate = 0.0;
    double bounceSampleRate = 0.0;
    bool resampledSources = false;
    bool resampledBounce = false;
    juce::String maskingModel { "cross_band_bark_proxy" };
    juce::String warning;
    float bounceDurationSeconds = 0.0f;
    int sourceCount = 0;
};

} // namespace veldranix::audio_doctor
