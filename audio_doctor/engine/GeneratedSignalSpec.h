#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Plain description of one generated test signal.

    Every consumer (generator, JSON writer, hash id) works on the copy returned by
    normaliseSignalSpec(), so specifications that normalise to the same values give the
    same audio, the same JSON and the same hash id.
*/
struct GeneratedSignalSpec
{
    juce::String type { "impulse" };
    juce::String preset { "thesis_default" };
    double sampleRate = 48000.0;
    int channels = 2;
    double seconds = 2.0;
    double levelDb = -6.0;
    double frequencyHz = 1000.0;
    double startHz = 20.0;
    double endHz = 20000.0;
    double phaseDegrees = 0.0;
    int harmonicCount = 6;
    double harmonicRolloffDb = 6.0;
    int seed = 44304;
    bool invert = false;
    double noiseAmount = 0.35;
    double modRateHz = 4.0;
    double modDepth = 0.18;
    double curve = 1.6;
    double bodyHz = 90.0;
    double bodyDecayMs = 240.0;
    double crackHz = 4200.0;
    double crackAmount = 0.55;
    double noiseBandLowHz = 1200.0;
    double noiseBandHighHz = 9000.0;
    double transientMs = 55.0;
    double fundamentalHz = 180.0;
    double decayMs = 900.0;
    double tailBandLowHz = 120.0;
    double tailBandHighHz = 5200.0;
    double damping = 0.45;
    double earlyReflectionAmount = 0.22;
    double stereoWidth = 0.35;
    double chargeStartSec = 0.0;
    double shotTimeSec = 0.82;
    double tailStartSec = 0.92;
    double stageBalance = 1.0;
    double fundamentalAHz = 220.0;
    double fundamentalBHz = 330.0;
    double detuneCents = 0.0;
    double overlapAmount = 0.55;
};

/** Trims, lower-cases, turns '-' and ' ' into '_' and resolves the aliases
    ("harmonic", "harmonics" -> "harmonic_series", "noise" -> "white_noise", "" -> "impulse"). */
juce::String normaliseSignalType (juce::String type);

/** Returns the signal description with its type, preset and every ranged field fixed. Idempotent. */
GeneratedSignalSpec normaliseSignalSpec (GeneratedSignalSpec spec);

/** JSON object of the normalised specification: eight top-level keys, the shape values under "params". */
juce::var signalSpecToVar (GeneratedSignalSpec spec);

/** Byte-exact one-line JSON text of the normalised specification (independent of the JSON writer). */
juce::String canonicalSpecJson (GeneratedSignalSpec spec);

/** "generated-fnv1a64:" + the hash of the UTF-8 bytes of canonicalSpecJson(). */
juce::String signalSpecHashId (GeneratedSignalSpec spec);

} // namespace veldranix::audio_doctor
