// A folder swap over an earlier folder that holds something that cannot be removed (a file marked
// immutable) is refused before anything moves: the earlier folder would otherwise stay aside, hidden
// beside its place, for good. Marking a file immutable needs root and a file system that keeps the
// mark; without them these tests are skipped.

#include "ExportTestSupport.h"

#include "audio_doctor/engine/BasicSignalGenerators.h"
#include "audio_doctor/export/FolderSwap.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "tests/common/FileTree.h"
#include "tests/common/ImmutableMark.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using export_test::hiddenNames;
using veldranix::test::fileTree;
using veldranix::test::ImmutableMark;
using veldranix::test::sameTree;

// The immutable file lies one level down, so the check has to look inside subfolders. It is made
// first by canRemoveFolder alone, then through the swap, and both must name that same file.
TEST (FolderSwapRefusal, AnEarlierFolderHoldingAnImmutableFileStaysWhereItIs)
{
    export_test::TempFolder temp;
    const auto earlier = temp.folder.getChildFile ("session");
    const auto written = temp.folder.getChildFile ("written");
    ASSERT_TRUE (earlier.getChildFile ("figures").createDirectory());
    ASSERT_TRUE (earlier.getChildFile ("manifest.json").replaceWithText ("earlier"));
    ASSERT_TRUE (earlier.getChildFile ("figures/a.png").replaceWithText ("a"));
    ASSERT_TRUE (earlier.getChildFile ("figures/b.png").replaceWithText ("b"));
    ASSERT_TRUE (written.createDirectory());
    ASSERT_TRUE (written.getChildFile ("manifest.json").replaceWithText ("new"));

    juce::File entry;
    int systemError = 0;
    EXPECT_TRUE (canRemoveFolder (earlier, entry, systemError));
    // A folder that does not exist counts as removable, so a first save has nothing to refuse.
    EXPECT_TRUE (canRemoveFolder (temp.folder.getChildFile ("missing"), entry, systemError));

    // Marked only after the check above has passed on the same tree, so the refusal below can come
    // only from the mark.
    const ImmutableMark mark (earlier.getChildFile ("figures/b.png"));
    if (! mark.isMarked())
        GTEST_SKIP() << ImmutableMark::cannotMarkReason;
    const auto before = fileTree (earlier);

    EXPECT_FALSE (canRemoveFolder (earlier, entry, systemError));
    EXPECT_EQ (entry, mark.getFile());
    EXPECT_EQ (systemError, EPERM);

    juce::File unremovable;
    EXPECT_FALSE (swapFolderIntoPlace (written, earlier, systemError, &unremovable));
    EXPECT_EQ (unremovable, mark.getFile());
    // Refusal must leave both sides usable: the earlier tree is unchanged and the new content
    // still waits in its own folder.
    EXPECT_TRUE (sameTree (fileTree (earlier), before));
    EXPECT_EQ (written.getChildFile ("manifest.json").loadFileAsString(), "new");
    // A hidden entry here would mean a folder had been moved aside and not brought back.
    EXPECT_TRUE (hiddenNames (temp.folder).isEmpty()) << hiddenNames (temp.folder).joinIntoString (", ");
}

TEST (FolderSwapRefusal, ASaveOverAProjectHoldingAnImmutableFileIsRefusedNamingTheFile)
{
    export_test::TempFolder temp;
    // The input holds only a raw pointer to this asset, so it must live through every save below.
    const auto source = std::make_unique<Asset> (generateNoise (false, 48000.0, 0.1, -12.0, 1, false));
    ProjectSaveInput input;
    input.sources[dryA] = source.get();

    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;

    // One entry is a file and the other a folder, since either kind can block removal. Each pass
    // makes its own mark, which ends with the pass; otherwise the second pass could be refused
    // over the first pass's entry.
    for (const auto* name : { "project.json", "audio files" })
    {
        SCOPED_TRACE (name);
        const ImmutableMark mark (project.getChildFile (name));
        if (! mark.isMarked())
            GTEST_SKIP() << ImmutableMark::cannotMarkReason;
        const auto before = fileTree (project);

        EXPECT_FALSE (writeAudioDoctorProject (project, input, error));
        // The message names the project, then the blocking entry, then the system's text for
        // EPERM, so a user can find what to unlock.
        EXPECT_EQ (error, "Could not replace existing project folder: " + project.getFullPathName() + " ("
                              + mark.getFile().getFullPathName() + ": Operation not permitted)");
        EXPECT_TRUE (sameTree (fileTree (project), before));
        EXPECT_TRUE (hiddenNames (temp.folder).isEmpty()) << hiddenNames (temp.folder).joinIntoString (", ");
    }
    // With no mark left, the same input saves over the same project, which shows that the refusals
    // came from the marks and left the project replaceable.
    EXPECT_TRUE (writeAudioDoctorProject (project, input, error)) << error;
}
