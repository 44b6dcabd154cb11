#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The manifest's object of one source slot; {} for an empty slot. */
juce::var jobAssetToVar (const Asset* asset);

/** "reverbSpace" of a source (14 keys). */
juce::var reverbMetricsToVar (const ReverbSpaceMetrics& metrics);

/** "dynamics" of a source. */
juce::var dynamicsMetricsToVar (const DynamicsMetrics& metrics);

/** "editMetadata" of a source: "valid", and the edit's details only when valid. */
juce::var editMetadataToVar (const EditMetadata& metadata);

} // namespace veldranix::audio_doctor
