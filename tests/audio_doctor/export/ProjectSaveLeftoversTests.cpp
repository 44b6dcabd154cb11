// What interrupted project saves leave beside a project: a later save or open removes the hidden
// folders of saves that no longer run, brings back a project stopped in the middle of its swap, and
// never touches the folders of a save still running or any other name. The last test kills a real
// saving process (this test program, run as a child) with SIGKILL again and again.

#include "ExportTestSupport.h"

#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectSaveLeftovers.h"
#include "audio_doctor/export/ProjectWriter.h"
#include "platform/HiddenWorkNames.h"
#include "tests/common/ProcessTokens.h"

#include "tests/common/ChildWork.h"
#include "tests/common/FileTree.h"
#include "tests/common/ImmutableMark.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

using namespace veldranix::audio_doctor;
using export_test::hiddenNames;
using veldranix::platform::HiddenWorkNames;
using veldranix::test::endedProcessToken;
using veldranix::test::SleepingProcess;

namespace
{
// Plants hidden folders beside a project, named the way saves name them, then runs a save or an
// open and checks which remain and whether the project is back in place. A name carries the
// project, the kind of folder and usually a token for the process that owns it. The tests get
// these tokens from a process that has ended, from one kept asleep, or from this one. The last
// test makes real leftovers instead: it starts this program again as a child that saves in a loop,
// kills it, and opens the project.
std::unique_ptr<Asset> makeSource (const juce::String& name, double seconds)
{
    const double rate = 48000.0;
    auto asset = std::make_unique<Asset> (export_test::makeAsset ((int) (rate * seconds), rate,
                                                                  [] (int channel, int i) {
        return (channel == 0 ? 0.5f : 0.25f) * std::sin (0.05f * (float) i);
    }));
    asset->name = name;
    asset->sourcePath = "/nowhere/" + name;
    asset->analyse();
    return asset;
}

// Owns the two assets whose raw pointers stand in input, so it must live as long as input is used
// for saving.
struct Sources
{
    std::unique_ptr<Asset> dry, wet;
    ProjectSaveInput input;

    explicit Sources (double seconds) : dry (makeSource ("kick.wav", seconds)), wet (makeSource ("verb.wav", seconds))
    {
        input.sources[dryA] = dry.get();
        input.sources[wetA] = wet.get();
    }
};

// Imitates a save cut short: an audio file with unusable content and no project.json, so there is
// no project in it to put back.
juce::File makeFolder (const juce::File& parent, const juce::String& name)
{
    const auto folder = parent.getChildFile (name);
    folder.getChildFile ("audio files").createDirectory();
    folder.getChildFile ("audio files/DRYA_kick.wav").replaceWithText ("partial");
    return folder;
}

// Carries the project's path to the child, which is started without arguments and so can learn it
// only from the environment.
const char* childFolderVariable = "VELDRANIX_PROJECT_SAVE_LOOP";
} // namespace

TEST (ProjectSaveLeftovers, ASaveAndAnOpenRemoveOnlyWhatEndedSavesLeft)
{
    export_test::TempFolder temp;
    Sources sources (0.25);
    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, sources.input, error)) << error;

    // Stays alive for the whole test, so names with its token belong to a process that still runs.
    const SleepingProcess otherSaver;
    const auto otherToken = otherSaver.token();
    // With an empty token the names meant for a running save would name no owner, and the test
    // would check something else.
    ASSERT_TRUE (otherToken.isNotEmpty());

    // A save and an open must clean up alike, so both go through the same set of names, planted
    // anew for each.
    for (const bool byOpen : { false, true })
    {
        const auto dead = endedProcessToken();
        // The third name has this process's own number but a different second part. It must still
        // count as ended, so a matching process number alone does not protect a folder.
        const juce::StringArray stale { ".Mix.clz.saving-" + dead + "-0000000a",
                                        ".Mix.clz.replaced-" + dead + "-0000000b",
                                        ".Mix.clz.saving-" + juce::String ((int) ::getpid()) + ".1-0000000c" };
        const juce::StringArray kept {
            HiddenWorkNames::make ("Mix.clz", "saving"),     // a save of this process still running
            ".Mix.clz.replaced-" + otherToken + "-0000000d", // a save of another process still running
            ".Mix.clz.saving-" + otherToken + "-0000000e",
            ".Other.clz.saving-" + dead + "-0000000f", // another project's
            ".Mix.clz.saving-5d3c2b1a",                // a name that says no owner
            ".Mix.clz.notes-" + dead + "-00000010",    // not a save's
        };
        for (const auto& name : stale)
            makeFolder (temp.folder, name);
        for (const auto& name : kept)
            makeFolder (temp.folder, name);

        if (byOpen)
        {
            AudioDoctorProject opened;
            ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
        }
        else
        {
            ASSERT_TRUE (writeAudioDoctorProject (project, sources.input, error)) << error;
        }

        // The arrays are compared element by element, so the expected names are sorted first, with
        // upper and lower case kept apart.
        auto expected = kept;
        expected.sort (false);
        EXPECT_EQ (hiddenNames (temp.folder), expected) << (byOpen ? "open" : "save");
        // Clears the folders that were rightly kept, or the second pass would find them among its
        // own.
        for (const auto& name : kept)
            temp.folder.getChildFile (name).deleteRecursively();
    }
}

TEST (ProjectSaveLeftovers, AProjectStoppedInTheMiddleOfItsSwapComesBack)
{
    export_test::TempFolder temp;
    Sources sources (0.25);
    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, sources.input, error)) << error;
    // Kept to prove that the project which comes back is the one that was moved away, not a new or
    // partial one.
    const auto manifest = project.getChildFile ("project.json").loadFileAsString();

    // The old project was moved aside and the new one not yet moved in: two of each kind were left.
    const auto dead = endedProcessToken();
    const auto aside = temp.folder.getChildFile (".Mix.clz.replaced-" + dead + "-00000001");
    // From here until the open nothing exists under the name Mix.clz. Two set-aside folders will
    // compete for it, and only this one holds a manifest.
    ASSERT_TRUE (project.moveFileTo (aside));
    makeFolder (temp.folder, ".Mix.clz.replaced-" + dead + "-00000002"); // holds no project.json
    makeFolder (temp.folder, ".Mix.clz.saving-" + dead + "-00000003");

    AudioDoctorProject opened;
    ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
    EXPECT_EQ (project.getChildFile ("project.json").loadFileAsString(), manifest);
    // The folder put back has lost its hidden name by becoming the project again, while the other
    // two must have been deleted.
    EXPECT_TRUE (hiddenNames (temp.folder).isEmpty()) << hiddenNames (temp.folder).joinIntoString (", ");
}

TEST (ProjectSaveLeftovers, AProjectLeftSetAsideOpensByItsNameAndTheOpenSaysItWasPutBack)
{
    export_test::TempFolder temp;
    Sources sources (0.25);
    const auto project = temp.folder.getChildFile ("M.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, sources.input, error)) << error;
    const auto manifest = project.getChildFile ("project.json").loadFileAsString();

    const SleepingProcess otherSaver;
    struct Case
    {
        const char* what;
        juce::String asideName; // the old project moved aside under this name
        // One answer for two questions: whether canPutBackProject offers the project, and whether
        // an open by its usual name succeeds.
        bool opensByName;
    };
    // The first name has no owner, yet its project is put back. Compare the earlier test, where a
    // "saving" folder whose name says no owner is left alone. The third has a living owner, so
    // both the question and the open must refuse.
    const Case cases[] = {
        { "a save of the program before names carried their process", ".M.clz.replaced-deadbeef", true },
        { "a save that was killed", ".M.clz.replaced-" + endedProcessToken() + "-00000001", true },
        { "a save still running in another process", ".M.clz.replaced-" + otherSaver.token() + "-00000002", false },
    };
    // Each pass must end with the project in its place, since the next one moves it away again.
    // The open sees to that in the first two cases, and the test itself in the third.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto aside = temp.folder.getChildFile (c.asideName);
        ASSERT_TRUE (project.moveFileTo (aside));
        // Asked before the open, because putting the project back turns the answer to false, as
        // checked further down.
        EXPECT_EQ (canPutBackProject (project), c.opensByName);
        // The set-aside folder belongs to M.clz and must not be offered for another project's
        // name.
        EXPECT_FALSE (canPutBackProject (temp.folder.getChildFile ("Other.clz")));

        AudioDoctorProject opened;
        // The result is stored rather than asserted, as the third case expects the open to fail.
        const bool read = readAudioDoctorProject (project, opened, error);
        EXPECT_EQ (read, c.opensByName) << error;
        if (c.opensByName)
        {
            EXPECT_EQ (project.getChildFile ("project.json").loadFileAsString(), manifest);
            EXPECT_FALSE (aside.exists());
            ASSERT_FALSE (opened.warnings.isEmpty());
            EXPECT_EQ (opened.warnings[0],
                       "M.clz was put back from " + c.asideName + ", where a save that did not finish had moved it");
            EXPECT_FALSE (canPutBackProject (project)) << "it is in its place";
        }
        else
        {
            EXPECT_TRUE (aside.isDirectory()) << "a running save keeps what it set aside";
            // Puts the project back by hand, because the refused open left it aside and the open
            // below needs it in place.
            ASSERT_TRUE (aside.moveFileTo (project));
        }

        // An open of a project in its place says nothing of the kind.
        ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
        EXPECT_TRUE (opened.warnings.isEmpty()) << opened.warnings.joinIntoString (" ; ");
    }

    // What holds no project is not offered.
    makeFolder (temp.folder, ".Gone.clz.replaced-" + endedProcessToken() + "-00000003");
    EXPECT_FALSE (canPutBackProject (temp.folder.getChildFile ("Gone.clz")));
}

TEST (ProjectSaveLeftovers, AProjectThatCannotBePutBackIsNamedWhereItIsKept)
{
    export_test::TempFolder temp;
    Sources sources (0.25);
    // A folder of its own inside the temporary one, so that the mark blocks changes around the
    // project without touching the temporary folder itself.
    const auto parent = temp.folder.getChildFile ("locked");
    ASSERT_TRUE (parent.createDirectory());
    const auto project = parent.getChildFile ("M5.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, sources.input, error)) << error;
    const auto aside = parent.getChildFile (".M5.clz.replaced-" + endedProcessToken() + "-00000001");
    ASSERT_TRUE (project.moveFileTo (aside));
    // Recorded after the move and before the failing open, to be compared once that open has been
    // refused.
    const auto kept = veldranix::test::fileTree (aside);

    {
        // Lives only in this inner block: the mark has to be gone before the second open, which
        // must be able to rename inside the parent.
        const veldranix::test::ImmutableMark mark (parent);
        // Not every system or user can set the mark. Without it the open would simply succeed, so
        // the test is skipped rather than failed.
        if (! mark.isMarked())
            GTEST_SKIP() << veldranix::test::ImmutableMark::cannotMarkReason;
        AudioDoctorProject opened;
        EXPECT_FALSE (readAudioDoctorProject (project, opened, error));
        EXPECT_EQ (error, "Audio Doctor project M5.clz could not be put back in " + parent.getFullPathName()
                              + ", which cannot be changed. A save that did not finish had moved it aside: it is kept "
                                "whole, unchanged, in "
                              + aside.getFullPathName());
    }
    EXPECT_TRUE (veldranix::test::sameTree (veldranix::test::fileTree (aside), kept)) << "nothing of it was lost";

    // Once the folder can be changed again, the open puts it back.
    AudioDoctorProject opened;
    // The same call that was refused above now succeeds, so the failed attempt did nothing that
    // stands in the way of a later one.
    EXPECT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
    EXPECT_FALSE (aside.exists());
}

// The child of the next test: saves the project named in the environment over and over until it is killed.
const veldranix::test::ChildWorkRegistration savesUntilKilled ("projectSavesUntilKilled",
                                                               []
                                                               {
    const auto* folderText = std::getenv (childFolderVariable);
    if (folderText == nullptr)
        return 2;

    // Three seconds are 144000 samples per channel, twelve times the 12000 of the other tests.
    // Longer saves make it likelier that the kill lands inside one.
    Sources sources (3.0);
    const juce::File project (juce::String::fromUTF8 (folderText));
    // Has no end of its own: the loop stops only at a failed save or at the kill. The exit codes
    // tell a failed save (1) from a missing path (2).
    for (int round = 0;; ++round)
    {
        juce::String error;
        if (! writeAudioDoctorProject (project, sources.input, error))
        {
            std::cerr << error << std::endl;
            return 1;
        }
        // Made only after a whole save has returned, so the parent never kills a child before a
        // complete project exists. It is written once per child.
        if (round == 0)
            project.getSiblingFile ("first_save_done").create(); // seen by the parent, which removes it
    }
});

TEST (ProjectSaveLeftovers, SavesKilledWithSigkillLeaveNothingBehind)
{
    export_test::TempFolder temp;
    const auto project = temp.folder.getChildFile ("Mix.clz");
    const auto started = temp.folder.getChildFile ("first_save_done");
    // The link to the running program is resolved here, before the fork, while it still names this
    // test program.
    const auto self = juce::File ("/proc/self/exe").getLinkedTarget();
    // The fixed seed repeats the same delays in every run, though where in a save each kill lands
    // still depends on the machine.
    juce::Random random (41);
    int leftBehind = 0;

    for (int round = 0; round < 12; ++round)
    {
        // Removes the marker of the round before. Otherwise the wait below would end at once, and
        // the new child might be killed before its first save.
        started.deleteFile();
        // The child replaces itself with a fresh copy of this program, told by the environment to
        // run the registered work, so the name set there must match the registration. If the exec
        // fails, _exit ends it without running the exit handlers and static destructors inherited
        // from the parent.
        const auto child = ::fork();
        if (child == 0)
        {
            ::setenv (childFolderVariable, project.getFullPathName().toRawUTF8(), 1);
            ::setenv (veldranix::test::childWorkVariable, "projectSavesUntilKilled", 1);
            ::execl (self.getFullPathName().toRawUTF8(), self.getFullPathName().toRawUTF8(), (char*) nullptr);
            ::_exit (127);
        }

        // Once the child has saved a whole project, it is killed at a random moment of a later save.
        for (int wait = 0; wait < 3000 && ! started.existsAsFile(); ++wait)
            ::usleep (10 * 1000);
        // The wait gives up after 3000 steps of 10 ms, about 30 seconds.
        ASSERT_TRUE (started.existsAsFile()) << "the saving child never finished a save";
        ::usleep ((useconds_t) random.nextInt ({ 5000, 120000 }));
        ::kill (child, SIGKILL);
        ::waitpid (child, nullptr, 0);

        // Counted after waitpid, when the child can no longer create or rename anything, and
        // before the open, which clears the folders away.
        leftBehind += hiddenNames (temp.folder).size();

        // Opened complete, and nothing of the killed save is left beside it.
        AudioDoctorProject opened;
        juce::String error;
        // Fatal, because the next round's child would save over a project that no longer opens and
        // hide what went wrong.
        ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << "round " << round << ": " << error;
        EXPECT_NE (opened.sources[dryA], nullptr);
        EXPECT_NE (opened.sources[wetA], nullptr);
        EXPECT_TRUE (hiddenNames (temp.folder).isEmpty())
            << "round " << round << ": " << hiddenNames (temp.folder).joinIntoString (", ");
    }
    // Reported and not asserted, since the number depends on where the kills happened to land. It
    // shows how many leftovers the opens really had to deal with.
    RecordProperty ("hiddenFoldersLeftByKilledSaves", leftBehind);
    std::cout << "[          ] 12 saves killed left " << leftBehind << " hidden folders; every open removed them\n";
}
