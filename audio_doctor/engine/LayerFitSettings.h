#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Settings of the Layer Fit / Fusion analysis and its critical-band layout. The field names
    are also the JSON keys under which job files and exports carry them. */
struct LayerFitSettings
{
    juce::String criticalBandScale { "bark_24" }; // resolved by resolveBandScale
    juce::String criticalBandMode { "bark_24" };  // reported in outputs
    juce::String figureType { "critical_band_terrain" };
    juce::String maskingModel { "cross_band_bark_proxy" };
    int criticalBandCount = 0; // non-Bark scales; 0 = default 40
    float integrationTimeMs = 50.0f;
    float dominanceThresholdDb = 9.0f;
    float gateDbBelowPeak = 48.0f;
    bool upwardSpread = true;
    float upwardSpreadWeight = 0.35f;
    float upwardSlopeDbPerBark = 12.0f;
    float downwardSlopeDbPerBark = 30.0f;
    float maskingRiskRangeDb = 18.0f;
    float interauralCoherenceWeight = 0.25f;
    bool estimatedMaskedThreshold = false;
    bool showPairwiseRisk = true;
    bool showDominantSource = true;
    bool showFusionTendency = true;
};

/** The crystal figures ("critical_band_crystal", "dodecahedron_crystal") are drawn on the 24 Bark bands: for
    them the band count, scale and mode are set to that layout. Any other figure type leaves the settings as
    they are. */
void applyFigureTypeBands (LayerFitSettings& settings);

} // namespace veldranix::audio_doctor
