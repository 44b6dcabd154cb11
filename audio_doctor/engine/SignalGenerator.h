#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/StageMarker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace veldranix::audio_doctor
{

/** Longest generated signal in seconds; also the limit of a CST event's time line. */
constexpr double maxGeneratedSeconds = 120.0;

/** Turns a specification into a finished, analysed asset. Never fails: an unknown type
    gives a single-sample impulse (the stored specification keeps the unknown type). */
Asset generateSignal (GeneratedSignalSpec spec);

/** Marks an asset as generated from the (normalised) specification, sets its markers,
    its "generated:<type>:<preset>" source path and, when the label is not empty, its name. */
Asset finishGeneratedAsset (Asset asset, GeneratedSignalSpec spec, const juce::String& label,
                            std::vector<StageMarker> markers);

/** Six significant digits, '.' as decimal point, no trailing zeros ("1000", "1234.57", "1e+06"). */
juce::String formatSignalNumber (double value);

/** The signed level gain of the generators: 10^(levelDb/20) limited to 0..1, negated when inverted. */
float signalLevelGain (double levelDb, bool invert);

// Basic generators: two identical channels of (int)(seconds * sampleRate) samples, analysed.
Asset generateSine (double frequencyHz, double sampleRate, double seconds, double levelDb,
                    double phaseDegrees, bool invert);
Asset generateHarmonicSeries (double frequencyHz, int harmonicCount, double harmonicRolloffDb,
                              double sampleRate, double seconds, double levelDb,
                              double phaseDegrees, bool invert);
Asset generateNoise (bool pink, double sampleRate, double seconds, double levelDb, int seed, bool invert);
Asset generateImpulse (double sampleRate, double seconds, double levelDb, bool singleSample, bool invert);
Asset generateTransientBurst (double sampleRate, double seconds, double levelDb, double bodyHz,
                              double brightHz, int seed, bool invert);
Asset generateSweep (double sampleRate, double seconds, double startHz, double endHz, double levelDb,
                     double phaseDegrees, bool invert);

// Event and texture generators: round(sampleRate * seconds) samples (at least 1) in the
// specification's channel count, analysed and finished with "<type> <preset>" and their markers.
Asset generateChargeRiser (GeneratedSignalSpec spec);
Asset generateShotImpact (GeneratedSignalSpec spec);
Asset generateTailDecay (GeneratedSignalSpec spec);
Asset generateBandLimitedNoise (GeneratedSignalSpec spec);
Asset generateHarmonicFusionTest (GeneratedSignalSpec spec);
Asset generateCstEvent (GeneratedSignalSpec spec);

/** Adds gain * stage into event from sample offset on, clamping each sum to -1..+1, over the
    channels both buffers have. Only samples inside the event are written; a negative offset
    skips the stage's leading samples. */
void renderCstStage (juce::AudioBuffer<float>& event, const juce::AudioBuffer<float>& stage,
                     std::int64_t offset, float gain);

} // namespace veldranix::audio_doctor
