#pragma once

#include "audio_doctor/engine/AudioStats.h"
#include "audio_doctor/engine/StageMarker.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** JSON object {"sampleRate", "channels", "durationSeconds", "peakDb", "rmsDb", "crestDb"}. */
juce::var audioStatsToVar (const AudioStats& stats);

/** JSON array of {"label", "startSec", "endSec"} objects in list order (never void). */
juce::var stageMarkersToVar (const std::vector<StageMarker>& markers);

} // namespace veldranix::audio_doctor
