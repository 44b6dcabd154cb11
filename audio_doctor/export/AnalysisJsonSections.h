#pragma once

#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/engine/SpectrumPeak.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** JSON array of {"frequencyHz", "dB", "harmonicNumber", "expectedHz", "deltaCents",
    "nearHarmonic"} objects in list order; [] for an empty list. */
juce::var spectrumPeaksToVar (const std::vector<SpectrumPeak>& peaks);

/** JSON object of the heatmap's summary values and its fixed descriptive texts (no cells,
    no image); built the same way whether or not the heatmap is valid. */
juce::var spatialHeatmapToVar (const SpatialHeatmap& heatmap);

/** JSON object of the group-delay metrics over 20 Hz to 20 kHz, gated by the spectrum curve of
    the same asset (45 dB below its highest level; no gate for an empty or silent spectrum),
    with the nested "groupDelayGate" description. */
juce::var groupDelayMetricsToVar (const std::vector<CurvePoint>& groupDelay, const std::vector<CurvePoint>& spectrum);

} // namespace veldranix::audio_doctor
