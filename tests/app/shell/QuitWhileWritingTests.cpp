// A quit while the Audio Doctor saves a project or exports: the writing is finished in the window's sight and the
// quit follows it; a save that does not complete calls the quit off with a notice. Nothing the user asked to be
// written is dropped without a word.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/state/WorkspaceProject.h"
#include "mascot/HoloPiboComponent.h"
#include "tests/app/EditorTestRig.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScopedTempFolder.h"

#include <cmath>
#include <optional>
#include <string>

using namespace veldranix::audio_doctor;

namespace
{
/** A stereo sine long enough that writing it takes the worker a while. */
std::unique_ptr<Asset> longSine (double seconds)
{
    auto asset = std::make_unique<Asset>();
    asset->name = "take.wav";
    asset->sourcePath = "/nowhere/take.wav";
    asset->sampleRate = 48000.0;
    const auto length = (int) (seconds * asset->sampleRate);
    asset->buffer.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            asset->buffer.setSample (
                ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
    asset->analyse();
    return asset;
}

AudioDoctorContent& workspaceOf (StandalonePiboEditor& editor)
{
    editor.openAudioDoctorWindow();
    auto* content = dynamic_cast<AudioDoctorContent*> (editor.getAudioDoctorWindow()->getContentComponent());
    EXPECT_NE (content, nullptr);
    return *content;
}
} // namespace

TEST (QuitWhileWriting, TheSaveIsFinishedAndThenTheQuitFollows)
{
    apptest::EditorRig rig;
    auto& editor = rig.makeEditor();
    auto& content = workspaceOf (editor);
    veldranix::test::ScopedTempFolder temp;

    // Nothing is being written: the quit goes on at once.
    EXPECT_FALSE (editor.finishWritingBeforeQuit ([] { ADD_FAILURE() << "nothing to wait for"; }));

    content.getState().sources[dryA] = longSine (120.0);
    const auto chosen = temp.folder.getChildFile ("Mix Review");
    std::optional<bool> saved;
    ASSERT_TRUE (content.saveProjectInBackground (chosen, [&saved] (bool ok, const juce::String&) { saved = ok; }));

    // The window is out of sight when the quit comes: it is brought back to show what is being finished.
    editor.getAudioDoctorWindow()->setVisible (false);
    int quits = 0;
    ASSERT_TRUE (editor.finishWritingBeforeQuit ([&quits] { ++quits; }));
    EXPECT_EQ (content.getStatusText(), "Finishing the save of Mix Review.clz before quitting.");
    EXPECT_TRUE (editor.getAudioDoctorWindow()->isVisible());
    EXPECT_EQ (quits, 0) << "the quit waits for the save";
    // A second request while it waits (a second Ctrl+C) still waits for the same save, and quits once.
    ASSERT_TRUE (editor.finishWritingBeforeQuit ([&quits] { ++quits; }));

    ASSERT_TRUE (veldranix::test::pumpUntil ([&quits] { return quits > 0; }, 60000)) << content.getStatusText();
    veldranix::test::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (saved, std::optional<bool> (true));
    EXPECT_TRUE (rig.notices.isEmpty()) << rig.notices.joinIntoString ("\n");

    // The project is whole: it opens with all of its audio.
    AudioDoctorProject reopened;
    juce::String error;
    ASSERT_TRUE (readAudioDoctorProject (chosen.withFileExtension ("clz"), reopened, error)) << error;
    ASSERT_NE (reopened.sources[dryA], nullptr);
    EXPECT_EQ (reopened.sources[dryA]->buffer.getNumSamples(), 120 * 48000);
}

TEST (QuitWhileWriting, TheExportIsFinishedAndThenTheQuitFollows)
{
    apptest::EditorRig rig;
    auto& editor = rig.makeEditor();
    auto& content = workspaceOf (editor);
    content.revealFile = [] (const juce::File&) {};
    content.getState().sources[dryA] = longSine (30.0);

    bool exported = false;
    content.exportFigureAndData ([&exported] { exported = true; });
    ASSERT_TRUE (content.isExporting()) << content.getStatusText();
    int quits = 0;
    ASSERT_TRUE (editor.finishWritingBeforeQuit ([&quits] { ++quits; }));
    EXPECT_TRUE (content.getStatusText().startsWith ("Finishing the export of ")) << content.getStatusText();
    EXPECT_TRUE (content.getStatusText().endsWith (" before quitting.")) << content.getStatusText();

    ASSERT_TRUE (veldranix::test::pumpUntil ([&quits] { return quits > 0; }, 60000)) << content.getStatusText();
    EXPECT_TRUE (exported);
    EXPECT_TRUE (content.getStatusText().startsWith ("Exported")) << content.getStatusText();
}

TEST (QuitWhileWriting, ASaveThatDoesNotCompleteCallsTheQuitOffAndSaysSo)
{
    apptest::EditorRig rig;
    auto& editor = rig.makeEditor();
    auto& content = workspaceOf (editor);
    veldranix::test::ScopedTempFolder temp;
    content.getState().sources[dryA] = longSine (120.0);

    // The cancel has to reach the save while it writes. On a loaded machine the message thread can be held between
    // the two (a round trip to the display) for as long as the save takes: then the save stands and the quit goes on,
    // as it should, and another save is cancelled.
    constexpr int attempts = 5;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        SCOPED_TRACE ("save " + std::to_string (attempt));
        const auto chosen = temp.folder.getChildFile ("Mix " + juce::String (attempt));
        std::optional<bool> saved;
        ASSERT_TRUE (content.saveProjectInBackground (chosen, [&saved] (bool ok, const juce::String&) { saved = ok; }));
        int quits = 0;
        ASSERT_TRUE (editor.finishWritingBeforeQuit ([&quits] { ++quits; }));
        // The user cancels the save while the quit waits for it.
        content.cancelWork();

        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! rig.notices.isEmpty() || saved.has_value(); }, 60000))
            << content.getStatusText();
        veldranix::test::pumpUntil ([] { return false; }, 200);
        if (saved == std::optional<bool> (true))
        {
            // Finished before the cancel came: the project is whole and the quit followed it, once, without a word.
            EXPECT_EQ (quits, 1);
            EXPECT_TRUE (rig.notices.isEmpty()) << rig.notices.joinIntoString ("\n");
            EXPECT_TRUE (chosen.withFileExtension ("clz").getChildFile (projectManifestName).existsAsFile());
            continue;
        }
        EXPECT_EQ (quits, 0);
        EXPECT_EQ (saved, std::optional<bool> (false));
        ASSERT_FALSE (rig.notices.isEmpty());
        EXPECT_TRUE (rig.notices[0].contains ("VELDRANIX did not quit")) << rig.notices[0];
        EXPECT_EQ (content.getStatusText(), "Saving the project was cancelled. Nothing was written.");
        EXPECT_FALSE (chosen.withFileExtension ("clz").exists());
        return;
    }
    FAIL() << "none of " << attempts << " saves of a 120 s source was still writing when its cancel came";
}
