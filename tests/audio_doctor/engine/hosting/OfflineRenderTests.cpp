// The offline render: the block loop, tails, latency compensation and naming on in-process
// fakes; then real hosting through the in-tree test plug-ins and zam-plugins.
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/hosting/FakePluginInstance.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/RenderSpectrumTruth.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/LevelAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <limits>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

juce::PluginDescription fakeDescription (const juce::String& name = "Verb")
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "Fake";
    d.fileOrIdentifier = "fake";
    return d;
}

/** A ramp 1, 2, 3, ... on channel 0 and its negative on channel 1. */
juce::AudioBuffer<float> makeRamp (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        buffer.setSample (0, i, (float) (i + 1));
        buffer.setSample (1, i, -(float) (i + 1));
    }
    return buffer;
}

juce::String pluginLogText (const std::vector<PluginCall>& calls)
{
    juce::String text;
    for (const auto& c : calls)
        text << c.event << "@" << juce::String ((juce::int64) c.thread) << " ";
    return text;
}
} // namespace

TEST (OfflineRender, TailRule)
{
    const struct
    {
        double reported, fallback, expected;
    } cases[] = {
        { 3.5, 2.0, 3.5 },  // the plug-in's own finite tail
        { 20.0, 2.0, 8.0 }, // at most 8 s from the plug-in
        { 0.0, 2.0, 2.0 },  // none reported: the fallback
        { -1.0, 2.0, 2.0 },       { inf, 2.0, 2.0 },       { notANumber, 8.0, 8.0 },
        { 0.0, 0.0, 0.0 },        { 0.0, -3.0, 0.0 },   // a negative fallback adds nothing
        { 0.0, notANumber, 0.0 }, { 0.0, 1.0e9, 60.0 }, // an absurd fallback is bounded
        { 0.0, inf, 60.0 },       { 1.0e-3, 5.0, 1.0e-3 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (chooseRenderTailSeconds (c.reported, c.fallback), c.expected)
            << "reported " << c.reported << ", fallback " << c.fallback;
}

TEST (OfflineRender, CompensateLatencyShiftsAndSilencesTheEnd)
{
    auto buffer = makeRamp (1000);
    compensateLatency (buffer, 64);
    EXPECT_EQ (buffer.getNumSamples(), 1000);
    EXPECT_EQ (buffer.getSample (0, 0), 65.0f); // the first sample is the 65th output sample
    EXPECT_EQ (buffer.getSample (1, 0), -65.0f);
    EXPECT_EQ (buffer.getSample (0, 935), 1000.0f);
    for (int i = 936; i < 1000; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;

    for (const int latency : { 0, -5, 1000, 5000 })
    {
        auto unchanged = makeRamp (1000);
        compensateLatency (unchanged, latency);
        EXPECT_EQ (unchanged.getSample (0, 0), 1.0f) << latency;
        EXPECT_EQ (unchanged.getSample (0, 999), 1000.0f) << latency;
    }

    auto single = makeRamp (1000);
    compensateLatency (single, 999);
    EXPECT_EQ (single.getSample (0, 0), 1000.0f);
    EXPECT_EQ (single.getSample (0, 1), 0.0f);
}

TEST (OfflineRender, BlockLoopLengthsBlocksAndChannels)
{
    const struct
    {
        int dryLength;
        double rate, reportedTail, fallback;
        int expectedLength;
    } cases[] = {
        { 48000, 48000.0, 0.0, 2.0, 144000 }, // 1 s dry + 2 s fallback
        { 48000, 48000.0, 3.5, 2.0, 48000 + 168000 },
        { 48000, 48000.0, 20.0, 2.0, 48000 + 384000 },
        { 48000, 48000.0, inf, 1.0, 96000 },
        { 1000, 44100.0, 0.0, 0.5, 1000 + 22050 }, // not a multiple of 512
        { 1, 48000.0, 0.0, 0.0, 1 },
        { 777, 48000.0, 0.0, -2.0, 777 },         // negative fallback: only the dry length
        { 100, 1000.0, 0.0, 1.0e9, 100 + 60000 }, // bounded at 60 s of tail
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dryLength) + " samples, tail " + juce::String (c.reportedTail) + "/"
                      + juce::String (c.fallback));
        FakePluginInstance fake (2, 2, c.reportedTail, 0);
        auto dry = makeImpulseAsset (c.dryLength, c.rate, 0, "kick");
        dry.sourcePath = "/audio/kick.wav";

        OfflineRenderResult result;
        processOffline (fake, fakeDescription(), dry, result, 512, c.fallback);

        EXPECT_EQ (result.asset.buffer.getNumSamples(), c.expectedLength);
        EXPECT_EQ (result.asset.buffer.getNumChannels(), 2);
        EXPECT_NEAR (result.tailSeconds, (double) (c.expectedLength - c.dryLength) / c.rate, 1.0 / c.rate);
        for (const auto size : fake.blockSizes)
            ASSERT_EQ (size, 512);
        EXPECT_EQ ((int) fake.blockSizes.size(), (c.expectedLength + 511) / 512);
        EXPECT_EQ (result.asset.name, "kick -> Verb");
        EXPECT_EQ (result.asset.sourcePath, "/audio/kick.wav");
        EXPECT_EQ (result.asset.sampleRate, c.rate);
        EXPECT_EQ (result.description.name, "Verb");
    }
}

TEST (OfflineRender, MonoDryFeedsBothChannelsAndExtraChannelsAreDropped)
{
    // Four inputs and four outputs: the extra inputs get silence, outputs 2 and 3 are dropped.
    FakePluginInstance fake (4, 4, 0.0, 0);
    Asset dry;
    dry.name = "mono";
    dry.sampleRate = 48000.0;
    dry.buffer.setSize (1, 1500);
    for (int i = 0; i < 1500; ++i)
        dry.buffer.setSample (0, i, 0.5f);

    OfflineRenderResult result;
    processOffline (fake, fakeDescription(), dry, result, 512, 0.0);

    ASSERT_EQ (result.asset.buffer.getNumChannels(), 2);
    ASSERT_EQ (result.asset.buffer.getNumSamples(), 1500);
    for (int i = 0; i < 1500; ++i)
    {
        ASSERT_EQ (result.asset.buffer.getSample (0, i), 0.5f) << i;
        ASSERT_EQ (result.asset.buffer.getSample (1, i), 0.5f) << i;
    }
    for (const auto channels : fake.bufferChannels)
        EXPECT_EQ (channels, 4);
    EXPECT_EQ (fake.extraInputMagnitude, 0.0f);

    // Six outputs from two inputs: the block buffer grows, the WET keeps two channels.
    FakePluginInstance wide (2, 6, 0.0, 0);
    OfflineRenderResult wideResult;
    processOffline (wide, fakeDescription(), dry, wideResult, 512, 0.0);
    EXPECT_EQ (wide.bufferChannels.front(), 6);
    EXPECT_EQ (wideResult.asset.buffer.getNumChannels(), 2);
    EXPECT_EQ (wideResult.asset.buffer.getSample (1, 10), 0.5f);
}

TEST (OfflineRender, LatencyIsReadAfterTheLoopAndNeverNegative)
{
    for (const auto& [reported, expected] : { std::pair<int, int> { 64, 64 }, { 0, 0 }, { -10, 0 } })
    {
        FakePluginInstance fake (2, 2, 0.0, reported);
        OfflineRenderResult result;
        processOffline (fake, fakeDescription(), makeImpulseAsset (600, 48000.0, 0), result, 512, 0.0);
        EXPECT_EQ (result.latencySamples, expected);
    }
}

TEST (OfflineRender, RefusesMissingPluginOrDryAudio)
{
    const auto good = makeImpulseAsset (1000, 48000.0, 0);
    auto noSamples = makeImpulseAsset (0, 48000.0, 0);
    auto noRate = makeImpulseAsset (1000, 0.0, 0);
    auto infiniteRate = makeImpulseAsset (1000, inf, 0);
    auto nanRate = makeImpulseAsset (1000, notANumber, 0);

    const auto expectFailure = [] (const OfflineRenderResult& r, const juce::String& error)
    {
        EXPECT_EQ (r.error, error);
        EXPECT_EQ (r.asset.buffer.getNumSamples(), 0);
        EXPECT_TRUE (r.description.name.isEmpty());
        EXPECT_EQ (r.latencySamples, 0);
        EXPECT_EQ (r.tailSeconds, 0.0);
    };

    expectFailure (renderPluginOffline ({}, good, nullptr, 1.0), "No plugin loaded.");
    juce::PluginDescription described;
    described.name = "Gain";
    described.fileOrIdentifier = testGainBundle().getFullPathName();
    expectFailure (renderPluginOffline (described, noSamples, nullptr, 1.0), "No dry audio available.");
    expectFailure (renderPluginOffline (described, noRate, nullptr, 1.0), "No dry audio available.");
    expectFailure (renderPluginOffline (described, infiniteRate, nullptr, 1.0), "No dry audio available.");
    expectFailure (renderPluginOffline (described, nanRate, nullptr, 1.0), "No dry audio available.");

    HostedPlugin empty;
    expectFailure (empty.renderOffline (good, nullptr, 1.0), "No plugin loaded.");

    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    expectFailure (slot.renderOffline (noSamples, nullptr, 1.0), "No dry audio available.");

    // A description of a bundle that is gone: creation fails with a text, from either thread.
    juce::PluginDescription gone = slot.getDescription();
    gone.fileOrIdentifier = "/nonexistent/Gone.vst3";
    const auto onMessageThread = renderPluginOffline (gone, good, nullptr, 0.0);
    EXPECT_TRUE (onMessageThread.error.isNotEmpty());
    EXPECT_EQ (onMessageThread.asset.buffer.getNumSamples(), 0);
    const auto fromWorker =
        runOnWorkerWhilePumping<OfflineRenderResult> ([&] { return renderPluginOffline (gone, good, nullptr, 0.0); });
    EXPECT_TRUE (fromWorker.error.isNotEmpty());
    EXPECT_EQ (fromWorker.asset.buffer.getNumSamples(), 0);
}

TEST (OfflineRender, LatencyPluginImpulseLandsAtTheInputIndex)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testLatencyBundle(), error)) << error;
    const auto dry = makeImpulseAsset (5000, 48000.0, 1234);

    // On the message thread through the slot, and on a worker through the free function.
    const auto direct = slot.renderOffline (dry, nullptr, 0.5);
    const auto worker = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, nullptr, 0.5); });
    const auto freeOnMessageThread = renderPluginOffline (slot.getDescription(), dry, nullptr, 0.5);
    const auto slotFromWorker =
        runOnWorkerWhilePumping<OfflineRenderResult> ([&] { return slot.renderOffline (dry, nullptr, 0.5); });

    for (const auto* result : { &direct, &worker, &freeOnMessageThread, &slotFromWorker })
    {
        ASSERT_TRUE (result->error.isEmpty()) << result->error;
        EXPECT_EQ (result->latencySamples, 64);
        EXPECT_EQ (result->tailSeconds, 0.5);
        ASSERT_EQ (result->asset.buffer.getNumSamples(), 5000 + 24000);
        EXPECT_EQ (peakIndex (result->asset.buffer, 0), 1234);
        EXPECT_EQ (peakIndex (result->asset.buffer, 1), 1234);
        EXPECT_FLOAT_EQ (result->asset.buffer.getSample (0, 1234), 1.0f);
        EXPECT_EQ (result->asset.buffer.getMagnitude (0, 29000 - 64, 64), 0.0f);
        EXPECT_EQ (result->asset.name, "impulse -> Veldranix Test Latency");
        // Analysed: the statistics describe the rendered audio.
        EXPECT_EQ (result->asset.stats.samples, 29000);
        EXPECT_NEAR (result->asset.stats.peakDb, 0.0f, 1.0e-3f);
    }

    // The slot's own instance was not touched by either render.
    EXPECT_FALSE (slot.instance->isNonRealtime());
    EXPECT_EQ (slot.instance->getSampleRate(), 48000.0);
}

TEST (OfflineRender, ALatencyPluginWithoutTailKeepsTheLastSamples)
{
    // With no tail at all, the last dry sample still comes out at its own index: the latency's
    // worth of extra input is rendered and taken off again.
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testLatencyBundle(), error)) << error;
    const auto dry = makeImpulseAsset (3000, 48000.0, 2999);

    const auto direct = slot.renderOffline (dry, nullptr, 0.0);
    const auto worker = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, nullptr, 0.0); });

    for (const auto* result : { &direct, &worker })
    {
        ASSERT_TRUE (result->error.isEmpty()) << result->error;
        EXPECT_EQ (result->latencySamples, 64);
        EXPECT_EQ (result->tailSeconds, 0.0);
        ASSERT_EQ (result->asset.buffer.getNumSamples(), 3000);
        EXPECT_FLOAT_EQ (result->asset.buffer.getSample (0, 2999), 1.0f);
        EXPECT_FLOAT_EQ (result->asset.buffer.getSample (1, 2999), 1.0f);
        EXPECT_EQ (result->asset.buffer.getMagnitude (0, 0, 2999), 0.0f);
    }

    // The fake instance reports a latency but does not delay: the loop still renders the extra
    // samples and keeps the dry length.
    FakePluginInstance fake (2, 2, 0.0, 100);
    OfflineRenderResult result;
    processOffline (fake, fakeDescription(), makeImpulseAsset (1000, 48000.0, 0), result, 512, 0.0);
    EXPECT_EQ (fake.processedSamples, 1536); // 1100 samples in blocks of 512
    EXPECT_EQ (result.asset.buffer.getNumSamples(), 1000);
}

TEST (OfflineRender, EchoTailsFollowThePluginReport)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testEchoBundle(), error)) << error;
    const auto dry = makeImpulseAsset (48000, 48000.0, 0, "kick");

    const struct
    {
        float choice; // normalised value of "Reported Tail": 3.5 s, 20 s, 0 s, infinite, NaN
        double expectedTail;
    } cases[] = { { 0.0f, 3.5 }, { 0.25f, 8.0 }, { 0.5f, 2.0 }, { 0.75f, 2.0 }, { 1.0f, 2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        ASSERT_TRUE (slot.setParameter ("Reported Tail", c.choice, error)) << error;
        juce::MemoryBlock state;
        ASSERT_TRUE (slot.captureState (state, error));

        const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
            [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 2.0); });
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.tailSeconds, c.expectedTail);
        EXPECT_EQ (result.asset.buffer.getNumSamples(), 48000 + (int) (48000 * c.expectedTail));

        // The echoes are in the WET: 100 ms apart, halving.
        EXPECT_NEAR (result.asset.buffer.getSample (0, 4800), 1.0f, 1.0e-6f);
        EXPECT_NEAR (result.asset.buffer.getSample (0, 9600), 0.5f, 1.0e-6f);
        EXPECT_NEAR (result.asset.buffer.getSample (1, 14400), 0.25f, 1.0e-6f);
    }

    // The tail reaches beyond the dry audio when the echo rings past its end.
    const auto late = makeImpulseAsset (4800, 48000.0, 4000);
    ASSERT_TRUE (slot.setParameter ("Reported Tail", 0.0f, error));
    const auto tailResult = slot.renderOffline (late, nullptr, 0.0);
    ASSERT_EQ (tailResult.asset.buffer.getNumSamples(), 4800 + 168000);
    EXPECT_NEAR (tailResult.asset.buffer.getSample (0, 8800), 1.0f, 1.0e-6f);
    EXPECT_GT (energy (tailResult.asset.buffer, 0, 4800, 172800), 1.0);
}

TEST (OfflineRender, CapturedStateRendersIdenticallyInAFreshSlot)
{
    HostedPlugin edited;
    juce::String error;
    ASSERT_TRUE (edited.loadFromFile (testGainBundle(), error)) << error;
    ASSERT_TRUE (edited.setParameter ("Gain", 0.75f, error)); // +12 dB
    juce::MemoryBlock state;
    ASSERT_TRUE (edited.captureState (state, error));

    const auto dry = makeSineAsset (20000, 44100.0, 440.0, 0.1f);
    const auto first = edited.renderOffline (dry, &state, 0.0);

    HostedPlugin fresh;
    ASSERT_TRUE (fresh.loadFromFile (testGainBundle(), error)) << error;
    const auto second = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (fresh.getDescription(), dry, &state, 0.0); });
    const auto defaults = fresh.renderOffline (dry, nullptr, 0.0);
    const juce::MemoryBlock emptyState;
    const auto emptyStateRender = fresh.renderOffline (dry, &emptyState, 0.0);

    ASSERT_TRUE (first.error.isEmpty() && second.error.isEmpty() && defaults.error.isEmpty());
    ASSERT_EQ (first.asset.buffer.getNumSamples(), 20000);
    ASSERT_EQ (second.asset.buffer.getNumSamples(), 20000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ (first.asset.buffer.getSample (ch, i), second.asset.buffer.getSample (ch, i)) << ch << " " << i;

    const auto expectedGain = juce::Decibels::decibelsToGain (12.0f);
    EXPECT_NEAR (first.asset.buffer.getMagnitude (0, 0, 20000), 0.1f * expectedGain, 1.0e-3f);
    // No state and an empty state both render the plug-in's defaults (0 dB).
    EXPECT_NEAR (defaults.asset.buffer.getMagnitude (0, 0, 20000), 0.1f, 1.0e-4f);
    EXPECT_NEAR (emptyStateRender.asset.buffer.getMagnitude (0, 0, 20000), 0.1f, 1.0e-4f);
    EXPECT_EQ (first.asset.sampleRate, 44100.0);
}

TEST (OfflineRender, InstancesLiveOnTheMessageThreadOnly)
{
    const auto messageThread = currentThreadId();
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testEchoBundle(), error)) << error;
    const auto description = slot.getDescription();
    readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);

    std::atomic<unsigned long long> workerThread { 0 };
    const auto dry = makeImpulseAsset (10000, 48000.0, 0);
    const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&]
        {
        workerThread = currentThreadId();
        return renderPluginOffline (description, dry, nullptr, 0.0);
    });
    ASSERT_TRUE (result.error.isEmpty()) << result.error;

    const auto calls = readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);
    SCOPED_TRACE (pluginLogText (calls));
    EXPECT_EQ (countCalls (calls, "construct"), 1);
    EXPECT_EQ (countCalls (calls, "prepare"), 1);
    EXPECT_GE (countCalls (calls, "release"), 1); // the plug-in's wrapper may add one of its own
    EXPECT_EQ (countCalls (calls, "destruct"), 1);
    EXPECT_EQ (countCalls (calls, "process"), 1);

    for (const auto& call : calls)
    {
        if (call.event == "process")
        {
            EXPECT_EQ (call.thread, workerThread.load());
        }
        else
        {
            EXPECT_EQ (call.thread, messageThread) << call.event;
        }
    }
}

TEST (OfflineRender, WaitsForTheMessageThreadAreBounded)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testEchoBundle(), error)) << error;
    const auto description = slot.getDescription();
    const auto dry = makeImpulseAsset (48000, 48000.0, 0);
    pumpMessages (50);
    readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);

    // The message thread does not dispatch at all: the creation request times out, the render
    // ends with an error, and the late request later creates nothing.
    {
        OfflineRenderResult result;
        std::thread worker ([&] { result = renderPluginOffline (description, dry, nullptr, 0.0, 300); });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        worker.join();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
        EXPECT_TRUE (result.error.isNotEmpty());
        EXPECT_EQ (result.asset.buffer.getNumSamples(), 0);

        pumpMessages (100);
        EXPECT_EQ (countCalls (readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true), "construct"), 0);
    }

    // The message thread serves the creation, then blocks in a join (as an owner's destructor
    // does) while the worker asks for the release: the worker gives up after its time-out, the
    // join returns, and the release runs on the message thread once it dispatches again.
    {
        const auto messageThread = currentThreadId();
        OfflineRenderResult result;
        std::thread worker ([&] { result = renderPluginOffline (description, dry, nullptr, 0.0, 300); });
        ASSERT_TRUE (pumpUntil (
            [&] { return countCalls (readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, false), "prepare") == 1; }));

        const auto start = juce::Time::getMillisecondCounterHiRes();
        worker.join();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.asset.buffer.getNumSamples(), 48000 + 168000);

        ASSERT_TRUE (pumpUntil (
            [&] { return countCalls (readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, false), "destruct") == 1; }));
        const auto calls = readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);
        SCOPED_TRACE (pluginLogText (calls));
        for (const auto& call : calls)
        {
            if (call.event != "process")
            {
                EXPECT_EQ (call.thread, messageThread) << call.event;
            }
        }
        EXPECT_GE (countCalls (calls, "release"), 1);
    }
}

// A render runs on an instance of its own, made from the slot's description and captured state: the slot goes away
// without waiting for the render, even while the render is stuck in its plug-in (the tests' blocking plug-in holds
// its first block for five seconds), and the render then ends whole, with the slot's state as captured (the echo's
// reported tail). How long the slot's end takes during a render is the hosting benchmark's measure.
TEST (OfflineRender, DestroyingASlotDuringARenderNeverWaitsForTheRender)
{
    struct Case
    {
        const char* what;
        juce::File bundle;
        const char* module;
        const char* reached; // the plug-in's event after which the slot goes away
        bool heldInBlock;    // the render is held in the plug-in's block when the slot goes
        float reportedTail;  // the echo's Reported Tail parameter (none: negative)
        int drySeconds;
        double tailSeconds;
    };
    const Case cases[] = {
        { "held in its block", juce::File (VELDRANIX_TEST_BLOCK_VST3), VELDRANIX_TEST_BLOCK_MODULE, "blocking", true,
          -1.0f, 1, 0.0 },
        // 20 s reported: 8 s rendered.
        { "with a captured tail", testEchoBundle(), VELDRANIX_TEST_ECHO_MODULE, "prepare", false, 0.25f, 10, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto slot = std::make_unique<HostedPlugin>();
        juce::String error;
        ASSERT_TRUE (slot->loadFromFile (c.bundle, error)) << error;
        if (c.reportedTail >= 0.0f)
        {
            ASSERT_TRUE (slot->setParameter ("Reported Tail", c.reportedTail, error));
        }
        juce::MemoryBlock state;
        ASSERT_TRUE (slot->captureState (state, error));
        const auto description = slot->getDescription();
        const auto dry = makeImpulseAsset (c.drySeconds * 48000, 48000.0, 0);
        readPluginCalls (c.module, true);

        std::atomic<bool> finished { false };
        OfflineRenderResult result;
        std::thread worker (
            [&]
            {
            result = renderPluginOffline (description, dry, &state, 0.0);
            finished = true;
        });

        // Once the render's own instance runs (or is held in its block), the slot it was made from goes away; held,
        // the render is still held there when the slot's end returns.
        ASSERT_TRUE (pumpUntil ([&] { return countCalls (readPluginCalls (c.module, false), c.reached) >= 1; }, 20000));
        slot.reset();
        if (c.heldInBlock)
        {
            EXPECT_EQ (countCalls (readPluginCalls (c.module, false), "unblocked"), 0)
                << "the slot's end waited for the render's block";
            EXPECT_FALSE (finished.load());
        }

        ASSERT_TRUE (pumpUntil ([&] { return finished.load(); }, 60000));
        worker.join();
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.tailSeconds, c.tailSeconds);
        EXPECT_EQ (result.asset.buffer.getNumSamples(), (int) ((c.drySeconds + c.tailSeconds) * 48000));
        // The render's instance goes on the message thread once it dispatches.
        pumpUntil ([&] { return countCalls (readPluginCalls (c.module, false), "destruct") >= 2; });
    }
}

TEST (OfflineRender, CancelStopsTheBlockLoopAndTheWaits)
{
    // In the block loop: stops at the next block, with a failed result.
    FakePluginInstance fake (2, 2, 0.0, 0);
    std::atomic<bool> cancel { false };
    fake.onBlock = [&] (int blocks)
    {
        if (blocks == 3)
            cancel = true;
    };
    OfflineRenderResult result;
    processOffline (fake, fakeDescription(), makeImpulseAsset (48000, 48000.0, 0), result, 512, 1.0, &cancel);
    EXPECT_EQ (fake.blockSizes.size(), (size_t) 3);
    EXPECT_EQ (result.error, renderCancelledError);
    EXPECT_EQ (result.asset.buffer.getNumSamples(), 0);
    EXPECT_TRUE (result.description.name.isEmpty());
    EXPECT_EQ (result.tailSeconds, 0.0);

    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testEchoBundle(), error)) << error;
    const auto description = slot.getDescription();
    const auto dry = makeImpulseAsset (10 * 48000, 48000.0, 0);
    pumpMessages (20);
    readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);

    // While waiting for the instance: the message thread does not dispatch, the cancel ends
    // the (20 s) wait at once, and the late request then creates nothing.
    {
        std::atomic<bool> stop { false };
        OfflineRenderResult waiting;
        std::thread worker ([&] { waiting = renderPluginOffline (description, dry, nullptr, 0.0, 20000, &stop); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        stop = true;
        worker.join();
        // (10 s tell the cancelled wait from the 20 s one on any machine.)
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
        EXPECT_EQ (waiting.error, renderCancelledError);
        pumpMessages (50);
        EXPECT_EQ (countCalls (readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true), "construct"), 0);
    }

    // Running: the owner sets the flag while the render is held in its plug-in's first block (the tests' blocking
    // plug-in holds it for five seconds) and joins without dispatching (as a destructor does). The render processes
    // no block after the held one: it ends cancelled, and its instance is released on the message thread afterwards.
    // How soon a running render ends after its cancel is the hosting benchmark's measure.
    {
        HostedPlugin blocking;
        ASSERT_TRUE (blocking.loadFromFile (juce::File (VELDRANIX_TEST_BLOCK_VST3), error)) << error;
        const auto blockingDescription = blocking.getDescription();
        pumpMessages (20);
        readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, true);

        const auto messageThread = currentThreadId();
        std::atomic<bool> stop { false };
        OfflineRenderResult running;
        std::thread worker ([&]
                            { running = renderPluginOffline (blockingDescription, dry, nullptr, 8.0, 20000, &stop); });
        ASSERT_TRUE (pumpUntil (
            [&] { return countCalls (readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, false), "blocking") == 1; }, 20000));
        stop = true;
        ASSERT_EQ (countCalls (readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, false), "unblocked"), 0)
            << "the flag came after the held block (the machine held the test for five seconds)";
        worker.join();
        EXPECT_EQ (running.error, renderCancelledError);
        EXPECT_EQ (running.asset.buffer.getNumSamples(), 0);

        ASSERT_TRUE (pumpUntil (
            [&] { return countCalls (readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, false), "destruct") == 1; }));
        for (const auto& call : readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, true))
        {
            if (call.event == "process" || call.event == "blocking" || call.event == "unblocked")
            {
                EXPECT_NE (call.thread, messageThread) << call.event;
            }
            else
            {
                EXPECT_EQ (call.thread, messageThread) << call.event;
            }
        }
    }
}

namespace
{
/** Loads ZamDelay (a mono plug-in) into the slot with the given time, full wet and no
    feedback, and captures its state. Its time parameter runs 1..8000 ms. */
void loadZamDelay (HostedPlugin& slot, float milliseconds, juce::MemoryBlock& state)
{
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (zamBundle ("ZamDelay"), error)) << error;
    ASSERT_TRUE (slot.setParameter ("Time", (milliseconds - 1.0f) / 7999.0f, error)) << error;
    ASSERT_TRUE (slot.setParameter ("Dry/Wet", 1.0f, error)) << error;
    ASSERT_TRUE (slot.setParameter ("Feedback", 0.0f, error)) << error;
    ASSERT_TRUE (slot.captureState (state, error));
}
} // namespace

TEST (OfflineRender, RealDelayPutsTheImpulseWhereItsTimeSays)
{
    // 250 ms, full wet so the delayed impulse is the only one.
    HostedPlugin slot;
    juce::MemoryBlock state;
    ASSERT_NO_FATAL_FAILURE (loadZamDelay (slot, 250.0f, state));

    const auto dry = makeImpulseAsset (48000, 48000.0, 1000);
    const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 1.0); });
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.asset.buffer.getNumSamples(), 96000);
    EXPECT_NEAR (peakIndex (result.asset.buffer, 0), 1000 + 12000, 2);
    EXPECT_GT (std::abs (result.asset.buffer.getSample (0, peakIndex (result.asset.buffer, 0))), 0.3f);
    EXPECT_LT (result.asset.buffer.getMagnitude (0, 0, 1000 + 11900), 0.05f);
}

TEST (OfflineRender, MonoPluginRendersBothChannelsOfAStereoDry)
{
    // ZamDelay has a mono main bus. A stereo WAV of independent noise on left (white) and
    // right (pink), read back from the file, rendered at 20 ms full wet: numpy's
    // cross-correlation of each WET channel with the same DRY channel must peak at 20 ms (960
    // samples; the plug-in's delay line adds 2), and the other channel must not correlate with it.
    HostedPlugin slot;
    juce::MemoryBlock state;
    ASSERT_NO_FATAL_FAILURE (loadZamDelay (slot, 20.0f, state));
    juce::String error;

    engine_test::ScratchFolder scratch;
    const auto noiseFile = scratch.file ("stereo_noise.wav");
    bool ok = false;
    const auto soxOutput =
        engine_test::run ({ "sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "24", noiseFile.getFullPathName(),
                            "synth", "1", "whitenoise", "pinknoise", "vol", "0.5" },
                          ok);
    ASSERT_TRUE (ok) << soxOutput;
    Asset dry;
    ASSERT_TRUE (loadAudioFileAsset (noiseFile, dry, error)) << error;

    const auto script = R"PY(
import sys, numpy as np
dry = np.fromfile(sys.argv[1], dtype=np.float32).reshape(2, -1).astype(np.float64)
wet = np.fromfile(sys.argv[2], dtype=np.float32).reshape(2, -1).astype(np.float64)
def peak(a, b):
    n = len(a) + len(b)
    c = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(a, n)), n)
    lag = int(np.argmax(np.abs(c)))
    return lag, np.abs(c[lag]) / np.sqrt(np.sum(a * a) * np.sum(b * b))
for ch in (0, 1):
    lag, rho = peak(dry[ch], wet[ch])
    _, cross = peak(dry[1 - ch], wet[ch])
    print(lag, '%.3f' % rho, '%.3f' % cross)
)PY";

    auto check = [&] (const OfflineRenderResult& result)
    {
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.channelMode, "dual_mono");
        const auto write = [&scratch] (const juce::String& name, const juce::AudioBuffer<float>& buffer, int length)
        {
            juce::FileOutputStream out (scratch.file (name));
            for (int ch = 0; ch < 2; ++ch)
                out.write (buffer.getReadPointer (ch), sizeof (float) * (size_t) length);
        };
        scratch.file ("dry.f32").deleteFile();
        scratch.file ("wet.f32").deleteFile();
        write ("dry.f32", dry.buffer, dry.buffer.getNumSamples());
        write ("wet.f32", result.asset.buffer, dry.buffer.getNumSamples());
        bool ran = false;
        const auto output = engine_test::runPython (
            script, { scratch.file ("dry.f32").getFullPathName(), scratch.file ("wet.f32").getFullPathName() }, ran);
        ASSERT_TRUE (ran) << output;
        const auto lines = juce::StringArray::fromLines (output.trim());
        ASSERT_EQ (lines.size(), 2) << output;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto v = juce::StringArray::fromTokens (lines[ch], " ", "");
            EXPECT_NEAR (v[0].getIntValue(), 960, 3) << "channel " << ch << ": " << output;
            EXPECT_GT (v[1].getDoubleValue(), 0.5) << "channel " << ch << ": " << output;
            EXPECT_LT (v[2].getDoubleValue(), 0.1) << "channel " << ch << ": " << output;
        }
    };

    // From a worker (instances made on the message thread) and on the message thread itself.
    check (runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 0.5); }));
    check (slot.renderOffline (dry, &state, 0.5));

    // A plug-in with stereo buses is fed as before.
    HostedPlugin gain;
    ASSERT_TRUE (gain.loadFromFile (testGainBundle(), error)) << error;
    const auto stereo = gain.renderOffline (dry, nullptr, 0.0);
    ASSERT_TRUE (stereo.error.isEmpty()) << stereo.error;
    EXPECT_EQ (stereo.channelMode, "stereo");
}

// A pure delay is no level change: sox pink noise through ZamDelay (20 ms, no feedback, full wet, its low-pass
// filter opened) rendered with a 1 s tail overlays its dry spectrum within 0.5 dB on average over 100 Hz - 10 kHz,
// although the WET is half as long again as the DRY (its tail is silence).
TEST (OfflineRender, RealDelayWithATailOverlaysItsDrySpectrum)
{
    HostedPlugin slot;
    juce::MemoryBlock state;
    ASSERT_NO_FATAL_FAILURE (loadZamDelay (slot, 20.0f, state));
    juce::String error;
    ASSERT_TRUE (slot.setParameter ("LPF", 1.0f, error))
        << error; // its low-pass filter out of the way (6 kHz by default)
    ASSERT_TRUE (slot.captureState (state, error)) << error;

    engine_test::ScratchFolder scratch;
    const auto pinkFile = scratch.file ("pink.wav");
    ASSERT_TRUE (engine_test::soxCreate (pinkFile, { "-r", "48000", "-c", "2", "-b", "24" },
                                         { "synth", "2", "pinknoise", "vol", "0.5" }));
    Asset dry;
    ASSERT_TRUE (loadAudioFileAsset (pinkFile, dry, error)) << error;

    const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 1.0); });
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.asset.buffer.getNumSamples(), 3 * 48000);
    ASSERT_EQ (result.asset.spectrum.size(), 2200u);
    ASSERT_EQ (dry.spectrum.size(), 2200u);

    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < dry.spectrum.size(); ++i)
        if (dry.spectrum[i].x >= 100.0f && dry.spectrum[i].x <= 10000.0f)
        {
            sum += result.asset.spectrum[i].y - dry.spectrum[i].y;
            ++count;
        }
    EXPECT_NEAR (sum / count, 0.0, 0.5);
}

// A plug-in's float output keeps a tail far below hearing for as long as the render runs: the WET is measured over
// the span of the DRY it was rendered from, so an impulse (0.5 at 0.1 s in 2 s of 24-bit WAV, rendered with a 1 s
// tail) through ZamEQ2 (+12 dB at 1 kHz) reads numpy's gain at 100 Hz, 1 kHz and 10 kHz, and through ZamVerb (as it
// loads) numpy's energy ratio per octave band, within 0.5 dB; the reverberation gets no harmonic labels.
TEST (OfflineRender, RealRendersOfAnImpulseReadTheirGainAgainstTheDry)
{
    engine_test::ScratchFolder scratch;
    juce::AudioBuffer<float> samples (1, 96000);
    samples.clear();
    samples.setSample (0, 4800, 0.5f);
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("impulse.f32"), samples));
    bool ok = false;
    const auto made = engine_test::run ({ "sox", "-t", "f32", "-r", "48000", "-c", "1",
                                          scratch.file ("impulse.f32").getFullPathName(), "-b", "24",
                                          scratch.file ("impulse.wav").getFullPathName() },
                                        ok);
    ASSERT_TRUE (ok) << made;
    Asset dry;
    juce::String error;
    ASSERT_TRUE (loadAudioFileAsset (scratch.file ("impulse.wav"), dry, error)) << error;

    struct Case
    {
        const char* bundle;
        std::vector<std::pair<const char*, float>> parameters;
        const char* shows; // the text the first parameter shows
        bool filter;       // compared at single frequencies, else per octave band
    };
    const Case cases[] = {
        // Boost/Cut 1 runs -50..20 dB, Frequency 1 20..14000 Hz, both linear in their normalised values.
        { "ZamEQ2", { { "Boost/Cut 1", 62.0f / 70.0f }, { "Frequency 1", 980.0f / 13980.0f } }, "12", true },
        { "ZamVerb", {}, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle);
        HostedPlugin slot;
        ASSERT_TRUE (slot.loadFromFile (zamBundle (c.bundle), error)) << error;
        for (const auto& [name, value] : c.parameters)
            ASSERT_TRUE (slot.setParameter (name, value, error)) << error;
        for (const auto& p : slot.getParameters())
        {
            if (! c.parameters.empty() && p.name == c.parameters.front().first)
            {
                EXPECT_NEAR (p.displayValue.getDoubleValue(), juce::String (c.shows).getDoubleValue(), 0.05)
                    << p.displayValue;
            }
            else if (c.parameters.size() > 1 && p.name == c.parameters[1].first)
            {
                EXPECT_NEAR (p.displayValue.getDoubleValue(), 1000.0, 5.0) << p.displayValue;
            }
        }
        juce::MemoryBlock state;
        ASSERT_TRUE (slot.captureState (state, error)) << error;

        const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
            [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 1.0); });
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const auto& wet = result.asset;
        ASSERT_EQ (wet.spectrum.size(), 2200u);

        engine_test::expectRenderTruth (dry, wet, c.filter);

        // a reverberation impulse response is noise-like: no harmonic labels
        if (! c.filter)
        {
            EXPECT_TRUE (wet.harmonicPeaks.empty()) << wet.harmonicPeaks.size() << " harmonic labels";
        }
    }
}

TEST (OfflineRender, RealReverbTailIsInTheWet)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (zamBundle ("ZamVerb"), error)) << error;
    juce::MemoryBlock state;
    ASSERT_TRUE (slot.captureState (state, error));

    const auto dry = makeImpulseAsset (24000, 48000.0, 23000, "click");
    const auto result = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 2.0); });
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.asset.buffer.getNumSamples(), 24000 + 96000);
    EXPECT_EQ (result.asset.name, "click -> ZamVerb");

    // Reverberant energy continues after the dry audio ends, and decays.
    const auto early = energy (result.asset.buffer, 0, 24000, 36000);
    const auto late = energy (result.asset.buffer, 0, 96000, 120000);
    EXPECT_GT (early, 1.0e-6);
    EXPECT_LT (late, early);
    EXPECT_TRUE (result.asset.reverbSpace.valid);
}

TEST (OfflineRender, RealCompressorReducesALoudSine)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (zamBundle ("ZamComp"), error)) << error;
    const auto dry = makeSineAsset (48000, 48000.0, 1000.0, 0.5f);

    const auto neutral = slot.renderOffline (dry, nullptr, 0.0);
    ASSERT_TRUE (neutral.error.isEmpty()) << neutral.error;

    ASSERT_TRUE (slot.setParameter ("Threshold", 0.5f, error)) << error; // well below the sine
    ASSERT_TRUE (slot.setParameter ("Ratio", 1.0f, error)) << error;
    juce::MemoryBlock state;
    ASSERT_TRUE (slot.captureState (state, error));
    const auto compressed = runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 0.0); });
    ASSERT_TRUE (compressed.error.isEmpty()) << compressed.error;

    const auto level = [] (const OfflineRenderResult& r) { return r.asset.buffer.getRMSLevel (0, 24000, 24000); };
    EXPECT_GT (level (neutral), 0.2f);
    EXPECT_LT (level (compressed), level (neutral) * 0.5f);
}

TEST (OfflineRender, DryIsReadInPlaceWithTheBytesOfItsStereoCopy)
{
    // The render reads the dry audio where it is; it must give exactly what rendering an explicit
    // stereo copy (first channel left, second or only channel right) gives, for every channel
    // count and every way the plug-in is fed.
    const auto dryWith = [] (int channels, bool silent)
    {
        Asset dry;
        dry.name = "dry";
        dry.sampleRate = 48000.0;
        dry.buffer.setSize (channels, 3000);
        if (silent)
        {
            dry.buffer.clear();
            return dry;
        }
        juce::Random random (channels);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 3000; ++i)
                dry.buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * (float) (ch + 1) * 0.3f);
        return dry;
    };
    const auto stereoCopyOf = [] (const Asset& dry)
    {
        auto copy = dry;
        copy.buffer = toStereo (dry.buffer);
        return copy;
    };
    const auto sameBytes = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples())
                != 0)
                return false;
        return true;
    };

    struct DryCase
    {
        int channels;
        bool silent;
    };
    const DryCase dryCases[] = { { 1, false }, { 2, false }, { 3, false }, { 2, true } };

    // In-process plug-ins: stereo, one input summed from both sides, and one instance per side.
    struct FakeCase
    {
        const char* name;
        int inputs, outputs;
        bool rightInstance;
        juce::String mode;
    };
    const FakeCase fakeCases[] = {
        { "stereo", 2, 2, false, "stereo" },
        { "mono input", 1, 2, false, "mono_input_sum" },
        { "dual mono", 1, 1, true, "dual_mono" },
    };

    for (const auto& d : dryCases)
    {
        const auto dry = dryWith (d.channels, d.silent);
        const auto copy = stereoCopyOf (dry);

        for (const auto& f : fakeCases)
        {
            SCOPED_TRACE (juce::String (f.name) + ", " + juce::String (d.channels) + " channels"
                          + (d.silent ? ", silent" : ""));
            FakePluginInstance inPlace (f.inputs, f.outputs, 0.0, 0), inPlaceRight (f.inputs, f.outputs, 0.0, 0);
            FakePluginInstance fromCopy (f.inputs, f.outputs, 0.0, 0), fromCopyRight (f.inputs, f.outputs, 0.0, 0);
            OfflineRenderResult a, b;
            processOffline (inPlace, fakeDescription(), dry, a, 512, 0.01, nullptr,
                            f.rightInstance ? &inPlaceRight : nullptr);
            processOffline (fromCopy, fakeDescription(), copy, b, 512, 0.01, nullptr,
                            f.rightInstance ? &fromCopyRight : nullptr);
            EXPECT_EQ (a.channelMode, f.mode);
            EXPECT_EQ (a.asset.buffer.getNumSamples(), 3000 + 480);
            EXPECT_TRUE (sameBytes (a.asset.buffer, b.asset.buffer));
        }

        // Real plug-ins: the stereo test gain and ZamComp, whose mono buses render one instance per side.
        for (const auto& bundle : { testGainBundle(), zamBundle ("ZamComp") })
        {
            SCOPED_TRACE (bundle.getFileName() + ", " + juce::String (d.channels) + " channels"
                          + (d.silent ? ", silent" : ""));
            HostedPlugin slot;
            juce::String error;
            ASSERT_TRUE (slot.loadFromFile (bundle, error)) << error;
            const auto a = slot.renderOffline (dry, nullptr, 0.05);
            const auto b = slot.renderOffline (copy, nullptr, 0.05);
            ASSERT_TRUE (a.error.isEmpty()) << a.error;
            EXPECT_TRUE (sameBytes (a.asset.buffer, b.asset.buffer));
            EXPECT_GT (a.asset.buffer.getNumSamples(), 3000);
        }
    }
}

namespace
{
/** Runs a render on a worker after the message loop has been told to quit (so that nothing
    can be posted any more, as during shutdown) and exits 0 when it came back in bounded time
    with the expected outcome, 2 when it hung. quitAfterCreation: quit only once the render's
    instance exists, so that the release is what cannot be posted. */
[[noreturn]] void renderAfterQuitAndExit (bool quitAfterCreation)
{
    HostedPlugin slot;
    juce::String error;
    if (! slot.loadFromFile (testEchoBundle(), error))
        std::_Exit (3);
    const auto description = slot.getDescription();
    const auto dry = makeImpulseAsset (48000, 48000.0, 0);
    readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, true);

    if (! quitAfterCreation)
        juce::MessageManager::getInstance()->stopDispatchLoop();

    std::atomic<bool> finished { false };
    OfflineRenderResult result;
    std::thread worker (
        [&]
        {
        result = renderPluginOffline (description, dry, nullptr, 0.0, 500);
        finished = true;
    });

    if (quitAfterCreation)
    {
        const auto created = []
        { return countCalls (readPluginCalls (VELDRANIX_TEST_ECHO_MODULE, false), "prepare") == 1; };
        for (int i = 0; i < 2000 && ! created(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (! created())
            std::_Exit (4);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    for (int i = 0; i < 1000 && ! finished; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (! finished)
        std::_Exit (2);
    worker.join();

    const bool expected = quitAfterCreation
                              ? result.error.isEmpty() && result.asset.buffer.getNumSamples() == 48000 + 168000
                              : result.error.isNotEmpty() && result.asset.buffer.getNumSamples() == 0;
    std::_Exit (expected ? 0 : 1);
}
} // namespace

TEST (OfflineRenderShutdown, RenderEndsWhenNothingCanBePosted)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (renderAfterQuitAndExit (false), ::testing::ExitedWithCode (0), "");
    EXPECT_EXIT (renderAfterQuitAndExit (true), ::testing::ExitedWithCode (0), "");
}

namespace
{
/** What this process writes to its standard error (file descriptor 2) while the work runs. */
juce::String standardErrorDuring (const std::function<void()>& work)
{
    const auto file = juce::File::createTempFile (".stderr");
    std::fflush (stderr);
    const auto saved = ::dup (2);
    const auto target = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || target < 0)
        return "standard error could not be captured";
    ::dup2 (target, 2);
    ::close (target);
    work();
    std::fflush (stderr);
    ::dup2 (saved, 2);
    ::close (saved);
    const auto text = file.loadFileAsString();
    file.deleteFile();
    return text;
}

int linesContaining (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (text))
        count += line.contains (part) ? 1 : 0;
    return count;
}
} // namespace

// ZamVerb rebuilds its convolution whenever its rate or block size changes, and says so on standard error when it
// resamples its 48 kHz impulse responses for another rate ("samplerate mismatch"). The framework gives every new VST3
// instance 44.1 kHz and 1024 samples before a host can set it up; beyond that, a slot loaded for a 48 kHz render, a
// parameter set, the state captured and the render through a fresh instance run the plug-in at 48 kHz only: they print
// exactly what making two instances, setting each up once at 48 kHz and running it prints.
TEST (OfflineRender, ARenderAtTheReverbsOwnRateSetsItUpForNoOtherRate)
{
    if (! zamBundle ("ZamVerb").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    // The module and the plug-in's first instance in this process are the plug-in's own business (it sets them up
    // for 44.1 kHz until a host says otherwise).
    HostedPlugin warm;
    juce::String error;
    ASSERT_TRUE (warm.loadFromFile (zamBundle ("ZamVerb"), error)) << error;
    const auto description = warm.getDescription();
    warm.unload();

    // The least a host does: make an instance, set it up once at 48 kHz and run it.
    const auto creation = standardErrorDuring (
        [&]
        {
        for (int i = 0; i < 2; ++i)
        {
            juce::String ignored;
            auto bare = warm.formatManager.createPluginInstance (description, 48000.0, 512, ignored);
            ASSERT_NE (bare, nullptr) << ignored;
            bare->prepareToPlay (48000.0, offlineRenderBlockSize);
            juce::AudioBuffer<float> silence (2, offlineRenderBlockSize);
            silence.clear();
            juce::MidiBuffer midi;
            bare->processBlock (silence, midi);
            releasePluginInstance (bare);
        }
    });

    const auto dry = makeImpulseAsset (24000, 48000.0, 2400, "click");
    OfflineRenderResult result;
    const auto slotRun = standardErrorDuring (
        [&]
        {
        HostedPlugin slot;
        slot.setProcessingSetUp (48000.0, offlineRenderBlockSize);
        ASSERT_TRUE (slot.loadDescribed (description, error)) << error;
        ASSERT_TRUE (slot.setParameter ("Room", 0.5f, error)) << error;
        juce::MemoryBlock state;
        ASSERT_TRUE (slot.captureState (state, error)) << error;
        result = slot.renderOffline (dry, &state, 0.5);
    });
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (linesContaining (slotRun, "samplerate mismatch"), linesContaining (creation, "samplerate mismatch"))
        << "making two instances:\n"
        << creation << "a slot's load, parameter, state and render:\n"
        << slotRun;
    EXPECT_GT (energy (result.asset.buffer, 0, 2400, 24000), 1.0e-6);
}
