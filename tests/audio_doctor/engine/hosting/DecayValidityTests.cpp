// Decay times only where a free decay shows: sources that never stop (noise to the file's end, noise through a reverb
// without a tail) get none and say why; a noise that stops within the file reads its decay as an interrupted noise,
// impulse responses (sox, zam-plugins' ZamVerb) read theirs as integrated impulse responses.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
Asset loadSox (const engine_test::ScratchFolder& scratch, const juce::String& name, const juce::StringArray& effects)
{
    const auto file = scratch.file (name);
    EXPECT_TRUE (engine_test::soxCreate (file, { "-r", "48000", "-c", "2", "-b", "24" }, effects));
    Asset asset;
    juce::String error;
    EXPECT_TRUE (loadAudioFileAsset (file, asset, error)) << error;
    return asset;
}

Asset renderZamVerb (const Asset& dry, double tailSeconds)
{
    HostedPlugin slot;
    juce::String error;
    EXPECT_TRUE (slot.loadFromFile (zamBundle ("ZamVerb"), error)) << error;
    const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, nullptr, tailSeconds); });
    EXPECT_TRUE (result.error.isEmpty()) << result.error;
    return result.asset;
}

void print (const char* what, const ReverbSpaceMetrics& r)
{
    std::printf ("%-28s T20 %.2f s (%s) | T30 %.2f s (%s)\n", what, isoT20Seconds (r),
                 decayFitProblemText (r.rt20Problem), isoT30Seconds (r), decayFitProblemText (r.rt30Problem));
}
} // namespace

TEST (DecayValidity, SourcesThatDoNotDecayHaveNoDecayTime)
{
    engine_test::ScratchFolder scratch;
    const auto pink = loadSox (scratch, "pink.wav", { "synth", "10", "pinknoise", "vol", "0.5" });
    const auto pink4 = loadSox (scratch, "pink4.wav", { "synth", "4", "pinknoise", "vol", "0.5" });
    const auto pinkVerb = renderZamVerb (pink4, 0.0);

    GeneratedSignalSpec spec;
    spec.type = "cst_event";
    const auto cst = generateSignal (spec);

    struct Case
    {
        const char* name;
        const Asset* asset;
    };
    for (const auto& c : { Case { "dry pink noise", &pink }, Case { "pink noise through ZamVerb", &pinkVerb },
                           Case { "generated CST event", &cst } })
    {
        const auto& r = c.asset->reverbSpace;
        print (c.name, r);
        ASSERT_TRUE (r.valid) << c.name;
        EXPECT_EQ (r.rt20Seconds, 0.0f) << c.name;
        EXPECT_EQ (r.rt30Seconds, 0.0f) << c.name;
        EXPECT_EQ (r.rt60Seconds, 0.0f) << c.name;
        EXPECT_NE (r.rt20Problem, DecayFitProblem::none) << c.name;
        EXPECT_NE (r.rt30Problem, DecayFitProblem::none) << c.name;
    }
    EXPECT_EQ (pink.reverbSpace.rt30Problem, DecayFitProblem::sourceSounds);
    EXPECT_EQ (pinkVerb.reverbSpace.rt30Problem, DecayFitProblem::sourceSounds);

    // The same noise with a tail of 2 s stops within the file: its decay is read from the stop.
    const auto pinkVerbTail = renderZamVerb (pink4, 2.0);
    print ("pink noise, ZamVerb, 2 s tail", pinkVerbTail.reverbSpace);
    EXPECT_EQ (pinkVerbTail.reverbSpace.decayMethod, DecayMethod::interruptedNoise);
    EXPECT_NEAR (pinkVerbTail.reverbSpace.decayStartSeconds, 4.0, 0.05);
    EXPECT_EQ (pinkVerbTail.reverbSpace.rt30Problem, DecayFitProblem::none);
    EXPECT_GT (pinkVerbTail.reverbSpace.rt30Seconds, 0.0f);
}

// An impulse response keeps its decay times: ZamVerb's response to an impulse (at its defaults, half wet: the direct
// sound stands 12 dB above the reverberation, so T20's range holds only 8 dB of decay and only T30 is read), and an
// exponential decay of noise (T60 0.8 s) over 12 s of noise 110 dB under its start. Over 1.5 s of noise only 40 dB under its start, T20's fit
// ends 15 dB above the floor, whose energy is taken out of the integral: it reads 0.8 s; T30's fit would end 5 dB
// above the floor: none.
TEST (DecayValidity, ImpulseResponsesKeepTheirDecayTimes)
{
    engine_test::ScratchFolder scratch;
    const auto verb = renderZamVerb (makeImpulseAsset (48000, 48000.0, 4800), 3.0);
    print ("ZamVerb impulse response", verb.reverbSpace);
    EXPECT_GT (isoT30Seconds (verb.reverbSpace), 0.5f);
    EXPECT_EQ (verb.reverbSpace.rt30Problem, DecayFitProblem::none);
    EXPECT_EQ (verb.reverbSpace.rt20Problem, DecayFitProblem::fallsAtOnce);

    // 60 dB in 0.8 s: fade to -60 dB is an exponential envelope of 7.5 dB per 0.1 s.
    for (const auto& c : { std::pair<const char*, double> { "floor -110 dB", 0.0 }, { "floor -40 dB", 1.0 } })
    {
        juce::AudioBuffer<float> samples (1, c.second > 0.0 ? 72000 : 48000 * 12);
        juce::Random random (7), floorRandom (8);
        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const double t = i / 48000.0;
            const double decay = std::pow (10.0, -60.0 * t / 0.8 / 20.0);
            const double floor = c.second > 0.0 ? std::pow (10.0, -40.0 / 20.0) : std::pow (10.0, -110.0 / 20.0);
            samples.setSample (0, i,
                               (float) ((random.nextFloat() * 2.0f - 1.0f) * 0.5 * decay
                                        + (floorRandom.nextFloat() * 2.0f - 1.0f) * 0.5 * floor));
        }
        Asset ir;
        ir.sampleRate = 48000.0;
        ir.buffer = samples;
        ir.analyse();
        print (c.first, ir.reverbSpace);
        if (c.second > 0.0)
        {
            EXPECT_EQ (ir.reverbSpace.rt20Problem, DecayFitProblem::none);
            EXPECT_NEAR (isoT20Seconds (ir.reverbSpace), 0.8, 0.04) << c.first;
            EXPECT_EQ (ir.reverbSpace.rt30Problem, DecayFitProblem::noiseFloor);
            EXPECT_EQ (ir.reverbSpace.rt30Seconds, 0.0f);
        }
        else
        {
            EXPECT_NEAR (isoT20Seconds (ir.reverbSpace), 0.8, 0.08) << c.first;
            EXPECT_NEAR (isoT30Seconds (ir.reverbSpace), 0.8, 0.08) << c.first;
        }
    }
}

// A floor is the floor wherever the file ends. White noise held 1 s and cut over a steady floor of noise 39.5 dB under
// it (44.1 kHz, 2.5 s of the floor alone after the cut), through ZamDelay with feedback and through ZamVerb: the
// WET's floor ends where its DRY's does, and what a render tail adds after it is the response to the floor's end.
// Read as the DRY's response, the WET reads one reading with every tail (0 to 5 s): T30's range would end 4.5 dB
// above the floor (n/a, the floor), T20's 14.5 dB above it. Looked for at the end of the file, the floor was missed
// with a tail of 0.3 s or more (the decay of the floor's end is no floor), and T30 read valid: 0.88 s through
// ZamDelay, 1.16 s through ZamVerb.
TEST (DecayValidity, AFloorIsTheFloorWhateverTheRenderTail)
{
    constexpr double rate = 44100.0;
    const int held = (int) rate, length = (int) (3.5 * rate);
    juce::AudioBuffer<float> samples (2, length);
    juce::Random noise (77), floorNoise (78);
    const float floorGain = juce::Decibels::decibelsToGain (-39.5f);
    for (int i = 0; i < length; ++i)
    {
        const float v = 0.3f
                        * ((i < held ? noise.nextFloat() * 2.0f - 1.0f : 0.0f)
                           + floorGain * (floorNoise.nextFloat() * 2.0f - 1.0f));
        samples.setSample (0, i, v);
        samples.setSample (1, i, v);
    }
    Asset dry;
    dry.sampleRate = rate;
    dry.buffer = samples;
    dry.analyse();
    print ("DRY", dry.reverbSpace);
    ASSERT_EQ (dry.reverbSpace.decayMethod, DecayMethod::interruptedNoise);
    EXPECT_EQ (dry.reverbSpace.rt30Problem, DecayFitProblem::noiseFloor);

    struct Case
    {
        const char* name;
        const char* bundle;
        std::vector<std::pair<juce::String, float>> parameters;
    };
    const Case cases[] = {
        { "ZamDelay 131.7 ms, feedback 0.3, 50 %",
          "ZamDelay",
          { { "Time", (131.7f - 1.0f) / 7999.0f }, { "Feedback", 0.3f }, { "LPF", 1.0f }, { "Dry/Wet", 0.5f } } },
        { "ZamVerb room 3, 40 %", "ZamVerb", { { "Room", 0.5f }, { "Wet / Dry", 0.4f } } },
    };
    for (const auto& c : cases)
    {
        const auto plugin = loadWithParameters (zamBundle (c.bundle), c.parameters);
        ASSERT_TRUE (plugin.error.isEmpty()) << plugin.error;
        std::optional<ReverbSpaceMetrics> first;
        for (const double tail : { 0.0, 0.3, 1.78, 5.0 })
        {
            const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
                [&] { return renderPluginOffline (plugin.slot->getDescription(), dry, &plugin.state, tail); });
            ASSERT_TRUE (result.error.isEmpty()) << result.error;
            auto wet = result.asset;
            readDecayAsResponseTo (dry, wet);
            const auto& r = wet.reverbSpace;
            const auto label = juce::String (c.name) + ", "
                               + juce::String ((wet.buffer.getNumSamples() - length) / rate, 2) + " s of render tail";
            print (label.toRawUTF8(), r);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::noiseFloor) << label;
            if (! first.has_value())
            {
                first = r;
                continue;
            }
            EXPECT_EQ (r.decayMethod, first->decayMethod) << label;
            EXPECT_EQ (r.rt20Problem, first->rt20Problem) << label;
            EXPECT_NEAR (isoT20Seconds (r), isoT20Seconds (*first), 0.02 * isoT20Seconds (*first)) << label;
            EXPECT_NEAR (isoT30Seconds (r), isoT30Seconds (*first), 0.02 * isoT30Seconds (*first)) << label;
        }
    }
}
