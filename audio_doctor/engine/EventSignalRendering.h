#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/StageMarker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The event and texture renderers behind the event generators and the CST event (not part of the engine's
    interface). Each takes a normalised specification and returns the audio only; the public generators analyse
    and finish it, the CST event mixes it. */
namespace veldranix::audio_doctor::event_signals
{
/** A silent buffer of the event's length (at least one sample) in the signal spec's channel count. */
juce::AudioBuffer<float> makeEventBuffer (const GeneratedSignalSpec& s);

juce::AudioBuffer<float> renderChargeRiser (const GeneratedSignalSpec& s);
juce::AudioBuffer<float> renderShotImpact (const GeneratedSignalSpec& s);
juce::AudioBuffer<float> renderTailDecay (const GeneratedSignalSpec& s);
juce::AudioBuffer<float> renderBandLimitedNoise (const GeneratedSignalSpec& s);
juce::AudioBuffer<float> renderHarmonicFusionTest (const GeneratedSignalSpec& s);

/** The sample at which the shot impact starts in an event of n samples. */
int shotStartSample (const GeneratedSignalSpec& s, int n) noexcept;

/** Analyses the audio and finishes it as an asset of the given generator type with these markers. */
Asset finishEventAs (const char* type, juce::AudioBuffer<float>&& audio, GeneratedSignalSpec s,
                     std::vector<StageMarker> markers);
} // namespace veldranix::audio_doctor::event_signals
