// Long work in a real window under Xvfb: an hour-long file (made with sox) loads on the worker while
// the window keeps painting its progress (screen grabs at two moments, in test-output/workspace),
// and a ten-minute ZamVerb render paints its progress (grabs at two moments) while a cancelled load
// and a cancelled render leave every slot as it was.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "tests/audio_doctor/workspace/WorkspaceTestAssets.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/PixelDifference.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
using Rig = WorkspaceWindowRig;

/** Stereo 48 kHz 16-bit pink noise files made with sox, once per run, deleted at the end. */
struct LongFiles
{
    juce::File folder = veldranix::test::createUniqueTempFolder ("veldranix_long_work_");

    ~LongFiles() { folder.deleteRecursively(); }

    juce::File minutes (int count)
    {
        const auto file = folder.getChildFile ("pink_" + juce::String (count) + "min.wav");
        if (! file.existsAsFile())
        {
            juce::ChildProcess sox;
            const juce::StringArray arguments { "sox",
                                                "-n",
                                                "-r",
                                                "48000",
                                                "-c",
                                                "2",
                                                "-b",
                                                "16",
                                                file.getFullPathName(),
                                                "synth",
                                                juce::String (count * 60),
                                                "pinknoise",
                                                "gain",
                                                "-12" };
            if (sox.start (arguments))
                sox.waitForProcessToFinish (300000);
        }
        return file;
    }
};

LongFiles& longFiles()
{
    static LongFiles files;
    return files;
}

/** Pumps the message loop until the shown progress reaches the value; true when it did. False when the work
    ended first or the shown progress stood still for a minute: on a loaded machine the work takes as long as the
    cores it gets, so what is waited for is the bar moving on, not an end within a fixed time. */
bool pumpUntilProgress (AudioDoctorContent& content, double value)
{
    auto shown = content.getShownProgress();
    auto movedAt = juce::Time::getMillisecondCounterHiRes();
    return pumpWorkUntil (
               [&]
               {
        const auto now = content.getShownProgress();
        if (now != shown)
        {
            shown = now;
            movedAt = juce::Time::getMillisecondCounterHiRes();
        }
        return now >= value || ! content.isWorking() || juce::Time::getMillisecondCounterHiRes() - movedAt > 60000.0;
               },
               600000)
        && content.isWorking() && content.getShownProgress() >= value;
}
} // namespace

TEST (LongWorkWindow, AnHourLongFileLoadsWhileTheWindowPaintsItsProgress)
{
    const auto file = longFiles().minutes (60);
    ASSERT_TRUE (file.existsAsFile());

    Rig rig;
    auto& content = *rig.content;
    auto& bar = rig.find<juce::ProgressBar> ("workProgress");
    auto& cancel = rig.find<juce::TextButton> ("cancelWorkButton");
    EXPECT_FALSE (bar.isVisible());

    std::optional<bool> loaded;
    ASSERT_TRUE (content.loadFileIntoSlot (file, dryA, [&loaded] (bool result) { loaded = result; }));
    EXPECT_EQ (content.getStatusText(), "Loading pink_60min.wav into DRY A ...");
    EXPECT_TRUE (bar.isVisible());
    EXPECT_TRUE (cancel.isVisible() && cancel.isEnabled());

    // Two moments of the load as the screen shows them: the bar has moved on between them, so
    // the window painted while the worker read and analysed.
    ASSERT_TRUE (pumpUntilProgress (content, 0.15));
    settle (150);
    const auto early = veldranix::test::grabScreenOf (*rig.window);
    const auto earlyBar = veldranix::test::grabScreenOf (bar);
    ASSERT_TRUE (early.isValid());
    save (early, "workspace_loading_hour_early.png");

    ASSERT_TRUE (pumpUntilProgress (content, 0.6));
    settle (150);
    const auto late = veldranix::test::grabScreenOf (*rig.window);
    save (late, "workspace_loading_hour_late.png");
    EXPECT_GT (veldranix::test::differingPixels (earlyBar, veldranix::test::grabScreenOf (bar)), 50);
    EXPECT_EQ (content.getStatusText(), "Loading pink_60min.wav into DRY A ...");
    EXPECT_EQ (rig.state().getSource (dryA), nullptr); // nothing changes before the load is whole

    ASSERT_TRUE (pumpWorkUntil ([&loaded] { return loaded.has_value(); }, 300000));
    EXPECT_TRUE (*loaded);
    const auto* asset = rig.state().getSource (dryA);
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->buffer.getNumSamples(), 3600 * 48000);
    EXPECT_EQ (content.getStatusText(), "DRY A loaded: pink_60min.wav");
    settle (150);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (cancel.isVisible());
    save (veldranix::test::grabScreenOf (*rig.window), "workspace_loading_hour_done.png");
}

TEST (LongWorkWindow, ACancelledLoadChangesNothing)
{
    const auto file = longFiles().minutes (60);
    ASSERT_TRUE (file.existsAsFile());

    Rig rig;
    auto& content = *rig.content;
    rig.state().sources[dryA] = makePlainAsset ("kick.wav");
    rig.state().sources[wetA] = makePlainAsset ("kick.wav (Verb)");
    rig.state().renderReferences[pluginA] = makePlainAsset ("kick.wav");
    rig.state().rendered[pluginA] = true;
    const auto* dry = rig.state().getSource (dryA);
    const auto* wet = rig.state().getSource (wetA);
    const auto routes = rig.state().routing.routes;
    const auto display = rig.state().displaySlots;

    std::optional<bool> loaded;
    ASSERT_TRUE (content.loadFileIntoSlot (file, dryA, [&loaded] (bool result) { loaded = result; }));
    ASSERT_TRUE (pumpUntilProgress (content, 0.05));

    // A second load while this one runs is refused with the reason.
    EXPECT_FALSE (content.loadFileIntoSlot (file, dryB));
    EXPECT_EQ (
        content.getStatusText(),
        "Loading pink_60min.wav into DRY A is still running: wait for it or cancel it before loading pink_60min.wav.");

    rig.find<juce::TextButton> ("cancelWorkButton").triggerClick();
    ASSERT_TRUE (pumpWorkUntil ([&loaded] { return loaded.has_value(); }, 120000));
    EXPECT_FALSE (*loaded);
    EXPECT_EQ (content.getStatusText(), "Loading cancelled. DRY A is unchanged.");
    EXPECT_EQ (rig.state().getSource (dryA), dry);
    EXPECT_EQ (rig.state().getSource (wetA), wet);
    EXPECT_EQ (rig.state().getSource (dryB), nullptr);
    EXPECT_TRUE (rig.state().rendered[pluginA]);
    EXPECT_NE (rig.state().renderReferences[pluginA], nullptr);
    EXPECT_EQ (rig.state().routing.routes, routes);
    EXPECT_EQ (rig.state().displaySlots, display);
    EXPECT_FALSE (content.isWorking());
    settle (150);
    save (veldranix::test::grabScreenOf (*rig.window), "workspace_load_cancelled.png");
}

TEST (LongWorkWindow, AZamVerbRenderPaintsItsProgressAndACancelLeavesTheSlotAsItWas)
{
    const juce::File zamVerb ("/usr/lib/vst3/ZamVerb.vst3");
    if (! zamVerb.isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    const auto file = longFiles().minutes (10);
    ASSERT_TRUE (file.existsAsFile());

    Rig rig;
    auto& content = *rig.content;
    auto& bar = rig.find<juce::ProgressBar> ("workProgress");
    ASSERT_TRUE (loadAndWait (content, file, dryA));
    ASSERT_TRUE (content.loadPluginIntoSlot (pluginA, zamVerb, false).isEmpty());
    rig.state().sources[wetA] = makePlainAsset ("earlier WET");
    rig.state().rendered[pluginA] = true;
    const auto* dry = rig.state().getSource (dryA);
    const auto* wet = rig.state().getSource (wetA);
    const auto dryLength = dry->buffer.getNumSamples();

    content.renderPluginSlot (pluginA);
    ASSERT_TRUE (content.getRenderer().isBusy());
    EXPECT_EQ (content.getStatusText(), "Rendering Plugin A from DRY A...");
    EXPECT_TRUE (bar.isVisible());

    // Two moments of the render as the screen shows them, in its block loop and later in it or
    // in the analysis of the WET: the bar has moved on between them, so the window painted while
    // the render thread worked.
    ASSERT_TRUE (pumpUntilProgress (content, 0.1));
    settle (150);
    const auto earlyProgress = content.getShownProgress();
    const auto earlyBar = veldranix::test::grabScreenOf (bar);
    save (veldranix::test::grabScreenOf (*rig.window), "workspace_rendering_zamverb.png");

    // the later moment comes well before the end, so that on a fast machine the render is still running for the
    // checks and the cancel below
    ASSERT_TRUE (pumpUntilProgress (content, 0.3));
    settle (150);
    EXPECT_GT (content.getShownProgress(), earlyProgress);
    EXPECT_GT (veldranix::test::differingPixels (earlyBar, veldranix::test::grabScreenOf (bar)), 50);
    save (veldranix::test::grabScreenOf (*rig.window), "workspace_rendering_zamverb_later.png");
    EXPECT_EQ (content.getStatusText(), "Rendering Plugin A from DRY A...");
    EXPECT_EQ (rig.state().getSource (wetA), wet); // nothing changes before the render is whole

    // Cancelled while the window shows the render as running: checked and pressed with no message handled in
    // between, so that a render which ends meanwhile has not been taken into its slot yet. (A click posts first.)
    auto& cancel = rig.find<juce::TextButton> ("cancelWorkButton");
    ASSERT_TRUE (content.getRenderer().isBusy());
    ASSERT_TRUE (cancel.isVisible() && cancel.isEnabled());
    cancel.onClick();
    ASSERT_TRUE (pumpWorkUntil ([&] { return ! content.getRenderer().isBusy(); }, 120000));
    EXPECT_EQ (content.getStatusText(), "Render A cancelled. WET A is unchanged.");
    EXPECT_EQ (rig.state().getSource (wetA), wet);
    EXPECT_EQ (rig.state().getSource (dryA), dry);
    EXPECT_EQ (dry->buffer.getNumSamples(), dryLength);
    EXPECT_TRUE (rig.state().rendered[pluginA]);
    EXPECT_EQ (rig.state().renderReferences[pluginA], nullptr);
    settle (150);
    EXPECT_FALSE (bar.isVisible());
}

TEST (LongWorkWindow, ClosingTheWindowDuringALoadReturnsSoon)
{
    const auto file = longFiles().minutes (60);
    ASSERT_TRUE (file.existsAsFile());

    auto rig = std::make_unique<Rig>();
    std::optional<bool> loaded;
    ASSERT_TRUE (rig->content->loadFileIntoSlot (file, dryA, [&loaded] (bool result) { loaded = result; }));
    ASSERT_TRUE (pumpUntilProgress (*rig->content, 0.3));

    // The workspace goes while its worker analyses: the worker is cancelled and its late result
    // reaches nobody.
    rig.reset();
    settle (300);
    EXPECT_FALSE (loaded.has_value());
}
