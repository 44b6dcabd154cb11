// A job's export killed at each rename it makes: the real VELDRANIX executable runs with a small
// library preloaded that delivers SIGKILL on entry to its n-th rename (counted over all its
// threads), for every n until a run gets through. After each kill, and once the next run's tidying has put back what a swap stopped
// halfway, the session folder holds exactly the earlier export or exactly the new one, each with its
// own response: no file missing, none of the one mixed with the other, nothing hidden left beside it.

#include "JobTestSupport.h"

#include "audio_doctor/export/OutputStaging.h"

#include <map>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

#if defined(VELDRANIX_EXECUTABLE) && defined(VELDRANIX_KILL_AT_RENAME)

namespace
{
const char* const killJob = R"({
  "schemaVersion": 2,
  "sessionId": "killed_export",
  "sources": {
    "dryA": { "generateSignal": { "type": "tail_decay", "seconds": 1.0, "params": { "decayMs": 300 } } },
    "dryB": { "generateSignal": { "type": "harmonic_series", "frequencyHz": 220, "seconds": 1.0, "levelDb": -12 } }
  },
  "displaySlots": ["dryA", "dryB"],
  "views": ["spectrum", "reverb_space"],
  "export": { "preset": "ui_dark", "width": 600, "height": 300 }
})";

const juce::String earlierMark = "earlier export: ";

/** Every file under the folder (links as themselves) by its relative path, with its text. */
std::map<juce::String, juce::String> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        contents[entry.getFile().getRelativePathFrom (folder)] = entry.getFile().loadFileAsString();
    return contents;
}

juce::StringArray namesOf (const std::map<juce::String, juce::String>& contents)
{
    juce::StringArray names;
    for (const auto& [name, text] : contents)
        names.add (name);
    return names;
}

/** Runs the job in the executable, killed on entry to its n-th rename (0: not killed). The exit
        code, or 128 + the signal. */
int runKilledAt (const juce::File& home, const juce::File& job, int renameNumber)
{
    juce::String output;
    runCommand ("cd " + home.getFullPathName().quoted()
                    + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + home.getFullPathName().quoted()
                    + " XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().quoted()
                    + " LD_PRELOAD=" + juce::String (VELDRANIX_KILL_AT_RENAME).quoted() + " VELDRANIX_KILL_AT_RENAME="
                    + juce::String (renameNumber) + " timeout 120 " + juce::String (VELDRANIX_EXECUTABLE).quoted()
                    + " --audio-doctor-job " + job.getFullPathName().quoted() + " >/dev/null 2>&1; echo $?",
                output);
    return output.trim().getIntValue();
}
} // namespace

TEST (JobExportKill, AKillAtAnyRenameLeavesExactlyTheEarlierExportOrTheNewOne)
{
    const auto home = freshFolder ("export-kill");
    const auto job = writeJob (home, killJob);
    const auto session = home.getChildFile ("AudioDoctor_Job_Exports/killed_export");
    const auto base = session.getParentDirectory();

    // The new export, as a run that is not killed writes it, its response with it.
    if (runKilledAt (home, job, 0) != 0)
        GTEST_SKIP() << "the executable does not run with a library preloaded (an instrumented build?)";
    const auto fresh = folderContents (session);
    const auto newNames = namesOf (fresh);
    ASSERT_TRUE (newNames.contains ("response.json"));
    ASSERT_GT (newNames.size(), 10);

    int killed = 0, earlier = 0, replaced = 0;
    for (int renameNumber = 1; renameNumber < 1000; ++renameNumber)
    {
        SCOPED_TRACE ("killed at rename " + juce::String (renameNumber).toStdString());

        // The earlier export: every file of the session folder marked as such.
        for (const auto& [name, text] : folderContents (session))
            ASSERT_TRUE (session.getChildFile (name).replaceWithText (earlierMark + name));

        const auto status = runKilledAt (home, job, renameNumber);
        OutputStaging::tidyInterrupted (session); // what the next run does first

        const auto contents = folderContents (session);
        int marked = 0;
        for (const auto& [name, text] : contents)
            marked += text.startsWith (earlierMark) ? 1 : 0;

        EXPECT_EQ (namesOf (contents).joinIntoString ("\n"), newNames.joinIntoString ("\n"))
            << "files missing or added";
        EXPECT_TRUE (marked == 0 || marked == (int) contents.size())
            << marked << " of " << contents.size() << " files are the earlier export's";
        EXPECT_TRUE (hiddenEntries (base).isEmpty()) << hiddenEntries (base).joinIntoString (", ");
        EXPECT_TRUE (hiddenEntries (session).isEmpty()) << hiddenEntries (session).joinIntoString (", ");
        if (HasFailure())
            break;

        if (status == 0)
            break; // no rename left to kill at
        EXPECT_EQ (status, 128 + SIGKILL);
        ++killed;
        (marked == 0 ? replaced : earlier) += 1;
    }

    EXPECT_GT (killed, 5);
    RecordProperty ("runsKilled", killed);
    std::cout << "[          ] " << killed << " runs killed at each rename: " << earlier << " left the earlier export, "
              << replaced << " the new one\n";
}

#endif
