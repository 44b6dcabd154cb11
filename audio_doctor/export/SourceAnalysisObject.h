#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The JSON object that describes one source in a manifest: provenance (path, file name, type,
    content hash formed now, byte size), statistics, the selected part, reverb and dynamics
    metrics, group-delay metrics, heatmap summary, five thinned curves, spectrum and harmonic
    peaks, stage markers and the edit metadata. A null asset (an empty slot) gives {}.
    Reads the file the source path names for the hash; changes nothing. */
juce::var assetAnalysisToVar (const Asset* asset);

/** JSON array of {"x", "y"} objects: every stride-th point from the first, with
    stride = max (1, n / max (1, maxPoints)) in integer arithmetic; [] for an empty curve. */
juce::var curveToVar (const std::vector<CurvePoint>& points, int maxPoints);

/** "editMetadata" of a source: "valid", and the edit's channel, paths, trim, fades, zero-crossing
    snap and creation time only when valid. The workspace's source object and the job manifest
    both write it this way. */
juce::var editMetadataToVar (const EditMetadata& metadata);

} // namespace veldranix::audio_doctor
