// Mutated job files: truncated, wrong types, huge numbers, deep nesting, odd unicode and ".." paths.
// Every one must end with a response and a result, never a crash or a hang.

#include "JobTestSupport.h"

#include <map>
#include <thread>
#include <vector>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
// Each fuzz case starts from one of these jobs, taken in turn by its index. They cover one
// generated signal, two sources with slots and edits, and a job naming a missing dry file beside a
// generated signal. Short signals and small figures keep a thousand runs affordable.
const char* const baseJobs[] = {
    R"({"sessionId": "fuzz", "generateSignal": {"type": "impulse", "seconds": 0.2},
            "export": {"outDir": "out", "width": 640, "height": 420}})",
    R"({"sessionId": "fuzz", "schemaVersion": 2,
            "sources": {"dryA": {"generateSignal": {"type": "sine", "seconds": 0.25, "params": {"frequencyHz": 440}},
                                 "selection": {"start": 0.05, "end": 0.2}},
                        "dryB": {"signal": {"type": "pink_noise", "seconds": 0.2}, "edits": {"fadeInMs": 5, "fadeOutMs": 5}}},
            "displaySlots": ["dryA", {"slot": 2, "source": "dryB"}],
            "views": ["spectrum", "layer_fit_fusion"],
            "bandHighlight": {"activeBands": ["mid"]},
            "layerFitFusion": {"figureType": "critical_band_terrain", "sources": ["dryA", "dryB"]},
            "export": {"outDir": "out", "preset": "academic", "width": 640, "height": 420}})",
    R"({"sessionName": "fuzz", "dry": {"path": "missing.wav"}, "generateSignal": {"seconds": 0.1},
            "views": ["spatial_image"], "timePosition": 0.05, "terrainCamera": "front_high",
            "export": {"outDir": "out", "width": 640, "height": 420}})",
};

// Names for the members mutateTree adds. A name goes into whichever object the walk stops at, so
// it can land at a level where it means nothing, or replace a member already there.
const char* const knownKeys[] = {
    "sessionId",     "sessionName",    "schemaVersion", "sources", "dry",           "generateSignal",
    "signal",        "displaySlots",   "views",         "export",  "thesisFigures", "thesisFigure",
    "bandHighlight", "layerFitFusion", "maskingFusion", "path",    "selection",     "edits",
    "edit",          "start",          "end",           "seconds", "sampleRate",    "channels",
    "type",          "params",         "width",         "height",  "preset",        "theme",
    "slot",          "source",         "timePosition",  "yaw",     "terrainCamera", "window",
    "dryA",          "dryB",           "dryC",          "render",  "tailSeconds",   "routingMode",
    "fadeInMs",      "harmonicCount",  "seed",
};

juce::var oddValue (juce::Random& random)
{
    // nextInt (22) gives 0 to 21, so the default branch is taken exactly for 21, as often as any
    // single case.
    switch (random.nextInt (22))
    {
        case 0:
            return {};
        case 1:
            return true;
        case 2:
            return juce::var (juce::Array<juce::var>());
        case 3:
            return juce::var (new juce::DynamicObject());
        case 4:
            // Still finite, but close to the largest double (about 1.8e308): doubling it gives
            // infinity.
            return 1.0e308;
        case 5:
            return -1.0e308;
        case 6:
            // The largest 64-bit integer: adding one overflows.
            return juce::var ((juce::int64) 9223372036854775807LL);
        case 7:
            // One below the smallest 32-bit integer, so converting it to int is out of range.
            return -2147483649.0;
        case 8:
            return 0;
        case 9:
            return -1;
        case 10:
            return 3.7;
        case 11:
            return "..";
        case 12:
            return "../../../../etc/passwd";
        case 13:
            return ".";
        case 14:
            return "/";
        case 15:
            // Marked as UTF-8 because juce::String takes a plain char pointer as ASCII and would
            // not join the multi-byte sequences into characters.
            return juce::String (
                juce::CharPointer_UTF8 ("\xe2\x80\xae\xf0\x9f\x8e\xb5 mix\xc2\xa0\xe6\xb7\xb7\xe9\x9f\xb3"));
        case 16:
            // Characters that JSON text must escape, so the writer is put to the test as well as
            // the reader.
            return juce::String::charToString (0x0007) + "\t\n\"\\";
        case 17:
            return juce::String::repeatedString ("~/", 200);
        case 18:
            // A string, not a number: code that reads it as a double gets a value beyond the
            // type's range.
            return "1e999";
        case 19:
            return "NaN";
        case 20:
        {
            // Each round wraps the value so far in a new one-element array, ending with the number
            // 1 inside 120 arrays.
            juce::var nested = 1;
            for (int i = 0; i < 120; ++i)
                nested = juce::Array<juce::var> { nested };
            return nested;
        }
        default:
            return juce::String (random.nextInt (100000));
    }
}

/** Replaces, deletes or adds one member somewhere in the tree. */
void mutateTree (juce::var& value, juce::Random& random, int depth = 0)
{
    if (auto* object = value.getDynamicObject())
    {
        auto& props = object->getProperties();
        // For an object with members, 0 to 2 go down into a child, 3 deletes, 4 and 5 replace, and
        // 6 to 9 add. An empty object always gets a member, which also keeps nextInt below from
        // being called with zero.
        const int choice = random.nextInt (10);
        if (props.size() > 0 && choice < 6)
        {
            const auto name = props.getName (random.nextInt (props.size()));
            auto child = object->getProperty (name);
            // When the chosen child is a plain value, or the walk is already six levels down,
            // choices 0 to 2 fall through to the last branch and replace the child instead.
            if (choice < 3 && (child.isObject() || child.isArray()) && depth < 6)
            {
                mutateTree (child, random, depth + 1);
                object->setProperty (name, child);
            }
            else if (choice == 3)
                object->removeProperty (name);
            else
                object->setProperty (name, oddValue (random));
        }
        else
        {
            object->setProperty (knownKeys[random.nextInt ((int) std::size (knownKeys))], oddValue (random));
        }
    }
    else if (auto* array = value.getArray())
    {
        // An empty array must grow, since there is no element to pick and nextInt needs a limit
        // above zero.
        if (array->isEmpty() || random.nextBool())
            array->add (oddValue (random));
        else
        {
            // The reference stays valid through the recursion, which changes what lies inside the
            // element and never this array's own length.
            auto& element = array->getReference (random.nextInt (array->size()));
            if ((element.isObject() || element.isArray()) && depth < 6)
                mutateTree (element, random, depth + 1);
            else
                element = oddValue (random);
        }
    }
}

/** The job text of one fuzz case. The output base stays inside the fuzz folder. */
juce::String mutatedJob (int index, juce::Random& random)
{
    // Parsed anew for every case, so mutations never carry over into the next one. Index 7, for
    // example, takes the second base job (7 % 3 = 1).
    auto job = juce::JSON::parse (baseJobs[index % (int) std::size (baseJobs)]);
    // One to four mutations, each applied to the tree the previous one left, so a later one can
    // hit or remove an earlier one's result.
    const int mutations = 1 + random.nextInt (4);
    for (int m = 0; m < mutations; ++m)
        mutateTree (job, random);

    // A mutation may have put "/" or a ".." path here, which would send the output out of the fuzz
    // folder. If the export member is gone or no longer an object, there is nothing to put back.
    if (auto* exportObject = job["export"].getDynamicObject())
        exportObject->setProperty ("outDir", "out");

    auto text = JsonTextWriter::toText (job);

    // Tree mutations still give well-formed text, so broken syntax has to be made here: one text
    // in eight is cut short, one in eight gets an odd character, and the other six stay as
    // written.
    switch (random.nextInt (8))
    {
        case 0:
            return text.substring (0, random.nextInt (juce::jmax (1, text.length()))); // truncated
        case 1:
        {
            // One character replaced by an odd one.
            const int at = random.nextInt (juce::jmax (1, text.length()));
            // A juce_wchar holds a whole code point, so even 0x1F600 is one element and replaces
            // exactly one character.
            const juce::juce_wchar odd[] = { '{', '[', '"', ',', ':', '\\', 0x1F600, 0xFFFD, 0x202E };
            return text.substring (0, at) + juce::String::charToString (odd[random.nextInt ((int) std::size (odd))])
                   + text.substring (at + 1);
        }
        default:
            return text;
    }
}

// Lists what lies directly in the parent, the folder itself included. Comparing the list before
// and after the runs shows whether a job created or removed anything beside its work folder;
// changed contents do not show.
juce::StringArray namesOutside (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // A directory scan has no fixed order, so two lists can only be compared once sorted.
    names.sort (false);
    return names;
}
} // namespace

// Runs in three stages: all job texts are made on this thread, the workers run them and store the
// outcomes, and after the join this thread checks every outcome. A few cases then go through the
// executable and must end the same way as in-process.
TEST (JobFuzz, MutatedJobsAlwaysEndWithAResponse)
{
    // Memory-backed when the system has such a folder: a thousand jobs of fsync'ed small files.
    const juce::File shm ("/dev/shm");
    // The name comes from the system's random generator, unlike the job texts, so that two test
    // runs at the same time do not share a folder.
    const auto container =
        shm.isDirectory() && shm.hasWriteAccess()
            ? shm.getChildFile ("veldranix_job_fuzz_" + juce::String (juce::Random::getSystemRandom().nextInt64()))
            : freshFolder ("fuzz");
    container.createDirectory();
    const auto folder = container.getChildFile ("work"); // nothing may appear beside it
    folder.createDirectory();
    const auto before = namesOutside (folder);
    // The fixed seed gives the same texts in every run, so a failing case comes back and the
    // counts checked below stay comparable.
    juce::Random random (20261214);

    constexpr int caseCount = 1000;
    juce::StringArray texts;
    // Made before the workers start: one generator shared by threads would be a data race, and the
    // texts would depend on scheduling.
    for (int i = 0; i < caseCount; ++i)
        texts.add (mutatedJob (i, random));

    // Four workers, each with a job folder of its own (the runner keeps no shared state; the
    // output files are written through fsync'ed temporary files, so the work is mostly waiting).
    struct Outcome
    {
        bool ok = false;
        juce::String text;
        juce::File outDir;
        bool hasOutDir = false;
    };
    // Sized up front, so each worker writes to elements of its own without a lock and the vector
    // never moves them.
    std::vector<Outcome> outcomes ((size_t) caseCount);
    constexpr int workerCount = 4;
    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount; ++w)
        workers.emplace_back (
            [&, w]
            {
            // Every job is written under the same default file name and exports to a relative
            // "out", so workers sharing a folder would overwrite each other's files.
            const auto workerFolder = folder.getChildFile ("w" + juce::String (w));
            workerFolder.createDirectory();
            // Worker 1 takes cases 1, 5, 9 and so on up to 997, so each worker runs 250. As the
            // base jobs repeat every three cases, each worker meets all of them.
            for (int i = w; i < caseCount; i += workerCount)
            {
                const auto run = runJob (writeJob (workerFolder, texts[i]));
                auto& o = outcomes[(size_t) i];
                o.ok = run.ok;
                o.text = run.text;
                o.hasOutDir = run.response.hasProperty ("outDir");
                o.outDir = o.hasOutDir ? run.outDir() : juce::File();
            }
        });
    // Checks wait until here because an ASSERT inside a worker would leave only its lambda, and
    // one failing before the join would destroy running threads.
    for (auto& t : workers)
        t.join();

    int ok = 0, failed = 0, invalid = 0;
    for (int i = 0; i < caseCount; ++i)
    {
        const auto& o = outcomes[(size_t) i];
        SCOPED_TRACE (texts[i].toStdString());
        const auto response = juce::JSON::parse (o.text);
        ASSERT_TRUE (response.isObject()) << o.text;
        const auto status = response["status"].toString();
        // The result flag and the status in the response text are two reports of the same outcome
        // and must agree.
        ASSERT_EQ (o.ok, status == "ok") << o.text;
        if (! o.ok)
        {
            ASSERT_TRUE (response["error"].toString().isNotEmpty()) << o.text;
        }
        // Counted apart from other failures: this fixed response means the text was not accepted
        // as a job at all.
        if (o.text == "{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}")
            ++invalid;
        else if (o.ok)
            ++ok;
        else
            ++failed;

        // Whatever the job says, its folder lies inside the fuzz folder.
        if (o.hasOutDir)
        {
            // isAChildOf is false for the folder itself, so an output folder equal to the work
            // folder fails too.
            ASSERT_TRUE (o.outDir.isAChildOf (folder)) << o.outDir.getFullPathName();
        }
    }

    // The mix covers every ending.
    EXPECT_GT (ok, 100);
    EXPECT_GT (failed, 100);
    // About 250 of the 1000 texts are cut or have a character changed, which leaves wide room for
    // those that still read as a job.
    EXPECT_GT (invalid, 50);
    EXPECT_EQ (namesOutside (folder), before);
    std::cout << "fuzz: " << ok << " ok, " << failed << " failed, " << invalid << " invalid" << std::endl;

#ifdef VELDRANIX_EXECUTABLE
    // A few of them through the real program: same result, response on standard output.
    for (int i = 7; i < caseCount; i += 200)
    {
        // The loop picks cases 7, 207, 407, 607 and 807. The same job file runs in-process first,
        // giving the result the program has to match.
        const auto job = writeJob (folder, texts[i], "exe-job.json");
        const auto inProcess = runJob (job);
        juce::String output;
        // A hang is ended by timeout with exit code 124, which the comparison below reports as a
        // failure.
        const int code = runCommand ("env -u DISPLAY timeout 120 " + juce::String (VELDRANIX_EXECUTABLE).quoted()
                                         + " --audio-doctor-job " + job.getFullPathName().quoted() + " 2>/dev/null",
                                     output);
        EXPECT_EQ (code, inProcess.ok ? 0 : 1) << texts[i];
        const auto printed = juce::JSON::parse (output);
        EXPECT_TRUE (output.endsWith ("}\n")) << output;
        EXPECT_EQ (printed["status"], inProcess.response["status"]) << output;
        EXPECT_EQ (printed["error"], inProcess.response["error"]) << output;
    }
#endif

    EXPECT_EQ (namesOutside (folder), before);
    // The system does not tidy a folder here before a restart. A failed ASSERT returns earlier and
    // leaves it in place.
    if (container.isAChildOf (shm))
        container.deleteRecursively();
}

namespace
{
/** Texts made only of quotes and blanks: they name no folder (an outDir of them must not
        become the file system's root). */
const char* const quoteAndBlankTexts[] = { "\"", "''", " ", "\"  \"", "' '", "\t", "\"'", "'\" \t'" };

/** Other texts that a careless or hostile job puts where an input path belongs. */
const char* const oddPathTexts[] = { "\"",     "''",     " ",  "\"  \"", "\t",
                                     "~/../",  ".",      "..", "../..",  "\xe6\xb7\xb7 mix.wav",
                                     "a\\\\b", "C:\\\\x" };

/** A copy of the gain plug-in whose module is cut to the given share. */
juce::File truncatedBundle (const juce::File& folder, const juce::String& name, int percent)
{
    const juce::File module (VELDRANIX_TEST_GAIN_MODULE);
    juce::MemoryBlock bytes;
    module.loadFileAsData (bytes);
    const auto bundle = folder.getChildFile (name + ".vst3");
    // none
    const auto copy = bundle.getChildFile ("Contents")
                          .getChildFile (module.getParentDirectory().getFileName())
                          .getChildFile (name + ".so");
    copy.getParentDirectory().createDirectory();
    // Multiplied before dividing, as percent / 100 alone would be zero in whole numbers: 30
    // percent of 100000 bytes keeps the first 30000.
    copy.replaceWithData (bytes.getData(), bytes.getSize() * (size_t) percent / 100);
    return bundle;
}

// Texts put into a job go through this, so a quote or backslash in them stays part of the value
// instead of ending the string.
juce::String q (const juce::String& text) { return JsonTextWriter::quoteText (text); }
} // namespace

// Builds all cases first, grouped by family, then runs them one after the other in one work
// folder. Each must end with a response and leave the link target empty. The odd files are finally
// passed as job files themselves.
TEST (JobFuzz, HostileFamiliesEndWithAResponseAndWriteOnlyInsideTheFolder)
{
    const auto container = freshFolder ("fuzz_hostile");
    const auto folder = container.getChildFile ("work");
    folder.createDirectory();
    const auto outside = container.getChildFile ("outside"); // link targets: must stay empty
    outside.createDirectory();
    // Taken once both "work" and "outside" exist, so the later comparison expects exactly these
    // two.
    const auto before = namesOutside (folder);
    juce::Random random (20261215);

    // Files of every odd kind, inside the work folder.
    const auto fifo = makeFifo (folder.getChildFile ("pipe.wav"));
    const auto lying = writeLyingWav (folder.getChildFile ("lying.wav"));
    // Reading /dev/zero or /dev/urandom never reaches an end, and opening a pipe with no writer
    // blocks, so using one of these like an ordinary file would hang the test.
    juce::StringArray hostileFiles {
        fifo.getFullPathName(),  lying.getFullPathName(), "/dev/zero", "/dev/urandom", "/dev/null",
        folder.getFullPathName()
    };
    for (const int percent : { 10, 30, 60 })
        hostileFiles.add (truncatedBundle (folder, "Cut" + juce::String (percent), percent).getFullPathName());
    const auto signal = quickSignal ("impulse", 0.1);
    // The export object is left open on purpose: a case either adds a member such as outDir or
    // closes it with the first brace that follows.
    const juce::String small = R"("views": ["spectrum"], "export": {"width": 640, "height": 420)";

    struct Case
    {
        juce::String family, text;
        // Where to plant a link, relative to the default export folder; empty for cases without
        // one.
        juce::String plantLink {};
    };
    std::vector<Case> cases;

    // Quotes and blanks in every path field (the output folder), odd texts in every input path.
    for (const auto* odd : quoteAndBlankTexts)
        cases.push_back ({ "outDir", "{\"sessionId\": \"p\", \"generateSignal\": " + signal + ", " + small
                                         + ", \"outDir\": " + q (odd) + "}}" });
    for (const auto* odd : oddPathTexts)
    {
        const auto text = q (juce::String (juce::CharPointer_UTF8 (odd)));
        cases.push_back (
            { "source", "{\"sessionId\": \"p\", \"sources\": {\"dryA\": {\"path\": " + text + "}}, " + small + "}}" });
        cases.push_back ({ "dry", "{\"sessionId\": \"p\", \"dry\": {\"path\": " + text + "}, " + small + "}}" });
        // For "path" the odd text is the plug-in's path itself, written twice with the same value.
        // The other keys keep the real gain plug-in, so the odd text reaches only the field under
        // test.
        for (const auto* key : { "path", "statePath", "presetPath", "preset" })
            cases.push_back ({ "plugin", "{\"sessionId\": \"p\", \"generateSignal\": " + signal + ", " + small
                                             + "}, \"pluginA\": {\"path\": "
                                             + (juce::String (key) == "path" ? text : q (VELDRANIX_TEST_GAIN_VST3))
                                             + ", \"" + key + "\": " + text + "}}" });
    }

    // Links planted in the output tree, leading outside.
    for (const auto* link : { "s", "s/figures", "s/data", "s/derived_audio" })
        cases.push_back ({ "link",
                           "{\"sessionId\": \"s\", \"sources\": {\"dryA\": {\"generateSignal\": " + signal
                               + ", \"edits\": {\"fadeInMs\": 1}}}, " + small + "}}",
                           link });

    // Single-quoted text and long numbers where the framework's reader crashes or overflows.
    for (int i = 0; i < 30; ++i)
    {
        juce::String text =
            "{\"sessionId\": 'q" + juce::String (i) + "', \"generateSignal\": {\"seconds\": 0.1, \"seed\": ";
        // The seed has 19 to 58 nines, and even 19 of them exceed the largest 64-bit integer. The
        // exponent, twelve nines, does not fit in 32 bits.
        text << juce::String::repeatedString ("9", 19 + random.nextInt (40)) << ", \"levelDb\": -1e"
             << juce::String::repeatedString ("9", 12) << "}";
        // The 150 to 549 brackets are never closed, so such a text is not valid JSON even when
        // left uncut. A scan that knows only double quotes would take the lone one before them as
        // the start of a string.
        if (random.nextBool())
            text << ", \"deep\": ['\"', " << juce::String::repeatedString ("[", 150 + random.nextInt (400));
        text << ", " << small << "}}";
        cases.push_back ({ "json", random.nextBool() ? text : text.substring (0, random.nextInt (text.length())) });
    }

    // Devices, pipes, lying headers and truncated bundles as job, source, state and bundle.
    for (const auto& file : hostileFiles)
    {
        cases.push_back ({ "file-source", "{\"sessionId\": \"f\", \"sources\": {\"dryA\": {\"path\": " + q (file)
                                              + "}}, " + small + "}}" });
        cases.push_back ({ "file-state", "{\"sessionId\": \"f\", \"generateSignal\": " + signal + ", " + small
                                             + "}, \"pluginA\": {\"path\": " + q (VELDRANIX_TEST_GAIN_VST3)
                                             + ", \"statePath\": " + q (file) + "}}" });
        cases.push_back ({ "file-bundle", "{\"sessionId\": \"f\", \"generateSignal\": " + signal + ", " + small
                                              + "}, \"pluginA\": {\"path\": " + q (file) + "}}" });
    }

    // Multi-megabyte job texts.
    for (int i = 0; i < 2; ++i)
    {
        juce::MemoryOutputStream big;
        // Each of the 60000 items takes 48 characters with its comma, so with the two million of
        // the note a text comes to about 4.9 million.
        big << "{\"sessionId\": \"big\", \"generateSignal\": " << signal << ", " << small << "}, \"unused\": [";
        for (int k = 0; k < 60000; ++k)
            big << (k > 0 ? "," : "") << "{\"n\": " << juce::String::repeatedString ("7", 25)
                << (i == 0 ? ", 'x': " : ", \"x\": ") << "'\\u00e9'}";
        big << "], \"note\": \"" << juce::String::repeatedString ("z", 2000000) << "\"}";
        cases.push_back ({ "big", big.toString() });
    }

    std::map<juce::String, int> ended;
    for (const auto& c : cases)
    {
        // Only the first 300 characters, or a failure in the "big" family would print megabytes.
        SCOPED_TRACE ((c.family + ": " + c.text.substring (0, 300)).toStdString());
        const auto base = folder.getChildFile ("AudioDoctor_Job_Exports");
        if (c.plantLink.isNotEmpty())
        {
            // Earlier cases export to this same folder, and a real session folder left there would
            // stand where the link has to go.
            base.deleteRecursively();
            base.getChildFile (c.plantLink).getParentDirectory().createDirectory();
            EXPECT_TRUE (outside.createSymbolicLink (base.getChildFile (c.plantLink), true));
        }

        const auto run = runJob (writeJob (folder, c.text));
        const auto response = juce::JSON::parse (run.text);
        ASSERT_TRUE (response.isObject()) << run.text;
        ASSERT_EQ (run.ok, response["status"].toString() == "ok") << run.text;
        if (! run.ok)
        {
            ASSERT_TRUE (response["error"].toString().isNotEmpty()) << run.text;
        }
        if (response.hasProperty ("outDir"))
        {
            ASSERT_TRUE (run.outDir().isAChildOf (folder)) << run.text;
        }
        // Checked after every case, not just the link ones, so a stray write is reported with the
        // job that made it.
        ASSERT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << run.text;
        ++ended[c.family + (run.ok ? " ok" : " error")];

        // Removes the planted link before the next case exports here; deleteRecursively does not
        // follow links by default, so the target folder stays for later cases.
        if (c.plantLink.isNotEmpty())
            base.deleteRecursively();
    }

    // As job files themselves.
    for (const auto& file : hostileFiles)
    {
        const auto run = runJob (juce::File (file));
        EXPECT_EQ (run.text, "{\"status\":\"error\",\"error\":\"Invalid JSON job file.\"}") << file;
    }

    EXPECT_EQ (namesOutside (folder), before);
    for (const auto& [family, count] : ended)
        std::cout << "hostile fuzz: " << family << " " << count << std::endl;
    // All four planted links must end in an error: the session folder itself and its three
    // subfolders.
    EXPECT_EQ (ended["link error"], 4);
    EXPECT_EQ (ended["big ok"], 1); // the other one has a member name in single quotes
    // At least six of the eight quote-and-blank texts must still give a finished export, so
    // refusing them all would not pass.
    EXPECT_GT (ended["outDir ok"], 5);
    container.deleteRecursively();
}
