#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/export/SourceAnalysisObject.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The manifest's object of one source slot; {} for an empty slot. */
juce::var jobAssetToVar (const Asset* asset);

/** "reverbSpace" of a source: 14 keys, without the direct, early and late energies of the
    workspace's source object and in an order of its own. */
juce::var reverbMetricsToVar (const ReverbSpaceMetrics& metrics);

/** "dynamics" of a source: the keys of the workspace's source object, but with "onsetSeconds"
    after "transientToSustainDb". */
juce::var dynamicsMetricsToVar (const DynamicsMetrics& metrics);

// "editMetadata" of a source is the same as in the workspace's source object: editMetadataToVar
// comes with audio_doctor/export/SourceAnalysisObject.h, included above.

} // namespace veldranix::audio_doctor
