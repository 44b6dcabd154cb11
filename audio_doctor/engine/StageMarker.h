#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** One labelled time span of a generated signal ("Charge", "Shot", "Tail"). */
struct StageMarker
{
    juce::String label;
    double startSec = 0.0;
    double endSec = 0.0;
};

} // namespace veldranix::audio_doctor
