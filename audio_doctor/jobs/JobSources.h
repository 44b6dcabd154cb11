#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Reads a test-signal description from a job's signal object ("params" first, then the
    object, then the defaults) and returns the generated, analysed asset. */
Asset generateJobSignal (const juce::var& signal);

/** The GeneratedSignalSpec that generateJobSignal would generate (before normalisation). */
GeneratedSignalSpec readJobSignalSpec (const juce::var& signal);

/** Crops the asset to a selection in seconds (a missing start: the asset's start, a missing end:
    its end); an empty selection or one covering everything leaves it as it is. */
void applySelection (Asset& asset, const JobSourceSelection& selection);

} // namespace veldranix::audio_doctor
