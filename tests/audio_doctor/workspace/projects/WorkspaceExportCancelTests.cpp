// "Export figure + data" cancelled and written by the folder rule: a cancel heard while the
// manifest's work runs (the sources read for their hashes) writes nothing and leaves the earlier
// exports as they were, the bar moving through that work; and the workspace never makes its
// chosen folder again once it is gone, asking the folder rule at each write.

#include "ProjectTestSupport.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/state/WorkspaceExport.h"
#include "tests/common/FileTree.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;
using veldranix::test::fileTree;
using veldranix::test::sameTree;
using veldranix::test::treeNames;

namespace
{
std::unique_ptr<Asset> generated (const char* type)
{
    GeneratedSignalSpec spec;
    spec.type = type;
    spec.seconds = 1.0;
    return std::make_unique<Asset> (generateSignal (spec));
}

const juce::Time exportTime (2026, 2, 14, 9, 30, 15, 0, true);
} // namespace

TEST (WorkspaceExportCancel, ACancelWhileTheManifestIsWorkedOnWritesNothing)
{
    TempFolder base;
    AudioDoctorContent content (base.folder);
    auto& state = content.getState();

    // DRY A stands for a long recording: its file (256 MB) is what the manifest reads for its hash.
    const auto recording = base.folder.getChildFile ("long recording.wav");
    {
        juce::FileOutputStream out (recording);
        ASSERT_TRUE (out.openedOk());
        juce::HeapBlock<char> block (1 << 20);
        for (int i = 0; i < (1 << 20); ++i)
            block[i] = (char) (i * 131);
        for (int megabyte = 0; megabyte < 256; ++megabyte)
            ASSERT_TRUE (out.write (block, 1 << 20));
    }
    state.sources[dryA] = generated ("sine");
    state.sources[dryA]->generated = false;
    state.sources[dryA]->sourcePath = recording.getFullPathName();
    state.sources[dryB] = generated ("pink_noise");

    const auto exports = base.folder.getChildFile ("AudioDoctor_Exports");
    auto result = exportFigureAndData (state, base.folder, 1080, exportTime);
    ASSERT_TRUE (result.complete) << result.status;
    const auto earlier = fileTree (exports);

    // Another second's export, cancelled once the bar has passed the data files.
    const auto plan = prepareExport (state, base.folder, 1080, exportTime + juce::RelativeTime::seconds (1.0));
    ASSERT_TRUE (plan.ready) << plan.status;
    TaskProgress progress;
    std::atomic<bool> done { false };
    std::thread worker (
        [&]
        {
        result = writeExport (state, plan, ProgressSpan (&progress));
        done = true;
    });

    std::set<float> seen;
    while (! done)
    {
        const auto value = progress.get();
        seen.insert (value);
        if (value >= 0.85f)
            progress.cancel();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    worker.join();

    EXPECT_FALSE (result.complete);
    EXPECT_EQ (result.status,
               "Export cancelled: nothing of " + plan.baseName + " was written; earlier exports are as they were.");
    EXPECT_TRUE (sameTree (fileTree (exports), earlier)) << treeNames (fileTree (exports));

    // The bar moved through the manifest's work instead of standing still before it.
    int between = 0;
    for (const auto value : seen)
        between += value > 0.7f && value < 0.97f ? 1 : 0;
    EXPECT_GE (between, 3) << "values seen: " << seen.size();
}

TEST (WorkspaceExportCancel, AChosenFolderThatIsGoneIsNeverMadeAgain)
{
    TempFolder chosen, desktop;
    AudioDoctorContent content (chosen.folder);
    auto& state = content.getState();
    state.sources[dryA] = generated ("sine");

    // The chosen folder goes while the workspace is open: nothing makes it again.
    ASSERT_TRUE (chosen.folder.deleteRecursively());
    test::exportAndWait (content);
    EXPECT_FALSE (chosen.folder.exists());
    EXPECT_EQ (content.getStatusText(),
               "Could not create export folder: " + chosen.folder.getChildFile ("AudioDoctor_Exports").getFullPathName()
                   + " (" + chosen.folder.getFullPathName() + " does not exist)");
    EXPECT_EQ (content.projectSaveFolder(), chosen.folder);
    EXPECT_FALSE (chosen.folder.exists());
    const auto direct = exportFigureAndData (state, chosen.folder, 1080, exportTime);
    EXPECT_FALSE (direct.complete);
    EXPECT_FALSE (chosen.folder.exists());
    auto* edit = new juce::DynamicObject();
    edit->setProperty ("trimStartS", 0.1);
    edit->setProperty ("trimEndS", 0.5);
    EXPECT_FALSE (content.applyEditToSlot (dryA, juce::var (edit)));
    EXPECT_EQ (content.getStatusText(),
               "Could not create folder " + chosen.folder.getChildFile ("AudioDoctor_Editor_Derived").getFullPathName()
                   + ": " + chosen.folder.getFullPathName() + " does not exist");
    EXPECT_FALSE (chosen.folder.exists());

    // The folder rule, asked at the moment of each write, sends them to the folder it finds now.
    content.outputBaseFolder = [&desktop] { return desktop.folder; };
    test::exportAndWait (content);
    EXPECT_TRUE (content.getStatusText().startsWith ("Exported Dark/Light: ")) << content.getStatusText();
    EXPECT_EQ (
        desktop.folder.getChildFile ("AudioDoctor_Exports").getNumberOfChildFiles (juce::File::findFiles, "*_Dark.png"),
        1);
    EXPECT_EQ (content.projectSaveFolder(), desktop.folder.getChildFile ("AudioDoctor_Projects"));
    EXPECT_TRUE (content.projectSaveFolder().isDirectory());
    EXPECT_FALSE (chosen.folder.exists());
}
