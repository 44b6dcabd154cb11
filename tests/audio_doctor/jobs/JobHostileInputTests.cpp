// Hostile and careless input to the job runner, each case the smallest input that shows it:
// job texts the framework's JSON reader would crash on, devices and named pipes where files are
// expected, audio headers that lie about their length, and multi-megabyte job texts.

#include "JobTestSupport.h"

#include "audio_doctor/jobs/JobFile.h"
#include "tests/common/HostileAudioFiles.h"

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
// The whole response text, not just its error field, so an extra key or a change in wording fails
// the comparison. The same text is expected for malformed JSON, for a path that is no regular
// file, and for valid JSON whose root is a single value.
const juce::String invalidJob ("{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}");
} // namespace

TEST (JobHostileInput, JobTextsTheFrameworkReaderCannotTakeAreRefusedCleanly)
{
    const auto folder = freshFolder ("hostile_json");

    const juce::String texts[] = {
        // Single-quoted text holding a double quote, then nesting far beyond any real job.
        "['\"', " + juce::String::repeatedString ("[", 60000),
        "{\"a\": '\"', \"b\": " + juce::String::repeatedString ("{\"c\": ", 60000),
        // A number that ends the text, and a "-" with no number.
        "[-",
        "{\"schemaVersion\": -}",
    };

    for (const auto& text : texts)
    {
        // Only the first 40 characters label the case: the nested texts run to 60,000 and 360,000
        // characters and would drown a failure message.
        SCOPED_TRACE (text.substring (0, 40).toStdString());
        const auto run = runJobText (folder, text);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.text, invalidJob);
    }
    // The texts share one folder, so a single check after the loop shows that no refused job got
    // as far as creating the default export folder.
    EXPECT_FALSE (folder.getChildFile ("AudioDoctor_Job_Exports").exists());
}

TEST (JobHostileInput, LongIntegerLiteralsReadAsRealsWithoutOverflow)
{
    const auto folder = freshFolder ("hostile_long_numbers");
    // Both integers have more than the 19 digits of the largest signed 64-bit value, so neither
    // fits an integer type. The seed is negative, which exercises the lower end of the range, and
    // the job must still run to completion with it.
    const auto run = runJobText (folder, R"({"sessionId": "long", "schemaVersion": 123456789012345678901234567890,
        "generateSignal": {"type": "impulse", "seconds": 0.1, "seed": -99999999999999999999999},
        "export": {"width": 640, "height": 420}, "views": ["spectrum"]})");
    EXPECT_TRUE (run.ok) << run.text;
    // The schema version is only reported: cut to the 32-bit range.
    EXPECT_EQ ((int) run.response["schemaVersion"], 2147483647);
}

TEST (JobHostileInput, DevicesAndNamedPipesAreNeverRead)
{
    const auto folder = freshFolder ("hostile_devices");

    // As the job file itself: refused at once, without reading or waiting for a writer.
    const auto fifoJob = makeFifo (folder.getChildFile ("fifo_job.json"));
    // The pipe has no writer, so a plain blocking open would wait forever, and the two devices
    // never reach an end of file. A regression may therefore show up as a hang rather than a
    // failed expectation. The folder covers a path that exists but is not a file.
    for (const auto& jobFile : { fifoJob, juce::File ("/dev/zero"), juce::File ("/dev/urandom"), folder })
    {
        SCOPED_TRACE (jobFile.getFullPathName());
        const auto run = runJob (jobFile);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.text, invalidJob);
    }

    // As a source's audio file.
    const auto fifoWav = makeFifo (folder.getChildFile ("pipe.wav"));
    // Here the job text itself is an ordinary file, so the job is parsed and the refusal must come
    // from the source import, with its own message.
    for (const auto& path : { fifoWav.getFullPathName(), juce::String ("/dev/zero"), juce::String ("/dev/urandom") })
    {
        SCOPED_TRACE (path);
        // quoteText supplies the surrounding quotes and any escaping, so the raw literal stops
        // before the value. The three closing braces end dryA, sources and the root.
        const auto run = runJobText (folder, R"({"sessionId": "dev", "sources": {"dryA": {"path": )"
                                                 + JsonTextWriter::quoteText (path) + "}}}");
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("error"),
                   "dryA import failed: The audio file is not a regular file (a named pipe or a device "
                   "is never read).");
    }
}

TEST (JobHostileInput, ALyingWavHeaderIsRefusedWithTheLoadersMessage)
{
    const auto folder = freshFolder ("hostile_header");

    writeLyingWav (folder.getChildFile ("lying.wav"));

    // The path is relative and the file lies in the job's folder. A wrong base folder would give
    // another error than the header message. The top-level "dry" form also reports as "Dry", while
    // an entry under "sources" reports by its key, "dryA". The declared 25,000,000 frames of 4
    // bytes would need 100,000,000 bytes.
    const auto run = runJobText (folder, R"({"sessionId": "header", "dry": {"path": "lying.wav"}})");
    EXPECT_FALSE (run.ok);
    EXPECT_EQ (run.get ("error"),
               "Dry import failed: The audio file's header is damaged or false: it declares 25000000 "
               "frames of 4 bytes, more than the file's 108 bytes hold.");
}

TEST (JobHostileInput, HostileAudioSourcesAreRefusedWithTheirReason)
{
    const auto folder = freshFolder ("hostile_sources");
    const auto made = folder.getChildFile ("made");
    made.createDirectory();

    for (const auto& c : veldranix::test::hostileAudioCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (made);
        // The probe is created after the file is made and before the job runs, so building a
        // costly input does not count against the time and memory limits. Moving it above make()
        // would charge the generator's work to the job.
        const veldranix::test::CostProbe cost;
        const auto run = runJobText (folder, R"({"sessionId": "hostile", "sources": {"dryA": {"path": )"
                                                 + JsonTextWriter::quoteText (file.getFullPathName()) + "}}}");
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("error"), "dryA import failed: " + c.message);
        EXPECT_LT (cost.seconds(), veldranix::test::maxHostileSeconds);
        EXPECT_LT (cost.peakGrowthMegabytes(), veldranix::test::maxHostileMegabytes);
    }
    // Every case uses the session id "hostile", so one check after the loop covers them all. It
    // speaks for the figures folder only, not for other files of the session.
    EXPECT_FALSE (folder.getChildFile ("AudioDoctor_Job_Exports/hostile/figures").exists());
}

TEST (JobHostileInput, AByteOrderMarkIsSkippedAndASingleValueIsNoJob)
{
    const auto folder = freshFolder ("hostile_bom");
    const juce::String job (R"({"sessionId": "bom", "generateSignal": {"type": "impulse", "seconds": 0.1},
        "export": {"width": 640, "height": 420}, "views": ["spectrum"]})");

    // The explicit length of 3 keeps the literal's terminating zero out of the block.
    // getNumBytesAsUTF8 likewise leaves out the terminator, so the file ends at the job's closing
    // brace.
    juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);
    bytes.append (job.toRawUTF8(), job.getNumBytesAsUTF8());
    const auto withMark = folder.getChildFile ("bom.json");
    ASSERT_TRUE (withMark.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto run = runJob (withMark);
    EXPECT_TRUE (run.ok) << run.text;
    EXPECT_EQ (run.get ("sessionId"), "bom");

    // Two marks are one too many; a root that is a single value is JSON but no job.
    bytes.insert ("\xef\xbb\xbf", 3, 0);
    ASSERT_TRUE (withMark.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (runJob (withMark).text, invalidJob);
    for (const auto* text : { "42", "\"job\"", "null", "true" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (runJobText (folder, text).text, invalidJob);
    }
}

TEST (JobHostileInput, MultiMegabyteJobTextsAreReadWhole)
{
    // 12 MB of job text: a long array of thesis-figure requests the job does not use, and a long
    // text value; the job must read it and run as the same job without them would.
    const auto folder = freshFolder ("hostile_big_text");
    juce::MemoryOutputStream text;
    text << R"({"sessionId": "big", "generateSignal": {"type": "impulse", "seconds": 0.1},
        "export": {"width": 640, "height": 420}, "views": ["spectrum"], "unused": [)";
    for (int i = 0; i < 150000; ++i)
        text << (i > 0 ? ", " : "") << R"({"id": )" << i << R"(, "value": 0.125, "name": "entry"})";
    text << R"(], "note": ")" << juce::String::repeatedString ("abcdefgh", 500000) << "\"}";
    // The entries come to about 7.2 million bytes and the note to 500,000 x 8 = 4,000,000, which
    // clears the 10,485,760 bytes demanded here. Shrinking either part can drop the text below the
    // size the test is about.
    ASSERT_GT (text.getDataSize(), 10u * 1024u * 1024u);
    const auto jobFile = folder.getChildFile ("job.json");
    ASSERT_TRUE (jobFile.replaceWithData (text.getData(), text.getDataSize()));

    // Reading the file directly comes first because the job's result says nothing about values it
    // ignores. The last array entry, whose id equals its index, and the full length of the note
    // show that neither was cut short.
    juce::var root;
    ASSERT_TRUE (readJobFile (jobFile, root));
    EXPECT_EQ (root["unused"].getArray()->size(), 150000);
    EXPECT_EQ ((int) root["unused"][149999]["id"], 149999);
    EXPECT_EQ (root["note"].toString().length(), 4000000);

    const auto run = runJob (jobFile);
    EXPECT_TRUE (run.ok) << run.text;
}

TEST (JobHostileInput, AnOutDirOfOnlyQuotesOrBlanksGetsTheDefaultFolder)
{
    const auto folder = freshFolder ("hostile_outdir_quotes");
    // After JSON unescaping, the job sees one double quote, two single quotes, one blank, and two
    // double quotes with two blanks between them.
    for (const auto* outDir : { "\\\"", "''", " ", "\\\"  \\\"" })
    {
        SCOPED_TRACE (outDir);
        const auto run = runJobText (
            folder, juce::String (R"({"sessionId": "quotes", "generateSignal": {"type": "impulse", "seconds": 0.1},
            "views": ["spectrum"], "export": {"width": 640, "height": 420, "outDir": ")")
                        + outDir + "\"}}");
        EXPECT_TRUE (run.ok) << run.text;
        // The expected folder is the default export folder beside the job file, with the session
        // id as its subfolder.
        EXPECT_EQ (run.get ("outDir"), folder.getChildFile ("AudioDoctor_Job_Exports/quotes").getFullPathName());
        // An outDir stripped to nothing and then joined to the session id could end up directly
        // under the file system root.
        EXPECT_FALSE (juce::File ("/quotes").exists());
    }
}

TEST (JobHostileInput, AHomeFolderOutDirIsResolvedBeforeParentReferences)
{
    AudioDoctorJobRunner runner;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // With a home of /home/u this gives /home/u/../od and so /home/od. Collapsing ".." first would
    // swallow the "~" and leave a plain relative "od".
    EXPECT_EQ (runner.resolveJobPath ("~/../od", false), home.getParentDirectory().getChildFile ("od"));
    EXPECT_EQ (runner.resolveJobPath ("\"~/exports\"", true), home.getChildFile ("exports"));
    EXPECT_EQ (runner.resolveJobPath ("~", false), home);
}

TEST (JobHostileInput, LinksInTheOutputTreeThatLeadOutsideAreRefused)
{
    const auto folder = freshFolder ("hostile_links");
    const auto outside = freshFolder ("hostile_links_outside");
    const auto base = folder.getChildFile ("out");
    const auto session = base.getChildFile ("linked");
    // The fade makes the job write edited audio, which is what brings the derived_audio folder
    // into play. Without an edit, the case that links that folder would have nothing to trip over.
    const juce::String job = R"({"sessionId": "linked", "views": ["spectrum"],
        "sources": {"dryA": {"generateSignal": {"type": "impulse", "seconds": 0.1}, "edits": {"fadeInMs": 1}}},
        "export": {"width": 640, "height": 420, "outDir": "out"}})";

    // Rebuilds the output tree for each case and puts a link to the target at the given place.
    // Deleting the base does not follow links, so an earlier case's target is left alone. The path
    // is cleared before linking because for "linked" it is the session folder created just above.
    const auto plant = [&] (const juce::String& relative, const juce::File& target)
    {
        base.deleteRecursively();
        session.createDirectory();
        const auto link = base.getChildFile (relative);
        link.deleteRecursively();
        EXPECT_TRUE (target.createSymbolicLink (link, true));
        return link;
    };

    // The session folder is held against the output folder, and each subfolder against the session
    // folder. The messages name the path inside the tree, not where the link leads.
    const struct
    {
        juce::String link;
        juce::String error;
    } cases[] = {
        { "linked", "Output folder leads outside " + base.getFullPathName() + ": " + session.getFullPathName() },
        { "linked/derived_audio", "Dry edit failed: Output folder leads outside " + session.getFullPathName() + ": "
                                      + session.getChildFile ("derived_audio").getFullPathName() },
        { "linked/figures", "Output folder leads outside " + session.getFullPathName() + ": "
                                + session.getChildFile ("figures").getFullPathName() },
        { "linked/data", "Output folder leads outside " + session.getFullPathName() + ": "
                             + session.getChildFile ("data").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // Emptied for each case, so the count of zero below belongs to this case alone.
        outside.deleteRecursively();
        outside.createDirectory();
        plant (c.link, outside);

        const auto run = runJobText (folder, job);
        EXPECT_FALSE (run.ok);
        EXPECT_EQ (run.get ("error"), c.error);
        // Nothing at all was written through the link.
        EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // A link that stays inside the job's folder is followed; the output folder itself may be a link.
    plant ("linked/figures", session.getChildFile ("real_figures"));
    // This must follow plant(), which deletes the whole tree. Until this line the link points at
    // nothing.
    session.getChildFile ("real_figures").createDirectory();
    auto run = runJobText (folder, job);
    EXPECT_TRUE (run.ok) << run.text;
    // One requested view gives one figure file, found in the link's target.
    EXPECT_EQ (session.getChildFile ("real_figures").getNumberOfChildFiles (juce::File::findFiles), 1);

    base.deleteRecursively();
    outside.deleteRecursively();
    outside.createDirectory();
    EXPECT_TRUE (outside.createSymbolicLink (base, true));
    run = runJobText (folder, job);
    EXPECT_TRUE (run.ok) << run.text;
    EXPECT_TRUE (outside.getChildFile ("linked/response.json").existsAsFile());
    // Removes the link itself; the folder it led to is deleted separately.
    base.deleteFile();
    outside.deleteRecursively();
}
