/*
 * Turns a JSON object describing a test signal into a GeneratedSignalSpec. A small reader holds
 * the nested "params" value and the object itself, and its typed helpers share one lookup that
 * tries both. Each helper writes into a field only when that lookup finds a value, so the spec
 * starts from its own defaults and keeps them for whatever the JSON leaves out. Order matters in
 * two places: the type must be known before the default length is chosen, and the later of two
 * harmonic count keys wins.
 */
#include "audio_doctor/export/SignalSpecReader.h"

#include "audio_doctor/export/JsonValues.h"

#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    /** Reads one setting: params[second], object[second], params[first], object[first]. */
    struct SignalReader
    {
        // The reader is built by listing its two values in order, so swapping these members would
        // swap which place is searched first.
        juce::var params;
        juce::var object;

        juce::var find (const char* key, const char* alias = nullptr) const
        {
            // The name is the outer loop, so the main key in either place beats the alias in both:
            // with "level" -12 in params and "levelDb" -6 in the object, -6 is taken.
            for (auto* name : { key, alias })
            {
                if (name == nullptr)
                    continue;
                if (jsonHas (params, name))
                    return jsonValue (params, name);
                if (jsonHas (object, name))
                    return jsonValue (object, name);
            }
            return {};
        }

        void number (double& field, const char* key, const char* alias = nullptr) const
        {
            const auto value = find (key, alias);
            if (! value.isVoid() && ! value.isUndefined())
                field = varToDouble (value);
        }

        void text (juce::String& field, const char* key) const
        {
            const auto value = find (key);
            if (! value.isVoid() && ! value.isUndefined())
                field = value.toString();
        }

        /** Rounded to the nearest integer, limited to the int range first. */
        void integer (int& field, const char* key) const
        {
            // A value such as 2.5 rounds away from zero to 3. The limits matter because converting
            // a double beyond the int range is undefined in C++.
            const auto value = find (key);
            if (! value.isVoid() && ! value.isUndefined())
                field = clampToInt (std::round (varToDouble (value)), std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max(), field);
        }
    };
} // namespace

GeneratedSignalSpec readSignalSpec (const juce::var& signal)
{
    GeneratedSignalSpec spec;
    const SignalReader r { jsonValue (signal, "params"), signal };

    r.text (spec.type, "type");
    r.text (spec.preset, "preset");
    r.number (spec.sampleRate, "sampleRate");
    r.integer (spec.channels, "channels");
    // Needs the type read above and must come before "seconds" is read, which would otherwise be
    // overwritten. "Sweep" without a length gives 6.0, and with "seconds" 3 gives 3.0.
    spec.seconds = spec.type.equalsIgnoreCase ("sweep") ? 6.0 : 2.0;
    r.number (spec.seconds, "seconds");
    r.number (spec.levelDb, "levelDb", "level");
    r.number (spec.frequencyHz, "frequencyHz", "frequency");
    r.number (spec.startHz, "startHz", "startFrequencyHz");
    r.number (spec.endHz, "endHz", "endFrequencyHz");
    r.number (spec.phaseDegrees, "phaseDegrees", "phase");
    // Two separate reads, since integer takes no alias: with "harmonics" 8 and "harmonicCount" 12
    // the second read leaves 12.
    r.integer (spec.harmonicCount, "harmonics");
    r.integer (spec.harmonicCount, "harmonicCount");
    r.number (spec.harmonicRolloffDb, "harmonicRolloffDb", "rolloffDb");
    r.integer (spec.seed, "seed");

    const auto invert = r.find ("invert");
    if (! invert.isVoid() && ! invert.isUndefined())
        spec.invert = varToFlag (invert);

    r.number (spec.noiseAmount, "noiseAmount");
    r.number (spec.modRateHz, "modRateHz");
    r.number (spec.modDepth, "modDepth");
    r.number (spec.curve, "curve");
    r.number (spec.bodyHz, "bodyHz");
    r.number (spec.bodyDecayMs, "bodyDecayMs");
    r.number (spec.crackHz, "crackHz");
    r.number (spec.crackAmount, "crackAmount");
    r.number (spec.noiseBandLowHz, "noiseBandLowHz");
    r.number (spec.noiseBandHighHz, "noiseBandHighHz");
    r.number (spec.transientMs, "transientMs");
    r.number (spec.fundamentalHz, "fundamentalHz");
    r.number (spec.decayMs, "decayMs");
    r.number (spec.tailBandLowHz, "tailBandLowHz");
    r.number (spec.tailBandHighHz, "tailBandHighHz");
    r.number (spec.damping, "damping");
    r.number (spec.earlyReflectionAmount, "earlyReflectionAmount");
    r.number (spec.stereoWidth, "stereoWidth");
    r.number (spec.chargeStartSec, "chargeStartSec");
    r.number (spec.shotTimeSec, "shotTimeSec");
    r.number (spec.tailStartSec, "tailStartSec");
    r.number (spec.stageBalance, "stageBalance");
    r.number (spec.fundamentalAHz, "fundamentalAHz");
    r.number (spec.fundamentalBHz, "fundamentalBHz");
    r.number (spec.detuneCents, "detuneCents");
    r.number (spec.overlapAmount, "overlapAmount");
    return spec;
}

} // namespace veldranix::audio_doctor
