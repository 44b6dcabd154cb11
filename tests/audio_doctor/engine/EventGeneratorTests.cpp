/*
 * Checks the six event generators by rendering a specification and examining the returned asset:
 * its samples, stage markers and stored specification. Some tests switch off parts of a signal
 * until one measurable property is left, such as a pitch or a decay. Others rebuild the audio
 * independently, either by mixing the three stages of a CST event by hand or by evaluating each
 * formula sample by sample. The rebuilt audio matches only if random numbers are drawn in the
 * generator's order and sums are clamped at the same points. The helper that mixes one stage into
 * an event is also called directly with offsets outside the buffer.
 */
#include "audio_doctor/engine/SignalGenerator.h"

#include "SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace veldranix::audio_doctor;
using namespace signal_test;

namespace
{
const char* const eventTypes[] = { "charge_riser",       "shot_impact",          "tail_decay",
                                   "band_limited_noise", "harmonic_fusion_test", "cst_event" };

// Fields other than the type keep their defaults, and many expected numbers below rest on those:
// 48000 Hz, 2 seconds, two channels, and a shot at 0.82 s with the tail at 0.92 s.
GeneratedSignalSpec specOf (const char* type)
{
    GeneratedSignalSpec s;
    s.type = type;
    return s;
}

/** The event as mixing the three stage generators' outputs by hand would give it. */
juce::AudioBuffer<float> mixStagesByHand (const GeneratedSignalSpec& event, double T, double S, double L, double C,
                                          int chargeSeed, int shotSeed, int tailSeed)
{
    // The specification must already be normalised, because its rate, channels, level and balance
    // are read here as they stand. T sets the buffer length; C, S and L place the charge, shot and
    // tail.
    const double sr = event.sampleRate;
    juce::AudioBuffer<float> mix (event.channels, (int) std::llround (sr * T));
    mix.clear();

    // The sum is clamped after each stage, not once at the end, so the order of the calls matters.
    // Adding 0.9, 0.3 and -0.4 gives 0.6 this way, but 0.8 with a single final clamp. Stage
    // samples past the end of the mix are dropped.
    auto add = [&] (const Asset& stage, double at, float gain)
    {
        const int offset = (int) std::llround (at * sr);
        for (int c = 0; c < mix.getNumChannels(); ++c)
            for (int k = 0; k < stage.buffer.getNumSamples() && offset + k < mix.getNumSamples(); ++k)
                mix.setSample (
                    c, offset + k,
                    juce::jlimit (-1.0f, 1.0f, mix.getSample (c, offset + k) + gain * stage.buffer.getSample (c, k)));
    };

    // The charge fills the time up to the shot, 0.82 s by default, and lasts at least 0.08 s even
    // when the shot comes right after it. It is the one stage scaled by stageBalance.
    auto charge = event;
    charge.type = "charge_riser";
    charge.seconds = std::max (S - C, 0.08);
    charge.levelDb = event.levelDb - 4;
    charge.seed = chargeSeed;
    add (generateChargeRiser (charge), C, (float) event.stageBalance);

    // The shot runs on to the end of the event, 1.18 s by default, underneath the tail. Its marker
    // is much shorter and does not limit the sound. The 0.35 s minimum can reach past the event,
    // where add cuts it.
    auto shot = event;
    shot.type = "shot_impact";
    shot.seconds = std::max (T - S, 0.35);
    shot.seed = shotSeed;
    add (generateShotImpact (shot), S, 1.0f);

    auto tail = event;
    tail.type = "tail_decay";
    tail.seconds = std::max (T - L, 0.25);
    tail.levelDb = event.levelDb - 7;
    tail.seed = tailSeed;
    add (generateTailDecay (tail), L, 1.0f);

    return mix;
}

// The tolerance of 1e-12 s absorbs rounding in double arithmetic but is far below one sample,
// which is about 2e-5 s at 48 kHz.
void expectMarker (const StageMarker& m, const char* label, double start, double end)
{
    EXPECT_EQ (m.label, label);
    EXPECT_NEAR (m.startSec, start, 1e-12) << label;
    EXPECT_NEAR (m.endSec, end, 1e-12) << label;
}
} // namespace

TEST (EventGenerators, ChannelsAndNames)
{
    for (const char* type : eventTypes)
    {
        auto s = specOf (type);
        s.seconds = 0.5;
        s.channels = 1;
        const auto mono = generateSignal (s);
        EXPECT_EQ (mono.buffer.getNumChannels(), 1) << type;
        EXPECT_EQ (mono.name, juce::String (type) + " thesis_default");
        EXPECT_EQ (mono.sourcePath, juce::String ("generated:") + type + ":thesis_default");
        EXPECT_TRUE (mono.generated);

        s.channels = 2;
        const auto stereo = generateSignal (s);
        // An assertion that stops the test, because the lines below read channel 1.
        ASSERT_EQ (stereo.buffer.getNumChannels(), 2) << type;
        EXPECT_FALSE (channelsEqual (stereo.buffer, 0, 1)) << type;
        EXPECT_GT (stereo.buffer.getMagnitude (0, 0, stereo.buffer.getNumSamples()), 0.0f) << type;

        // Channel 0 does not depend on the channel count.
        for (int i = 0; i < mono.buffer.getNumSamples(); ++i)
            ASSERT_EQ (mono.buffer.getSample (0, i), stereo.buffer.getSample (0, i)) << type << " " << i;

        EXPECT_TRUE (buffersEqual (stereo.buffer, generateSignal (s).buffer)) << type << " is not deterministic";
    }
}

TEST (EventGenerators, ShortestSignalAt8kHzHas160Samples)
{
    for (const char* type : eventTypes)
    {
        auto s = specOf (type);
        s.sampleRate = 8000;
        s.seconds = 0.001;   // normalised to 0.02
        // A tail start late in the event would lengthen it: LateTailLengthensTheEvent shows the
        // event reaching 0.35 s past the tail start. With the default 0.92 s the result would be
        // 1.27 s, or 10160 samples, instead of 160.
        s.tailStartSec = -1; // lets the CST event keep the short length
        const auto a = generateSignal (s);
        EXPECT_EQ (a.buffer.getNumSamples(), 160) << type;
    }

    // The shot cannot start 40 ms in: it starts at the last sample.
    auto s = specOf ("shot_impact");
    // At 8 kHz the usual 40 ms delay is 320 samples, twice the length of this signal, so the start
    // is held at index 159. The magnitude check covers indices 0 to 158.
    s.sampleRate = 8000;
    s.seconds = 0.02;
    const auto shot = generateSignal (s);
    EXPECT_EQ (shot.buffer.getMagnitude (0, 159), 0.0f);
    EXPECT_NE (shot.buffer.getSample (0, 159), 0.0f);
    ASSERT_EQ (shot.stageMarkers.size(), (size_t) 1);
    EXPECT_NEAR (shot.stageMarkers[0].startSec, 159.0 / 8000.0, 1e-12);
}

TEST (EventGenerators, ZeroWidthMakesRightEqualLeft)
{
    // Only these two types are listed because their right channel is the left one plus or minus
    // terms scaled by the width. The riser, tail and fusion formulas weight the channels
    // differently even at zero width.
    for (const char* type : { "shot_impact", "band_limited_noise" })
    {
        auto s = specOf (type);
        s.stereoWidth = 0;
        EXPECT_TRUE (channelsEqual (generateSignal (s).buffer, 0, 1)) << type;
    }
}

TEST (EventGenerators, ChargeRiserGlidesAndRises)
{
    auto s = specOf ("charge_riser");
    s.startHz = 200;
    s.endHz = 2000;
    // One harmonic, no noise and no tremolo leave a single sine under the envelope, so the
    // distance between upward crossings gives the pitch directly.
    s.harmonicCount = 1;
    s.noiseAmount = 0;
    s.modDepth = 0;
    s.curve = 1;
    s.levelDb = 0;
    const auto a = generateSignal (s);
    EXPECT_TRUE (a.stageMarkers.empty());
    const auto* x = a.buffer.getReadPointer (0);
    const int n = a.buffer.getNumSamples();
    ASSERT_EQ (n, 96000);

    // f = startHz * ratio^G: measure around G = 0.25, 0.5 and 0.9 from the crossings.
    const auto crossings = upwardCrossings (x, 1, n);
    // For each G, the first pair of neighbouring crossings whose midpoint has reached it is
    // measured, then the search stops. The expected pitch uses that midpoint rather than G itself.
    // With a ratio of 10, halfway through gives 200 * sqrt(10), about 632 Hz.
    for (double G : { 0.25, 0.5, 0.9 })
    {
        for (size_t i = 1; i < crossings.size(); ++i)
        {
            const double mid = 0.5 * (crossings[i] + crossings[i - 1]) / (n - 1);
            if (mid < G)
                continue;
            EXPECT_NEAR ((48000.0 / (crossings[i] - crossings[i - 1])) / (200.0 * std::pow (10.0, mid)), 1.0, 0.01)
                << G;
            break;
        }
    }

    // A linear envelope (curve 1): the level grows with G.
    EXPECT_LT (rms (x, 9600, 4800), rms (x, 48000, 4800));
    EXPECT_LT (rms (x, 48000, 4800), rms (x, 86400, 4800));
    // The expected ratio comes from the window centres: (86400 + 2400) / 96000 = 0.925 and (43200
    // + 2400) / 96000 = 0.475. With a linear envelope the levels are in the same proportion, about
    // 1.95.
    EXPECT_NEAR (rms (x, 86400, 4800) / rms (x, 43200, 4800), 0.925 / 0.475, 0.03);
}

TEST (EventGenerators, ShotImpactStartsAfter40ms)
{
    const auto a = generateSignal (specOf ("shot_impact"));
    const auto* x = a.buffer.getReadPointer (0);
    // 0.04 s at 48 kHz is 1920 samples, so the silence ends just before index 1920.
    EXPECT_EQ (peak (x, 0, 1920), 0.0);
    EXPECT_GT (std::abs (x[1920]), 0.1f); // the click at the start
    ASSERT_EQ (a.stageMarkers.size(), (size_t) 1);
    expectMarker (a.stageMarkers[0], "Shot", 0.04, 0.095);
}

TEST (EventGenerators, TailDecaysAtItsTimeConstant)
{
    auto s = specOf ("tail_decay");
    // With noise, echo and pitch drift off, the partials are steady and only the exponential
    // envelope changes the level.
    s.noiseAmount = 0;
    s.earlyReflectionAmount = 0;
    s.damping = 0;
    s.decayMs = 500;
    const auto a = generateSignal (s);
    ASSERT_EQ (a.stageMarkers.size(), (size_t) 1);
    expectMarker (a.stageMarkers[0], "Tail", 0.0, 2.0);

    const auto* x = a.buffer.getReadPointer (0);
    const double early = rms (x, 19200, 4800); // 0.4 .. 0.5 s
    const double late = rms (x, 43200, 4800);  // 0.9 .. 1.0 s
    // The windows are 0.5 s apart, exactly one time constant at 500 ms, so the level should fall
    // by a factor of e, about 8.7 dB. The 0.5 dB margin allows for the partials beating
    // differently in the two windows.
    EXPECT_NEAR (20.0 * std::log10 (late / early), 20.0 * std::log10 (std::exp (-0.5 / 0.5)), 0.5);
}

TEST (EventGenerators, EarlyReflectionIsOneEchoWithoutFeedback)
{
    auto s = specOf ("tail_decay");
    s.earlyReflectionAmount = 0;
    const auto dry = generateSignal (s);
    s.earlyReflectionAmount = 1;
    const auto wet = generateSignal (s);
    const int D = (int) (48000 * 0.042);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < dry.buffer.getNumSamples(); ++i)
        {
            // The echo is taken from the dry signal, 42 ms or 2016 samples back. A delay with
            // feedback would add a second echo from sample 4032 on and fail here. The comparison
            // is exact, so the clamp has to match too.
            const float before = dry.buffer.getSample (c, i);
            const float expected =
                i < D ? before : juce::jlimit (-1.0f, 1.0f, before + dry.buffer.getSample (c, i - D));
            ASSERT_EQ (wet.buffer.getSample (c, i), expected) << c << " " << i;
        }
    }
}

TEST (EventGenerators, BandLimitedNoiseStaysInItsBand)
{
    auto s = specOf ("band_limited_noise");
    const auto a = generateSignal (s);
    const auto* x = a.buffer.getReadPointer (0);
    const int n = a.buffer.getNumSamples();
    const double inside = averagedPowerAt (x, n, 8192, 3000.0, 48000.0);
    const double below = averagedPowerAt (x, n, 8192, 300.0, 48000.0);
    const double above = averagedPowerAt (x, n, 8192, 15000.0, 48000.0);
    // 40 dB is a power ratio of 10000 between the band and the frequencies outside it.
    EXPECT_GT (10.0 * std::log10 (inside / below), 40.0);
    EXPECT_GT (10.0 * std::log10 (inside / above), 40.0);

    // A reversed band collapses to 1 Hz above its low edge.
    s.noiseBandLowHz = 5000;
    s.noiseBandHighHz = 4000;
    const auto narrow = generateSignal (s);
    // All the sines now lie between 5000 and 5001 Hz, so the average pitch is expected at the
    // middle, 5000.5 Hz.
    EXPECT_NEAR (zeroCrossingFrequency (narrow.buffer.getReadPointer (0), 4800, 91200, 48000.0), 5000.5, 1.0);
}

TEST (EventGenerators, FusionTestDetuneOfAnOctave)
{
    auto s = specOf ("harmonic_fusion_test");
    s.harmonicCount = 1;
    // 1200 cents doubles B from 330 to 660 Hz. Full overlap makes the weight of A 1 - 0.35 = 0.65,
    // and a level of 0 dB leaves the amplitudes unscaled. The sum peaks near 0.58, so no clamping
    // disturbs the measurement.
    s.detuneCents = 1200;
    s.overlapAmount = 1;
    s.levelDb = 0;
    const auto a = generateSignal (s);
    const auto* left = a.buffer.getReadPointer (0);
    // left = (0.65 a + b) * 0.35 with a at 220 Hz and b one octave above 330 Hz.
    EXPECT_NEAR (amplitudeAt (left, 0, 48000, 660.0, 48000.0), 0.35, 1e-4);
    EXPECT_NEAR (amplitudeAt (left, 0, 48000, 220.0, 48000.0), 0.65 * 0.35, 1e-4);
    EXPECT_LT (amplitudeAt (left, 0, 48000, 330.0, 48000.0), 1e-4);
    const auto* right = a.buffer.getReadPointer (1);
    // The right channel uses other weights, (0.78 a + 1.05 b) * 0.28, which puts B at 0.294.
    EXPECT_NEAR (amplitudeAt (right, 0, 48000, 660.0, 48000.0), 1.05 * 0.28, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// CST event

TEST (CstEvent, DefaultEventMixesItsThreeStages)
{
    const auto a = generateSignal (specOf ("cst_event"));
    EXPECT_EQ (a.name, "cst_event thesis_default");
    EXPECT_EQ (a.buffer.getNumSamples(), 96000);
    EXPECT_DOUBLE_EQ (a.generatedSignalSpec.seconds, 2.0);
    ASSERT_EQ (a.stageMarkers.size(), (size_t) 3);
    // Each marker ends where the next begins, and the last one ends with the event.
    expectMarker (a.stageMarkers[0], "Charge", 0.0, 0.82);
    expectMarker (a.stageMarkers[1], "Shot", 0.82, 0.92);
    expectMarker (a.stageMarkers[2], "Tail", 0.92, 2.0);

    // The stage seeds are the event's seed plus 11, 23 and 37. Changing these offsets changes the
    // audio of existing specifications.
    const auto expected =
        mixStagesByHand (normaliseSignalSpec (specOf ("cst_event")), 2.0, 0.82, 0.92, 0.0, 44315, 44327, 44341);
    EXPECT_TRUE (buffersEqual (a.buffer, expected));
}

TEST (CstEvent, LateTailLengthensTheEvent)
{
    auto s = specOf ("cst_event");
    s.tailStartSec = 3;
    const auto a = generateSignal (s);
    EXPECT_EQ (a.buffer.getNumSamples(), (int) std::llround (3.35 * 48000));
    // The returned specification holds the lengthened time, not the 2 s asked for, so rendering it
    // again gives the same event.
    EXPECT_DOUBLE_EQ (a.generatedSignalSpec.seconds, 3.35);
    ASSERT_EQ (a.stageMarkers.size(), (size_t) 3);
    expectMarker (a.stageMarkers[2], "Tail", 3.0, 3.35);
}

TEST (CstEvent, ZeroStageBalanceRemovesTheCharge)
{
    auto s = specOf ("cst_event");
    // Only the gain of the charge becomes zero. Its marker stays, and the shot and tail keep their
    // seeds and levels.
    s.stageBalance = 0;
    const auto a = generateSignal (s);
    ASSERT_EQ (a.stageMarkers.size(), (size_t) 3);
    expectMarker (a.stageMarkers[0], "Charge", 0.0, 0.82);
    // Before the shot only the tail's own start could sound, and it starts later: silence.
    EXPECT_EQ (a.buffer.getMagnitude (0, (int) (0.82 * 48000)), 0.0f);
    EXPECT_TRUE (
        buffersEqual (a.buffer, mixStagesByHand (normaliseSignalSpec (s), 2.0, 0.82, 0.92, 0.0, 44315, 44327, 44341)));
}

TEST (CstEvent, SeedNearTheIntegerLimitWraps)
{
    auto s = specOf ("cst_event");
    // Adding 11 still fits and gives INT_MAX - 9. Adding 23 and 37 passes the limit and wraps to
    // INT_MIN + 2 and INT_MIN + 16.
    s.seed = INT_MAX - 20;
    s.seconds = 1.5;
    const auto a = generateSignal (s);
    // The stored seed is the event's own, not one derived for a stage.
    EXPECT_EQ (a.generatedSignalSpec.seed, INT_MAX - 20);
    const auto expected =
        mixStagesByHand (normaliseSignalSpec (s), 1.5, 0.82, 0.92, 0.0, INT_MAX - 9, INT_MIN + 2, INT_MIN + 16);
    EXPECT_TRUE (buffersEqual (a.buffer, expected));
}

TEST (CstEvent, ExtremeTimesStayInsideTheBufferAndTheLimit)
{
    struct Case
    {
        double rate, seconds, charge, shot, tail;
    };
    // The rows cover stages out of order, negative, huge and NaN times, and events shorter than
    // their stages. A tail at -0.3 s needs just the 0.05 s that its row asks for, while one at
    // 119.99 s would need 120.34 s and so meets the 120 s limit.
    const Case cases[] = {
        { 8000, 0.02, 0.0, 0.82, -1.0 },      { 8000, 0.02, -5.0, -5.0, -5.0 },
        { 8000, 0.02, 100.0, 100.0, -100.0 }, { 8000, 0.05, 0.04, 0.04, -0.3 },
        { 8000, 0.1, 0.09, 0.2, -0.26 },      { 8000, 2.0, 1.0e9, 1.0e9, 1.0e9 },
        { 8000, 2.0, -1.0e9, 1.0e9, 0.5 },    { 8000, 2.0, 1.5, 0.3, 0.1 },
        { 8000, 119.0, 0.0, 118.0, 119.99 },  { 8000, 2.0, std::nan (""), std::nan (""), std::nan ("") },
        { 48000, 2.0, 0.5, 0.1, 0.2 },
    };

    for (const auto& c : cases)
    {
        auto s = specOf ("cst_event");
        s.sampleRate = c.rate;
        s.seconds = c.seconds;
        s.chargeStartSec = c.charge;
        s.shotTimeSec = c.shot;
        s.tailStartSec = c.tail;
        s.channels = 2;
        const auto a = generateSignal (s);
        const auto what = juce::String (c.seconds) + " " + juce::String (c.charge) + " " + juce::String (c.shot) + " "
                          + juce::String (c.tail);

        // Later checks use the returned length, since a late tail may have made the event longer
        // than the row asked for.
        const double T = a.generatedSignalSpec.seconds;
        EXPECT_LE (T, 120.0) << what;
        EXPECT_GE (T, 0.02) << what;
        EXPECT_EQ (a.buffer.getNumSamples(), std::max (1, (int) std::llround (T * c.rate))) << what;

        ASSERT_EQ (a.stageMarkers.size(), (size_t) 3) << what;
        // Starting from zero also rules out a negative first start. Markers may touch or have zero
        // length, but may not overlap or run backwards.
        double previous = 0.0;
        for (const auto& m : a.stageMarkers)
        {
            EXPECT_GE (m.startSec, previous) << what;
            EXPECT_GE (m.endSec, m.startSec) << what;
            previous = m.endSec;
        }
        EXPECT_DOUBLE_EQ (a.stageMarkers[0].startSec >= 0.0 ? 1.0 : 0.0, 1.0) << what;
        EXPECT_DOUBLE_EQ (a.stageMarkers[2].endSec, T) << what;

        // The first bad sample ends the test; a signal can hold 960000 samples per channel here,
        // and each failure would otherwise print a message.
        for (int ch = 0; ch < a.buffer.getNumChannels(); ++ch)
            for (int i = 0; i < a.buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (a.buffer.getSample (ch, i))
                             && std::abs (a.buffer.getSample (ch, i)) <= 1.0f)
                    << what << " sample " << i;

        // The stored specification reproduces the audio and the markers.
        const auto again = generateSignal (a.generatedSignalSpec);
        // Normalising an already normalised specification must change nothing. If a second pass
        // moved a stage or lengthened the event again, the audio, the markers or the hash would
        // differ.
        EXPECT_TRUE (buffersEqual (a.buffer, again.buffer)) << what;
        ASSERT_EQ (again.stageMarkers.size(), (size_t) 3);
        for (size_t m = 0; m < 3; ++m)
        {
            EXPECT_EQ (again.stageMarkers[m].startSec, a.stageMarkers[m].startSec) << what;
            EXPECT_EQ (again.stageMarkers[m].endSec, a.stageMarkers[m].endSec) << what;
        }
        EXPECT_EQ (signalSpecHashId (again.generatedSignalSpec), signalSpecHashId (a.generatedSignalSpec)) << what;
    }
}

TEST (CstEvent, RenderStageWritesOnlyInsideTheEvent)
{
    // The stage is a ramp from 0.1 to 1.0, so a sample's value tells which stage index it came
    // from.
    juce::AudioBuffer<float> stage (2, 10);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10; ++i)
            stage.setSample (c, i, 0.1f * (float) (i + 1));

    struct Case
    {
        // 64 bits wide, so that an offset such as -1000000000000 arrives without wrapping into the
        // valid range.
        std::int64_t offset;
        float gain;
        // -1 means that nothing is written. The last index may lie past the event, as 9 does in
        // the first row, and is cut to 7 in the check.
        int firstWritten;
        int lastWritten;
        float firstValue;
    };
    // With an offset of -3 the first event sample takes stage index 3, value 0.4, and the last
    // stage sample lands at index 6. An offset of -10 uses up all ten samples before the event
    // begins. A gain of 20 turns 0.1 into 2.0, which is clamped to 1.
    const Case cases[] = {
        { 0, 1.0f, 0, 9, 0.1f },     { 5, 1.0f, 5, 7, 0.1f }, // cut at the event's end
        { -3, 1.0f, 0, 6, 0.4f },                             // leading stage samples skipped
        { 8, 1.0f, -1, -1, 0.0f },                            // starts at the end: nothing
        { 100, 1.0f, -1, -1, 0.0f }, { -10, 1.0f, -1, -1, 0.0f }, { -1000000000000ll, 1.0f, -1, -1, 0.0f },
        { 0, 20.0f, 0, 7, 1.0f }, // clamped sums
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> event (1, 8); // fewer channels than the stage
        event.clear();
        renderCstStage (event, stage, c.offset, c.gain);
        for (int i = 0; i < 8; ++i)
        {
            const bool written = c.firstWritten >= 0 && i >= c.firstWritten && i <= std::min (c.lastWritten, 7);
            if (! written)
            {
                EXPECT_EQ (event.getSample (0, i), 0.0f) << c.offset << " " << i;
            }
        }
        if (c.firstWritten >= 0)
        {
            EXPECT_FLOAT_EQ (event.getSample (0, c.firstWritten), c.firstValue) << c.offset;
        }
        EXPECT_LE (event.getMagnitude (0, 8), 1.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// The generators against their formulas evaluated directly (unreduced phases, sin of every
// harmonic): the phase reduction and the harmonic recurrences must not change the audio beyond
// float rounding.

#include "audio_doctor/engine/TestSignalRandom.h"

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Weights at -100 dB or below become exactly zero instead of a tiny factor.
double weightDb (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

float clampUnit (double v) { return (float) juce::jlimit (-1.0, 1.0, v); }

// Expects a stereo buffer, and a right vector as long as the left, since only the left length is
// compared. The largest error over both channels is reported once. The limit of 2e-6 is about 33
// float steps just below 1.0.
void expectClose (const juce::AudioBuffer<float>& actual, const std::vector<float>& left,
                  const std::vector<float>& right, const char* what)
{
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_EQ (actual.getNumSamples(), (int) left.size()) << what;
    double worst = 0.0;
    for (int i = 0; i < actual.getNumSamples(); ++i)
    {
        worst = std::max (worst, (double) std::abs (actual.getSample (0, i) - left[(size_t) i]));
        worst = std::max (worst, (double) std::abs (actual.getSample (1, i) - right[(size_t) i]));
    }
    EXPECT_LT (worst, 2e-6) << what;
}
} // namespace

TEST (EventGenerators, ChargeRiserMatchesItsFormula)
{
    // Normalised first because the formula reads the fields directly. Values set afterwards must
    // already be ones the generator leaves unchanged, or the two sides would use different
    // settings.
    auto s = normaliseSignalSpec (specOf ("charge_riser"));
    s.seconds = 0.5;
    s.harmonicCount = 12;
    s.startHz = 300;
    s.endHz = 5000;
    const auto a = generateSignal (s);
    const int n = 24000;
    const float gain = (float) std::pow (10.0, s.levelDb / 20.0);

    std::vector<float> left (n), right (n);
    // Must start from the same seed and give one number per sample, beginning at sample 0, to stay
    // in step with the generator.
    veldranix::audio_doctor::TestSignalRandom random (s.seed);
    double theta = 0.0;
    const double ratio = s.endHz / s.startHz;
    for (int i = 0; i < n; ++i)
    {
        const double G = (double) i / (n - 1);
        const double env = std::pow (G, s.curve);
        const double f = s.startHz * std::pow (ratio, G);
        // The phase advances before the sine is taken, so sample 0 is already one step into the
        // cycle.
        theta += f * twoPi / 48000.0;
        double tone = std::sin (theta);
        // The limit of 23520 Hz is tested against the current pitch, so harmonics drop out as the
        // pitch climbs. All 12 sound at 300 Hz, but at 5000 Hz only the first four do.
        for (int h = 2; h <= s.harmonicCount && h * f < 0.49 * 48000.0; ++h)
            tone += std::sin (h * theta) * weightDb (-(h - 1) * s.harmonicRolloffDb);
        // The divisor depends on the harmonic count asked for, 12 * 0.42 = 5.04, not on how many
        // still sound.
        tone /= std::max (s.harmonicCount * 0.42, 1.0);
        // The tremolo moves between 1 - modDepth and 1, so it only ever lowers the level.
        const double trem =
            (std::sin (s.modRateHz * twoPi * G * s.seconds) * 0.5 + 0.5) * s.modDepth + (1 - s.modDepth);
        const double noise = (2 * random.next() - 1) * s.noiseAmount;
        left[(size_t) i] = clampUnit ((float) ((noise * 0.35 + tone) * env * trem) * gain);
        right[(size_t) i] = clampUnit (
            (float) (((1 - s.stereoWidth * 0.18) * tone - noise * 0.28 * s.stereoWidth) * env * trem) * gain);
    }
    expectClose (a.buffer, left, right, "charge_riser");
}

TEST (EventGenerators, ShotImpactMatchesItsFormula)
{
    auto s = normaliseSignalSpec (specOf ("shot_impact"));
    s.seconds = 0.5;
    s.bodyHz = 130;
    const auto a = generateSignal (s);
    const int n = 24000, B = 1920;
    const float gain = (float) std::pow (10.0, s.levelDb / 20.0);

    std::vector<float> left (n, 0.0f), right (n, 0.0f);
    // The first number is drawn at sample B, not at sample 0. Drawing during the silence would
    // shift the whole noise burst.
    veldranix::audio_doctor::TestSignalRandom random (s.seed);
    double theta = 0.0;
    for (int i = B; i < n; ++i)
    {
        const double t = (double) (i - B) / 48000.0;
        // The pitch starts at 1.85 times bodyHz, about 240 Hz here, and falls towards 130 Hz;
        // after 35 ms it is near 171 Hz.
        theta += (std::exp (-t / 0.035) * 0.85 + 1) * s.bodyHz * twoPi / 48000.0;
        const double body = std::exp (-t / (s.bodyDecayMs / 1000)) * std::sin (theta);
        // Multiplying the running phase by 2.7 makes the crack follow the same pitch sweep as the
        // body.
        const double crack = std::exp (-t / (0.55 * s.bodyDecayMs / 1000)) * std::sin (2.7 * theta) * 0.36;
        const double burst = (2 * random.next() - 1) * s.crackAmount * std::exp (-t / (s.transientMs / 1000));
        // The click falls in a straight line from 0.65 to zero over 2 ms, which is 96 samples.
        const double click = t < 0.002 ? (1 - t / 0.002) * 0.65 : 0.0;
        const float l = clampUnit ((body * 0.78 + crack + burst * 0.42 + click) * gain);
        left[(size_t) i] = l;
        // The right channel is built from the left after clamping, then clamped again. Using the
        // unclamped left would differ wherever the shot is loud enough to clip.
        right[(size_t) i] =
            clampUnit ((1 - (float) s.stereoWidth * 0.12f) * l + (float) (s.stereoWidth * burst * gain * 0.18));
    }
    expectClose (a.buffer, left, right, "shot_impact");
}

TEST (EventGenerators, TailDecayAndBandNoiseMatchTheirFormulas)
{
    {
        auto s = normaliseSignalSpec (specOf ("tail_decay"));
        s.seconds = 0.5;
        // The formula below has no echo term; EarlyReflectionIsOneEchoWithoutFeedback covers that
        // part.
        s.earlyReflectionAmount = 0;
        const auto a = generateSignal (s);
        const int n = 24000;
        const float gain = (float) std::pow (10.0, s.levelDb / 20.0);
        std::vector<float> left (n), right (n);
        veldranix::audio_doctor::TestSignalRandom random (s.seed);
        double theta[5] = {};
        const double tau = s.decayMs / 1000;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / 48000.0;
            const double env = std::exp (-t / tau);
            // The pitch falls in a straight line over the signal, by 18 percent at the end when
            // damping is 1.
            const double drift = 1 - t / s.seconds * s.damping * 0.18;
            double tone = 0;
            for (int p = 0; p < 5; ++p)
            {
                // The partials lie at 1, 1.41, 1.82, 2.23 and 2.64 times the fundamental, each 5.5
                // dB weaker than the one before, and none goes below 10 Hz.
                theta[p] += std::max ((p * 0.41 + 1) * s.fundamentalHz * drift, 10.0) * twoPi / 48000.0;
                tone += std::sin (theta[p]) * weightDb (-5.5 * p);
            }
            // This decay is multiplied by env again below, so the noise really fades with a time
            // constant of about 0.42 tau, faster than the tone.
            const double noise = (2 * random.next() - 1) * s.noiseAmount * std::exp (-t / (0.72 * tau));
            left[(size_t) i] = clampUnit ((float) ((tone * 0.42 + noise * 0.25) * env) * gain);
            right[(size_t) i] = clampUnit ((float) ((tone * 0.4 - noise * 0.24 * s.stereoWidth) * env) * gain);
        }
        expectClose (a.buffer, left, right, "tail_decay");
    }
    {
        auto s = normaliseSignalSpec (specOf ("band_limited_noise"));
        s.seconds = 0.5;
        const auto a = generateSignal (s);
        const int n = 24000;
        const float gain = (float) std::pow (10.0, s.levelDb / 20.0);
        std::vector<float> left (n), right (n);
        veldranix::audio_doctor::TestSignalRandom random (s.seed);
        double f[36], theta[36];
        for (int q = 0; q < 36; ++q)
        {
            // The 36 frequencies are spaced by equal ratios, and dividing by 35 puts the last one
            // exactly on the upper edge. The random numbers are used only for the starting phases,
            // drawn from the lowest frequency up.
            f[q] = s.noiseBandLowHz * std::pow (s.noiseBandHighHz / s.noiseBandLowHz, q / 35.0);
            theta[q] = random.next() * twoPi;
        }
        for (int j = 0; j < n; ++j)
        {
            const double E = (double) j / (n - 1);
            // The fades each take a twentieth of the signal, 1200 samples here, with full level
            // between them.
            const double env = std::min ({ 1.0, 20 * E, 20 * (1 - E) });
            double sum = 0;
            for (int q = 0; q < 36; ++q)
            {
                theta[q] += f[q] * twoPi / 48000.0;
                sum += std::sin (theta[q]);
            }
            // The average of the sines stays within 1, but the factor of 3 can push it past, hence
            // the clamp. The right channel is a scaled copy of the clamped result.
            left[(size_t) j] = clampUnit ((float) (sum / 36 * env) * gain * 3);
            right[(size_t) j] = (1 - (float) s.stereoWidth * 0.2f) * left[(size_t) j];
        }
        expectClose (a.buffer, left, right, "band_limited_noise");
    }
}

TEST (EventGenerators, FusionTestMatchesItsFormula)
{
    auto s = normaliseSignalSpec (specOf ("harmonic_fusion_test"));
    s.seconds = 0.5;
    s.harmonicCount = 64;
    // The 64th harmonic is 63 * 1.5 = 94.5 dB down, still above the -100 dB cut-off in weightDb,
    // so no harmonic is lost to its weight.
    s.harmonicRolloffDb = 1.5;
    s.detuneCents = 37;
    s.fundamentalAHz = 310; // harmonics above 23520 Hz left out of A and B
    s.fundamentalBHz = 415;
    const auto a = generateSignal (s);
    const int n = 24000;
    const float gain = (float) std::pow (10.0, s.levelDb / 20.0);
    const double d = std::pow (2.0, s.detuneCents / 1200.0);
    std::vector<float> left (n), right (n);
    for (int i = 0; i < n; ++i)
    {
        // The phase is computed from the time instead of being accumulated, so sample 0 has phase
        // zero for A and 0.37 radians for B.
        const double t = i / 48000.0;
        double A = 0, Bs = 0;
        for (int h = 1; h <= s.harmonicCount; ++h)
        {
            const double w = weightDb (-(h - 1) * s.harmonicRolloffDb);
            if (h * s.fundamentalAHz < 0.49 * 48000)
                A += std::sin (twoPi * h * s.fundamentalAHz * t) * w;
            // The limit applies to the detuned pitch. 37 cents raise 415 Hz to about 424 Hz, so
            // harmonic 55 at about 23318 Hz is kept and 56 is left out.
            if (h * s.fundamentalBHz * d < 0.49 * 48000)
                Bs += std::sin (twoPi * h * s.fundamentalBHz * d * t + 0.37) * w;
        }
        left[(size_t) i] =
            clampUnit ((float) (((1 - s.overlapAmount * 0.35) * A + s.overlapAmount * Bs) * 0.35) * gain);
        right[(size_t) i] = clampUnit ((float) ((A * 0.78 + Bs * 1.05) * 0.28) * gain);
    }
    expectClose (a.buffer, left, right, "harmonic_fusion_test");
}
