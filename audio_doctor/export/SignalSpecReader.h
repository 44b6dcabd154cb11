#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A test-signal description from a JSON object: a job's signal object, or the
    "generatedSignalSpec" object a project keeps (signalSpecToVar's form). Each setting is taken
    from "params" first, then from the object itself, else its default; a "sweep" lasts 6 s by
    default. The result is not normalised (every consumer normalises it). */
GeneratedSignalSpec readSignalSpec (const juce::var& signal);

} // namespace veldranix::audio_doctor
