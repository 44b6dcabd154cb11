// Saving a project on the workspace's worker: the status while it writes, the workspace held
// still meanwhile, the same project as a save on the calling thread, and a cancelled save that
// leaves the earlier project (or nothing) where it was, with no staged folder behind.

#include "ProjectTestSupport.h"

#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "audio_doctor/workspace/state/WorkspaceProject.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"

#include <gtest/gtest.h>

#include <optional>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;
using veldranix::audio_doctor::test::pumpWorkUntil;

namespace
{
/** What a save on the worker reported through onDone. */
struct SaveOutcome
{
    bool saved = false;
    juce::String error;
};

std::optional<SaveOutcome> saveAndWait (AudioDoctorContent& content, const juce::File& chosen,
                                        bool cancelAtOnce = false)
{
    std::optional<SaveOutcome> outcome;
    if (! content.saveProjectInBackground (chosen,
                                           [&outcome] (bool saved, const juce::String& error) {
        outcome = SaveOutcome { saved, error };
        }))
        return outcome;
    if (cancelAtOnce)
        content.cancelWork();
    pumpWorkUntil ([&outcome] { return outcome.has_value(); });
    return outcome;
}

juce::String pluginObjectText (const juce::File& folder, const char* key)
{
    return juce::JSON::toString (juce::JSON::parse (folder.getChildFile ("project.json"))[key], true);
}
} // namespace

TEST (ProjectBackgroundSave, WritesOnTheWorkerWhatTheWriterWritesHereAndNamesTheFolder)
{
    TempFolder temp;
    AudioDoctorContent content (temp.folder);
    juce::File revealed;
    content.revealFile = [&revealed] (const juce::File& f) { revealed = f; };
    auto& state = content.getState();
    state.sources[dryA] = makeSine ("a.wav", 220.0, 2.0);
    state.sources[dryC] = makeSine ("c.wav", 440.0, 1.0, 44100.0);
    renderGainIntoWetA (state, gainBundle(), 0.6f, -2.5);

    // The project as the writer makes it here, on this thread, from the same workspace.
    {
        juce::String error;
        ASSERT_TRUE (writeAudioDoctorProject (temp.folder.getChildFile ("Here"), projectSaveInputFor (state), error))
            << error;
    }

    std::optional<SaveOutcome> outcome;
    ASSERT_TRUE (content.saveProjectInBackground (temp.folder.getChildFile ("Worker"),
                                                  [&outcome] (bool saved, const juce::String& error) {
        outcome = SaveOutcome { saved, error };
    }));
    // Returned at once: the worker writes, the status names the folder and where it goes, the workspace holds still.
    EXPECT_EQ (content.getStatusText(),
               "Saving Audio Doctor project Worker.clz in " + temp.folder.getFullPathName() + " ...");
    EXPECT_TRUE (content.isWorking());
    EXPECT_TRUE (content.isExporting());
    content.reset();
    EXPECT_EQ (content.getStatusText(), "The project save is still writing: wait until it has finished, or cancel it.");
    EXPECT_NE (state.getSource (dryA), nullptr) << "a reset waits for the save";
    EXPECT_FALSE (content.saveProjectInBackground (temp.folder.getChildFile ("Third")));
    EXPECT_TRUE (
        content.getStatusText().endsWith ("is still running: wait for it or cancel it before saving the project."))
        << content.getStatusText();

    ASSERT_TRUE (pumpWorkUntil ([&outcome] { return outcome.has_value(); }));
    EXPECT_TRUE (outcome->saved) << outcome->error;
    EXPECT_TRUE (outcome->error.isEmpty());
    const auto folder = temp.folder.getChildFile ("Worker.clz");
    EXPECT_EQ (content.getStatusText(), "Saved Audio Doctor project: Worker.clz in " + temp.folder.getFullPathName());
    EXPECT_EQ (revealed, folder);
    EXPECT_FALSE (content.isWorking());
    EXPECT_FALSE (content.isExporting());
    EXPECT_FALSE (temp.folder.getChildFile ("Third.clz").exists());

    // The same audio bit for bit and the same plug-in object (its state captured before the worker ran).
    EXPECT_EQ (treeHashes (folder.getChildFile ("audio files")),
               treeHashes (temp.folder.getChildFile ("Here.clz/audio files")));
    EXPECT_EQ (pluginObjectText (folder, "pluginA"),
               pluginObjectText (temp.folder.getChildFile ("Here.clz"), "pluginA"));
    EXPECT_TRUE ((bool) juce::JSON::parse (folder.getChildFile ("project.json"))["pluginA"]["stateCaptured"]);

    AudioDoctorProject reopened;
    juce::String error;
    ASSERT_TRUE (readAudioDoctorProject (folder, reopened, error)) << error;
    ASSERT_NE (reopened.sources[dryC], nullptr);
    EXPECT_EQ (reopened.sources[dryC]->buffer.getNumSamples(), 44100);
    EXPECT_EQ (reopened.sources[dryC]->sampleRate, 44100.0);

    // The workspace is free again.
    content.reset();
    EXPECT_EQ (state.getSource (dryA), nullptr);
}

TEST (ProjectBackgroundSave, ACancelledSaveLeavesTheEarlierProjectOrNothing)
{
    struct Case
    {
        const char* target;
        bool earlierProject;
        const char* status;
    };
    const Case cases[] = {
        { "Mix", true, "Saving the project was cancelled. Mix.clz is unchanged." },
        { "Fresh", false, "Saving the project was cancelled. Nothing was written." },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        AudioDoctorContent content (temp.folder);
        content.revealFile = [] (const juce::File& f) { ADD_FAILURE() << "revealed " << f.getFullPathName(); };
        content.getState().sources[dryA] = makeSine ("a.wav", 220.0);
        if (c.earlierProject)
        {
            content.revealFile = nullptr;
            test::saveProjectAndWait (content, temp.folder.getChildFile (c.target));
            ASSERT_TRUE (content.getStatusText().startsWith ("Saved Audio Doctor project: "))
                << content.getStatusText();
            content.revealFile = [] (const juce::File& f) { ADD_FAILURE() << "revealed " << f.getFullPathName(); };
        }
        const auto before = treeHashes (temp.folder);

        // Enough audio that the worker is still writing when the cancel comes.
        content.getState().sources[dryB] = makeSine ("long.wav", 330.0, 120.0);
        const auto outcome = saveAndWait (content, temp.folder.getChildFile (c.target), true);
        ASSERT_TRUE (outcome.has_value()) << c.target;
        EXPECT_FALSE (outcome->saved) << c.target;
        EXPECT_TRUE (outcome->error.isEmpty()) << c.target << ": " << outcome->error;
        EXPECT_EQ (content.getStatusText(), c.status);
        EXPECT_EQ (treeHashes (temp.folder), before) << c.target << ": the earlier project whole, nothing staged left";
        EXPECT_FALSE (content.isExporting());

        if (c.earlierProject)
        {
            AudioDoctorProject reopened;
            juce::String error;
            EXPECT_TRUE (readAudioDoctorProject (temp.folder.getChildFile ("Mix.clz"), reopened, error)) << error;
            EXPECT_EQ (reopened.sources[dryB], nullptr);
        }
    }
}

TEST (ProjectBackgroundSave, TheWriterStopsAtACancelAndFollowsTheAudioWritten)
{
    TempFolder temp;
    AudioDoctorWorkspaceState state;
    state.sources[dryA] = makeSine ("a.wav", 220.0, 3.0);
    state.sources[wetB] = makeSine ("b.wav", 330.0, 1.0);

    // Not cancelled: the progress reaches its end.
    TaskProgress progress;
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (temp.folder.getChildFile ("Done"), projectSaveInputFor (state), error,
                                          ProgressSpan (&progress)))
        << error;
    EXPECT_FLOAT_EQ (progress.get(), 1.0f);

    // Cancelled before it starts: nothing at the target, nothing staged, the earlier project as it was.
    const auto before = treeHashes (temp.folder);
    for (const auto* target : { "Done", "New" })
    {
        TaskProgress cancelled;
        cancelled.cancel();
        EXPECT_FALSE (writeAudioDoctorProject (temp.folder.getChildFile (target), projectSaveInputFor (state), error,
                                               ProgressSpan (&cancelled)));
        EXPECT_EQ (error, projectSaveCancelledMessage);
        EXPECT_EQ (treeHashes (temp.folder), before) << target;
    }

    // Plug-in objects taken before the save are the ones written, and the plug-ins are let go.
    auto input = projectSaveInputFor (state);
    takeProjectPluginObjects (input);
    for (const auto& slot : input.plugins)
        EXPECT_EQ (slot.plugin, nullptr);
    input.pluginObjects[1] = juce::var ("taken");
    ASSERT_TRUE (writeAudioDoctorProject (temp.folder.getChildFile ("Taken"), input, error)) << error;
    const auto manifest = juce::JSON::parse (temp.folder.getChildFile ("Taken.clz/project.json"));
    EXPECT_TRUE (manifest["pluginA"].isVoid());
    EXPECT_EQ (manifest["pluginB"].toString(), "taken");
}
