// The real VELDRANIX executable with no display: job command lines, exit codes, standard output.

#include "JobTestSupport.h"

#include <map>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

#ifdef VELDRANIX_EXECUTABLE

namespace
{
struct ProcessRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs VELDRANIX with no display, a private home folder and the given arguments (already
        quoted); `environment` adds "NAME=value" words (quoted) to its environment. Standard error
        goes to errorFile when one is given. */
ProcessRun runVeldranix (const juce::File& home, const juce::String& arguments, const juce::String& environment = {},
                         const juce::File& errorFile = {})
{
    const auto errors = errorFile == juce::File() ? juce::String ("/dev/null") : errorFile.getFullPathName().quoted();
    ProcessRun run;
    run.exitCode =
        runCommand ("cd " + home.getFullPathName().quoted() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u JUCE_FONT_PATH "
                        + environment + " HOME=" + home.getFullPathName().quoted() + " XDG_CONFIG_HOME="
                        + home.getChildFile (".config").getFullPathName().quoted() + " timeout 120 "
                        + juce::String (VELDRANIX_EXECUTABLE).quoted() + " " + arguments + " 2>" + errors,
                    run.output);
    return run;
}

int countFiles (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}
} // namespace

TEST (JobExecutable, ExampleJobRunsHeadlessAndPrintsItsResponse)
{
    const auto home = freshFolder ("exe-example");
    const auto job = home.getChildFile ("example job.json");
    ASSERT_TRUE (
        juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("examples/audio_doctor_example_job.json").copyFileTo (job));

    // Quoted, in the "=" form, and unquoted: the path's two halves are joined again.
    for (const auto& form : juce::StringArray { "--audio-doctor-job " + job.getFullPathName().quoted(),
                                                "--doctor-job=" + job.getFullPathName().quoted(),
                                                "--audio-doctor-job " + job.getFullPathName() + " --verbose" })
    {
        SCOPED_TRACE (form.toStdString());
        const auto run = runVeldranix (home, form);
        EXPECT_EQ (run.exitCode, 0) << run.output;

        const auto outDir = home.getChildFile ("AudioDoctor_Job_Exports/example_cst_event");
        const auto responseText = outDir.getChildFile ("response.json").loadFileAsString();
        EXPECT_EQ (run.output, responseText + "\n");
        EXPECT_TRUE (responseText.startsWith ("{\"schemaVersion\": 2, \"status\": \"ok\", "));
    }

    // No window, no settings file: only the job, its outputs and nothing in the private home.
    EXPECT_EQ (countFiles (home), 2);
    EXPECT_FALSE (home.getChildFile (".config").exists());
}

TEST (JobExecutable, FiguresDrawnWithTheProgramsFontFolderEqualThoseDrawnWithEveryFontOfTheSystem)
{
    // The program lists only its own font folder; the framework's own choice (a folder named in
    // JUCE_FONT_PATH, here all the system's fonts) must draw the same figures, byte for byte.
    const auto home = freshFolder ("exe-fonts");
    const auto job = home.getChildFile ("job.json");
    ASSERT_TRUE (
        juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("examples/audio_doctor_example_job.json").copyFileTo (job));

    std::map<juce::String, juce::MemoryBlock> figures[2];
    const juce::String environments[] = { {}, "JUCE_FONT_PATH=/usr/share/fonts" };
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (environments[run].toStdString());
        const auto result =
            runVeldranix (home, "--audio-doctor-job " + job.getFullPathName().quoted(), environments[run]);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto folder = home.getChildFile ("AudioDoctor_Job_Exports/example_cst_event/figures");
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.png"))
            entry.getFile().loadFileAsData (figures[run][entry.getFile().getFileName()]);
        folder.deleteRecursively();
    }

    EXPECT_GE (figures[0].size(), 6u);
    ASSERT_EQ (figures[0].size(), figures[1].size());
    for (const auto& [name, bytes] : figures[0])
    {
        SCOPED_TRACE (name.toStdString());
        ASSERT_EQ (figures[1].count (name), 1u);
        EXPECT_TRUE (bytes == figures[1][name]);
    }
}

TEST (JobExecutable, AFileThatIsNoJobPrintsTheFixedResponseAndItsReasonOnStandardError)
{
    const auto home = freshFolder ("exe-no-job");
    const auto errors = freshFolder ("exe-no-job-errors").getChildFile ("errors.txt");
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        { "42", "its root value is a number, not an object or an array." },
        { "\"run it\"", "its root value is a string, not an object or an array." },
        { "{\"sessionId\": ", "it is not JSON: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto job = writeJob (home, c.text);
        // Standard output holds the response alone; the reason goes to standard error.
        const auto run = runVeldranix (home, "--audio-doctor-job job.json", {}, errors);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_EQ (run.output, "{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}\n");
        EXPECT_TRUE (errors.loadFileAsString().contains ("Job file " + job.getFullPathName() + ": " + c.why))
            << errors.loadFileAsString();
        EXPECT_FALSE (home.getChildFile ("AudioDoctor_Job_Exports").exists());
    }
}

TEST (JobExecutable, FailuresExitWithOne)
{
    const auto home = freshFolder ("exe-failures");

    // A missing job file: standard output and standard error both say it does not exist.
    const auto errors = home.getSiblingFile ("exe-failures-errors.txt");
    auto run = runVeldranix (home, "--audio-doctor-job missing.json", {}, errors);
    EXPECT_EQ (run.exitCode, 1);
    const auto missing = home.getChildFile ("missing.json").getFullPathName();
    EXPECT_EQ (run.output, "{\"status\":\"error\",\"error\":\"Job file does not exist: " + missing + "\"}\n");
    EXPECT_TRUE (errors.loadFileAsString().contains ("Job file " + missing + ": it does not exist."))
        << errors.loadFileAsString();
    EXPECT_EQ (countFiles (home), 0);

    writeJob (home, "{\"sessionId\": \"bad\", \"sources\": {\"dryA\": {\"path\": \"nothing.wav\"}}}");
    run = runVeldranix (home, "--doctor-job job.json");
    EXPECT_EQ (run.exitCode, 1);
    const auto response = juce::JSON::parse (run.output);
    EXPECT_EQ (response["error"].toString(), "dryA import failed: The audio file does not exist.");
    EXPECT_EQ (run.output, home.getChildFile ("AudioDoctor_Job_Exports/bad/response.json").loadFileAsString() + "\n");

    // A folder is no job file.
    run = runVeldranix (home, "--audio-doctor-job " + home.getFullPathName().quoted());
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.output, "{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}\n");

    // Without a job the program says why it stops and exits with 1 rather than waiting for a window.
    run = runVeldranix (home, "");
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("--audio-doctor-job")) << run.output;
    run = runVeldranix (home, "--doctor-job");
    EXPECT_EQ (run.exitCode, 1);

    // Another copy running anywhere on the machine (the framework's machine-wide single-instance
    // lock taken) changes none of this: the start still says why it stops.
    juce::InterProcessLock otherCopy ("juceAppLock_VELDRANIX");
    ASSERT_TRUE (otherCopy.enter (0));
    run = runVeldranix (home, "");
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("--audio-doctor-job")) << run.output;
}

TEST (ReadmeJob, TheReadmesJobRunsExactlyAsTheReadmePrintsIt)
{
    const juce::File zamComp ("/usr/lib/vst3/ZamComp.vst3");
    if (! zamComp.isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed (scripts/setup installs them)";

    // The job and the commands as the README shows them: the JSON block and the shell block of its "Audio Doctor
    // jobs" section.
    const auto readme = juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    const auto section = readme.fromFirstOccurrenceOf ("## Audio Doctor jobs", false, false)
                             .upToFirstOccurrenceOf ("\n## ", false, false);
    const auto block = [&section] (const juce::String& language)
    {
        return section.fromFirstOccurrenceOf ("```" + language + "\n", false, false)
            .upToFirstOccurrenceOf ("```", false, false);
    };
    const auto jobText = block ("json");
    const auto commands = block ("sh");
    ASSERT_TRUE (jobText.contains ("\"sessionId\"")) << "no job in the README";
    ASSERT_TRUE (commands.contains ("--audio-doctor-job job.json")) << "no commands in the README";

    // A clean copy of the tree's folder as a newcomer has it: the real scripts/run, a build step with nothing left
    // to do and the program built here; nothing else (no audio file, no job).
    const auto tree = freshFolder ("readme-job");
    ASSERT_TRUE (tree.getChildFile ("scripts").createDirectory());
    ASSERT_TRUE (
        juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("scripts/run").copyFileTo (tree.getChildFile ("scripts/run")));
    ASSERT_TRUE (tree.getChildFile ("scripts/run").setExecutePermission (true)); // as a clone has it
    ASSERT_TRUE (
        tree.getChildFile ("scripts/build").replaceWithText ("#!/usr/bin/env bash\nexit 0\n", false, false, "\n"));
    const auto program = tree.getChildFile ("build/app/VELDRANIX_artefacts/Release/Standalone/VELDRANIX");
    ASSERT_TRUE (program.getParentDirectory().createDirectory());
    ASSERT_TRUE (program.replaceWithText (
        "#!/bin/sh\nexec " + juce::String (VELDRANIX_EXECUTABLE).quoted() + " \"$@\"\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    // Saved as the README says, and its commands run as they stand, one after the other, in that folder.
    writeJob (tree, jobText);
    const auto script = tree.getSiblingFile ("readme-job-commands.sh");
    ASSERT_TRUE (script.replaceWithText (commands, false, false, "\n"));
    juce::String output;
    const auto code = runCommand ("cd " + tree.getFullPathName().quoted()
                                      + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + tree.getFullPathName().quoted()
                                      + " timeout 300 bash -e " + script.getFullPathName().quoted() + " 2>&1",
                                  output);
    EXPECT_EQ (code, 0) << output;
    const auto response = juce::JSON::parse (output.trim().fromLastOccurrenceOf ("\n", false, false));
    EXPECT_EQ (response["status"].toString(), "ok") << output;

    const auto outDir = tree.getChildFile ("AudioDoctor_Job_Exports/kick_zamcomp");
    for (const auto* view : { "spectrum", "envelope", "group_delay", "dynamics" })
        EXPECT_TRUE (
            outDir.getChildFile ("figures/kick_zamcomp_" + juce::String (view) + "_academic.png").existsAsFile())
            << view;
    EXPECT_TRUE (outDir.getChildFile ("data/wetA_group_delay_hz_ms.csv").existsAsFile()) << "WET A was rendered";

    // The audio the README's command made: 2 s of stereo at 48 kHz, as the job's selection reads it.
    const auto manifest = juce::JSON::parse (outDir.getChildFile ("manifest.json"));
    EXPECT_EQ (manifest["pluginA"]["name"].toString(), "ZamComp");
    juce::String soxi;
    const auto kick = tree.getChildFile ("kick.wav").getFullPathName().quoted();
    ASSERT_EQ (runCommand ("soxi -D " + kick + " && soxi -r " + kick + " && soxi -c " + kick, soxi), 0);
    EXPECT_EQ (soxi.trim(), "2.000000\n48000\n2") << soxi;

    // The parameters as the README says they come out in ZamComp.
    std::map<juce::String, juce::String> shown;
    if (const auto* parameters = manifest["pluginA"]["parameters"].getArray())
        for (const auto& parameter : *parameters)
            shown[parameter["name"].toString()] = parameter["displayValue"].toString();
    EXPECT_TRUE (shown["Attack"].startsWith ("80.0")) << shown["Attack"];
    EXPECT_TRUE (shown["Ratio"].startsWith ("6.7")) << shown["Ratio"];
    EXPECT_TRUE (shown["Threshold"].startsWith ("-30")) << shown["Threshold"];

    // The compressor acts on the kick, as the README says: WET A lies clearly below DRY A once the attack has
    // passed (a compressor that never reaches its threshold leaves the DRY curve hidden under the WET).
    const auto attenuation = manifest["renderRouting"]["wetA"]["apparentAttenuation"];
    EXPECT_TRUE ((bool) attenuation["valid"]) << juce::JSON::toString (attenuation);
    EXPECT_GT ((double) attenuation["maxReductionDb"], 6.0) << juce::JSON::toString (attenuation);
    EXPECT_LT ((double) attenuation["meanDeltaDb"], -3.0) << juce::JSON::toString (attenuation);
}

TEST (ReadmeJob, TheBundledExamplesOutputsBesideItAreNotTrackedByGit)
{
    // Running the bundled example as examples/README.md says writes beside the job file, into the tree.
    juce::String output;
    const auto source = juce::String (VELDRANIX_SOURCE_DIR).quoted();
    if (runCommand ("git -C " + source + " rev-parse --is-inside-work-tree 2>/dev/null", output) != 0)
        GTEST_SKIP() << "the sources are not a git work tree";
    EXPECT_EQ (runCommand ("git -C " + source
                               + " check-ignore -q examples/AudioDoctor_Job_Exports/example_cst_event/response.json",
                           output),
               0)
        << "examples/AudioDoctor_Job_Exports/ shows as untracked after the example ran";
}

#endif
