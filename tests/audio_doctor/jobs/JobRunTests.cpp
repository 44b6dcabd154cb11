// The spine of a job: the invalid-job response, the session folder, the response's keys and
// the ways a run ends.

#include "JobTestSupport.h"
#include "audio_doctor/engine/FileNames.h"

#include "audio_doctor/jobs/JobJson.h"

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
// Compared as raw text, so the order of the keys and the spacing count too.
const juce::String invalidJobResponse = "{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}";

// Looks at direct children only and leaves hidden entries out of the count.
int countChildren (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}
} // namespace

// The table covers files that exist but hold no job. After it come a path with no file, a folder
// in place of a file, and "[]", which does count as a job and so must give no diagnostic.
TEST (JobRun, InvalidJobFilesGiveTheShortResponseAndWriteNothing)
{
    const auto folder = freshFolder ("invalid");

    // Every file that is no job gets the same response, word for word (scripts match it); why it is none is
    // the runner's diagnostic, for standard error.
    struct Case
    {
        const char* name;
        // A std::string and not a C string, because the "binary" case begins with a zero byte and
        // passes its length of 4 explicitly.
        std::string bytes;
        // Only the start of the reason is compared. Where it ends in a colon and a space, the
        // parser's own wording may follow.
        const char* why;
    };
    // 5000 opening and 5000 closing brackets balance, so the depth alone is the reason to refuse
    // this text. The object case further down is not even closed; it checks that thousands of open
    // levels still end in an ordinary refusal.
    std::string deep (5000, '[');
    deep += std::string (5000, ']');
    const Case cases[] = {
        { "empty", "", "it is not JSON: " },
        { "blank", "  \n\t ", "it is not JSON: " },
        { "number", "42", "its root value is a number, not an object or an array" },
        { "negative number", "-0.5e3", "its root value is a number, not an object or an array" },
        { "string", "\"a job\"", "its root value is a string, not an object or an array" },
        { "true", "true", "its root value is a truth value, not an object or an array" },
        { "null", "null", "its root value is null, not an object or an array" },
        { "truncated", "{\"sessionId\": \"x\", \"generateSignal\": {\"type\": ", "it is not JSON: " },
        { "not json", "sessionId = x", "it is not JSON: " },
        { "deep nesting", deep, "it is not JSON: " },
        { "deep object nesting", std::string (3000, '{'), "it is not JSON: " },
        { "binary", std::string ("\x00\xff\xfe{", 4), "it is not JSON: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = folder.getChildFile ("job.json");
        ASSERT_TRUE (file.deleteFile() && file.create()); // an empty file, which replaceWithData would delete
        ASSERT_TRUE (c.bytes.empty() || file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto run = runJob (file);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.text, invalidJobResponse);
        EXPECT_TRUE (run.diagnostic.startsWith ("Job file " + file.getFullPathName() + ": " + c.why)) << run.diagnostic;
        EXPECT_LE (countChildren (folder), 1); // at most the job file itself
        EXPECT_FALSE (folder.getChildFile ("AudioDoctor_Job_Exports").exists());
    }

    const auto missing = runJob (folder.getChildFile ("no such job.json"));
    EXPECT_FALSE (missing.ok);
    // A job file that is not there is named as such in the response too, as on standard error.
    EXPECT_EQ (missing.text, "{\"status\":\"error\",\"error\":\"Job file does not exist: "
                                 + folder.getChildFile ("no such job.json").getFullPathName() + "\"}");
    EXPECT_TRUE (missing.diagnostic.endsWith ("no such job.json: it does not exist.")) << missing.diagnostic;

    // A path that exists but is a folder gets the standard response, not the "does not exist" one;
    // the diagnostic alone tells the difference.
    const auto aFolder = runJob (folder);
    EXPECT_EQ (aFolder.text, invalidJobResponse);
    EXPECT_TRUE (aFolder.diagnostic.contains ("it is not a regular file")) << aFolder.diagnostic;

    // A job that is read says nothing more than its response.
    EXPECT_EQ (runJobText (folder, "[]").diagnostic, juce::String());
}

// An array is accepted as a job's root but has no members to read, so the session id and the
// output folder both come from defaults. The run then gets as far as the source step, which is why
// the response already holds sessionId and outDir.
TEST (JobRun, AnArrayJobGetsItsFolderAndFailsInTheSourceStep)
{
    const auto folder = freshFolder ("array");
    const auto run = runJobText (folder, "[1, 2]");
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (run.get ("error"), "Job needs dry.path or generateSignal.");
    EXPECT_EQ (keysOf (run.response),
               juce::StringArray ({ "schemaVersion", "status", "jobPath", "sessionId", "outDir", "error" }));
    // Only the prefix of the default id is checked.
    EXPECT_TRUE (run.get ("sessionId").startsWith ("audio_doctor_"));
    EXPECT_EQ (run.outDir().getParentDirectory(), folder.getChildFile ("AudioDoctor_Job_Exports"));

    // response.json holds exactly the response text, no line end.
    EXPECT_EQ (run.outDir().getChildFile ("response.json").loadFileAsString(), run.text);
}

// Each case pairs a session id with the folder name expected for it under "out". The response must
// repeat the id unchanged, while the folder gets the sanitised name.
TEST (JobRun, SessionFolderNames)
{
    const auto folder = freshFolder ("sessions");
    const auto base = folder.getChildFile ("out");

    struct Case
    {
        juce::String id;
        juce::String folderName;
    };
    const Case cases[] = {
        { "take 1/a:b", "take_1_a_b" },
        { "a__b", "a_b" },
        { "take.final", "take.final" },
        { "", "Untitled" },
        // Names that would resolve to the base folder, above it or into the home folder stay plain children.
        { ".", "Untitled" },
        { "..", "Untitled" },
        { "???", "Untitled" },
        { "../../escape", ".._.._escape" },
        { "~", "~" },
        { "~/x", "~_x" },
        { juce::String::repeatedString ("s", 200), juce::String::repeatedString ("s", 160) },
        { juce::CharPointer_UTF8 ("\xe6\xb7\xb7\xe9\x9f\xb3 take"),
          juce::CharPointer_UTF8 ("\xe6\xb7\xb7\xe9\x9f\xb3_take") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toStdString());
        // The job is built as an object and written out by JUCE, so that an id is escaped
        // correctly whatever characters it holds.
        juce::DynamicObject::Ptr job (new juce::DynamicObject());
        job->setProperty ("sessionId", c.id);
        juce::DynamicObject::Ptr exportObject (new juce::DynamicObject());
        exportObject->setProperty ("outDir", "out");
        job->setProperty ("export", juce::var (exportObject.get()));
        // No source: the job stops in the source step, right after its folder exists.
        const auto run = runJobText (folder, juce::JSON::toString (juce::var (job.get())));
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("sessionId"), c.id); // as read, not sanitised
        // Built as text: getChildFile would read a leading "~" as the home folder.
        EXPECT_EQ (run.outDir().getFullPathName(), base.getFullPathName() + "/" + c.folderName);
        EXPECT_TRUE (run.outDir().isAChildOf (base));
        EXPECT_TRUE (run.outDir().getChildFile ("response.json").existsAsFile());
    }

    // juce::File reads "~" as the home folder, so this is where the response would have landed had
    // the "~" id been used as a path.
    EXPECT_FALSE (juce::File ("~").getChildFile ("response.json").existsAsFile());
}

// None of these jobs names a source, so they all fail later on; what matters is that the response
// still reports the id and the schema version as they were read. ok is therefore not checked.
TEST (JobRun, SessionNameAndSchemaVersion)
{
    const auto folder = freshFolder ("schema");
    struct Case
    {
        const char* job;
        int schemaVersion;
        const char* sessionId;
    };
    // sessionId wins over sessionName, and a null counts as absent. Fractions are cut toward zero,
    // so 2.9 gives 2 and -7.5 gives -7. Values beyond the int range stop at its ends: 1e300 gives
    // 2147483647. The lower end is spelled as a subtraction because 2147483648 does not fit an int
    // before the minus sign applies. A numeric id of 12 is read as the text "12".
    const Case cases[] = {
        { "{\"sessionName\": \"named\"}", 1, "named" },
        { "{\"sessionId\": null, \"sessionName\": \"named\"}", 1, "named" },
        { "{\"sessionId\": \"id\", \"sessionName\": \"named\"}", 1, "id" },
        { "{\"sessionId\": \"s\", \"schemaVersion\": 2.9}", 2, "s" },
        { "{\"sessionId\": \"s\", \"schemaVersion\": \"3\"}", 3, "s" },
        { "{\"sessionId\": \"s\", \"schemaVersion\": -7.5}", -7, "s" },
        { "{\"sessionId\": \"s\", \"schemaVersion\": 1e300}", 2147483647, "s" },
        { "{\"sessionId\": 12}", 1, "12" },
        // Integer literals too long for 64 bits keep their sign and magnitude.
        { "{\"sessionId\": \"s\", \"schemaVersion\": 99999999999999999999999999}", 2147483647, "s" },
        { "{\"sessionId\": \"s\", \"schemaVersion\": -99999999999999999999999999}", -2147483647 - 1, "s" },
        { "{\"sessionId\": \"12345678901234567890123\", \"schemaVersion\": 9223372036854775807}", 2147483647,
          "12345678901234567890123" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto run = runJobText (folder, c.job);
        // No case expects 0, so the fallback of 0 makes a response without the key fail.
        EXPECT_EQ ((int) run.response.getProperty ("schemaVersion", 0), c.schemaVersion);
        EXPECT_EQ (run.get ("sessionId"), c.sessionId);
    }
}

// One value per job is no number, and the error must give the full path to it: dots between
// members, and zero-based positions in brackets for array items.
TEST (JobRun, ValuesThatMustBeNumbersNameTheirKey)
{
    const auto folder = freshFolder ("numbers");
    struct Case
    {
        const char* job;
        const char* key;
    };
    // The dryB case has neither a path nor a signal, yet expects the number error, so that error
    // must win over the one for a missing source. In the bandHighlight case the first band is
    // empty and acceptable, so the error must point at bands[1], the second one.
    const Case cases[] = {
        { "{\"schemaVersion\": \"two\", \"generateSignal\": {}}", "schemaVersion" },
        { "{\"timePosition\": \"abc\", \"generateSignal\": {}}", "timePosition" },
        { "{\"export\": {\"width\": [1]}, \"generateSignal\": {}}", "export.width" },
        { "{\"export\": {\"height\": {}}, \"generateSignal\": {}}", "export.height" },
        { "{\"generateSignal\": {\"seconds\": \"long\"}}", "generateSignal.seconds" },
        { "{\"generateSignal\": {\"params\": {\"seed\": \"x1\"}}}", "generateSignal.params.seed" },
        { "{\"sources\": {\"dryA\": {\"generateSignal\": {}, \"selection\": {\"start\": \"\"}}}}",
          "sources.dryA.selection.start" },
        { "{\"sources\": {\"dryB\": {\"edits\": {\"fadeInMs\": [2]}}}}", "sources.dryB.edits.fadeInMs" },
        { "{\"generateSignal\": {}, \"displaySlots\": [{\"slot\": \"one\"}]}", "displaySlots[0].slot" },
        { "{\"generateSignal\": {}, \"bandHighlight\": {\"bands\": [{}, {\"minHz\": \"low\"}]}}",
          "bandHighlight.bands[1].minHz" },
        { "{\"generateSignal\": {}, \"render\": {\"tailSeconds\": \"long\"}}", "render.tailSeconds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto run = runJobText (folder, c.job);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("error"), juce::String ("Job value is not a number: ") + c.key);
        // The session folder exists by the time a bad value is reported, even when that value is
        // the schemaVersion, so the response can be stored there.
        EXPECT_TRUE (run.outDir().getChildFile ("response.json").existsAsFile());
    }

    // Numeric texts, booleans and "auto" tails are numbers.
    const auto fine = runJobText (
        folder, "{\"sessionId\": \"fine\", \"timePosition\": \" 2.5 \", \"yaw\": true, "
                "\"render\": {\"tailSeconds\": \"AUTO\"}, \"export\": {\"width\": \"700\", \"height\": 1e9}, "
                "\"generateSignal\": {\"seconds\": 0.5}}");
    EXPECT_TRUE (fine.ok) << fine.text;
}

// With no session folder there is no place for response.json, so the result is read from the
// returned text alone. The response then lacks sessionId and outDir, unlike that of a run that
// fails in a later step.
TEST (JobRun, OutputFolderThatCannotBeCreated)
{
    const auto folder = freshFolder ("blocked");
    folder.getChildFile ("out").replaceWithText ("a file, not a folder");

    // The session folder would be a child of a file.
    auto run = runJobText (folder, "{\"sessionId\": \"s\", \"export\": {\"outDir\": \"out\"}, \"generateSignal\": {}}");
    EXPECT_FALSE (run.ok);
    // The order of the keys is part of the comparison.
    EXPECT_EQ (keysOf (run.response), juce::StringArray ({ "schemaVersion", "status", "jobPath", "error" }));
    EXPECT_EQ (run.get ("error"),
               "Could not create output directory: " + folder.getChildFile ("out/s").getFullPathName());

    // The session folder itself is a file.
    folder.getChildFile ("out2").createDirectory();
    // Here the parent can be used and only the last path component is blocked, whereas in the
    // first case the parent itself was the file.
    folder.getChildFile ("out2/s").replaceWithText ("x");
    run = runJobText (folder, "{\"sessionId\": \"s\", \"export\": {\"outDir\": \"out2\"}, \"generateSignal\": {}}");
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (run.get ("error"),
               "Could not create output directory: " + folder.getChildFile ("out2/s").getFullPathName());
}

// The obstacles are put in place before the run, so the folder made here must carry the name the
// job's sessionId "s" leads to.
TEST (JobRun, OutputsThatCannotBeWrittenFailTheJob)
{
    const auto folder = freshFolder ("unwritable");
    const auto session = folder.getChildFile ("AudioDoctor_Job_Exports/s");

    // "figures" is a file: no figure can be written there.
    session.createDirectory();
    session.getChildFile ("figures").replaceWithText ("in the way");
    auto run = runJobText (folder, "{\"sessionId\": \"s\", \"generateSignal\": " + quickSignal() + "}");
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (run.get ("status"), "error");
    // Only the start is compared, since the message may go on below the figures path.
    EXPECT_TRUE (run.get ("error").startsWith ("Could not write output file: "
                                               + session.getChildFile ("figures").getFullPathName()))
        << run.get ("error");
    // A response that reports an error must not list figures that were not written.
    EXPECT_FALSE (run.response.hasProperty ("figures"));

    // "manifest.json" is a folder.
    session.deleteRecursively();
    session.getChildFile ("manifest.json").createDirectory();
    run = runJobText (folder, "{\"sessionId\": \"s\", \"generateSignal\": " + quickSignal() + "}");
    EXPECT_FALSE (run.ok);
    EXPECT_TRUE (run.get ("error").contains (session.getChildFile ("manifest.json").getFullPathName()))
        << run.get ("error");
}

// Two folders called "results" are possible targets: one under the job's folder and one, already
// there, under the working folder. The first must be chosen, and the single quotes around the
// value must not end up in the path.
TEST (JobRun, RelativeOutDirIsTakenUnderTheJobFolderAndUnquoted)
{
    const auto folder = freshFolder ("relative");
    const auto jobs = folder.getChildFile ("jobs");
    jobs.createDirectory();

    // A folder of the same name in the working folder does not win.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.getChildFile ("results").createDirectory();
    // The working folder belongs to the whole process, so it is put back right after the run and
    // later tests do not start from this one.
    folder.setAsCurrentWorkingDirectory();

    // The job has no source and cannot succeed; the response names its outDir all the same, and
    // that is the one thing checked.
    const auto run = runJob (writeJob (jobs, "{\"sessionId\": \"r\", \"export\": {\"outDir\": \"'results'\"}}"));
    previous.setAsCurrentWorkingDirectory();
    EXPECT_EQ (run.outDir(), jobs.getChildFile ("results/r"));
}

// The last argument of clampToInt is the result for NaN, which has no nearest bound. Infinity does
// have one and goes to the limit, here 10.
TEST (JobJsonHelpers, ConversionsAndClamps)
{
    EXPECT_EQ (clampToInt (1e300, 0, 10, 5), 10);
    EXPECT_EQ (clampToInt (-1e300, 0, 10, 5), 0);
    EXPECT_EQ (clampToInt (std::numeric_limits<double>::infinity(), 0, 10, 5), 10);
    EXPECT_EQ (clampToInt (std::numeric_limits<double>::quiet_NaN(), 0, 10, 5), 5);
    EXPECT_EQ (truncateToInt (-2.9), -2);

    // Each member stands for one kind of value: text with spaces, number, text that starts with
    // digits, the text "0", null and empty text.
    const auto obj =
        juce::JSON::parse ("{\"t\": \" yes \", \"n\": 0, \"s\": \"12abc\", \"z\": \"0\", \"nul\": null, \"e\": \"\"}");
    // For t, n, s and z the default is the opposite of the expected result, so a lookup that
    // merely fell back would fail. A null does take the default.
    EXPECT_TRUE (jobJsonFlag (obj, "t", false));
    EXPECT_FALSE (jobJsonFlag (obj, "n", true));
    EXPECT_TRUE (jobJsonFlag (obj, "s", false));
    EXPECT_FALSE (jobJsonFlag (obj, "z", true));
    EXPECT_TRUE (jobJsonFlag (obj, "nul", true));
    EXPECT_EQ (jobJsonString (obj, "nul", "fb"), "fb");
    // An empty text is a value in its own right and does not give way to the fallback, unlike the
    // null before it.
    EXPECT_EQ (jobJsonString (obj, "e", "fb"), "");
    // The leading digits count as the number, so "12abc" gives 12, although the same text is
    // simply true as a flag.
    EXPECT_EQ (jobJsonDouble (obj, "s", 3.0), 12.0);
    // An array has no named members, and "0" is not taken as a position in it.
    EXPECT_TRUE (jobJsonValue (juce::JSON::parse ("[1]"), "0").isVoid());

    EXPECT_EQ (sanitiseFileName ("  ", jobFileNameLength), "Untitled");
    // Tab and bar become one "_" each, and the pair "\r\n" becomes a single one. Underscores at
    // the end are dropped, so "x___" leaves "x".
    EXPECT_EQ (sanitiseFileName ("a\tb\r\nc|d", jobFileNameLength), "a_b_c_d");
    EXPECT_EQ (sanitiseFileName ("x___", jobFileNameLength), "x");
}
