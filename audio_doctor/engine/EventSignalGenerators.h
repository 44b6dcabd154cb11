#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"

namespace veldranix::audio_doctor
{

// Event and texture generators: round(sampleRate * seconds) samples (at least 1) in the
// signal spec's channel count, analysed and finished with "<type> <preset>" and their markers.
Asset generateChargeRiser (GeneratedSignalSpec spec);
Asset generateShotImpact (GeneratedSignalSpec spec);
Asset generateTailDecay (GeneratedSignalSpec spec);
Asset generateBandLimitedNoise (GeneratedSignalSpec spec);
Asset generateHarmonicFusionTest (GeneratedSignalSpec spec);

} // namespace veldranix::audio_doctor
