// Three steps of the workspace over long audio, in a real window under Xvfb, each as a user takes it: a route change
// of plug-in B beside a long WET A, a project with a long DRY A and WET A opened again, and a 10 ms fade sent from
// the edit dialog. What they compute runs on the workspace's worker (or, where nothing changed, not at all): a watch
// of the comparisons says on which thread each ran, and the message thread answers messages posted to it while the
// work runs. A quit during the work returns without waiting for it; the work left behind ends on its own. The times
// are printed here; their bounds are the stall benchmark's (MessageThreadStall...).

#include "WorkspaceWindowRig.h"

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/common/WhereWorkRuns.h"

#include "audio_doctor/engine/WetComparison.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/workspace/AudioEditComponent.h"
#include "audio_doctor/workspace/AudioEditWindow.h"
#include "audio_doctor/workspace/BusRoutingComponent.h"
#include "audio_doctor/workspace/BusRoutingWindow.h"
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
using Rig = WorkspaceWindowRig;

/** The minutes of the long sources: long enough that a comparison or an analysis of them held the window for
    seconds when it ran on the message thread. */
constexpr int longMinutes = 10;

/** Stereo 48 kHz 16-bit pink noise made with sox once per run (each number its own noise). */
juce::File pinkNoiseMinutes (int minutes, int seed)
{
    static const auto folder = veldranix::test::createUniqueTempFolder ("veldranix_long_steps_");
    const auto file = folder.getChildFile ("pink_" + juce::String (minutes) + "min_" + juce::String (seed) + ".wav");
    if (! file.existsAsFile())
    {
        juce::ChildProcess sox;
        if (sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.getFullPathName(),
                                           "synth", juce::String (minutes * 60), "pinknoise", "gain", "-12" }))
            sox.waitForProcessToFinish (600000);
    }
    return file;
}

/** Where the comparisons ran since the last reset. */
struct ComparisonWatch
{
    static inline veldranix::test::CallsByThread calls;

    ComparisonWatch()
    {
        calls.reset();
        setWetComparisonWatch ([] (const Asset&) { calls.note(); });
    }
    ~ComparisonWatch() { setWetComparisonWatch (nullptr); }
};

/** Pumps the message loop until done() holds; how many messages posted to it meanwhile were answered while the
    workspace's work still ran. */
template <typename Done>
int pumpCountingAnswers (AudioDoctorContent& content, Done done)
{
    return veldranix::test::pumpCountingAnswers ([safe = juce::Component::SafePointer<AudioDoctorContent> (&content)]
                                                 { return safe != nullptr && safe->isWorking(); },
                                                 done);
}

/** A workspace in a window holding a long DRY A and a long WET A (other noise, as a rendered WET holds it) with
    DRY A as its render reference, WET A compared with it. */
struct LongWetRig
{
    std::unique_ptr<Rig> rig = std::make_unique<Rig>();
    bool ready = false;

    LongWetRig()
    {
        auto& content = *rig->content;
        ready = loadAndWait (content, pinkNoiseMinutes (longMinutes, 1), dryA)
                && loadAndWait (content, pinkNoiseMinutes (longMinutes, 2), dryB);
        if (! ready)
            return;

        auto& state = content.getState();
        state.sources[wetA] = std::move (state.sources[dryB]);
        state.sources[wetA]->name = "pink -> ZamVerb";
        state.renderReferences[pluginA] = std::make_unique<Asset> (*state.sources[dryA]);
        state.rendered[pluginA] = true;
        state.refreshWetComparisons(); // as the render leaves it
        ready = state.isWetComparisonCurrent (pluginA) && ! state.sources[wetA]->groupDelay.empty();
        content.resetDisplaySlots (dryA);
        content.updateButtonStates();
        settle (200);
    }

    AudioDoctorContent& content() { return *rig->content; }
    AudioDoctorWorkspaceState& state() { return rig->content->getState(); }
};
} // namespace

// Plug-in B's route changes while a long WET A, compared with its render reference, stays: nothing of WET A is
// compared again (its reference is what it was), so nothing runs, on any thread, and WET A keeps the very readings it
// had; nothing is left running that a quit could wait for.
TEST (LongStepsWindow, ARouteChangeOfAnotherPlugInComparesNothingAgain)
{
    LongWetRig w;
    ASSERT_TRUE (w.ready);
    auto& content = w.content();
    const auto* wet = w.state().getSource (wetA);
    const auto* delays = wet->groupDelay.data();
    const auto* decay = wet->energyDecay.data();
    const auto before = wet->groupDelay;
    const auto rt30 = wet->reverbSpace.rt30Seconds;

    w.rig->find<juce::TextButton> ("busButton").triggerClick();
    settle();
    ASSERT_NE (content.getBusRoutingWindow(), nullptr);

    ComparisonWatch watch;
    veldranix::test::MessageThreadGaps heartbeat;
    content.getBusRoutingWindow()->getRoutingComponent().getRouteToggle (pluginB, dryB).triggerClick();
    settle (100);
    heartbeat.stop();

    EXPECT_EQ (content.getStatusText(), "Render B route -> DRY B");
    EXPECT_EQ (ComparisonWatch::calls.onMessageThread.load(), 0);
    EXPECT_EQ (ComparisonWatch::calls.elsewhere.load(), 0);
    EXPECT_FALSE (content.isWorking());
    ASSERT_EQ (w.state().getSource (wetA), wet);
    EXPECT_EQ (wet->groupDelay.data(), delays) << "WET A's group delay was measured again";
    EXPECT_EQ (wet->energyDecay.data(), decay) << "WET A's decay was read again";
    EXPECT_EQ (wet->groupDelay.size(), before.size());
    EXPECT_EQ (wet->reverbSpace.rt30Seconds, rt30);
    EXPECT_TRUE (w.state().isWetComparisonCurrent (pluginA));
    std::cout << "Route change of plug-in B beside a " << longMinutes
              << " min WET A: the message thread's longest answer " << heartbeat.longest() << " ms (its own "
              << heartbeat.longestOwn() << " ms)" << std::endl;
}

// A project holding the long DRY A and WET A, opened again: WET A comes back without its render input (the project
// does not name one) and is compared with DRY A, on the worker, while the window answers; once open, nothing is left
// to compare. A quit while the comparison runs returns without waiting for it, and the open never lands.
TEST (LongStepsWindow, ReopeningAProjectWithALongWetComparesItOnTheWorker)
{
    const auto scratch = veldranix::test::createUniqueTempFolder ("veldranix_long_steps_project_");
    const auto project = withProjectExtension (scratch.getChildFile ("Long"));
    {
        LongWetRig w;
        ASSERT_TRUE (w.ready);
        juce::String error;
        ASSERT_TRUE (saveProjectAndWait (w.content(), scratch.getChildFile ("Long"), error)) << error;
    }
    ASSERT_TRUE (project.isDirectory()) << project.getFullPathName();

    {
        Rig rig;
        ComparisonWatch watch;
        std::optional<bool> opened;
        veldranix::test::MessageThreadGaps heartbeat;
        ASSERT_TRUE (
            rig.content->openProjectInBackground (project, [&opened] (bool ok, const juce::String&) { opened = ok; }));
        const auto answered = pumpCountingAnswers (*rig.content, [&opened] { return opened.has_value(); });
        heartbeat.stop();

        ASSERT_TRUE (opened.value_or (false)) << rig.content->getStatusText();
        const auto& state = rig.content->getState();
        ASSERT_NE (state.getSource (wetA), nullptr);
        EXPECT_EQ (state.renderReferences[pluginA], nullptr);
        EXPECT_EQ (state.getWetComparisonReference (pluginA), state.getSource (dryA));
        EXPECT_TRUE (state.isWetComparisonCurrent (pluginA));
        EXPECT_FALSE (state.getSource (wetA)->groupDelay.empty());
        EXPECT_GE (ComparisonWatch::calls.elsewhere.load(), 1) << "WET A was compared on the worker";
        EXPECT_EQ (ComparisonWatch::calls.onMessageThread.load(), 0) << "a comparison ran on the message thread";
        EXPECT_GT (answered, 0) << "the window answered while the project opened";
        std::cout << "Reopening a project with a " << longMinutes
                  << " min DRY A and WET A: the message thread's longest answer " << heartbeat.longest()
                  << " ms (its own " << heartbeat.longestOwn() << " ms), " << answered
                  << " messages answered while it opened" << std::endl;
    }

    // A quit while WET A is being compared.
    {
        auto rig = std::make_unique<Rig>();
        ComparisonWatch watch;
        bool finished = false;
        ASSERT_TRUE (rig->content->openProjectInBackground (project, [&finished] (bool, const juce::String&)
                                                            { finished = true; }));
        ASSERT_TRUE (pumpWorkUntil ([] { return ComparisonWatch::calls.elsewhere.load() > 0; }, 600000));
        const auto quitMs = veldranix::test::ownMillisecondsOf ([&] { rig->window.reset(); });
        settle (100);
        EXPECT_FALSE (finished) << "the open landed in a workspace that was going";
        rig.reset();
        EXPECT_EQ (ComparisonWatch::calls.onMessageThread.load(), 0);
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)) << "the work left behind ended";
        std::cout << "A quit while WET A was compared: " << quitMs << " ms" << std::endl;
    }
    scratch.deleteRecursively();
}

// A 10 ms fade sent from the edit dialog of a long DRY A: the Send returns with DRY A as it was, the edited audio is
// written and analysed on the worker while the window answers, and then it takes DRY A's place and the dialog
// closes. A quit while the edit runs returns without waiting for it.
TEST (LongStepsWindow, AFadeSentFromTheEditDialogIsMadeOnTheWorker)
{
    auto edit = []
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("fadeInMs", 10.0);
        return juce::var (object.release());
    };

    {
        Rig rig;
        auto& content = *rig.content;
        ASSERT_TRUE (loadAndWait (content, pinkNoiseMinutes (longMinutes, 1), dryA));
        const auto* source = content.getState().getSource (dryA);
        const auto name = source->name;
        content.openEditWindow (dryA);
        ASSERT_NE (content.getEditWindow(), nullptr);
        settle();

        veldranix::test::MessageThreadGaps heartbeat;
        content.getEditWindow()->getEditor()->onSend (dryA, edit());
        EXPECT_EQ (content.getState().getSource (dryA), source) << "the edit was made on the message thread";
        EXPECT_TRUE (content.isWorking());
        const auto answered = pumpCountingAnswers (
            content, [&] { return content.getState().getSource (dryA) != source && ! content.isWorking(); });
        heartbeat.stop();

        const auto* edited = content.getState().getSource (dryA);
        ASSERT_NE (edited, source);
        EXPECT_EQ (edited->name, name + " edit");
        EXPECT_EQ (edited->buffer.getNumSamples(), longMinutes * 60 * 48000);
        EXPECT_EQ (edited->buffer.getSample (0, 0), 0.0f) << "faded in from silence";
        EXPECT_TRUE (juce::File (edited->sourcePath).existsAsFile());
        EXPECT_EQ (content.getStatusText(),
                   "DRY A edited and sent back. Render Plugin A/B/C again for fresh WET analysis.");
        EXPECT_GT (answered, 0) << "the window answered while the edit was made";
        EXPECT_TRUE (pumpWorkUntil ([&] { return content.getEditWindow() == nullptr; }, 5000));
        std::cout << "A 10 ms fade of a " << longMinutes << " min DRY A: the message thread's longest answer "
                  << heartbeat.longest() << " ms (its own " << heartbeat.longestOwn() << " ms), " << answered
                  << " messages answered while it was made" << std::endl;
    }

    // A quit while the edit runs.
    {
        auto rig = std::make_unique<Rig>();
        auto& content = *rig->content;
        ASSERT_TRUE (loadAndWait (content, pinkNoiseMinutes (longMinutes, 1), dryA));
        std::optional<bool> landed;
        ASSERT_TRUE (content.applyEditToSlot (dryA, edit(), [&landed] (bool applied) { landed = applied; }));
        ASSERT_TRUE (pumpWorkUntil ([&] { return content.getTask().getProgress() > 0.3f; }, 600000));
        const auto quitMs = veldranix::test::ownMillisecondsOf ([&] { rig->window.reset(); });
        settle (100);
        EXPECT_FALSE (landed.has_value()) << "the edit landed in a workspace that was going";
        rig.reset();
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)) << "the work left behind ended";
        std::cout << "A quit while the edit ran: " << quitMs << " ms" << std::endl;
    }
}

namespace
{
/** Where the edit dialogs read their waveforms, and a hold that keeps a reading from starting until the test lets
    it go (never longer than a minute), so that what the window does meanwhile is seen whatever the machine's pace. */
struct WaveformWatch
{
    static inline std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
    static inline std::atomic<bool> holding { false };

    explicit WaveformWatch (bool hold)
    {
        onMessageThread = 0;
        elsewhere = 0;
        holding = hold;
        AudioEditComponent::setWaveformWatch (
            []
            {
            auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            (manager != nullptr && manager->isThisTheMessageThread() ? onMessageThread : elsewhere).fetch_add (1);
            for (int waited = 0; holding.load() && waited < 60000; waited += 2)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        });
    }
    ~WaveformWatch()
    {
        holding = false;
        AudioEditComponent::setWaveformWatch (nullptr);
    }
};
} // namespace

// The edit dialog of a long DRY A opens at once on the very asset of the slot (no copy of it) and reads the waveform
// it draws on a worker: while the reading runs, the window answers messages and the dialog its keys, its panel saying
// that the waveform is being read; then the waveform is drawn. A dialog closed while it reads returns without
// waiting for it, and the reading left behind ends on its own.
TEST (LongStepsWindow, TheEditDialogOfALongSourceReadsItsWaveformOnAWorker)
{
    Rig rig;
    auto& content = *rig.content;
    ASSERT_TRUE (loadAndWait (content, pinkNoiseMinutes (longMinutes, 1), dryA));
    const auto* source = content.getState().getSource (dryA);

    {
        WaveformWatch watch (true);
        veldranix::test::MessageThreadGaps heartbeat;
        const auto openMs = veldranix::test::ownMillisecondsOf ([&] { content.openEditWindow (dryA); });
        ASSERT_NE (content.getEditWindow(), nullptr);
        auto* editor = content.getEditWindow()->getEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (&editor->getSource(), source) << "the dialog copied the source";
        ASSERT_TRUE (pumpWorkUntil (
            [] { return WaveformWatch::elsewhere.load() + WaveformWatch::onMessageThread.load() > 0; }, 60000));

        // The reading is held: the window answers and the dialog takes its keys meanwhile.
        auto answered = std::make_shared<int> (0);
        for (int posted = 0; posted < 20; ++posted)
            juce::MessageManager::callAsync ([answered] { ++*answered; });
        EXPECT_TRUE (pumpWorkUntil ([answered] { return *answered == 20; }, 60000));
        findChild<juce::TextButton> (*editor, "fadeInButton").triggerClick();
        EXPECT_TRUE (
            pumpWorkUntil ([editor] { return editor->getFadeInMs() == AudioEditComponent::fadeInPresetMs; }, 60000));
        EXPECT_FALSE (editor->isWaveformRead());
        settle (100);
        save (content.getEditWindow()->createComponentSnapshot (content.getEditWindow()->getLocalBounds()),
              "edit_dialog_long_source_reading.png");

        WaveformWatch::holding = false;
        ASSERT_TRUE (pumpWorkUntil ([editor] { return editor->isWaveformRead(); }, 600000));
        settle (100);
        heartbeat.stop();
        save (content.getEditWindow()->createComponentSnapshot (content.getEditWindow()->getLocalBounds()),
              "edit_dialog_long_source_read.png");
        EXPECT_EQ (WaveformWatch::elsewhere.load(), 1);
        EXPECT_EQ (WaveformWatch::onMessageThread.load(), 0) << "the waveform was read on the message thread";
        EXPECT_EQ (*answered, 20);
        std::cout << "The edit dialog of a " << longMinutes << " min DRY A: opened in " << openMs
                  << " ms of the message thread's own time; its longest answer while the waveform was read "
                  << heartbeat.longest() << " ms (its own " << heartbeat.longestOwn() << " ms)" << std::endl;
    }

    // Closed while it reads: the close returns at once, the reading ends on its own.
    {
        WaveformWatch watch (true);
        content.openEditWindow (dryA);
        ASSERT_TRUE (pumpWorkUntil ([] { return WaveformWatch::elsewhere.load() > 0; }, 60000));
        // The reading stays held until the dialog is gone: a close that waited for it would not end.
        veldranix::test::MessageThreadGaps heartbeat;
        content.getEditWindow()->closeButtonPressed();
        EXPECT_TRUE (pumpWorkUntil ([&content] { return content.getEditWindow() == nullptr; }, 20000));
        heartbeat.stop();
        EXPECT_TRUE (WaveformWatch::holding.load());
        WaveformWatch::holding = false;
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000))
            << "the reading left behind ended";
        std::cout << "The edit dialog closed while it read: the message thread's longest answer " << heartbeat.longest()
                  << " ms (its own " << heartbeat.longestOwn() << " ms)" << std::endl;
    }
}
