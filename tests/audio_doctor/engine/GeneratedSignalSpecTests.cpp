/*
 * Pins down how a GeneratedSignalSpec is normalised, written as canonical text, hashed and turned
 * into a juce::var. Most tests start from the defaults, change a few fields and read the result
 * through one of these functions. Text, hash and var each apply the normalisation themselves, so a
 * caller may pass a raw spec, and two specs that clamp to the same values share one id. As the id
 * is a hash of the canonical bytes, a change to key order, number format or a default shifts it,
 * and the expected strings here have to move with it.
 */
#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace veldranix::audio_doctor;

namespace
{
// Expected canonical text of a default spec: no whitespace, doubles with six decimals, integers
// and booleans bare. The 33 parameters follow seed directly in one flat object, whereas
// signalSpecToVar nests them under params in the same order.
const char* const defaultCanonicalText =
    "{\"type\":\"impulse\",\"preset\":\"thesis_default\",\"sampleRate\":48000.000000,\"channels\":2,"
    "\"seconds\":2.000000,\"levelDb\":-6.000000,\"seed\":44304,\"frequencyHz\":1000.000000,"
    "\"startHz\":20.000000,\"endHz\":20000.000000,\"phaseDegrees\":0.000000,\"harmonicCount\":6,"
    "\"harmonicRolloffDb\":6.000000,\"invert\":false,\"noiseAmount\":0.350000,\"modRateHz\":4.000000,"
    "\"modDepth\":0.180000,\"curve\":1.600000,\"bodyHz\":90.000000,\"bodyDecayMs\":240.000000,"
    "\"crackHz\":4200.000000,\"crackAmount\":0.550000,\"noiseBandLowHz\":1200.000000,"
    "\"noiseBandHighHz\":9000.000000,\"transientMs\":55.000000,\"fundamentalHz\":180.000000,"
    "\"decayMs\":900.000000,\"tailBandLowHz\":120.000000,\"tailBandHighHz\":5200.000000,"
    "\"damping\":0.450000,\"earlyReflectionAmount\":0.220000,\"stereoWidth\":0.350000,"
    "\"chargeStartSec\":0.000000,\"shotTimeSec\":0.820000,\"tailStartSec\":0.920000,"
    "\"stageBalance\":1.000000,\"fundamentalAHz\":220.000000,\"fundamentalBHz\":330.000000,"
    "\"detuneCents\":0.000000,\"overlapAmount\":0.550000}";
} // namespace

TEST (GeneratedSignalSpec, DefaultsMatchTheRecord)
{
    GeneratedSignalSpec s;
    EXPECT_EQ (s.type, "impulse");
    EXPECT_EQ (s.preset, "thesis_default");
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.channels, 2);
    EXPECT_EQ (s.seconds, 2.0);
    EXPECT_EQ (s.levelDb, -6.0);
    EXPECT_EQ (s.seed, 44304);
    EXPECT_FALSE (s.invert);
    EXPECT_EQ (s.overlapAmount, 0.55);
}

TEST (GeneratedSignalSpec, CanonicalTextOfTheDefaultIsByteExact)
{
    const auto text = canonicalSpecJson (GeneratedSignalSpec());
    EXPECT_EQ (text.toStdString(), std::string (defaultCanonicalText));
    // Counted in bytes rather than characters, because the hash runs over the bytes.
    EXPECT_EQ (text.getNumBytesAsUTF8(), (size_t) 921);
}

TEST (GeneratedSignalSpec, HashIdOfTheDefault)
{
    // FNV-1a 64 (offset basis 1469598103934665603, prime 1099511628211) of the 921 bytes above,
    // computed with an independent script.
    EXPECT_EQ (signalSpecHashId (GeneratedSignalSpec()), "generated-fnv1a64:fee7c6b4a4b7f2c2");
}

// Names are trimmed and lower-cased, and hyphens and spaces become underscores, before aliases are
// applied: "HARMONICS" turns into harmonics and only then into harmonic_series. Blank input falls
// back to impulse, while an unknown name such as foo passes through rather than being rejected.
TEST (GeneratedSignalSpec, TypeNamesNormalise)
{
    const std::pair<const char*, const char*> cases[] = {
        { "  Harmonic-Series  ", "harmonic_series" },
        { "Pink Noise", "pink_noise" },
        { "HARMONICS", "harmonic_series" },
        { "harmonic", "harmonic_series" },
        { "noise", "white_noise" },
        { "", "impulse" },
        { "   \t ", "impulse" },
        { "foo", "foo" },
        { "CST-Event", "cst_event" },
        { "band limited-noise", "band_limited_noise" },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (normaliseSignalType (in), out) << "input '" << in << "'";
}

// Each case changes a default spec through set, normalises it and reads one field back through
// get, which may be another field than the one set. The upper frequency bounds follow from the
// default rate: 0.45 * 48000 = 21600 for startHz and frequencyHz, 0.49 * 48000 = 23520 for endHz.
TEST (GeneratedSignalSpec, NormalisationClampsRanges)
{
    struct Case
    {
        const char* what;
        std::function<void (GeneratedSignalSpec&)> set;
        // Integer fields are cast to double in the getters, so one signature and one comparison
        // serve the whole table.
        std::function<double (const GeneratedSignalSpec&)> get;
        double expected;
    };

    // endHz is kept at least 1 Hz above the clamped startHz, so it has to be settled second:
    // startHz 30000 becomes 21600 and pushes the default endHz of 20000 up to 21601. Likewise
    // endHz 10 rises to 21 over the default startHz of 20, and endHz 0 with startHz 0.5 ends at 2,
    // as startHz is itself raised to 1. The seed, phase and bodyHz rows pass through untouched,
    // and a NaN duration lands on the lower limit instead of spreading into later arithmetic.
    const Case cases[] = {
        { "sampleRate 4000", [] (auto& s) { s.sampleRate = 4000; }, [] (auto& s) { return s.sampleRate; }, 8000 },
        { "sampleRate 500000", [] (auto& s) { s.sampleRate = 500000; }, [] (auto& s) { return s.sampleRate; }, 384000 },
        { "channels 0", [] (auto& s) { s.channels = 0; }, [] (auto& s) { return (double) s.channels; }, 1 },
        { "channels -3", [] (auto& s) { s.channels = -3; }, [] (auto& s) { return (double) s.channels; }, 1 },
        { "channels 1", [] (auto& s) { s.channels = 1; }, [] (auto& s) { return (double) s.channels; }, 1 },
        { "channels 6", [] (auto& s) { s.channels = 6; }, [] (auto& s) { return (double) s.channels; }, 2 },
        { "seconds 0", [] (auto& s) { s.seconds = 0; }, [] (auto& s) { return s.seconds; }, 0.02 },
        { "seconds 1000", [] (auto& s) { s.seconds = 1000; }, [] (auto& s) { return s.seconds; }, 120 },
        { "levelDb 3", [] (auto& s) { s.levelDb = 3; }, [] (auto& s) { return s.levelDb; }, 0 },
        { "levelDb -200", [] (auto& s) { s.levelDb = -200; }, [] (auto& s) { return s.levelDb; }, -90 },
        { "startHz 30000", [] (auto& s) { s.startHz = 30000; }, [] (auto& s) { return s.startHz; }, 21600 },
        { "startHz 30000 moves endHz", [] (auto& s) { s.startHz = 30000; }, [] (auto& s) { return s.endHz; }, 21601 },
        { "endHz 10 below startHz 20", [] (auto& s) { s.endHz = 10; }, [] (auto& s) { return s.endHz; }, 21 },
        { "endHz 30000", [] (auto& s) { s.endHz = 30000; }, [] (auto& s) { return s.endHz; }, 23520 },
        { "endHz 0", [] (auto& s) { s.endHz = 0; s.startHz = 0.5; }, [] (auto& s) { return s.endHz; }, 2 },
        { "frequencyHz 5", [] (auto& s) { s.frequencyHz = 5; }, [] (auto& s) { return s.frequencyHz; }, 10 },
        { "frequencyHz 30000", [] (auto& s) { s.frequencyHz = 30000; }, [] (auto& s) { return s.frequencyHz; }, 21600 },
        { "harmonicCount 0", [] (auto& s) { s.harmonicCount = 0; }, [] (auto& s) { return (double) s.harmonicCount; }, 1 },
        { "harmonicCount 100", [] (auto& s) { s.harmonicCount = 100; }, [] (auto& s) { return (double) s.harmonicCount; }, 64 },
        { "rolloff -1", [] (auto& s) { s.harmonicRolloffDb = -1; }, [] (auto& s) { return s.harmonicRolloffDb; }, 0 },
        { "rolloff 50", [] (auto& s) { s.harmonicRolloffDb = 50; }, [] (auto& s) { return s.harmonicRolloffDb; }, 48 },
        { "curve 0", [] (auto& s) { s.curve = 0; }, [] (auto& s) { return s.curve; }, 0.2 },
        { "curve 9", [] (auto& s) { s.curve = 9; }, [] (auto& s) { return s.curve; }, 6 },
        { "stereoWidth 1.5", [] (auto& s) { s.stereoWidth = 1.5; }, [] (auto& s) { return s.stereoWidth; }, 1 },
        { "noiseAmount -1", [] (auto& s) { s.noiseAmount = -1; }, [] (auto& s) { return s.noiseAmount; }, 0 },
        { "modDepth 2", [] (auto& s) { s.modDepth = 2; }, [] (auto& s) { return s.modDepth; }, 1 },
        { "crackAmount 2", [] (auto& s) { s.crackAmount = 2; }, [] (auto& s) { return s.crackAmount; }, 1 },
        { "overlapAmount -2", [] (auto& s) { s.overlapAmount = -2; }, [] (auto& s) { return s.overlapAmount; }, 0 },
        { "seed -5 unchanged", [] (auto& s) { s.seed = -5; }, [] (auto& s) { return (double) s.seed; }, -5 },
        { "phase 720 unchanged", [] (auto& s) { s.phaseDegrees = 720; }, [] (auto& s) { return s.phaseDegrees; }, 720 },
        { "bodyHz unchanged", [] (auto& s) { s.bodyHz = -3; }, [] (auto& s) { return s.bodyHz; }, -3 },
        { "NaN seconds to lower limit", [] (auto& s) { s.seconds = std::nan (""); }, [] (auto& s) { return s.seconds; }, 0.02 },
    };

    for (const auto& c : cases)
    {
        GeneratedSignalSpec s;
        c.set (s);
        const auto n = normaliseSignalSpec (s);
        EXPECT_DOUBLE_EQ (c.get (n), c.expected) << c.what;
        // Normalising twice equals normalising once.
        EXPECT_EQ (canonicalSpecJson (normaliseSignalSpec (n)), canonicalSpecJson (n)) << c.what;
    }
}

// The rate has to be clamped before the frequency limits are worked out: limits taken from the raw
// 1000 Hz would be 450 and 490 instead of 3600 and 3920.
TEST (GeneratedSignalSpec, FrequencyLimitsFollowTheClampedSampleRate)
{
    GeneratedSignalSpec s;
    s.sampleRate = 1000;  // becomes 8000
    s.frequencyHz = 5000; // limited to 0.45 * 8000
    s.endHz = 7000;       // limited to 0.49 * 8000
    const auto n = normaliseSignalSpec (s);
    EXPECT_DOUBLE_EQ (n.frequencyHz, 3600.0);
    EXPECT_DOUBLE_EQ (n.endHz, 3920.0);
}

// Only the ends are trimmed. The inner space and the capital of "room A" stay, unlike in a type
// name, which is lower-cased and joined by underscores.
TEST (GeneratedSignalSpec, PresetIsTrimmedOrDefaulted)
{
    GeneratedSignalSpec s;
    s.preset = "   ";
    EXPECT_EQ (normaliseSignalSpec (s).preset, "thesis_default");
    s.preset = "  room A ";
    EXPECT_EQ (normaliseSignalSpec (s).preset, "room A");
}

// The backslash and the two UTF-8 bytes of the accented letter go out as they are, so a preset
// reaches the hash byte for byte apart from its escaped quotes.
TEST (GeneratedSignalSpec, CanonicalStringsEscapeOnlyQuotes)
{
    GeneratedSignalSpec s;
    s.preset = juce::String::fromUTF8 ("a\"b\\c\xc3\xa9");
    const auto text = canonicalSpecJson (s).toStdString();
    EXPECT_NE (text.find ("\"preset\":\"a\\\"b\\c\xc3\xa9\","), std::string::npos) << text;
}

TEST (GeneratedSignalSpec, CanonicalNumbers)
{
    GeneratedSignalSpec s;
    s.phaseDegrees = -1.0e-7; // below 5e-7: written as 0, never -0.000000
    // Just under half a unit of the sixth decimal, so it rounds to zero. Plain fixed formatting
    // would keep the minus sign, and a spec with this value would then hash differently from one
    // with 0.
    s.bodyHz = -4.9e-7;
    s.damping = -0.25;
    s.seed = -5;
    s.decayMs = 1.0e12; // fixed notation, no exponent
    s.invert = true;
    const auto text = canonicalSpecJson (s).toStdString();
    EXPECT_NE (text.find ("\"phaseDegrees\":0.000000,"), std::string::npos);
    EXPECT_NE (text.find ("\"bodyHz\":0.000000,"), std::string::npos);
    EXPECT_NE (text.find ("\"damping\":-0.250000,"), std::string::npos);
    EXPECT_NE (text.find ("\"seed\":-5,"), std::string::npos);
    EXPECT_NE (text.find ("\"decayMs\":1000000000000.000000,"), std::string::npos);
    EXPECT_NE (text.find ("\"invert\":true,"), std::string::npos);
    EXPECT_EQ (text.find ("-0.000000"), std::string::npos);
    EXPECT_EQ (text.find_first_of (" \n\r\t"), std::string::npos);
}

TEST (GeneratedSignalSpec, SpecificationsThatNormaliseAlikeHashAlike)
{
    // 3 dB clamps to 0 dB, so both specs come down to the same text and id although their fields
    // differ. -1 dB lies within the range and is kept, which parts the ids again.
    GeneratedSignalSpec a, b;
    a.levelDb = 3;
    b.levelDb = 0;
    EXPECT_EQ (canonicalSpecJson (a), canonicalSpecJson (b));
    EXPECT_EQ (signalSpecHashId (a), signalSpecHashId (b));

    b.levelDb = -1;
    EXPECT_NE (signalSpecHashId (a), signalSpecHashId (b));

    GeneratedSignalSpec c;
    c.type = " Noise ";
    GeneratedSignalSpec d;
    d.type = "white_noise";
    EXPECT_EQ (signalSpecHashId (c), signalSpecHashId (d));
}

TEST (GeneratedSignalSpec, VarHasEightKeysAndThirtyThreeParams)
{
    // Values out of range show that signalSpecToVar normalises first: 7 channels become 2, +10 dB
    // becomes 0 and the type name turns into pink_noise.
    GeneratedSignalSpec s;
    s.type = "Pink Noise";
    s.channels = 7;
    s.levelDb = 10;
    const auto v = signalSpecToVar (s);
    // getDynamicObject gives a plain pointer to an object that v keeps alive through its reference
    // count, so v has to outlast both root and params.
    auto* root = v.getDynamicObject();
    ASSERT_NE (root, nullptr);

    const auto& props = root->getProperties();
    const char* topKeys[] = { "type", "preset", "sampleRate", "channels", "seconds", "levelDb", "seed", "params" };
    // A wrong size ends the test here, since the loop below reads by position. NamedValueSet keeps
    // insertion order, so comparing names by index checks the order of the keys as well.
    ASSERT_EQ (props.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (props.getName (i).toString(), topKeys[i]);

    EXPECT_EQ (v["type"].toString(), "pink_noise");
    EXPECT_TRUE (v["channels"].isInt());
    EXPECT_EQ ((int) v["channels"], 2);
    EXPECT_TRUE (v["sampleRate"].isDouble());
    EXPECT_EQ ((double) v["levelDb"], 0.0);
    EXPECT_TRUE (v["seed"].isInt());

    auto* params = v["params"].getDynamicObject();
    ASSERT_NE (params, nullptr);
    const auto& p = params->getProperties();
    ASSERT_EQ (p.size(), 33);
    const char* paramKeys[] = { "frequencyHz",     "startHz",           "endHz",          "phaseDegrees",
                                "harmonicCount",   "harmonicRolloffDb", "invert",         "noiseAmount",
                                "modRateHz",       "modDepth",          "curve",          "bodyHz",
                                "bodyDecayMs",     "crackHz",           "crackAmount",    "noiseBandLowHz",
                                "noiseBandHighHz", "transientMs",       "fundamentalHz",  "decayMs",
                                "tailBandLowHz",   "tailBandHighHz",    "damping",        "earlyReflectionAmount",
                                "stereoWidth",     "chargeStartSec",    "shotTimeSec",    "tailStartSec",
                                "stageBalance",    "fundamentalAHz",    "fundamentalBHz", "detuneCents",
                                "overlapAmount" };
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ (p.getName (i).toString(), paramKeys[i]);
        const auto& value = p.getValueAt (i);
        const juce::String key (paramKeys[i]);
        // harmonicCount is the one integer and invert the one boolean among the parameters. The
        // others have to stay doubles even for whole values such as 1000, or their JSON type would
        // depend on the value.
        const bool typeMatches = key == "harmonicCount" ? value.isInt()
                                 : key == "invert"      ? value.isBool()
                                                        : value.isDouble();
        EXPECT_TRUE (typeMatches) << paramKeys[i];
    }
}

TEST (GeneratedSignalSpec, VarRoundTripsThroughTheJsonWriter)
{
    GeneratedSignalSpec s;
    s.type = "sweep";
    s.startHz = 30;
    // Passing true writes the JSON on a single line. The casts below accept whichever numeric type
    // the parser picks for a number.
    const auto text = juce::JSON::toString (signalSpecToVar (s), true);
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["type"].toString(), "sweep");
    EXPECT_DOUBLE_EQ ((double) parsed["params"]["startHz"], 30.0);
    EXPECT_EQ ((int) parsed["params"]["harmonicCount"], 6);
}
