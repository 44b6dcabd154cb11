/*
 * Turns a signal specification into an asset by choosing a generator from its type name, read
 * after the specification is normalised. Six types return directly what their own generator
 * builds. The others fill an asset and a label here and pass through finishGeneratedAsset, which
 * stamps the specification, source path, markers and name. The number and gain helpers keep no
 * state.
 */
#include "audio_doctor/engine/SignalGenerator.h"

#include <locale>
#include <sstream>

namespace veldranix::audio_doctor
{

juce::String formatSignalNumber (double value)
{
    std::ostringstream stream;
    // The classic locale keeps a global locale with a decimal comma or digit grouping from
    // changing the text: 1234.567 gives "1234.57".
    stream.imbue (std::locale::classic());
    stream.precision (6);
    stream << value;
    return stream.str();
}

float signalLevelGain (double levelDb, bool invert)
{
    const double g = juce::Decibels::decibelsToGain (levelDb);
    // The limit comes before the sign, so an inverted gain lies in -1..0: -6 dB inverted gives
    // about -0.501, and +6 dB gives 1 instead of about 1.995.
    const float gain = juce::jlimit (0.0f, 1.0f, static_cast<float> (g));
    return invert ? -gain : gain;
}

Asset finishGeneratedAsset (Asset asset, GeneratedSignalSpec spec, const juce::String& label,
                            std::vector<StageMarker> markers)
{
    spec = normaliseSignalSpec (std::move (spec));
    asset.generated = true;
    // Copied, not moved, because the source path below still reads type and preset.
    asset.generatedSignalSpec = spec;
    asset.stageMarkers = std::move (markers);
    asset.sourcePath = "generated:" + spec.type + ":" + spec.preset;
    if (label.isNotEmpty())
        asset.name = label;
    return asset;
}

// -------------------------------------------------------------------------------------------

Asset generateSignal (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));
    // A reference into spec, so it is taken only after the assignment above, and spec must stay
    // unmodified while the branches compare it.
    const auto& type = spec.type;

    if (type == "charge_riser")
        return generateChargeRiser (spec);
    if (type == "shot_impact")
        return generateShotImpact (spec);
    if (type == "tail_decay")
        return generateTailDecay (spec);
    if (type == "cst_event")
        return generateCstEvent (spec);
    if (type == "harmonic_fusion_test")
        return generateHarmonicFusionTest (spec);
    if (type == "band_limited_noise")
        return generateBandLimitedNoise (spec);

    Asset asset;
    juce::String label;

    if (type == "sine")
    {
        asset = generateSine (spec.frequencyHz, spec.sampleRate, spec.seconds, spec.levelDb, spec.phaseDegrees,
                              spec.invert);
        label = "sine " + formatSignalNumber (spec.frequencyHz) + " Hz";
    }
    else if (type == "harmonic_series")
    {
        asset = generateHarmonicSeries (spec.frequencyHz, spec.harmonicCount, spec.harmonicRolloffDb, spec.sampleRate,
                                        spec.seconds, spec.levelDb, spec.phaseDegrees, spec.invert);
        label = "harmonic_series " + formatSignalNumber (spec.frequencyHz) + " Hz";
    }
    else if (type == "white_noise" || type == "noise")
    {
        asset = generateNoise (false, spec.sampleRate, spec.seconds, spec.levelDb, spec.seed, spec.invert);
        label = "white_noise " + spec.preset;
    }
    else if (type == "pink_noise")
    {
        asset = generateNoise (true, spec.sampleRate, spec.seconds, spec.levelDb, spec.seed, spec.invert);
        label = "pink_noise " + spec.preset;
    }
    else if (type == "sweep")
    {
        asset = generateSweep (spec.sampleRate, spec.seconds, spec.startHz, spec.endHz, spec.levelDb, spec.phaseDegrees,
                               spec.invert);
        label = "sweep " + formatSignalNumber (spec.startHz) + "-" + formatSignalNumber (spec.endHz) + " Hz";
    }
    else if (type == "transient_burst")
    {
        asset = generateTransientBurst (spec.sampleRate, spec.seconds, spec.levelDb, spec.frequencyHz, spec.endHz,
                                        spec.seed, spec.invert);
        label = "transient_burst " + spec.preset;
    }
    else if (type == "click")
    {
        asset = generateImpulse (spec.sampleRate, spec.seconds, spec.levelDb, false, spec.invert);
        label = "click " + spec.preset;
    }
    else
    {
        // Takes whatever type no branch above matched. Such an asset is labelled as an impulse
        // too, while its source path carries the type that normalisation left in the
        // specification.
        asset = generateImpulse (spec.sampleRate, spec.seconds, spec.levelDb, true, spec.invert);
        label = "impulse " + spec.preset;
    }

    return finishGeneratedAsset (std::move (asset), spec, label, {});
}

} // namespace veldranix::audio_doctor
