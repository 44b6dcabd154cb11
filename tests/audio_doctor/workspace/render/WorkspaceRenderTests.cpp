// The workspace's background render, driven without a window: the test's main thread is the
// message thread and pumps it while the render thread works.

#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/state/WorkspaceExport.h"
#include "audio_doctor/workspace/state/WorkspaceRenderer.h"
#include "audio_doctor/workspace/state/WorkspaceTask.h"
#include "platform/WorkerThread.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/common/WavFileWriting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
juce::File testBlockBundle() { return juce::File (VELDRANIX_TEST_BLOCK_VST3); }

/** Stereo noise (seeded), or a constant per channel when level is given as dc. */
std::unique_ptr<Asset> noiseAsset (const juce::String& name, double seconds, double rate = 48000.0, int seed = 1)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->sourcePath = "/audio/" + name + ".wav";
    asset->sampleRate = rate;
    const auto length = (int) std::lround (seconds * rate);
    asset->buffer.setSize (2, length);
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            asset->buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
    asset->analyse();
    return asset;
}

std::unique_ptr<Asset> constantAsset (const juce::String& name, double seconds, float value, int channels,
                                      double rate = 48000.0)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->sampleRate = rate;
    asset->buffer.setSize (channels, (int) std::lround (seconds * rate));
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::fill (asset->buffer.getWritePointer (channel), value,
                                           asset->buffer.getNumSamples());
    asset->analyse();
    return asset;
}

/** A workspace state with its renderer, the status line kept as text. */
struct RenderHarness
{
    AudioDoctorWorkspaceState state;
    std::unique_ptr<WorkspaceRenderer> renderer = std::make_unique<WorkspaceRenderer> (state);
    juce::String status;
    int changes = 0;

    RenderHarness() { wire (*renderer); }

    void wire (WorkspaceRenderer& r)
    {
        r.onStatus = [this] (const juce::String& text) { status = text; };
        r.onStateChanged = [this] { ++changes; };
    }

    void loadPlugin (int slot, const juce::File& bundle)
    {
        juce::String error;
        ASSERT_TRUE (state.hostedPlugins[(size_t) slot].loadFromFile (bundle, error)) << error;
    }

    /** Starts a render and pumps until its completion was handled. */
    bool render (int slot, int timeoutMs = 60000)
    {
        renderer->renderPluginSlot (slot);
        return pumpUntil ([this] { return ! renderer->isBusy(); }, timeoutMs);
    }

    const Asset* wet (int slot) const { return state.sources[(size_t) wetSlotOf ((PluginSlot) slot)].get(); }
};

void expectSameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float scale = 1.0f,
                      float tolerance = 0.0f)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (channel, i) * scale - b.getSample (channel, i)) > tolerance)
            {
                ADD_FAILURE() << "sample " << i << " of channel " << channel << ": " << a.getSample (channel, i) * scale
                              << " vs " << b.getSample (channel, i);
                return;
            }
}

bool pluginLogHas (const char* event)
{
    return countCalls (readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, false), event) > 0;
}

/** Aborts the whole test program when a step takes far longer than it may (a hang). */
struct Watchdog
{
    explicit Watchdog (int seconds)
        : thread (
            [this, seconds]
            {
        std::unique_lock<std::mutex> lock (mutex);
        if (! done.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
        {
            std::fprintf (stderr, "watchdog: the workspace did not let go of its render in time\n");
            std::abort();
        }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

//==============================================================================
TEST (WorkspaceRender, RendersTheRoutedDryWithLatencyCompensated)
{
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 1.0);

    h.renderer->renderPluginSlot (pluginA);
    EXPECT_EQ (h.status, "Rendering Plugin A from DRY A...");
    EXPECT_TRUE (h.renderer->isBusy());
    EXPECT_FALSE (h.state.computeButtonStates().render[pluginA]);

    ASSERT_TRUE (pumpUntil ([&] { return ! h.renderer->isBusy(); }, 60000));
    EXPECT_EQ (h.status, "Rendered Wet A from DRY A: Veldranix Test Latency | latency compensated 64 samples");

    const auto* wet = h.wet (pluginA);
    ASSERT_NE (wet, nullptr);
    EXPECT_EQ (wet->name, "kick -> Veldranix Test Latency");
    // The dry second plus the 2 s fallback tail of a plug-in that is no time-based effect.
    EXPECT_EQ (wet->buffer.getNumSamples(), 48000 + 2 * 48000);
    juce::AudioBuffer<float> head (2, 48000);
    for (int channel = 0; channel < 2; ++channel)
        head.copyFrom (channel, 0, wet->buffer, channel, 0, 48000);
    expectSameAudio (h.state.sources[dryA]->buffer, head);

    ASSERT_NE (h.state.renderReferences[pluginA], nullptr);
    expectSameAudio (h.state.sources[dryA]->buffer, h.state.renderReferences[pluginA]->buffer);
    EXPECT_TRUE (h.state.rendered[pluginA]);
    EXPECT_EQ (h.state.renderLatencySamples[pluginA], 64);
    EXPECT_EQ (h.state.renderTailSeconds[pluginA], 2.0);
    EXPECT_EQ (h.state.renderedDescriptions[pluginA].name, "Veldranix Test Latency");
    EXPECT_FALSE (wet->groupDelay.empty()); // compared with its reference
    EXPECT_TRUE (h.state.computeButtonStates().render[pluginA]);
}

TEST (WorkspaceRender, AWetThatNoDisplayShowsIsSaidToBeReadyWithHowToShowIt)
{
    // DRY A, B and C on display: the render changes no chart, so the status says where the WET went.
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 1.0);
    h.state.sources[dryB] = noiseAsset ("snare", 1.0, 48000.0, 2);
    h.state.sources[dryC] = noiseAsset ("hat", 1.0, 48000.0, 3);
    h.state.displaySlots = { dryA, dryB, dryC };

    ASSERT_TRUE (h.render (pluginA));
    EXPECT_EQ (h.status,
               "Rendered Wet A from DRY A: Veldranix Test Latency | latency compensated 64 samples | WET A is "
               "ready but not displayed: show it at Display 2 or 3 (Bus button)");
    ASSERT_NE (h.wet (pluginA), nullptr);
    ASSERT_FALSE (h.wet (pluginA)->groupDelay.empty());

    // The Group Delay chart, which has no curve at display positions 2 and 3, says the same instead of asking
    // for a render.
    const auto inputs = AnalysisChartInputs::fromState (h.state, AnalysisViewZoom());
    EXPECT_EQ (inputs.undisplayedGroupDelayWets, juce::StringArray ("WET A"));
    EXPECT_EQ (AnalysisCharts::groupDelayMessage (inputs.undisplayedGroupDelayWets),
               "WET A is ready. Show it at Display 2 or 3 (Bus button) to see its group delay.");
    EXPECT_EQ (AnalysisCharts::groupDelayMessage ({}), "Load matching Dry/Wet or render a plugin to show group delay.");

    // Shown at display position 2 it is no longer announced; at position 1 (the reference) it still is.
    h.state.displaySlots = { dryA, wetA, dryC };
    EXPECT_TRUE (AnalysisChartInputs::fromState (h.state, AnalysisViewZoom()).undisplayedGroupDelayWets.isEmpty());
    h.state.displaySlots = { wetA, dryB, dryC };
    EXPECT_EQ (AnalysisChartInputs::fromState (h.state, AnalysisViewZoom()).undisplayedGroupDelayWets,
               juce::StringArray ("WET A"));
    ASSERT_TRUE (h.render (pluginA));
    EXPECT_TRUE (h.status.endsWith ("latency compensated 64 samples")) << h.status;
}

TEST (WorkspaceRender, OutputGainScalesTheWetAndShowsInTheStatus)
{
    RenderHarness h;
    h.loadPlugin (pluginB, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("snare", 0.5);

    ASSERT_TRUE (h.render (pluginB));
    const auto unity = *h.wet (pluginB);

    ASSERT_TRUE (h.state.setOutputGain (pluginB, 6.0));
    EXPECT_EQ (h.wet (pluginB), nullptr); // the gain change forgot the old WET
    ASSERT_TRUE (h.render (pluginB));
    EXPECT_EQ (h.status,
               "Rendered Wet B from DRY A: Veldranix Test Latency | output gain +6.0 dB | latency compensated "
               "64 samples");
    const auto factor = (float) std::pow (10.0, 0.3);
    EXPECT_NEAR (factor, 1.99526f, 1e-5f);
    expectSameAudio (unity.buffer, h.wet (pluginB)->buffer, factor, 1e-6f);
    EXPECT_NEAR (h.wet (pluginB)->stats.peakDb - unity.stats.peakDb, 6.0, 0.01); // analysed again

    // Below a thousandth of a dB nothing is applied and the status has no gain part.
    h.state.outputGainDb[pluginB] = 0.0005;
    ASSERT_TRUE (h.render (pluginB));
    EXPECT_EQ (h.status, "Rendered Wet B from DRY A: Veldranix Test Latency | latency compensated 64 samples");
    expectSameAudio (unity.buffer, h.wet (pluginB)->buffer);
}

TEST (WorkspaceRender, MixModeAveragesTheRoutedDrys)
{
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = constantAsset ("one", 1.0, 0.2f, 2);
    h.state.sources[dryB] = constantAsset ("three", 3.0, 0.4f, 1); // one channel feeds both
    h.state.setRoutingMode (true);
    h.state.applyRouteChange (pluginA, dryB, true);

    ASSERT_TRUE (h.render (pluginA));
    EXPECT_EQ (h.status, "Rendered Wet A from DRY A+DRY B: Veldranix Test Latency | latency compensated 64 samples");

    const auto* reference = h.state.renderReferences[pluginA].get();
    ASSERT_NE (reference, nullptr);
    EXPECT_EQ (reference->name, "Plugin A input DRY A+DRY B");
    EXPECT_EQ (reference->sourcePath, "mixed:DRY A+DRY B");
    ASSERT_EQ (reference->buffer.getNumSamples(), 3 * 48000);
    ASSERT_EQ (reference->buffer.getNumChannels(), 2);

    // 1 s + 3 s give 3 s: both at half level for the first second, then DRY B alone at half level.
    const auto* wet = h.wet (pluginA);
    ASSERT_NE (wet, nullptr);
    EXPECT_EQ (wet->buffer.getNumSamples(), 3 * 48000 + 2 * 48000);
    for (const auto& [index, expected] : { std::pair<int, float> { 0, 0.3f },
                                           { 47999, 0.3f },
                                           { 48000, 0.2f },
                                           { 3 * 48000 - 1, 0.2f },
                                           { 3 * 48000, 0.0f } })
        for (int channel = 0; channel < 2; ++channel)
        {
            if (index < reference->buffer.getNumSamples())
            {
                EXPECT_NEAR (reference->buffer.getSample (channel, index), expected, 1e-6f) << index;
            }
            EXPECT_NEAR (wet->buffer.getSample (channel, index), expected, 1e-6f) << index;
        }
}

TEST (WorkspaceRender, InputsThatCannotRender)
{
    struct Case
    {
        const char* what;
        double rateB;
        bool loadA, loadB;
        std::array<bool, 3> rowB;
        const char* error; // empty: the input is prepared
    };
    const Case cases[] = {
        { "rates 1 Hz apart mix", 44100.5, true, true, { true, true, false }, "" },
        { "44.1 and 48 kHz",
          48000.0,
          true,
          true,
          { true, true, false },
          "Multi-input render currently requires matching sample rates." },
        { "only an empty DRY routed",
          44100.0,
          true,
          false,
          { false, true, false },
          "Load at least one routed DRY source before Render B." },
        { "nothing routed",
          44100.0,
          true,
          true,
          { false, false, false },
          "Load at least one routed DRY source before Render B." },
        { "an empty DRY is skipped", 44100.0, false, true, { true, true, false }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderHarness h;
        if (c.loadA)
            h.state.sources[dryA] = constantAsset ("a", 0.1, 0.1f, 2, 44100.0);
        if (c.loadB)
            h.state.sources[dryB] = constantAsset ("b", 0.1, 0.1f, 2, c.rateB);
        h.state.routing.mixMode = true;
        h.state.routing.routes[pluginB] = c.rowB;
        h.state.hostedPlugins[pluginB].loaded = true; // loaded, but never started: the input fails first

        std::unique_ptr<Asset> input;
        juce::String error;
        EXPECT_EQ (h.renderer->prepareRenderInput (pluginB, input, error), juce::String (c.error).isEmpty());
        EXPECT_EQ (error, c.error);

        if (juce::String (c.error).isNotEmpty())
        {
            h.renderer->renderPluginSlot (pluginB);
            EXPECT_EQ (h.status, c.error);
            EXPECT_FALSE (h.renderer->isBusy());
        }
    }
}

//==============================================================================
namespace
{
/** A renderer whose worker cannot be started, as when the system has no threads left. */
struct NoThreadRenderer : WorkspaceRenderer
{
    using WorkspaceRenderer::WorkspaceRenderer;
    std::thread startWorker (std::function<void()>) override
    {
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
    }
};

/** A renderer whose worker drops its job without running it: the job's promise is broken. */
struct DroppingRenderer : WorkspaceRenderer
{
    using WorkspaceRenderer::WorkspaceRenderer;
    std::thread startWorker (std::function<void()> body) override
    {
        return std::thread ([dropped = std::move (body)]() mutable { dropped = nullptr; });
    }
};
} // namespace

TEST (WorkspaceRender, RequestsThatCannotStartSayWhy)
{
    RenderHarness h;
    h.state.sources[dryA] = noiseAsset ("kick", 0.5);

    // No plug-in in the slot.
    h.renderer->renderPluginSlot (pluginC);
    EXPECT_EQ (h.status, "Render C was not started: Plugin C is empty. Choose a VST3 plugin for slot C first.");

    // A second request while the first runs; after the completion the next one starts again.
    h.loadPlugin (pluginA, testLatencyBundle());
    h.loadPlugin (pluginC, testGainBundle());
    h.renderer->renderPluginSlot (pluginA);
    h.renderer->renderPluginSlot (pluginC);
    EXPECT_EQ (h.status, "Render C was not started: Plugin A is still rendering. Press Render C again when it has "
                         "finished.");
    ASSERT_TRUE (pumpUntil ([&] { return ! h.renderer->isBusy(); }, 60000));
    EXPECT_NE (h.wet (pluginA), nullptr);
    EXPECT_EQ (h.wet (pluginC), nullptr);
    ASSERT_TRUE (h.render (pluginC));
    EXPECT_TRUE (h.status.startsWith ("Rendered Wet C from DRY A: Veldranix Test Gain")) << h.status.toStdString();

    // A worker that cannot be started leaves the workspace idle and says so.
    NoThreadRenderer noThread (h.state);
    h.wire (noThread);
    const auto* before = h.wet (pluginA);
    noThread.renderPluginSlot (pluginA);
    EXPECT_FALSE (noThread.isBusy());
    EXPECT_TRUE (h.status.startsWith ("Render A could not start: ")) << h.status.toStdString();
    EXPECT_EQ (h.wet (pluginA), before);
    EXPECT_TRUE (h.state.computeButtonStates().render[pluginA]);
}

TEST (WorkspaceRender, AFailedRenderKeepsThePreviousWet)
{
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 0.5);
    ASSERT_TRUE (h.render (pluginA));
    const auto* previous = h.wet (pluginA);

    // The bundle went away: no instance can be made for the render.
    h.state.hostedPlugins[pluginA].description.fileOrIdentifier = "/nonexistent/Gone.vst3";
    ASSERT_TRUE (h.render (pluginA));
    // The engine's text, or the framework's own reason.
    EXPECT_TRUE (h.status.startsWith ("Plugin instance creation failed")
                 || h.status == "No compatible plug-in format exists for this plug-in")
        << h.status.toStdString();
    EXPECT_EQ (h.wet (pluginA), previous);
    EXPECT_TRUE (h.state.rendered[pluginA]);
    EXPECT_FALSE (h.renderer->isBusy());
}

TEST (WorkspaceRender, ACancelPressedAfterTheRenderEndedButBeforeItsResultWasTakenHolds)
{
    // The render thread has finished and posted its result, but the message thread has not taken it yet: the
    // window still shows the render as running and the user presses Cancel. The cancel holds.
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 0.25);
    bool resultPosted = false;
    h.renderer->shouldHoldCompletions = [&resultPosted]
    {
        resultPosted = true;
        return true;
    };

    h.renderer->renderPluginSlot (pluginA);
    ASSERT_TRUE (pumpUntil ([&] { return resultPosted; }, 60000));
    ASSERT_TRUE (h.renderer->isBusy());
    h.renderer->cancelRender();

    h.renderer->shouldHoldCompletions = nullptr;
    h.renderer->releaseHeldCompletions();
    EXPECT_FALSE (h.renderer->isBusy());
    EXPECT_EQ (h.status, "Render A cancelled. WET A is unchanged.");
    EXPECT_EQ (h.wet (pluginA), nullptr);
    EXPECT_FALSE (h.state.rendered[pluginA]);
}

TEST (WorkspaceRender, AResultWhoseInputsChangedIsDropped)
{
    struct Case
    {
        const char* what;
        std::function<void (AudioDoctorWorkspaceState&)> change;
        const char* status; // empty: the result is stored
    };
    const Case cases[] = {
        { "output gain", [] (AudioDoctorWorkspaceState& s) { s.setOutputGain (pluginA, -3.0); },
          "Render A finished, but its output gain changed while it rendered: the result was discarded. Render A again." },
        { "routing", [] (AudioDoctorWorkspaceState& s) { s.applyRouteChange (pluginA, dryB, true); },
          "Render A finished, but its routing changed while it rendered: the result was discarded. Render A again." },
        { "DRY audio", [] (AudioDoctorWorkspaceState& s) { s.sources[dryA] = noiseAsset ("kick", 0.25, 48000.0, 9); },
          "Render A finished, but its DRY sources changed while it rendered: the result was discarded. Render A again." },
        { "gain and DRY", [] (AudioDoctorWorkspaceState& s) { s.outputGainDb[pluginA] = 2.0; s.sources[dryA] = noiseAsset ("kick", 0.25, 48000.0, 9); },
          "Render A finished, but its DRY sources and output gain changed while it rendered: the result was discarded. Render A again." },
        // The DRY's audio changed where it is, or the DRY went, before the render had copied it.
        { "DRY audio in place", [] (AudioDoctorWorkspaceState& s) { s.sources[dryA]->buffer.applyGain (0.5f); },
          "Render A finished, but its DRY sources changed while it rendered: the result was discarded. Render A again." },
        { "DRY cleared", [] (AudioDoctorWorkspaceState& s) { s.sources[dryA].reset(); },
          "Render A finished, but its DRY sources changed while it rendered: the result was discarded. Render A again." },
        { "longer DRY", [] (AudioDoctorWorkspaceState& s) { s.sources[dryA] = noiseAsset ("kick", 0.5); },
          "Render A finished, but its DRY sources changed while it rendered: the result was discarded. Render A again." },
        // The same audio loaded again is the same input: the result stands.
        { "same DRY again", [] (AudioDoctorWorkspaceState& s) { s.sources[dryA] = noiseAsset ("kick", 0.25); }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderHarness h;
        h.loadPlugin (pluginA, testLatencyBundle());
        h.state.sources[dryA] = noiseAsset ("kick", 0.25);
        h.state.sources[dryB] = noiseAsset ("snare", 0.25, 48000.0, 2);

        h.renderer->renderPluginSlot (pluginA);
        c.change (h.state); // the render cannot finish before the message thread serves it
        ASSERT_TRUE (pumpUntil ([&] { return ! h.renderer->isBusy(); }, 60000));

        if (juce::String (c.status).isEmpty())
        {
            EXPECT_NE (h.wet (pluginA), nullptr);
            EXPECT_TRUE (h.status.startsWith ("Rendered Wet A from DRY A")) << h.status.toStdString();
        }
        else
        {
            EXPECT_EQ (h.status, c.status);
            EXPECT_EQ (h.wet (pluginA), nullptr);
            EXPECT_FALSE (h.state.rendered[pluginA]);
        }
    }
}

//==============================================================================
TEST (WorkspaceRender, GoingAwayWhileTheMessageThreadIsNotServingReturnsAtOnce)
{
    Watchdog watchdog (30);
    RenderHarness h;
    h.loadPlugin (pluginA, testLatencyBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 0.5);

    // The render waits for the message thread to create its instance, which never comes: the
    // owner goes (as at quit, after the message loop stopped) and must not wait for it. A render
    // that did not see its cancel would wait out its wait for the message thread (20 s): the 10 s
    // tell that apart on any machine; how soon the owner goes is the stall benchmark's.
    ASSERT_GT (h.renderer->messageThreadTimeoutMs, 10000);
    h.renderer->renderPluginSlot (pluginA);
    const auto start = std::chrono::steady_clock::now();
    h.renderer.reset();
    const auto tookMs = millisecondsSince (start);
    std::cout << "the renderer went in " << juce::roundToInt (tookMs) << " ms" << std::endl;
    EXPECT_LT (tookMs, 10000.0) << "the owner waited for the render's wait for the message thread";
    EXPECT_FALSE (h.state.renderBusy.load());

    pumpMessages (300); // the abandoned creation and the late completion find nobody
    EXPECT_EQ (h.wet (pluginA), nullptr);
    EXPECT_EQ (h.status, "Rendering Plugin A from DRY A...");
}

TEST (WorkspaceRender, GoingAwayWhileThePluginIsStuckReturnsInBoundedTime)
{
    Watchdog watchdog (60);
    RenderHarness h;
    h.loadPlugin (pluginA, testBlockBundle());
    h.state.sources[dryA] = noiseAsset ("kick", 0.5);
    readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, true);

    h.renderer->renderPluginSlot (pluginA);
    ASSERT_TRUE (pumpUntil ([] { return pluginLogHas ("blocking"); }, 20000)); // stuck in its processBlock

    const auto start = std::chrono::steady_clock::now();
    const auto own = veldranix::test::ownMillisecondsOf ([&] { h.renderer.reset(); });
    const auto elapsed = millisecondsSince (start);
    // The message thread waits for the stuck plug-in at most its bound: it goes while the plug-in is still stuck in
    // its five-second block. (How long it takes, of its own time, is printed; the stall benchmark keeps the goal.)
    EXPECT_GE (elapsed, WorkspaceRenderer::stopTimeoutMs - 100.0);
    EXPECT_FALSE (pluginLogHas ("unblocked")) << "the owner waited for the plug-in stuck in its processing";
    std::cout << "the renderer went in " << juce::roundToInt (elapsed) << " ms (" << juce::roundToInt (own)
              << " ms of its own)" << std::endl;
    EXPECT_FALSE (h.state.renderBusy.load());

    // The plug-in comes back later; its instance is then released on the message thread and the
    // late result is dropped.
    EXPECT_TRUE (pumpUntil ([] { return pluginLogHas ("unblocked") && pluginLogHas ("destruct"); }, 20000));
    pumpMessages (200);
    EXPECT_EQ (h.wet (pluginA), nullptr);
    EXPECT_EQ (h.status, "Rendering Plugin A from DRY A...");
}

// Long work that does not hear its cancel (a file system that hangs, a step between two checks) holds the message
// thread no longer than the bound when its owner goes: the work is let go with the data it shares, reads that data
// whole when it comes back, and its finish never runs.
TEST (WorkspaceTaskStop, WorkThatIgnoresItsCancelIsLetGoInBoundedTimeWithWhatItShares)
{
    Watchdog watchdog (30);
    auto shared = std::make_shared<std::vector<int>> (1000, 7);
    std::weak_ptr<std::vector<int>> watched = shared;
    std::atomic<bool> release { false }, started { false };
    std::atomic<int> sum { -1 };
    bool finishRan = false;
    juce::String said;

    auto task = std::make_unique<WorkspaceTask>();
    task->onStatus = [&said] (const juce::String& text) { said = text; };
    ASSERT_TRUE (task->start ("Writing",
                              [shared, &release, &started, &sum, &finishRan] (TaskProgress&)
                              {
        started = true;
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        sum = std::accumulate (shared->begin(), shared->end(), 0);
        return WorkspaceTask::Finish ([&finishRan] { finishRan = true; });
    }));
    shared.reset(); // the work's share is the only one left
    ASSERT_TRUE (pumpUntil ([&] { return started.load(); }, 10000));

    const auto start = std::chrono::steady_clock::now();
    const auto own = veldranix::test::ownMillisecondsOf ([&] { task.reset(); });
    const auto elapsed = millisecondsSince (start);
    // It waits its bound, then goes while the work is still held (the work's own time is printed).
    EXPECT_GE (elapsed, WorkspaceTask::stopTimeoutMs - 100.0);
    EXPECT_EQ (sum.load(), -1) << "the owner waited for the work to end";
    std::cout << "the task went in " << juce::roundToInt (elapsed) << " ms (" << juce::roundToInt (own)
              << " ms of its own)" << std::endl;
    EXPECT_FALSE (watched.expired()) << "the let-go work keeps what it shares";

    release = true;
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (20000));
    pumpMessages (200);
    EXPECT_EQ (sum.load(), 7000);
    EXPECT_TRUE (watched.expired()) << "what the work shared goes with it";
    EXPECT_FALSE (finishRan);
    EXPECT_TRUE (said.isEmpty());
}

// The workspace goes while a render is stuck in its plug-in and a project save of long sources runs: both are
// cancelled together and the message thread waits no more than the bound for both; the save, which reads the
// workspace's sources in place, either ended at its cancel or keeps them until it has, and leaves no project
// behind; the render's late result finds nobody.
TEST (WorkspaceRender, TheWorkspaceGoingAwayDuringAStuckRenderAndASaveReturnsInBoundedTime)
{
    Watchdog watchdog (120);
    const auto folder = veldranix::test::createUniqueTempFolder ("workspace_stop_");
    auto content = std::make_unique<AudioDoctorContent> (folder);
    auto& state = content->getState();
    state.sources[dryA] = noiseAsset ("kick", 0.5);
    state.sources[dryB] = noiseAsset ("long", 120.0, 48000.0, 2);
    state.sources[dryC] = noiseAsset ("longer", 120.0, 48000.0, 3);
    juce::String error;
    ASSERT_TRUE (state.hostedPlugins[pluginA].loadFromFile (testBlockBundle(), error)) << error;
    readPluginCalls (VELDRANIX_TEST_BLOCK_MODULE, true);
    content->updateButtonStates();

    content->renderSlotHandler (pluginA);
    ASSERT_TRUE (pumpUntil ([] { return pluginLogHas ("blocking"); }, 20000));
    ASSERT_TRUE (content->saveProjectInBackground (folder.getChildFile ("Saved")));
    pumpMessages (20);

    // The workspace goes while the plug-in is still stuck in its block (five seconds): it never waits for the
    // render. The save sees its cancel; 5 s of the message thread's own time only tells a save read to its end.
    // How long the end takes is the stall benchmark's.
    ASSERT_FALSE (pluginLogHas ("unblocked"));
    const auto elapsed = veldranix::test::ownMillisecondsOf ([&] { content.reset(); });
    EXPECT_FALSE (pluginLogHas ("unblocked")) << "the workspace's end waited for the render stuck in its plug-in";
    EXPECT_LT (elapsed, 5000.0) << "the workspace's end waited for the save to read its sources";

    EXPECT_TRUE (pumpUntil ([] { return pluginLogHas ("unblocked") && pluginLogHas ("destruct"); }, 20000));
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000));
    pumpMessages (200);
    EXPECT_FALSE (folder.getChildFile ("Saved.clz").exists()) << "a save cancelled by the workspace's end";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
        << "nothing but what was there before";
    folder.deleteRecursively();
    std::cout << "the workspace's end took " << elapsed << " ms" << std::endl;
}

TEST (WorkspaceRender, AWorkerThatDropsItsJobDoesNotHoldItsOwner)
{
    Watchdog watchdog (30);
    AudioDoctorWorkspaceState state;
    state.sources[dryA] = noiseAsset ("kick", 0.25);
    juce::String error;
    ASSERT_TRUE (state.hostedPlugins[pluginA].loadFromFile (testGainBundle(), error)) << error;

    auto renderer = std::make_unique<DroppingRenderer> (state);
    renderer->renderPluginSlot (pluginA);
    EXPECT_TRUE (renderer->isBusy());
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // The job's promise is broken; the owner notices, joins and returns (10 s only tells an owner that waits for a
    // result that never comes).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW (renderer.reset());
    EXPECT_LT (millisecondsSince (start), 10000.0);
    EXPECT_FALSE (state.renderBusy.load());
}

TEST (WorkspaceRender, TheWorkspaceRendersFromItsEditorWindowsRenderCall)
{
    AudioDoctorContent content (juce::File::getSpecialLocation (juce::File::tempDirectory));
    auto& state = content.getState();
    state.sources[dryA] = noiseAsset ("kick", 0.25);
    juce::String error;
    ASSERT_TRUE (state.hostedPlugins[pluginB].loadFromFile (testLatencyBundle(), error)) << error;
    content.updateButtonStates();

    ASSERT_TRUE (content.renderSlotHandler != nullptr);
    content.renderSlotHandler (pluginB);
    EXPECT_EQ (content.getStatusText(), "Rendering Plugin B from DRY A...");
    ASSERT_TRUE (pumpUntil ([&] { return ! state.renderBusy.load(); }, 60000));
    EXPECT_EQ (content.getStatusText(),
               "Rendered Wet B from DRY A: Veldranix Test Latency | latency compensated 64 samples");
    EXPECT_NE (state.sources[wetB], nullptr);
}

//==============================================================================
TEST (WorkspaceRender, TheWorkspaceAndAJobRenderTheSameWetAudio)
{
    struct Case
    {
        const char* what;
        juce::File bundle;
        bool mix;
        const char* jobRouting;
    };
    const Case cases[] = {
        { "controlled, gain plug-in with a parameter set", testGainBundle(), false,
          R"("routingMode": "controlled", "renderRouting": {"wetA": {"inputs": ["dryA"]}})" },
        { "mix of two DRYs, echo plug-in with its own tail", testEchoBundle(), true,
          R"("routingMode": "mix", "renderRouting": {"wetA": {"inputs": ["dryA", "dryB"]}})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto dryA1 = noiseAsset ("kick", 0.5, 48000.0, 3);
        auto dryB1 = noiseAsset ("snare", 1.0, 48000.0, 4);

        // The workspace.
        RenderHarness h;
        h.loadPlugin (pluginA, c.bundle);
        juce::String error;
        if (! c.mix)
        {
            ASSERT_TRUE (h.state.hostedPlugins[pluginA].setParameter ("gain", 0.3f, error)) << error;
        }
        h.state.sources[dryA] = std::make_unique<Asset> (*dryA1);
        h.state.sources[dryB] = std::make_unique<Asset> (*dryB1);
        h.state.setRoutingMode (c.mix);
        if (c.mix)
            h.state.applyRouteChange (pluginA, dryB, true);
        ASSERT_TRUE (h.render (pluginA));
        ASSERT_NE (h.wet (pluginA), nullptr) << h.status.toStdString();

        // The job: the same sources (in floating-point WAV files, read back sample for sample), plug-in,
        // parameter, routing and tail (the workspace's fallback of 2 s; the echo reports a tail of its own in both).
        const auto folder = veldranix::test::createUniqueTempFolder ("workspace-job-render-");
        ASSERT_TRUE (veldranix::test::writeTestWav (folder.getChildFile ("kick.wav"), dryA1->buffer, 48000.0, 32));
        ASSERT_TRUE (veldranix::test::writeTestWav (folder.getChildFile ("snare.wav"), dryB1->buffer, 48000.0, 32));
        const auto jobText =
            juce::String (R"({"sources": {"dryA": {"path": "kick.wav"}, "dryB": {"path": "snare.wav"}}, )")
            + R"("pluginA": {"path": ")" + c.bundle.getFullPathName() + R"(")"
            + (c.mix ? juce::String() : juce::String (R"(, "params": [{"id": "gain", "value": 0.3}])"))
            + R"(}, "render": {"tailSeconds": 2}, )" + c.jobRouting + "}";
        juce::var job;
        ASSERT_TRUE (juce::JSON::parse (jobText, job).wasOk()) << jobText;
        AudioDoctorJobRunner runner;
        runner.beginJob (job, folder.getChildFile ("job.json"), folder);
        ASSERT_TRUE (runner.loadSources()) << runner.getError();
        expectSameAudio (runner.getAsset (AudioDoctorJobRunner::dryAIndex)->buffer, dryA1->buffer);
        expectSameAudio (runner.getAsset (AudioDoctorJobRunner::dryBIndex)->buffer, dryB1->buffer);
        ASSERT_TRUE (runner.loadPlugins()) << runner.getError();

        const auto* jobWet = runner.getAsset (AudioDoctorJobRunner::wetAIndex);
        ASSERT_NE (jobWet, nullptr);
        expectSameAudio (jobWet->buffer, h.wet (pluginA)->buffer);
        expectSameAudio (runner.getAsset (AudioDoctorJobRunner::referenceAIndex)->buffer,
                         h.state.renderReferences[pluginA]->buffer);
        EXPECT_EQ (runner.getPluginRecord (pluginA).latencySamples, h.state.renderLatencySamples[pluginA]);
        EXPECT_EQ (runner.getPluginRecord (pluginA).tailSeconds, h.state.renderTailSeconds[pluginA]);
        folder.deleteRecursively();
    }
}

/** The readings a comparison with a reference makes of a WET, one for one (a delay not measured is NaN in both). */
void expectSameComparison (const Asset& job, const Asset& workspace)
{
    const auto same = [] (float a, float b) { return (std::isnan (a) && std::isnan (b)) || a == b; };
    ASSERT_EQ (job.groupDelay.size(), workspace.groupDelay.size());
    for (size_t i = 0; i < job.groupDelay.size(); ++i)
        if (job.groupDelay[i].x != workspace.groupDelay[i].x || ! same (job.groupDelay[i].y, workspace.groupDelay[i].y))
        {
            ADD_FAILURE() << "group delay point " << i << ": " << job.groupDelay[i].y << " ms at "
                          << job.groupDelay[i].x << " Hz vs " << workspace.groupDelay[i].y << " ms at "
                          << workspace.groupDelay[i].x << " Hz";
            break;
        }
    EXPECT_EQ (job.spectrumSeconds, workspace.spectrumSeconds);
    EXPECT_EQ (job.spectrumBandsDb, workspace.spectrumBandsDb);
    ASSERT_EQ (job.energyDecay.size(), workspace.energyDecay.size());
    for (size_t i = 0; i < job.energyDecay.size(); ++i)
        if (job.energyDecay[i].x != workspace.energyDecay[i].x || job.energyDecay[i].y != workspace.energyDecay[i].y)
        {
            ADD_FAILURE() << "decay point " << i << " differs";
            break;
        }
    const auto& a = job.reverbSpace;
    const auto& b = workspace.reverbSpace;
    EXPECT_EQ (a.decayMethod, b.decayMethod);
    EXPECT_EQ (a.decayStartSeconds, b.decayStartSeconds);
    EXPECT_EQ (a.rt20Seconds, b.rt20Seconds);
    EXPECT_EQ (a.rt30Seconds, b.rt30Seconds);
    EXPECT_EQ (a.rt60Seconds, b.rt60Seconds);
    EXPECT_EQ (a.tailEndSeconds, b.tailEndSeconds);
}

// One WET, compared by a job and by the workspace: with its render reference (both rendered it), and without one
// (a WET whose render input is not known, as after opening a project that does not say it), when both compare it
// with the first DRY routed to its plug-in slot. The same readings, number for number, and the same apparent
// attenuation in the job's manifest as in the workspace's export; and with a routing whose first DRY is not DRY A,
// the readings are not those against DRY A.
TEST (WorkspaceRender, TheWorkspaceAndAJobGiveAWetTheSameComparisonWithAndWithoutItsRenderReference)
{
    struct Case
    {
        const char* what;
        bool mix;
        std::vector<std::pair<int, int>> routes; // (plug-in slot, DRY column) turned on after the mode is set
        const char* jobRouting;
    };
    const Case cases[] = {
        { "controlled from DRY B",
          false,
          { { pluginA, dryB } },
          R"("routingMode": "controlled", "renderRouting": {"wetA": {"inputs": ["dryB"]}})" },
        { "mix of DRY A and DRY B",
          true,
          { { pluginA, dryB } },
          R"("routingMode": "mix", "renderRouting": {"wetA": {"inputs": ["dryA", "dryB"]}})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto dryA1 = noiseAsset ("kick", 0.5, 48000.0, 3);
        auto dryB1 = noiseAsset ("snare", 1.0, 48000.0, 4);

        RenderHarness h;
        h.loadPlugin (pluginA, testEchoBundle());
        h.state.sources[dryA] = std::make_unique<Asset> (*dryA1);
        h.state.sources[dryB] = std::make_unique<Asset> (*dryB1);
        h.state.setRoutingMode (c.mix);
        for (const auto& route : c.routes)
            h.state.applyRouteChange (route.first, route.second, true);
        ASSERT_TRUE (h.render (pluginA));
        ASSERT_NE (h.wet (pluginA), nullptr) << h.status.toStdString();

        const auto folder = veldranix::test::createUniqueTempFolder ("workspace-job-comparison-");
        ASSERT_TRUE (veldranix::test::writeTestWav (folder.getChildFile ("kick.wav"), dryA1->buffer, 48000.0, 32));
        ASSERT_TRUE (veldranix::test::writeTestWav (folder.getChildFile ("snare.wav"), dryB1->buffer, 48000.0, 32));
        const auto jobText =
            juce::String (R"({"sources": {"dryA": {"path": "kick.wav"}, "dryB": {"path": "snare.wav"}}, )")
            + R"("pluginA": {"path": ")" + testEchoBundle().getFullPathName() + R"("}, "render": {"tailSeconds": 2}, )"
            + c.jobRouting + "}";
        juce::var job;
        ASSERT_TRUE (juce::JSON::parse (jobText, job).wasOk()) << jobText;
        AudioDoctorJobRunner runner;
        runner.beginJob (job, folder.getChildFile ("job.json"), folder);
        ASSERT_TRUE (runner.loadSources()) << runner.getError();
        ASSERT_TRUE (runner.loadPlugins()) << runner.getError();
        ASSERT_NE (runner.getAsset (AudioDoctorJobRunner::wetAIndex), nullptr);
        ASSERT_NE (runner.getAsset (AudioDoctorJobRunner::referenceAIndex), nullptr);
        const Asset uncompared = *runner.getAsset (AudioDoctorJobRunner::wetAIndex);
        expectSameAudio (uncompared.buffer, h.wet (pluginA)->buffer);

        // The apparent attenuation of WET A in the job's manifest and in the workspace's export: the same summary,
        // and a valid one (both have a reference to compare with).
        const auto expectSameAttenuation = [&] (const char* when)
        {
            SCOPED_TRACE (when);
            const auto jobSummary = runner.renderRoutingToVar()["wetA"]["apparentAttenuation"];
            const auto exported = exportManifestToVar (std::as_const (h.state), {}, {}, {}, {});
            const auto workspaceSummary = exported["renderRouting"]["wetA"]["apparentAttenuation"];
            ASSERT_TRUE (jobSummary.isObject());
            ASSERT_TRUE (workspaceSummary.isObject());
            EXPECT_TRUE ((bool) jobSummary["valid"]) << jobSummary["reason"].toString();
            EXPECT_EQ (juce::JSON::toString (jobSummary, true), juce::JSON::toString (workspaceSummary, true));
        };

        // With the render reference.
        runner.computeWetComparisons();
        expectSameComparison (*runner.getAsset (AudioDoctorJobRunner::wetAIndex), *h.wet (pluginA));
        expectSameAttenuation ("with the render reference");

        // Without: the job's WET as it came from its render, no render reference on either side.
        runner.placeAsset (AudioDoctorJobRunner::wetAIndex, std::make_shared<Asset> (uncompared));
        runner.placeAsset (AudioDoctorJobRunner::referenceAIndex, nullptr);
        runner.computeWetComparisons();
        h.state.sources[wetA] = std::make_unique<Asset> (uncompared);
        h.state.renderReferences[pluginA].reset();
        h.state.refreshWetComparisons();
        const auto& jobWet = *runner.getAsset (AudioDoctorJobRunner::wetAIndex);
        expectSameComparison (jobWet, *h.wet (pluginA));
        expectSameAttenuation ("without a render reference");

        // The reference both took is the first routed DRY: DRY B here, read per its own second of sound.
        const auto firstRouted = c.mix ? dryA : dryB;
        EXPECT_EQ (h.state.getWetComparisonReference (pluginA), h.state.getSource (firstRouted));
        EXPECT_EQ (runner.getWetComparisonReference (0), runner.getAsset (firstRouted));
        EXPECT_EQ (jobWet.spectrumSeconds, h.state.getSource (firstRouted)->spectrumSeconds);
        folder.deleteRecursively();
    }
}

// A program chosen through a plug-in's program parameter (as the plug-in's editor or a reopened project sets it)
// renders as its values set one by one do: ZamComp's controller loads the program's values, and the render
// must get them, also once the plug-in was parked while another slot rendered.
TEST (WorkspaceRender, AProgramChosenThroughItsParameterIsWhatRenders)
{
    const auto compressor = zamBundle ("ZamComp");
    if (! compressor.isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    // 1 s of a 1 kHz sine at -6 dBFS.
    juce::AudioBuffer<float> audio (2, 48000);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0));

    RenderHarness programmed, byName;
    juce::String error;
    for (auto* h : { &programmed, &byName })
    {
        h->loadPlugin (pluginA, compressor);
        h->loadPlugin (pluginB, testGainBundle());
        auto dry = std::make_unique<Asset>();
        dry->name = "sine";
        dry->sampleRate = 48000.0;
        dry->buffer = audio;
        dry->analyse();
        h->state.sources[dryA] = std::move (dry);
    }

    auto& plugin = programmed.state.hostedPlugins[pluginA];
    ASSERT_TRUE (plugin.setParameter ("2", 0.8f, error)) << error;
    ASSERT_GE (plugin.changedParameters.size(), 3u);
    for (const auto& changed : plugin.changedParameters)
    {
        if (changed.index == 2)
            continue;
        ASSERT_TRUE (byName.state.hostedPlugins[pluginA].setParameter (changed.name, changed.normalizedValue, error))
            << error;
    }

    ASSERT_TRUE (programmed.render (pluginA));
    ASSERT_TRUE (byName.render (pluginA));
    ASSERT_NE (programmed.wet (pluginA), nullptr) << programmed.status.toStdString();
    ASSERT_NE (byName.wet (pluginA), nullptr) << byName.status.toStdString();
    const auto dryPeak = audio.getMagnitude (0, audio.getNumSamples());
    EXPECT_GT (std::abs (byName.wet (pluginA)->buffer.getMagnitude (0, audio.getNumSamples()) - dryPeak), 0.1f);
    expectSameAudio (programmed.wet (pluginA)->buffer, byName.wet (pluginA)->buffer, 1.0f, 1.0e-6f);

    // Parked while slot B renders, brought back, rendered again: the same WET.
    const auto first = programmed.wet (pluginA)->buffer;
    ASSERT_TRUE (programmed.render (pluginB));
    ASSERT_TRUE (programmed.render (pluginA));
    expectSameAudio (programmed.wet (pluginA)->buffer, first, 1.0f, 1.0e-6f);
}

TEST (WorkspaceRender, FallbackTailGuess)
{
    struct Case
    {
        const char* name;
        const char* descriptive;
        const char* maker;
        const char* path;
        double tail;
    };
    const Case cases[] = {
        { "Big REVERB", "", "", "/x/a.vst3", 8.0 },
        { "Comp", "", "", "/plugins/Stereo Delay.vst3", 8.0 },
        { "Spacer", "", "", "/x/s.vst3", 8.0 }, // matches inside a longer word
        { "Comp", "an echo unit", "", "/x/c.vst3", 8.0 },
        { "Comp", "", "Granular Works", "/x/c.vst3", 8.0 },
        { "Comp", "Limiter", "Acme", "/x/comp.vst3", 2.0 },
        { "Comp", "", "", "/home/u/workspace/delay-tools/comp.vst3", 2.0 }, // the folders above the bundle do not count
        { "Comp", "", "", "Stereo Delay.vst3", 8.0 },
        { "Veldranix Test Latency", "", "Veldranix Test", VELDRANIX_TEST_LATENCY_VST3, 2.0 },
    };
    for (const auto& c : cases)
    {
        juce::PluginDescription description;
        description.name = c.name;
        description.descriptiveName = c.descriptive;
        description.manufacturerName = c.maker;
        description.fileOrIdentifier = c.path;
        EXPECT_EQ (guessRenderTailSeconds (description), c.tail) << c.name << " " << c.path;
    }
}
