// A job's session folder holds one run's export and the latest run's response, and nothing else: a run
// that fails or is refused leaves an earlier export as it was and puts its own response in place of the
// earlier one, an export over a file that cannot be removed is refused before anything moves, and two runs
// of one session at once never mix their files.

#include "JobTestSupport.h"
#include "tests/common/FileTree.h"
#include "tests/common/ImmutableMark.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <vector>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;
using veldranix::test::fileTree;
using veldranix::test::ImmutableMark;
using veldranix::test::sameTree;
using veldranix::test::treeNames;

namespace
{
// The arguments are pasted into the text as they are: signal must be a complete JSON object,
// session must need no escaping, and more must bring its own leading comma, as in ", \"pluginA\":
// {...}". Two views at a small size give every export figures to compare.
juce::String sessionJob (const juce::String& session, const juce::String& signal, const juce::String& more = {})
{
    return "{\"sessionId\": \"" + session + "\", \"views\": [\"spectrum\", \"group_delay\"], "
           + "\"export\": {\"width\": 640, \"height\": 420}, \"generateSignal\": " + signal + more + "}";
}

/** A session folder's tree without its response: what an earlier export leaves for a failed run. */
std::map<juce::String, juce::MemoryBlock> exportTree (const juce::File& session)
{
    auto tree = fileTree (session);
    // Keys are paths relative to the session folder, so this drops the top-level response and
    // nothing deeper.
    tree.erase ("response.json");
    return tree;
}

} // namespace

// One good run provides the earlier export. Four runs of the same session then fail in different
// steps, and after each the tree must equal one snapshot while response.json holds that run's own
// text. The cases run in turn without a reset, so damage done by one would show in the next as
// well.
TEST (JobSessionFolder, AFailedRunLeavesTheEarlierExportAsItWasAndWritesItsOwnResponse)
{
    const auto folder = freshFolder ("session_failed_rerun");
    const auto session = folder.getChildFile ("AudioDoctor_Job_Exports/rerun");
    const auto base = session.getParentDirectory();
    const auto good = runJobText (folder, sessionJob ("rerun", quickSignal ("pink_noise", 0.5)));
    ASSERT_TRUE (good.ok) << good.text;
    ASSERT_EQ (session.getChildFile ("response.json").loadFileAsString(), good.text);

    // An export that fails (a folder of the earlier export leads outside), a source step and a
    // plug-in step that fail, and a job value that is no number.
    const auto outside = folder.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    const auto figures = session.getChildFile ("figures");
    // The real folder has to go first, so that the link can take its name.
    ASSERT_TRUE (figures.deleteRecursively());
    ASSERT_TRUE (outside.createSymbolicLink (figures, true));
    // Taken once the link is in place, because the link belongs to the state that the failing runs
    // must leave alone.
    const auto earlier = exportTree (session);

    // An empty error means that the wording is not pinned and any text will do; the source case
    // uses this. The export case repeats the job that succeeded above, so the link is the only
    // reason for it to fail.
    const struct
    {
        const char* what;
        juce::String job, error;
    } cases[] = {
        { "export", sessionJob ("rerun", quickSignal ("pink_noise", 0.5)),
          "Output folder leads outside " + session.getFullPathName() + ": " + figures.getFullPathName() },
        { "source", sessionJob ("rerun", "{\"type\": \"sine\", \"seconds\": 0}"), {} },
        { "plug-in",
          sessionJob ("rerun", quickSignal ("pink_noise", 0.5), ", \"pluginA\": {\"path\": \"/nowhere.vst3\"}"),
          "Load pluginA failed: No VST3 plugin type found in selected package: /nowhere.vst3" },
        { "value", sessionJob ("rerun", "{\"type\": \"sine\", \"seconds\": \"long\"}"),
          "Job value is not a number: generateSignal.seconds" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runJobText (folder, c.job);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("status"), "error");
        EXPECT_TRUE (run.get ("error").isNotEmpty());
        if (c.error.isNotEmpty())
        {
            EXPECT_EQ (run.get ("error"), c.error);
        }
        EXPECT_TRUE (sameTree (exportTree (session), earlier)) << "after:\n" << treeNames (fileTree (session));
        EXPECT_EQ (session.getChildFile ("response.json").loadFileAsString(), run.text);
        // Leftovers are looked for both beside the session folder and inside it.
        EXPECT_TRUE (hiddenEntries (base).isEmpty()) << hiddenEntries (base).joinIntoString (", ");
        EXPECT_TRUE (hiddenEntries (session).isEmpty()) << hiddenEntries (session).joinIntoString (", ");
    }
    // Nothing may have been written through the link into the folder it points to.
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A later success answers for itself again.
    ASSERT_TRUE (figures.deleteFile());
    const auto fixed = runJobText (folder, sessionJob ("rerun", quickSignal ("pink_noise", 0.5)));
    ASSERT_TRUE (fixed.ok) << fixed.text;
    EXPECT_EQ (session.getChildFile ("response.json").loadFileAsString(), fixed.text);

    // A session that held nothing still gets the response of its failed run.
    const auto fresh = runJobText (folder, sessionJob ("fresh", "{\"type\": \"sine\", \"seconds\": \"long\"}"));
    EXPECT_FALSE (fresh.ok);
    EXPECT_EQ (base.getChildFile ("fresh/response.json").loadFileAsString(), fresh.text);
}

// The same job text runs twice, and the removed source file is the only difference between the
// runs. The figures and the manifest must survive the second run, but the response must not.
TEST (JobSessionFolder, ARerunWhoseSourceIsGoneSaysErrorInTheResponseFileAndKeepsTheEarlierFiles)
{
    // A script reads response.json to learn how the latest run went: a rerun after its source file was
    // removed must not leave the earlier "ok" there.
    const auto folder = freshFolder ("session_source_gone");
    const auto source = folder.getChildFile ("tone.wav");
    juce::String soxOutput;
    // Half a second of stereo sine is enough for a spectrum. sox's messages are sent to standard
    // output, so that a failure here can show them.
    ASSERT_EQ (
        runCommand ("sox -n -r 48000 -c 2 -b 16 " + source.getFullPathName().quoted() + " synth 0.5 sine 440 2>&1",
                    soxOutput),
        0)
        << soxOutput;
    const auto job = "{\"sessionId\": \"gone\", \"views\": [\"spectrum\"], \"export\": {\"width\": 640, "
                     "\"height\": 420}, \"sources\": {\"dryA\": {\"path\": \"tone.wav\"}}}";
    const auto session = folder.getChildFile ("AudioDoctor_Job_Exports/gone");
    const auto good = runJobText (folder, job);
    ASSERT_TRUE (good.ok) << good.text;
    const auto earlier = exportTree (session);
    // Makes sure the snapshot holds real files; the comparison further down would prove nothing if
    // both trees were empty.
    ASSERT_TRUE (earlier.count ("manifest.json") == 1 && earlier.count ("figures/gone_spectrum_ui_dark.png") == 1)
        << treeNames (fileTree (session));

    ASSERT_TRUE (source.deleteFile());
    const auto rerun = runJobText (folder, job);
    EXPECT_FALSE (rerun.ok);
    // Read back from disk, because the file is what a script sees, and parsed from there for the
    // checks that follow.
    const auto written = session.getChildFile ("response.json").loadFileAsString();
    EXPECT_EQ (written, rerun.text);
    const auto response = juce::JSON::parse (written);
    EXPECT_EQ (response["status"].toString(), "error") << written;
    EXPECT_TRUE (response["error"].toString().startsWith ("dryA import failed: ")) << written;
    EXPECT_TRUE (response["error"].toString().contains ("does not exist")) << written;
    // The earlier manifest.json still lies in the folder, but this run wrote none, so its response
    // must not point to it.
    EXPECT_FALSE (response.hasProperty ("manifest")) << written;
    EXPECT_TRUE (sameTree (exportTree (session), earlier)) << "after:\n" << treeNames (fileTree (session));
    EXPECT_TRUE (hiddenEntries (session).isEmpty()) << hiddenEntries (session).joinIntoString (", ");
    EXPECT_TRUE (hiddenEntries (session.getParentDirectory()).isEmpty());
}

// The first run creates the session, the test then changes group and mode by hand, and the second
// run replaces the export. Both the session folder and its figures folder must come out with the
// changed values, not with those a new folder would get.
TEST (JobSessionFolder, AReExportKeepsTheGroupAndModeTheUserGaveTheSessionFolder)
{
    // A group of this user's other than the one new folders get (root may give any group).
    const auto made = ::getegid();
    // A first call with size 0 returns only the number of groups, and the second fills the list.
    // std::max turns the -1 of a failed call into an empty list, and the resize cuts the list to
    // what was really returned.
    std::vector<gid_t> groups ((size_t) std::max (::getgroups (0, nullptr), 0));
    groups.resize ((size_t) std::max (::getgroups ((int) groups.size(), groups.data()), 0));
    // Root may use a group id it does not belong to, so one that differs from made is added: 29,
    // or 30 when made is 29 itself.
    if (::geteuid() == 0)
        groups.push_back (made == 29 ? 30 : 29);
    const auto other = std::find_if (groups.begin(), groups.end(), [made] (gid_t g) { return g != made; });
    if (other == groups.end())
        GTEST_SKIP() << "this user belongs to no group but the one new folders get, so no folder can be given another";

    const auto folder = freshFolder ("session_group");
    const auto session = folder.getChildFile ("AudioDoctor_Job_Exports/shared");
    const auto job = sessionJob ("shared", quickSignal ("pink_noise", 0.5));
    ASSERT_TRUE (runJobText (folder, job).ok);

    // The user shares the session with a group: set-group-id, group-writable, closed to others; its
    // figures folder the same.
    const auto statusOf = [] (const juce::File& file)
    {
        struct stat status = {};
        EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
        return status;
    };
    for (const auto& shared : { session, session.getChildFile ("figures") })
    {
        // An owner of -1 leaves the owner unchanged. The mode is set last, so that the change of
        // group cannot affect it.
        ASSERT_EQ (::chown (shared.getFullPathName().toRawUTF8(), (uid_t) -1, *other), 0);
        ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 02770), 0);
    }

    const auto again = runJobText (folder, job);
    ASSERT_TRUE (again.ok) << again.text;
    EXPECT_TRUE (hiddenEntries (session.getParentDirectory()).isEmpty());
    for (const auto& shared : { session, session.getChildFile ("figures") })
    {
        SCOPED_TRACE (shared.getFullPathName().toStdString());
        const auto status = statusOf (shared);
        EXPECT_EQ (status.st_gid, *other);
        // The mask drops the file type and keeps the permission and set-id bits, so a lost
        // set-group-id bit, 0770 in place of 02770, is noticed.
        EXPECT_EQ (status.st_mode & 07777, 02770u);
    }
}

// One file at a time is made immutable: the manifest, then a figure, then a data file. Whichever
// it is, the run must fail with every file of the earlier export still in place, not with part of
// it already replaced.
TEST (JobSessionFolder, AnExportOverAFileThatCannotBeRemovedIsRefusedBeforeAnythingMoves)
{
    const auto folder = freshFolder ("session_immutable");
    const auto session = folder.getChildFile ("AudioDoctor_Job_Exports/kept");
    const auto base = session.getParentDirectory();
    const auto job = sessionJob ("kept", quickSignal ("pink_noise", 0.5));
    const auto first = runJobText (folder, job);
    ASSERT_TRUE (first.ok) << first.text;

    const auto figure = session.getChildFile ("figures").findChildFiles (juce::File::findFiles, false, "*.png")[0];
    const auto csv = session.getChildFile ("data").findChildFiles (juce::File::findFiles, false, "*.csv")[0];
    for (const auto& file : { session.getChildFile ("manifest.json"), figure, csv })
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        // Declared outside the block, so that the result outlives the mark and the checks run
        // after the mark is gone.
        JobRun run;
        const auto earlier = exportTree (session);
        {
            // The mark lasts as long as this block. It has to cover the run and end before the
            // next file's turn, or two files would be blocked at once and the error could name the
            // wrong one.
            const ImmutableMark mark (file);
            if (! mark.isMarked())
                GTEST_SKIP() << ImmutableMark::cannotMarkReason;
            run = runJobText (folder, job);
        }

        EXPECT_FALSE (run.ok);
        // The message names the blocked file itself, not its folder, and ends with the system's
        // text for the refusal.
        EXPECT_EQ (run.get ("error"),
                   "Could not write output file: " + file.getFullPathName() + " (Operation not permitted)");
        EXPECT_TRUE (sameTree (exportTree (session), earlier)) << "after:\n" << treeNames (fileTree (session));
        EXPECT_EQ (session.getChildFile ("response.json").loadFileAsString(), run.text);
        EXPECT_TRUE (hiddenEntries (base).isEmpty()) << hiddenEntries (base).joinIntoString (", ");
        EXPECT_TRUE (hiddenEntries (session).isEmpty()) << hiddenEntries (session).joinIntoString (", ");
    }

    // Without the mark the same export goes through.
    const auto again = runJobText (folder, job);
    EXPECT_TRUE (again.ok) << again.text;
    EXPECT_TRUE (hiddenEntries (base).isEmpty()) << hiddenEntries (base).joinIntoString (", ");
}

#ifdef VELDRANIX_EXECUTABLE

namespace
{
/** A file's text with the times of day in it (a manifest's "createdAt") put aside; other files as bytes. */
juce::MemoryBlock comparable (const juce::String& name, const juce::MemoryBlock& bytes)
{
    // Images and other binary files are compared byte for byte; only the text formats can carry a
    // time.
    if (! name.endsWith (".json") && ! name.endsWith (".md") && ! name.endsWith (".csv"))
        return bytes;
    // Matches a date and time joined by "T", with an optional fraction and an optional "Z" or
    // offset, with or without a colon. It is static so that the pattern is compiled once and not
    // again for each file in each round.
    static const std::regex time (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:?\d\d)?)");
    const auto text = std::regex_replace (bytes.toString().toStdString(), time, "<time>");
    return juce::MemoryBlock (text.data(), text.size());
}

std::map<juce::String, juce::MemoryBlock> comparableTree (const juce::File& folder)
{
    auto tree = fileTree (folder);
    // bytes refers to the entry in the map, so the assignment changes the tree in place.
    for (auto& [name, bytes] : tree)
        bytes = comparable (name, bytes);
    return tree;
}

/** Runs both jobs in the executable at the same moment; their exit codes. */
std::pair<int, int> runSideBySide (const juce::File& home, const juce::File& jobA, const juce::File& jobB)
{
    const auto command = [&] (const juce::File& job)
    {
        // The display variables are removed so that the run cannot use a screen, and the home and
        // configuration folders point into the test's own folder. timeout turns a hanging run into
        // a non-zero exit code. The program's own output is discarded, which leaves only the exit
        // code lines to read.
        return "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + home.getFullPathName().quoted()
               + " XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().quoted() + " timeout 120 "
               + juce::String (VELDRANIX_EXECUTABLE).quoted() + " --audio-doctor-job " + job.getFullPathName().quoted()
               + " >/dev/null 2>&1";
    };
    juce::String output;
    // Both subshells go to the background and wait holds the shell until both are done. Descriptor
    // 3 carries each exit code to the shared output. The lines can arrive in either order, hence
    // the tags a and b.
    runCommand ("cd " + home.getFullPathName().quoted() + " && (" + command (jobA) + "; echo a $? >&3) 3>&1 & ("
                    + command (jobB) + "; echo b $? >&3) 3>&1 & wait",
                output);
    // A run whose line is missing keeps -1, which the caller's check for 0 reports as a failure.
    int a = -1, b = -1;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("a "))
            a = line.substring (2).getIntValue();
        else if (line.startsWith ("b "))
            b = line.substring (2).getIntValue();
    }
    return { a, b };
}
} // namespace

// Each job first runs alone to record what its session folder should look like. Then both run at
// once, and the folder must match one of the two records completely. The records include
// response.json, so the response and the export must come from the same run.
TEST (JobSessionFolder, TwoRunsOfOneSessionAtOnceNeverMixTheirFiles)
{
    const auto home = freshFolder ("session_side_by_side");
    const auto session = home.getChildFile ("AudioDoctor_Job_Exports/shared");
    const auto base = session.getParentDirectory();
    // The signals differ so that the two exports can be told apart, and so do the file names,
    // because both jobs lie in one folder.
    const juce::File jobs[] = { writeJob (home, sessionJob ("shared", quickSignal ("pink_noise", 0.5)), "a.json"),
                                writeJob (home, sessionJob ("shared", quickSignal ("white_noise", 0.5)), "b.json") };

    // What each run writes on its own.
    std::map<juce::String, juce::MemoryBlock> alone[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto run = runJob (jobs[i]);
        ASSERT_TRUE (run.ok) << run.text;
        alone[i] = comparableTree (session);
        // Without this the second record could contain files of the first, and the first round
        // would not start from an absent session.
        ASSERT_TRUE (session.deleteRecursively());
    }
    // With equal records a mixture of the two runs could not be recognised.
    ASSERT_FALSE (sameTree (alone[0], alone[1]));

    int lastWasA = 0, lastWasB = 0;
    // A clash depends on timing, so one round would say little. The session is not deleted between
    // rounds, so from the second round on both runs compete to replace an existing export.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round).toStdString());
        const auto [a, b] = runSideBySide (home, jobs[0], jobs[1]);
        EXPECT_EQ (a, 0);
        EXPECT_EQ (b, 0);

        const auto after = comparableTree (session);
        // The records differ, so at most one of these is true, and neither is when files of both
        // runs are present.
        const bool isA = sameTree (after, alone[0]), isB = sameTree (after, alone[1]);
        EXPECT_TRUE (isA || isB) << "the session folder mixes the two runs:\n" << treeNames (after);
        EXPECT_TRUE (hiddenEntries (base).isEmpty()) << hiddenEntries (base).joinIntoString (", ");
        EXPECT_TRUE (hiddenEntries (session).isEmpty()) << hiddenEntries (session).joinIntoString (", ");
        // Leaves before the counting, so the totals printed below cover only rounds that passed,
        // and the folder stays as the failing round left it.
        if (HasFailure())
            break;
        (isA ? lastWasA : lastWasB) += 1;
    }
    // Either run may finish last, so the split is printed and not checked.
    std::cout << "[          ] " << lastWasA + lastWasB << " rounds of two runs at once: " << lastWasA
              << " ended with run A's export, " << lastWasB << " with run B's\n";
}

#endif
