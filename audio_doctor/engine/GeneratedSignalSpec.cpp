/*
 * Brings a signal description into one fixed form and writes that form out as a JSON object, as
 * canonical text and as a hash id. Both writers normalise their own copy first, so callers may
 * pass raw values and need no call order. The hash id is taken from the canonical text, not from
 * the JSON object, which makes the field order, key names and number format of that text part of
 * every id. A field added to the description has to be added to both writers by hand.
 */
#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include "audio_doctor/engine/ContentHash.h"

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <locale>
#include <sstream>

namespace veldranix::audio_doctor
{

namespace
{
    // Lower and upper limits written so that a NaN ends up at the lower bound instead of
    // travelling into buffer sizes and loop bounds.
    double atLeast (double value, double lower) noexcept { return (value >= lower) ? value : lower; }
    // The lower bound is applied first, which turns NaN into lower before the upper test. Infinity
    // ends at upper and minus infinity at lower.
    double clampTo (double value, double lower, double upper) noexcept
    {
        value = atLeast (value, lower);
        return value > upper ? upper : value;
    }

    // Writes a number with exactly six decimals, so 48000 becomes 48000.000000, and values that
    // differ only beyond the sixth decimal give the same text and the same hash.
    void appendDouble (std::string& out, double value)
    {
        if (std::abs (value) < 5.0e-7)
            value = 0.0;

        std::ostringstream stream;
        // The classic locale keeps the point as decimal sign and leaves out digit grouping,
        // whatever global locale the host program has set.
        stream.imbue (std::locale::classic());
        stream << std::fixed << std::setprecision (6) << value;
        auto text = stream.str();

        // A negative value right at the limit above can still round to zero and keep its sign,
        // which would give two texts for one number.
        if (text == "-0.000000")
            text = "0.000000";

        out += text;
    }

    void appendString (std::string& out, const juce::String& text)
    {
        out += '"';
        for (auto c : text.toStdString())
        {
            if (c == '"')
                out += '\\';
            out += c;
        }
        out += '"';
    }
} // namespace

juce::String normaliseSignalType (juce::String type)
{
    // Trimming comes first, so only inner spaces turn into underscores: " White-Noise " becomes
    // "white_noise". The aliases are compared after this step and thus match in upper or lower
    // case. A name that is not known passes through unchanged.
    auto t = type.trim().toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');

    if (t == "harmonic" || t == "harmonics")
        return "harmonic_series";
    if (t == "noise")
        return "white_noise";
    if (t.isEmpty())
        return "impulse";
    return t;
}

GeneratedSignalSpec normaliseSignalSpec (GeneratedSignalSpec spec)
{
    spec.type = normaliseSignalType (spec.type);

    auto preset = spec.preset.trim();
    spec.preset = preset.isNotEmpty() ? preset : juce::String ("thesis_default");

    // The rate is fixed before the frequencies because their upper limits are fractions of it. At
    // 48000 Hz, frequencyHz and startHz stop at 21600 and endHz at 23520, all below half the rate.
    spec.sampleRate = clampTo (spec.sampleRate, 8000.0, 384000.0);
    const double rate = spec.sampleRate;

    if (spec.channels <= 0)
        spec.channels = 1;
    else if (spec.channels >= 3)
        spec.channels = 2;

    // Together with the rate limits this bounds the event length: round(sampleRate * seconds) lies
    // between 160 samples (8000 Hz, 0.02 s) and 46080000 (384000 Hz, 120 s), which fits an int.
    spec.seconds = clampTo (spec.seconds, 0.02, 120.0);
    spec.levelDb = clampTo (spec.levelDb, -90.0, 0.0);

    spec.frequencyHz = clampTo (spec.frequencyHz, 10.0, 0.45 * rate);
    spec.startHz = clampTo (spec.startHz, 1.0, 0.45 * rate);
    spec.endHz = clampTo (spec.endHz, 1.0, 0.49 * rate);
    // Keeps endHz above startHz: a start of 5000 with an end of 200 gives an end of 5001. The two
    // upper limits lie at least 320 Hz apart, so one more hertz always fits. A falling range is
    // therefore not swapped but shrunk to 1 Hz.
    if (spec.startHz >= spec.endHz)
        spec.endHz = std::min (spec.startHz + 1.0, 0.49 * rate);

    spec.harmonicCount = juce::jlimit (1, 64, spec.harmonicCount);
    spec.harmonicRolloffDb = clampTo (spec.harmonicRolloffDb, 0.0, 48.0);

    // Fields not assigned in this function, among them seed, phaseDegrees, modRateHz and bodyHz,
    // keep the caller's value.
    spec.noiseAmount = clampTo (spec.noiseAmount, 0.0, 1.0);
    spec.modDepth = clampTo (spec.modDepth, 0.0, 1.0);
    spec.crackAmount = clampTo (spec.crackAmount, 0.0, 1.0);
    spec.stereoWidth = clampTo (spec.stereoWidth, 0.0, 1.0);
    spec.overlapAmount = clampTo (spec.overlapAmount, 0.0, 1.0);
    spec.curve = clampTo (spec.curve, 0.2, 6.0);

    return spec;
}

juce::var signalSpecToVar (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));

    // DynamicObject is reference counted: each raw pointer gets its owner when it is wrapped in a
    // juce::var at the end, so neither object is deleted here. Numbers go in at full precision,
    // unlike in the canonical text.
    auto* params = new juce::DynamicObject();
    params->setProperty ("frequencyHz", spec.frequencyHz);
    params->setProperty ("startHz", spec.startHz);
    params->setProperty ("endHz", spec.endHz);
    params->setProperty ("phaseDegrees", spec.phaseDegrees);
    params->setProperty ("harmonicCount", spec.harmonicCount);
    params->setProperty ("harmonicRolloffDb", spec.harmonicRolloffDb);
    params->setProperty ("invert", spec.invert);
    params->setProperty ("noiseAmount", spec.noiseAmount);
    params->setProperty ("modRateHz", spec.modRateHz);
    params->setProperty ("modDepth", spec.modDepth);
    params->setProperty ("curve", spec.curve);
    params->setProperty ("bodyHz", spec.bodyHz);
    params->setProperty ("bodyDecayMs", spec.bodyDecayMs);
    params->setProperty ("crackHz", spec.crackHz);
    params->setProperty ("crackAmount", spec.crackAmount);
    params->setProperty ("noiseBandLowHz", spec.noiseBandLowHz);
    params->setProperty ("noiseBandHighHz", spec.noiseBandHighHz);
    params->setProperty ("transientMs", spec.transientMs);
    params->setProperty ("fundamentalHz", spec.fundamentalHz);
    params->setProperty ("decayMs", spec.decayMs);
    params->setProperty ("tailBandLowHz", spec.tailBandLowHz);
    params->setProperty ("tailBandHighHz", spec.tailBandHighHz);
    params->setProperty ("damping", spec.damping);
    params->setProperty ("earlyReflectionAmount", spec.earlyReflectionAmount);
    params->setProperty ("stereoWidth", spec.stereoWidth);
    params->setProperty ("chargeStartSec", spec.chargeStartSec);
    params->setProperty ("shotTimeSec", spec.shotTimeSec);
    params->setProperty ("tailStartSec", spec.tailStartSec);
    params->setProperty ("stageBalance", spec.stageBalance);
    params->setProperty ("fundamentalAHz", spec.fundamentalAHz);
    params->setProperty ("fundamentalBHz", spec.fundamentalBHz);
    params->setProperty ("detuneCents", spec.detuneCents);
    params->setProperty ("overlapAmount", spec.overlapAmount);

    auto* root = new juce::DynamicObject();
    root->setProperty ("type", spec.type);
    root->setProperty ("preset", spec.preset);
    root->setProperty ("sampleRate", spec.sampleRate);
    root->setProperty ("channels", spec.channels);
    root->setProperty ("seconds", spec.seconds);
    root->setProperty ("levelDb", spec.levelDb);
    root->setProperty ("seed", spec.seed);
    root->setProperty ("params", juce::var (params));
    return juce::var (root);
}

// Unlike the JSON object, the text is flat, with the shape values beside the general ones. It
// starts {"type":"impulse","preset":"thesis_default","sampleRate":48000.000000 for the default
// description. Reordering, renaming or reformatting a field changes the hash id of every
// description.
juce::String canonicalSpecJson (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));

    std::string body;
    body.reserve (1024);

    auto key = [&body] (const char* name)
    {
        // An empty body marks the first key, which takes no comma. This is why the braces are
        // added only at the end.
        if (! body.empty())
            body += ',';
        body += '"';
        body += name;
        body += "\":";
    };
    auto addString = [&] (const char* name, const juce::String& value)
    {
        key (name);
        appendString (body, value);
    };
    auto addDouble = [&] (const char* name, double value)
    {
        key (name);
        appendDouble (body, value);
    };
    auto addInt = [&] (const char* name, int value)
    {
        key (name);
        body += std::to_string (value);
    };
    auto addBool = [&] (const char* name, bool value)
    {
        key (name);
        body += value ? "true" : "false";
    };

    addString ("type", spec.type);
    addString ("preset", spec.preset);
    addDouble ("sampleRate", spec.sampleRate);
    addInt ("channels", spec.channels);
    addDouble ("seconds", spec.seconds);
    addDouble ("levelDb", spec.levelDb);
    addInt ("seed", spec.seed);
    addDouble ("frequencyHz", spec.frequencyHz);
    addDouble ("startHz", spec.startHz);
    addDouble ("endHz", spec.endHz);
    addDouble ("phaseDegrees", spec.phaseDegrees);
    addInt ("harmonicCount", spec.harmonicCount);
    addDouble ("harmonicRolloffDb", spec.harmonicRolloffDb);
    addBool ("invert", spec.invert);
    addDouble ("noiseAmount", spec.noiseAmount);
    addDouble ("modRateHz", spec.modRateHz);
    addDouble ("modDepth", spec.modDepth);
    addDouble ("curve", spec.curve);
    addDouble ("bodyHz", spec.bodyHz);
    addDouble ("bodyDecayMs", spec.bodyDecayMs);
    addDouble ("crackHz", spec.crackHz);
    addDouble ("crackAmount", spec.crackAmount);
    addDouble ("noiseBandLowHz", spec.noiseBandLowHz);
    addDouble ("noiseBandHighHz", spec.noiseBandHighHz);
    addDouble ("transientMs", spec.transientMs);
    addDouble ("fundamentalHz", spec.fundamentalHz);
    addDouble ("decayMs", spec.decayMs);
    addDouble ("tailBandLowHz", spec.tailBandLowHz);
    addDouble ("tailBandHighHz", spec.tailBandHighHz);
    addDouble ("damping", spec.damping);
    addDouble ("earlyReflectionAmount", spec.earlyReflectionAmount);
    addDouble ("stereoWidth", spec.stereoWidth);
    addDouble ("chargeStartSec", spec.chargeStartSec);
    addDouble ("shotTimeSec", spec.shotTimeSec);
    addDouble ("tailStartSec", spec.tailStartSec);
    addDouble ("stageBalance", spec.stageBalance);
    addDouble ("fundamentalAHz", spec.fundamentalAHz);
    addDouble ("fundamentalBHz", spec.fundamentalBHz);
    addDouble ("detuneCents", spec.detuneCents);
    addDouble ("overlapAmount", spec.overlapAmount);

    // The body holds UTF-8 bytes from toStdString, so it is decoded as UTF-8 to keep a preset name
    // with non-ASCII characters intact.
    return juce::String::fromUTF8 (("{" + body + "}").c_str());
}

juce::String signalSpecHashId (GeneratedSignalSpec spec)
{
    // The text stays in a named local because the UTF-8 pointer refers to its storage and must
    // remain valid until the hash is computed. The size leaves out the terminating null, so that
    // byte is not hashed.
    const auto text = canonicalSpecJson (std::move (spec));
    const auto utf8 = text.toUTF8();
    const auto size = text.getNumBytesAsUTF8();
    return "generated-fnv1a64:" + hashToHexText (fnv1a64 (utf8.getAddress(), size));
}

} // namespace veldranix::audio_doctor
