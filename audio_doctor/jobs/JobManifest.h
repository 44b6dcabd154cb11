#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/export/SourceAnalysisObject.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The manifest's object of one source slot; {} for an empty slot. */
juce::var jobAssetToVar (const Asset* asset);

// "reverbSpace", "dynamics" and "editMetadata" of a source come from the writers of
// audio_doctor/export/SourceAnalysisObject.h, included above, in their job form.

} // namespace veldranix::audio_doctor
