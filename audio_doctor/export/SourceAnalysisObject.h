#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/export/ManifestForm.h"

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

/** "reverbSpace" of a source: validity, onset, tail end, the energies of the direct, early and late
    windows, direct-to-reverberant and early-to-late ratios, decay times with the RT60 estimate and
    what it comes from, the two window constants of the analysis, stereo correlation and side-to-mid
    ratio. The job's form leaves out the three window energies and gives the decay times first. */
juce::var reverbMetricsToVar (const ReverbSpaceMetrics& metrics, ManifestForm form);

/** "dynamics" of a source: validity, onset, RMS range and percentiles, transient-to-sustain ratio,
    the asked-for and actual transient and sustain windows, and the warning only when there is one.
    The job's form gives the onset after the transient-to-sustain ratio. */
juce::var dynamicsMetricsToVar (const DynamicsMetrics& metrics, ManifestForm form);

/** JSON array of {"x", "y"} objects of the curve's finite points (finiteCurvePoints): every stride-th
    of them from the first, with stride = max (1, n / max (1, maxPoints)) in integer arithmetic, n their
    count; [] when there is none. */
juce::var curveToVar (const std::vector<CurvePoint>& points, int maxPoints);

/** "editMetadata" of a source: "valid", and the edit's channel, paths, trim, fades, zero-crossing
    snap and creation time only when valid. The workspace's source object and the job manifest
    both write it this way. */
juce::var editMetadataToVar (const EditMetadata& metadata);

} // namespace veldranix::audio_doctor
