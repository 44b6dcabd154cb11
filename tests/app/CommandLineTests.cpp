/*
 * Checks how the words a program is started with become a job file, a project to open, or a
 * project to report as missing. The tables feed an argument array, a raw command line or both to
 * the finders and compare the results with files that Fixture lays out in a temporary folder. Some
 * of those names contain blanks, and one folder's name is the start of another's, so a path cut at
 * its blanks has to be put together again. A Fixture must stay alive during the lookups, since its
 * destructor removes the files they are checked against.
 */
#include <gtest/gtest.h>

#include "app/CommandLineParsing.h"

using namespace veldranix;

namespace
{
struct Fixture
{
    // createTempFile only picks an unused name, so the constructor still has to create the folder
    // itself.
    juce::File root = juce::File::createTempFile ("veldranix_cmdline");
    juce::File spacedJob, folder, plainJob, project, clz, upperProject;

    Fixture()
    {
        root.createDirectory();
        spacedJob = root.getChildFile ("My Jobs").getChildFile ("job one.json");
        // create() also makes the missing parent folder, here "My Jobs".
        spacedJob.create();
        // "My" is what remains of "My Jobs" when it is cut at the blank. Because it exists too, a
        // lookup that accepted the first existing path would stop here.
        folder = root.getChildFile ("My");
        folder.createDirectory();
        plainJob = root.getChildFile ("a.json");
        plainJob.create();
        root.getChildFile ("b.json").create();
        project = root.getChildFile ("Session A").getChildFile ("project.json");
        project.create();
        clz = root.getChildFile ("Take 2.clz");
        // This project is a folder, not a file; an empty one with this extension is enough to be
        // found below.
        clz.createDirectory();
        upperProject = root.getChildFile ("up").getChildFile ("PROJECT.JSON");
        upperProject.create();
    }
    ~Fixture() { root.deleteRecursively(); }

    juce::String p (const juce::String& relative) const { return root.getFullPathName() + "/" + relative; }
};

juce::StringArray args (std::initializer_list<juce::String> list) { return juce::StringArray (list); }
} // namespace

TEST (CommandLine, UnquoteDropsOneQuoteAtEachEnd)
{
    // Blanks are trimmed before and after the quotes go, and the two quotes need not match: " '
    // spaced ' " becomes "' spaced '", then " spaced ", then "spaced". A lone quote leaves an
    // empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "  \"a b\"  ", "a b" },
        { "'x.json\"", "x.json" },
        { "\"\"x\"\"", "\"x\"" },
        { "\"", "" },
        { "plain", "plain" },
        { " ' spaced ' ", "spaced" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (unquoteArgument (in), out) << in;
}

TEST (CommandLine, JobCommandLinesAlwaysRunInTheirOwnProcess)
{
    EXPECT_TRUE (isJobCommandLine (args ({ "--doctor-job" })));
    // The flag counts at any position, and even without a path. Such a line is a job line here
    // although findJobFileOnCommandLine returns nothing for "--doctor-job=".
    EXPECT_TRUE (isJobCommandLine (args ({ "x", "--audio-doctor-job=" })));
    EXPECT_TRUE (isJobCommandLine (args ({ "--doctor-job=a.json" })));
    EXPECT_FALSE (isJobCommandLine (args ({ "--Doctor-Job", "a.json" })));
    EXPECT_FALSE (isJobCommandLine (args ({ " --doctor-job" }))); // not trimmed
    EXPECT_FALSE (isJobCommandLine (args ({ "project.json" })));
}

TEST (CommandLine, JobFileForms)
{
    Fixture f;
    struct Case
    {
        juce::StringArray arguments;
        juce::String commandLine;
        std::optional<juce::File> expected;
    };

    // In the split-path row, "<root>/My", "Jobs/job" and "one.json" join with single blanks to
    // "<root>/My Jobs/job one.json". The existing folder "<root>/My" must not win there, yet it is
    // the result in the next row, where "--x" cuts the joining short.
    const Case cases[] = {
        // The four forms.
        { args ({ "--audio-doctor-job", f.p ("a.json") }), {}, f.plainJob },
        { args ({ "--doctor-job", f.p ("a.json") }), {}, f.plainJob },
        { args ({ "--audio-doctor-job=" + f.p ("a.json") }), {}, f.plainJob },
        { args ({ "--doctor-job=\"" + f.p ("a.json") + "\"" }), {}, f.plainJob },
        // No path: no job, the window starts.
        { args ({ "--doctor-job" }), {}, std::nullopt },
        { args ({ "--doctor-job=" }), {}, std::nullopt },
        { args ({ "--Doctor-Job", f.p ("a.json") }), {}, std::nullopt },
        { args ({}), {}, std::nullopt },
        // Exact forms first, "--audio-doctor-job" before "--doctor-job".
        { args ({ "--audio-doctor-job", f.p ("a.json"), "--doctor-job", f.p ("b.json") }), {}, f.plainJob },
        { args ({ "--doctor-job", f.p ("b.json"), "--audio-doctor-job", f.p ("a.json") }), {}, f.plainJob },
        { args ({ "--doctor-job=" + f.p ("b.json"), "--audio-doctor-job", f.p ("a.json") }), {}, f.plainJob },
        // A path that the split cut at its blanks is joined again, through a folder of the same prefix.
        { args ({ "--doctor-job", f.p ("My"), "Jobs/job", "one.json", "--verbose" }), {}, f.spacedJob },
        // Joining stops at a "--" token; the missing path still goes to the runner.
        { args ({ "--doctor-job", f.p ("My"), "--x", "Jobs/job", "one.json" }), {}, f.folder },
        // Only when the process has no arguments is the command line split, quotes kept whole.
        { args ({}), "--doctor-job \"" + f.p ("My Jobs/job one.json") + "\"", f.spacedJob },
        { args ({}), "--audio-doctor-job " + f.p ("My") + " Jobs/job one.json", f.spacedJob },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" | ") + " / " + c.commandLine);
        const auto found = findJobFileOnCommandLine (c.arguments, c.commandLine);
        // An assert, so that expected is known to hold a value wherever found does in the block
        // below.
        ASSERT_EQ (found.has_value(), c.expected.has_value());
        if (found)
        {
            EXPECT_EQ (found->getFullPathName(), c.expected->getFullPathName());
        }
    }
}

TEST (CommandLine, RelativeJobPathsResolveAgainstTheWorkingFolder)
{
    Fixture f;
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (f.root.setAsCurrentWorkingDirectory());
    const auto found = findJobFileOnCommandLine (args ({ "--doctor-job", "a.json" }), {});
    // The working folder belongs to the whole process. It is put back before the asserts, since a
    // failing one leaves the test at once, and before the Fixture deletes the folder.
    previous.setAsCurrentWorkingDirectory();
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (*found, f.plainJob);
}

TEST (CommandLine, ProjectPaths)
{
    Fixture f;
    // The raw command line comes first here and the arguments second, the reverse of
    // findJobFileOnCommandLine.
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("Session A/project.json"), {}),
               f.project); // split at the blank, joined again
    EXPECT_EQ (findProjectPathOnCommandLine ("\"" + f.p ("Session A/project.json") + "\"", {}), f.project);
    EXPECT_EQ (findProjectPathOnCommandLine ("--x " + f.p ("Take") + " 2.clz", {}), f.clz);
    // The file name project.json is matched without regard to case.
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("up/PROJECT.JSON"), {}), f.upperProject);
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("missing.clz"), {}), juce::File());
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("a.json"), {}), juce::File());
    EXPECT_EQ (findProjectPathOnCommandLine ({}, args ({ f.p ("Take 2.clz") })), f.clz);
    // A word that starts with "-" is taken as an option, even though the rest of it names an
    // existing project.
    EXPECT_EQ (findProjectPathOnCommandLine ("-" + f.p ("up/PROJECT.JSON"), {}), juce::File());

    // A project that a save which did not finish left set aside opens by its name (the open puts it back); a
    // hidden folder that holds no project does not make a name a project.
    f.root.getChildFile (".Mix Down.clz.replaced-deadbeef").getChildFile ("project.json").create();
    f.root.getChildFile (".Empty.clz.replaced-deadbeef").createDirectory();
    // The result is the project's own name, which is not on disk, and not the hidden folder that
    // holds its content.
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("Mix Down.clz"), {}), f.root.getChildFile ("Mix Down.clz"));
    EXPECT_EQ (findProjectPathOnCommandLine ({}, args ({ f.p ("Mix Down.clz") })),
               f.root.getChildFile ("Mix Down.clz"));
    EXPECT_EQ (findProjectPathOnCommandLine (f.p ("Empty.clz"), {}), juce::File());
}

TEST (CommandLine, AProjectNamedButNotThereIsFoundToBeSaid)
{
    Fixture f;
    // No file on disk can confirm these paths, so the name decides: the extensions .clz and
    // .veldranixdoctor or the file name project.json count, missing.json does not. "<root>/No" and
    // "Such.veldranixdoctor" are still joined.
    const struct
    {
        juce::String commandLine;
        juce::StringArray arguments;
        juce::File missing;
    } cases[] = {
        { f.p ("missing.clz"), {}, f.root.getChildFile ("missing.clz") },
        { "--x " + f.p ("No") + " Such.veldranixdoctor", {}, f.root.getChildFile ("No Such.veldranixdoctor") },
        { {}, args ({ f.p ("Gone/project.json") }), f.root.getChildFile ("Gone/project.json") },
        { f.p ("Empty.clz"), {}, f.root.getChildFile ("Empty.clz") },
        // An existing project, a path that names no project, nothing at all.
        { f.p ("Take 2.clz"), {}, {} },
        { f.p ("Session A/project.json"), {}, {} },
        { f.p ("missing.json"), {}, {} },
        { {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine + " | " + c.arguments.joinIntoString (" "));
        EXPECT_EQ (findMissingProjectPathOnCommandLine (c.commandLine, c.arguments), c.missing);
    }
    EXPECT_EQ (missingProjectMessage (f.root.getChildFile ("missing.clz")),
               "Audio Doctor project not found: " + f.p ("missing.clz"));
}
