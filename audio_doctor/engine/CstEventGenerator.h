#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** The charge, shot and tail stages mixed on one time line of round(sampleRate * seconds) samples (at least 1)
    in the signal spec's channel count, analysed and finished with "cst_event <preset>" and the stages' markers. */
Asset generateCstEvent (GeneratedSignalSpec spec);

/** Adds gain * stage into event from sample offset on, clamping each sum to -1..+1, over the
    channels both buffers have. Only samples inside the event are written; a negative offset
    skips the stage's leading samples. */
void renderCstStage (juce::AudioBuffer<float>& event, const juce::AudioBuffer<float>& stage, std::int64_t offset,
                     float gain);

} // namespace veldranix::audio_doctor
