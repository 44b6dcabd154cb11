// A whole job with generated sources, thesis figures and a layer-fit request, run in-process:
// the thesis figures, "appendix_table.csv", "manifest.json" and "job_summary.md" it writes are
// read back by independent readers (Python's json and csv modules, a PNG chunk reader).

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobAppendixTable.h"
#include "audio_doctor/jobs/JobLayerFitSection.h"
#include "audio_doctor/jobs/JobSummary.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"

#include "JobReportsTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace veldranix::audio_doctor;
using namespace job_reports_test;

namespace
{
// Runs one job per test process and checks what it leaves behind: the set of files, the picture
// sizes, the thesis entries, the manifest, the appendix table and the summary. The fixture's suite
// set-up feeds this JSON to a runner and keeps the runner, the response text and both parsed
// documents in static members, which the tests then read. Many expected values come from the
// runner's own assets, so the runner must outlive the tests. The last tests stand apart: they call
// the helpers directly or run small jobs in temporary folders. The four requests here unfold to 1
// + 1 + 2 x 2 + 1 = 7 figures.
const char* const jobText = R"({
        "schemaVersion": 2.9,
        "sessionId": "thesis.run",
        "sources": {
            "dryA": {"generateSignal": {"type": "cst_event", "seconds": 1.5}},
            "dryB": {"generateSignal": {"type": "sine", "seconds": 1, "frequencyHz": 440, "sampleRate": 44100}}
        },
        "displaySlots": ["dryA", "dryB", "wetA"],
        "views": ["spectrum"],
        "timePosition": 0.5,
        "processingNote": "job note",
        "bandHighlight": {"activeBand": "mid"},
        "layerFitFusion": {"figureType": "dodecahedron_crystal", "source1": "dryA", "source2": "dryB"},
        "export": {"outDir": "out", "preset": "ui_dark", "width": 700, "height": 500},
        "thesisFigures": [
            "cst",
            {"template": "spatial image", "windows": [{"name": "Early", "start": 0.25, "end": 1.5}],
             "title": "Early \"image\", take 1", "processingNote": ""},
            {"template": "spatial_heatmap", "cameras": ["front_high", " side_low "], "timeReversedVariants": ["auto"]},
            {"template": "layer fit", "sources": ["dryB"], "sharedScale": false}
        ]
    })";

// Entry i belongs to the figure with index i + 1, so a request added to the job shifts the ones
// after it. A custom window is written with two decimals and "p" for the point: 0.25 to 1.5 gives
// "0p25-1p50". In the title, the space and quote after "Early" become one underscore, while the
// comma stays. That comma later makes the quoting of the appendix table matter.
const juce::StringArray expectedThesisNames {
    "thesis.run_thesis_01_cst_spectrogram_ui_dark",
    "thesis.run_thesis_02_spatial_impression_diagonal_window_0p25-1p50_ui_dark_Early_image_,_take_1",
    "thesis.run_thesis_03_spatial_heatmap_front_high_normal_ui_dark",
    "thesis.run_thesis_04_spatial_heatmap_front_high_flip_time_ui_dark",
    "thesis.run_thesis_05_spatial_heatmap_side_low_normal_ui_dark",
    "thesis.run_thesis_06_spatial_heatmap_side_low_flip_time_ui_dark",
    "thesis.run_thesis_07_layer_fit_fusion_ui_dark",
};

// Returns the lines of a file without their line ends and reports through onlyCrLf whether the
// file uses CR LF throughout. The flag is set in both outcomes, so callers need not rely on its
// initial value. The lines come back even when the flag is false, which lets a test compare the
// text and the line ends separately.
juce::StringArray crlfLines (const juce::File& file, bool& onlyCrLf)
{
    // The raw bytes are loaded because a string loader may consume a byte-order mark, and the
    // check further down has to see one.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // The length is passed along because a memory block has no terminating zero.
    const juce::String text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());

    // Every LF follows a CR, and no CR stands alone.
    onlyCrLf = text.endsWith ("\r\n");
    // Both neighbours are tested because each check alone misses a case: "a\nb\r\n" fails on the
    // first LF, and "a\rb\r\n" on the first CR, though both texts end correctly.
    for (int i = 0; i < text.length(); ++i)
    {
        // The test for i == 0 comes first so that a file starting with LF fails without a look at
        // the character before it.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            onlyCrLf = false;
        // A CR as the last character has no LF after it and counts as standing alone.
        if (text[i] == '\r' && (i + 1 >= text.length() || text[i + 1] != '\n'))
            onlyCrLf = false;
    }
    // The first byte is enough here: 0xEF opens the UTF-8 mark. The cast is needed where char is
    // signed, since the byte would then be negative and never equal 0xEF.
    if (bytes.getSize() >= 3 && (unsigned char) bytes[0] == 0xEF)
        onlyCrLf = false; // no byte-order mark either

    // The last line end is cut off before splitting, so it adds no empty entry, while a blank line
    // before it stays: "a\r\n\r\n" gives "a" and "". The empty quote set keeps the splitter from
    // treating the quotes of the CSV file as brackets around a line break.
    juce::StringArray lines;
    lines.addTokens (text.upToLastOccurrenceOf ("\r\n", false, false), "\n", {});
    // Splitting at LF leaves the CR on each line but the last, whose line end is already gone.
    for (auto& line : lines)
        line = line.trimCharactersAtEnd ("\r");
    return lines;
}

// Formats the numbers the summary is expected to show, apart from the summary's own formatter. A
// value that rounds to zero loses its minus sign: -0.04 with one decimal gives "-0.0", and after
// the sign nothing but zeros and the point remains, so "0.0" is returned. With -0.5 a "5" remains
// and the sign stays.
juce::String fixed (double value, int decimals)
{
    auto text = juce::String (value, decimals);
    if (text.startsWith ("-") && text.substring (1).removeCharacters ("0.").isEmpty())
        text = text.substring (1);
    return text;
}
} // namespace

// Holds the results of one run for the tests that follow. A test that changed a file or an asset
// would change what later tests in the same process see, so they confine themselves to reading.
class JobReportFiles : public ::testing::Test
{
protected:
    // The steps depend on each other: the folder is emptied, the job file is written and run, and
    // then the outputs are parsed. Nothing is asserted here. A failed run shows up as ok == false,
    // which is why several tests begin by asserting it and print the response text or stop there.
    static void SetUpTestSuite()
    {
        // ctest runs every test of this suite in a process of its own, side by
        // side: each process gets its own job folder, named after its filter.
        const auto filter = juce::String (::testing::GTEST_FLAG (filter))
                                .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-");
        // Characters outside the kept set, such as "*", ":" and "/", are dropped, so the filter is
        // usable as a folder name. The filter "JobReportFiles.ThesisEntries" stays whole, while
        // "*" shrinks to nothing and becomes "all". Filters that differ only in dropped characters
        // share a folder and must not run side by side.
        folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR)
                     .getChildFile ("job_reports")
                     .getChildFile (filter.isEmpty() || filter == "*" ? juce::String ("all") : filter);
        // Files left by an earlier run would break the test that compares the complete folder
        // listing.
        folder.deleteRecursively();
        folder.createDirectory();

        // The runner is kept after the run because the tests compare the written hashes, names and
        // levels with the assets it still holds.
        runner = std::make_unique<AudioDoctorJobRunner>();
        ok = runner->run (writeJobFile (folder, jobText), responseText);
        // The job's relative "outDir" is taken from the folder of the job file, and the session id
        // adds one more level, dot included.
        outDir = folder.getChildFile ("out").getChildFile ("thesis.run");
        response = parseJsonWithPython (responseText);
        manifest = parseJsonWithPython (outDir.getChildFile ("manifest.json").loadFileAsString());
    }

    // Releases the runner while main is still running. As a static member it would otherwise last
    // until static destruction, after main has returned.
    static void TearDownTestSuite() { runner.reset(); }

    // The members are static because googletest makes a new fixture object for each test, and the
    // suite set-up is itself a static function without an object.
    static inline juce::File folder, outDir;
    static inline std::unique_ptr<AudioDoctorJobRunner> runner;
    static inline bool ok = false;
    static inline juce::String responseText;
    static inline juce::var response, manifest;
};

// Compares complete listings instead of looking for known names, so an extra file fails the test
// just as a missing one does.
TEST_F (JobReportFiles, JobSucceedsAndWritesExactlyItsFiles)
{
    // Stops here on a failed run and prints the response, which holds the error text. The checks
    // below would only add noise.
    ASSERT_TRUE (ok) << responseText;
    EXPECT_EQ (response["status"].toString(), "ok");
    // the export size 700 x 500 is raised for the view figure, which the notes say
    EXPECT_EQ (keysOf (response),
               (juce::StringArray { "schemaVersion", "status", "jobPath", "sessionId", "outDir", "figures",
                                    "thesisFigures", "data", "manifest", "appendixTable", "summary", "notes" }));
    // Asserted first because the next line indexes into the array.
    ASSERT_NE (response["notes"].getArray(), nullptr);
    EXPECT_TRUE (response["notes"][0].toString().startsWith ("spectrum: 700x500 raised to 1280x720"));

    // Files and folders are listed one level deep. The order a directory is read in is not
    // defined, so the names are sorted by case before the comparison. "response.json" is among
    // them although the response has no key for it.
    juce::StringArray top;
    for (const auto& entry : juce::RangedDirectoryIterator (outDir, false, "*", juce::File::findFilesAndDirectories))
        top.add (entry.getFile().getFileName());
    top.sort (false);
    EXPECT_EQ (top, (juce::StringArray { "appendix_table.csv", "data", "figures", "job_summary.md", "manifest.json",
                                         "response.json" }));

    juce::StringArray figureFiles;
    for (const auto& entry : juce::RangedDirectoryIterator (outDir.getChildFile ("figures"), false, "*"))
        figureFiles.add (entry.getFile().getFileName());
    figureFiles.sort (false);

    // One view figure and seven thesis figures make eight files. Both lists are sorted with the
    // same rule, since the thesis names are not written in alphabetical order above.
    juce::StringArray expected { "thesis.run_spectrum_ui_dark.png" };
    for (const auto& name : expectedThesisNames)
        expected.add (name + ".png");
    expected.sort (false);
    EXPECT_EQ (figureFiles, expected);

    // The figure list: the view figure, then the thesis figures in the order rendered.
    juce::StringArray figures { outDir.getChildFile ("figures/thesis.run_spectrum_ui_dark.png").getFullPathName() };
    // This list is left unsorted on purpose: the response and the manifest have to name the
    // figures in this very order.
    for (const auto& name : expectedThesisNames)
        figures.add (outDir.getChildFile ("figures").getChildFile (name + ".png").getFullPathName());
    EXPECT_EQ (textsOf (response["figures"]), figures);
    EXPECT_EQ (textsOf (manifest["figures"]), figures);
}

TEST_F (JobReportFiles, ThesisPngsHaveTheirRenderedSize)
{
    // Export size 700 x 500: the view figure is raised to the smallest legible size, 1280 x 720;
    // thesis figures are drawn at no less than 1800 x 1050.
    juce::Array<juce::File> files { outDir.getChildFile ("figures/thesis.run_spectrum_ui_dark.png") };
    for (const auto& name : expectedThesisNames)
        files.add (outDir.getChildFile ("figures").getChildFile (name + ".png"));

    // The files are measured in one call, and the sizes come back in the order of the list. The
    // count is asserted before index 0 and the loop use it.
    const auto sizes = pngSizes (files);
    ASSERT_EQ (sizes.size(), 8u);
    EXPECT_EQ (sizes[0], (std::pair<int, int> { 1280, 720 }));
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_EQ (sizes[i], (std::pair<int, int> { 1800, 1050 })) << files[(int) i].getFileName();
}

// Walks the seven entries twice: first for what they share, then one by one for the keys and
// values that depend on the template and the request. The order of the keys is checked too, so a
// key moved within an entry fails here.
TEST_F (JobReportFiles, ThesisEntries)
{
    ASSERT_TRUE (ok);
    // The pointer refers to the array inside the static response, so it stays valid for the whole
    // test. It is null when the value is not an array, hence the assertion.
    const auto* entries = response["thesisFigures"].getArray();
    ASSERT_NE (entries, nullptr);
    ASSERT_EQ (entries->size(), 7);
    // Both documents are turned into text by the same writer, which makes this a comparison of
    // values and of key order at once.
    EXPECT_EQ (JsonTextWriter::toText (response["thesisFigures"]), JsonTextWriter::toText (manifest["thesisFigures"]));

    const juce::StringArray common { "index",   "template", "viewToken", "path",    "preset",
                                     "palette", "width",    "height",    "sources", "sharedScale" };
    // The shared keys come first in each entry and the given ones follow. A copy of the shared
    // list is extended, so one call leaves the next unaffected.
    auto expectKeys = [&common] (const juce::var& entry, const juce::StringArray& tail)
    {
        auto keys = common;
        keys.addArray (tail);
        EXPECT_EQ (keysOf (entry), keys) << JsonTextWriter::toText (entry);
    };

    for (int i = 0; i < 7; ++i)
    {
        const auto& e = entries->getReference (i);
        EXPECT_EQ ((int) e["index"], i + 1);
        EXPECT_EQ (e["path"].toString(),
                   outDir.getChildFile ("figures").getChildFile (expectedThesisNames[i] + ".png").getFullPathName());
        EXPECT_EQ (e["preset"].toString(), "ui_dark");
        EXPECT_EQ (e["palette"].toString(), "ui_dark");
        EXPECT_EQ ((int) e["width"], 1800);
        EXPECT_EQ ((int) e["height"], 1050);
        // the third position, WET A from the job's display slots, holds no audio: every entry that shows the job's
        // display slots says so; the last names its one source and draws nothing beside it
        EXPECT_EQ (e["notes"].toString(),
                   thesisTemplateNote (e["template"].toString())
                       + (i == 6 ? "" : " Not drawn, the job's display slot holds no audio: WET A."));
    }

    const auto scale = juce::StringArray { "scaleMinDb", "scaleMaxDb" };
    // The two scale keys stand between the shared keys and the rest. They belong to entries with a
    // shared scale; the layer fit turns it off and is checked without this helper.
    auto withScale = [&scale] (const juce::StringArray& tail)
    {
        auto keys = scale;
        keys.addArray (tail);
        return keys;
    };

    // 1: cst, job-level processing note, band highlight of the job.
    const auto& cst = entries->getReference (0);
    EXPECT_EQ (cst["template"].toString(), "cst_spectrogram");
    EXPECT_EQ (cst["viewToken"].toString(), "Thesis Figure - CST Spectrogram");
    // The job's own note appears because this request is a plain text and cannot carry one.
    expectKeys (cst, withScale ({ "bandHighlight", "processingNote", "notes" }));
    EXPECT_EQ (cst["processingNote"].toString(), "job note");
    EXPECT_EQ (textsOf (cst["bandHighlight"]["activeBands"]), juce::StringArray { "mid" });

    // Display sources: DRY A and DRY B hold generated sources, WET A none.
    const auto sources = cst["sources"];
    // Three positions are listed even though one has no audio. A position with an asset has eight
    // keys, one without has the first four.
    ASSERT_EQ (sources.size(), 3);
    EXPECT_EQ (keysOf (sources[0]), (juce::StringArray { "slot", "source", "label", "hasAsset", "assetName",
                                                         "sourceType", "sourcePath", "sourceHash" }));
    EXPECT_EQ (sources[1]["source"].toString(), "dryB");
    // A generated source has no file to hash, so its id is derived from the signal specification.
    // The runner's asset supplies the same specification for the expected value.
    EXPECT_EQ (sources[1]["sourceHash"].toString(),
               signalSpecHashId (runner->getAsset (AudioDoctorJobRunner::dryBIndex)->generatedSignalSpec));
    EXPECT_EQ (keysOf (sources[2]), (juce::StringArray { "slot", "source", "label", "hasAsset" }));
    EXPECT_EQ (sources[2]["label"].toString(), "WET A");

    // The shared dB range spans the valid heatmaps of the display sources.
    double lo = 1.0e9, hi = -1.0e9;
    // The starting values lie far outside any level in use, so the first heatmap replaces both.
    // WET A is left out because it holds no audio and adds nothing to the range.
    for (auto index : { AudioDoctorJobRunner::dryAIndex, AudioDoctorJobRunner::dryBIndex })
    {
        const auto& heatmap = runner->getAsset (index)->spatialHeatmap;
        ASSERT_TRUE (heatmap.valid);
        lo = juce::jmin (lo, (double) heatmap.floorDb);
        hi = juce::jmax (hi, (double) heatmap.ceilingDb);
    }
    // The comparison is exact, so the range has to pass through the JSON text without losing
    // digits.
    EXPECT_EQ ((double) cst["scaleMinDb"], lo);
    EXPECT_EQ ((double) cst["scaleMaxDb"], hi);

    // 2: spatial impression with a custom window and a title; an empty request note wins over the job's.
    const auto& impression = entries->getReference (1);
    EXPECT_EQ (impression["template"].toString(), "spatial_impression");
    EXPECT_EQ (impression["viewToken"].toString(), "Early \"image\", take 1");
    // No "processingNote" key is expected: the request's empty text replaces "job note", and an
    // empty note is not written.
    expectKeys (impression, withScale ({ "bandHighlight", "terrainCamera", "spatialWindow", "spatialWindowStartSeconds",
                                         "spatialWindowEndSeconds", "notes" }));
    EXPECT_EQ (impression["terrainCamera"].toString(), "diagonal");
    // The window was named "Early" in the job and is reported in lower case.
    EXPECT_EQ (impression["spatialWindow"].toString(), "early");
    // 0.25 and 1.5 are exact in binary, so no tolerance is needed for the two bounds.
    EXPECT_EQ ((double) impression["spatialWindowStartSeconds"], 0.25);
    EXPECT_EQ ((double) impression["spatialWindowEndSeconds"], 1.5);

    // 3 - 6: cameras (outer) times time directions (inner).
    const char* cameras[] = { "front_high", "front_high", "side_low", "side_low" };
    // The single variant "auto" stands for both directions, normal first. Index i = 0 is
    // front_high normal, 1 front_high flipped, 2 side_low normal and 3 side_low flipped, so odd
    // values are the flipped ones. The spaces around " side_low " in the job are gone.
    for (int i = 0; i < 4; ++i)
    {
        const auto& e = entries->getReference (2 + i);
        EXPECT_EQ (e["template"].toString(), "spatial_heatmap");
        expectKeys (e,
                    withScale ({ "bandHighlight", "terrainCamera", "terrainTimeReversed", "processingNote", "notes" }));
        EXPECT_EQ (e["terrainCamera"].toString(), cameras[i]);
        EXPECT_EQ ((bool) e["terrainTimeReversed"], i % 2 == 1);
    }

    // 7: layer fit, shared scale off, its own display slot 1 and the job's layer-fit request.
    const auto& layerFit = entries->getReference (6);
    EXPECT_EQ (layerFit["template"].toString(), "layer_fit_fusion");
    // The section appears under two keys, and there are no scale keys because sharedScale is
    // false.
    expectKeys (layerFit, { "bandHighlight", "layerFitFusion", "maskingFusion", "processingNote", "notes" });
    EXPECT_FALSE ((bool) layerFit["sharedScale"]);
    EXPECT_EQ (layerFit["sources"][0]["source"].toString(), "dryB");
    // the positions it does not name stay empty: no slot, no source
    for (int position : { 1, 2 })
    {
        // This differs from WET A in the other entries: there a source is named and has no audio,
        // here no source is named at all. The slot number is still written, counted from 1.
        EXPECT_EQ (keysOf (layerFit["sources"][position]),
                   (juce::StringArray { "slot", "source", "label", "hasAsset" }));
        EXPECT_EQ ((int) layerFit["sources"][position]["slot"], position + 1);
        EXPECT_EQ (layerFit["sources"][position]["source"].toString(), "");
        EXPECT_EQ (layerFit["sources"][position]["label"].toString(), "");
        EXPECT_FALSE ((bool) layerFit["sources"][position]["hasAsset"]);
    }
    const auto section = layerFit["layerFitFusion"];
    // The figure displays DRY B alone, yet the analysis still uses the two stems of the job's
    // section. Display positions and stems are chosen separately.
    EXPECT_EQ (textsOf (section["sources"]), (juce::StringArray { "dryA", "dryB" }));
    // DRY A gives no sample rate in the job and has 48000 Hz, DRY B asks for 44100 Hz. The
    // differing rates also cause the warning checked below.
    EXPECT_EQ ((double) section["analysisSampleRate"], 48000.0); // the first stem's rate
    EXPECT_EQ (section["figureType"].toString(), "dodecahedron_crystal");
    EXPECT_TRUE (section.hasProperty ("dodecahedronCrystal"));
    EXPECT_EQ (section["warning"].toString(),
               "Auto Bounce note: selected stems have different sample rates; analysis resamples to the first valid "
               "stem sample rate before summing.");
    EXPECT_EQ (JsonTextWriter::toText (section), JsonTextWriter::toText (layerFit["maskingFusion"]));
}

// Checks the manifest's fixed order of keys, then samples each part. Values that do not depend on
// this run, such as an empty slot or the default routing, are compared as complete text.
TEST_F (JobReportFiles, ManifestParsesWithItsKeysInOrder)
{
    ASSERT_TRUE (manifest.isObject());
    const auto file = outDir.getChildFile ("manifest.json");
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n")); // one line, no line end

    EXPECT_EQ (keysOf (manifest), (juce::StringArray { "schemaVersion",
                                                       "sessionId",
                                                       "tool",
                                                       "createdAt",
                                                       "analysisSettings",
                                                       "exportSettings",
                                                       "bandHighlight",
                                                       "layerFitFusion",
                                                       "maskingFusion",
                                                       "figures",
                                                       "thesisFigures",
                                                       "appendixTable",
                                                       "dataFiles",
                                                       "displaySlots",
                                                       "renderRouting",
                                                       "dry",
                                                       "dryA",
                                                       "dryB",
                                                       "dryC",
                                                       "wetA",
                                                       "wetB",
                                                       "wetC",
                                                       "pluginA",
                                                       "pluginB",
                                                       "pluginC" }));

    // The job says 2.9, and the fraction is cut off, not rounded.
    EXPECT_EQ ((int) manifest["schemaVersion"], 2);
    EXPECT_EQ (manifest["sessionId"].toString(), "thesis.run");
    EXPECT_EQ (manifest["tool"].toString(), "VELDRANIX Audio Doctor Job Runner");
    // The pattern accepts "Z" or an offset such as +02:00, so the result does not depend on the
    // time zone of the machine.
    EXPECT_TRUE (std::regex_match (manifest["createdAt"].toString().toStdString(),
                                   std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))")))
        << manifest["createdAt"].toString();
    EXPECT_EQ (manifest["appendixTable"].toString(), outDir.getChildFile ("appendix_table.csv").getFullPathName());
    EXPECT_EQ (textsOf (manifest["dataFiles"]), textsOf (response["data"]));
    EXPECT_EQ (manifest["analysisSettings"].size(), 0); // an object, not an array
    EXPECT_EQ (keysOf (manifest["analysisSettings"]).size(), 11);
    EXPECT_EQ (manifest["exportSettings"]["preset"].toString(), "ui_dark");

    // The job-level layer-fit section: stems DRY A and DRY B, DRY A's rate, the job's time position.
    const auto section = manifest["layerFitFusion"];
    EXPECT_EQ (JsonTextWriter::toText (section), JsonTextWriter::toText (manifest["maskingFusion"]));
    EXPECT_EQ ((double) section["analysisSampleRate"], 48000.0);
    const auto crystal = section["dodecahedronCrystal"];
    // The time comes from the job's "timePosition".
    EXPECT_EQ ((double) crystal["timeSeconds"], 0.5);
    const float h = layerFitCrystalHalfWindow (50.0f);
    // The subtraction is done in float and widened afterwards. Doing it in double would give
    // slightly different digits, which the narrow tolerance could reject.
    EXPECT_NEAR ((double) crystal["windowStartSeconds"], (double) (0.5f - h), 1.0e-14); // 15 decimals
    EXPECT_NEAR ((double) crystal["windowEndSeconds"], (double) (0.5f + h), 1.0e-14);
    // The job names no camera, so this is the default.
    EXPECT_EQ (crystal["camera"]["preset"].toString(), "diagonal");

    // Display slots.
    EXPECT_EQ (JsonTextWriter::toText (manifest["displaySlots"][2]),
               R"({"slot": 3, "source": "wetA", "label": "WET A", "hasAsset": false})");
    // An occupied slot adds two keys to the four of an empty one, fewer than the entries of a
    // thesis figure carry.
    EXPECT_EQ (keysOf (manifest["displaySlots"][1]),
               (juce::StringArray { "slot", "source", "label", "hasAsset", "assetName", "sourcePath" }));
    EXPECT_EQ (manifest["displaySlots"][1]["assetName"].toString(),
               runner->getAsset (AudioDoctorJobRunner::dryBIndex)->name);

    // Routing without plug-ins.
    const auto routing = manifest["renderRouting"];
    // The job has no routing section, so these are defaults: mixing mode, DRY A as the input and
    // each WET slot with its own chain. A slot that was not rendered is still listed, with
    // "rendered" false and zero latency and tail.
    EXPECT_EQ (keysOf (routing), (juce::StringArray { "mode", "wetA", "wetB", "wetC" }));
    EXPECT_EQ (routing["mode"].toString(), "mix");
    EXPECT_EQ (
        JsonTextWriter::toText (routing["wetB"]),
        R"({"inputs": ["dryA"], "chain": "pluginChainB", "mixMode": "single_input_rendered", "rendered": false, )"
        R"("latencySamples": 0, "tailSeconds": 0.0})");

    // Sources.
    EXPECT_EQ (JsonTextWriter::toText (manifest["dry"]), JsonTextWriter::toText (manifest["dryA"]));
    // Slots without content are written as empty objects; leaving them out would change the key
    // list checked above.
    for (auto* key : { "dryC", "wetA", "wetB", "wetC", "pluginA", "pluginB", "pluginC" })
        EXPECT_EQ (JsonTextWriter::toText (manifest[key]), "{}") << key;

    const auto dryA = manifest["dryA"];
    EXPECT_EQ (keysOf (dryA), (juce::StringArray { "name",
                                                   "sourcePath",
                                                   "sourceFileName",
                                                   "sourceType",
                                                   "sourceHash",
                                                   "hashInputVersion",
                                                   "sourceBytes",
                                                   "generatedSignalSpec",
                                                   "sampleRate",
                                                   "channels",
                                                   "durationSeconds",
                                                   "selection",
                                                   "selectionStartSeconds",
                                                   "selectionEndSeconds",
                                                   "analysisDuration",
                                                   "analysisDurationSeconds",
                                                   "peakDb",
                                                   "rmsDb",
                                                   "crestDb",
                                                   "reverbSpace",
                                                   "dynamics",
                                                   "groupDelayMetrics",
                                                   "spectrumPeaks",
                                                   "harmonicPeaks",
                                                   "spatialHeatmap",
                                                   "stageMarkers",
                                                   "analysisSummary",
                                                   "editMetadata" }));
    EXPECT_EQ (keysOf (dryA["reverbSpace"]),
               (juce::StringArray { "valid", "tailEndSeconds", "rt20Seconds", "rt30Seconds", "rt60Seconds",
                                    "rt60Estimated", "rt60DerivedFrom", "rt20Fit", "rt30Fit", "decayMethod",
                                    "decayReference", "decayStartSeconds", "onsetSeconds", "directWindowMs",
                                    "earlyWindowMs", "drrDb", "earlyLateDb", "stereoCorrelation", "sideToMidDb" }));
    // The neighbour check alone could be met if "transientToSustainDb" were missing, since indexOf
    // then gives -1 and the expected position becomes 0. The next line rules that out by requiring
    // "valid" at position 0.
    const auto dynamicsKeys = keysOf (dryA["dynamics"]);
    EXPECT_EQ (dynamicsKeys.indexOf ("onsetSeconds"), dynamicsKeys.indexOf ("transientToSustainDb") + 1);
    EXPECT_EQ (dynamicsKeys[0], "valid");
    EXPECT_EQ (dryA["sourceType"].toString(), "generated");
    EXPECT_EQ ((double) manifest["dryB"]["sampleRate"], 44100.0);
    // The generated "cst_event" signal brings three stage markers.
    EXPECT_EQ (dryA["stageMarkers"].size(), 3);
    // A source without an edit keeps the key, reduced to its validity flag.
    EXPECT_EQ (JsonTextWriter::toText (dryA["editMetadata"]), R"({"valid": false})");
}

// Looks at the table twice: as lines, for line ends and quoting, and through Python's csv module,
// for the field values. The expected values come from the response, which ties the table to the
// thesis entries row by row.
TEST_F (JobReportFiles, AppendixTableReadsBackWithPythonCsv)
{
    ASSERT_TRUE (ok);
    const auto file = outDir.getChildFile ("appendix_table.csv");
    bool onlyCrLf = false;
    const auto lines = crlfLines (file, onlyCrLf);
    EXPECT_TRUE (onlyCrLf);
    // One header and seven rows. No field holds a line break, so lines and rows can be counted
    // alike.
    ASSERT_EQ (lines.size(), 8);
    EXPECT_EQ (lines[0], "figurePath,template,sourceLabels,assetNames,sourceHashes,pluginChain,dataDirectory,"
                         "dataFileCount,chapterHint,boundaryNote");
    // The data rows are quoted and the header is not. This sees the outer quotes; the parsed rows
    // below show whether the fields between them are separated correctly.
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE (lines[i].startsWith ("\"") && lines[i].endsWith ("\"")) << lines[i];

    const auto rows = readCsvWithPython (file);
    ASSERT_EQ (rows.size(), 8);
    // The path of the second figure contains a comma, so without quoting that row would come back
    // with eleven fields.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rows[i].size(), 10) << i;

    const auto dataFiles = textsOf (response["data"]);
    const auto entries = response["thesisFigures"];
    // Of the four templates in this job, the CST spectrogram is the one with a chapter hint.
    const char* chapters[] = { "Chapter 3", "", "", "", "", "", "" };
    const auto hashA = signalSpecHashId (runner->getAsset (AudioDoctorJobRunner::dryAIndex)->generatedSignalSpec);
    const auto hashB = signalSpecHashId (runner->getAsset (AudioDoctorJobRunner::dryBIndex)->generatedSignalSpec);
    const auto nameA = runner->getAsset (AudioDoctorJobRunner::dryAIndex)->name;
    const auto nameB = runner->getAsset (AudioDoctorJobRunner::dryBIndex)->name;

    for (int i = 0; i < 7; ++i)
    {
        const auto row = textsOf (rows[i + 1]);
        EXPECT_EQ (row[0], entries[i]["path"].toString());
        EXPECT_EQ (row[1], entries[i]["template"].toString());
        // The columns are joined independently. WET A has a label but no asset, so it adds a third
        // label and no name or hash; the parts of two columns therefore cannot be paired by
        // position.
        if (i < 6)
        {
            EXPECT_EQ (row[2], "DRY A | DRY B | WET A");
            EXPECT_EQ (row[3], nameA + " | " + nameB);
            EXPECT_EQ (row[4], hashA + " | " + hashB);
        }
        else
        {
            // "sources": ["dryB"] draws DRY B at position 1 and nothing else: positions 2 and 3 stay empty
            EXPECT_EQ (row[2], "DRY B");
            EXPECT_EQ (row[3], nameB);
            EXPECT_EQ (row[4], hashB);
        }
        EXPECT_EQ (row[5], "none");
        // The directory is named when there are data files and left empty otherwise. The
        // expectation follows the response, so it holds for both.
        EXPECT_EQ (row[6], dataFiles.isEmpty() ? juce::String() : outDir.getChildFile ("data").getFullPathName());
        EXPECT_EQ (row[7], juce::String (dataFiles.size()));
        EXPECT_EQ (row[8], chapters[i]);
        EXPECT_EQ (row[9], entries[i]["notes"].toString());
    }
}

// Builds the complete expected summary and compares it in one go, which also fixes the order of
// the lines and the blank lines between the sections.
TEST_F (JobReportFiles, SummaryLines)
{
    ASSERT_TRUE (ok);
    bool onlyCrLf = false;
    const auto file = outDir.getChildFile ("job_summary.md");
    const auto lines = crlfLines (file, onlyCrLf);
    EXPECT_TRUE (onlyCrLf);
    EXPECT_TRUE (file.loadFileAsString().endsWith ("\r\n\r\n"));

    // The size shown is the one the job asked for, not the raised size of the pictures. The figure
    // count of 8 includes the 7 thesis figures.
    juce::StringArray expected { "# VELDRANIX Audio Doctor Job Summary",
                                 "",
                                 "- sessionId: `thesis.run`",
                                 "- schemaVersion: `2`",
                                 "- exportPreset: `ui_dark`",
                                 "- figureSize: `700x500`",
                                 "- figures: `8`",
                                 "- thesisFigures: `7`",
                                 "- dataFiles: `" + juce::String (response["data"].size()) + "`",
                                 "",
                                 "- appendixTable: `" + outDir.getChildFile ("appendix_table.csv").getFullPathName()
                                     + "`",
                                 "" };

    // DRY C and the WET slots hold nothing and get no section. The loop counter serves as the
    // asset index too, so it relies on DRY A and DRY B being 0 and 1.
    const char* labels[] = { "DRY A", "DRY B" };
    for (int i = 0; i < 2; ++i)
    {
        const auto& asset = *runner->getAsset (i);
        expected.add (juce::String ("## ") + labels[i]);
        expected.add ("- name: `" + asset.name + "`");
        expected.add ("- sourceType: `generated`");
        expected.add ("- sourceHash: `" + signalSpecHashId (asset.generatedSignalSpec) + "`");
        expected.add ("- duration: `" + fixed (asset.stats.durationSeconds, 3) + " s`");
        expected.add ("- peak/rms/crest: `" + fixed (asset.stats.peakDb, 1) + " / " + fixed (asset.stats.rmsDb, 1)
                      + " / " + fixed (asset.stats.crestDb, 1) + " dB`");
        expected.add (i == 0 ? "- generatedType: `cst_event`" : "- generatedType: `sine`");
        // A source without markers has no marker line at all, not an empty one.
        if (! asset.stageMarkers.empty())
        {
            juce::String markers ("- stageMarkers:");
            for (const auto& m : asset.stageMarkers)
                markers << " `" << m.label << " " << fixed (m.startSec, 2) << "-" << fixed (m.endSec, 2) << "s`";
            expected.add (markers);
        }
        expected.add ("");
    }

    expected.add ("## Thesis Figures");
    const auto entries = response["thesisFigures"];
    for (int i = 0; i < entries.size(); ++i)
    {
        // Each figure takes two lines, the notes indented as a sub-item of the path.
        expected.add ("- `" + entries[i]["template"].toString() + "`: " + entries[i]["path"].toString());
        expected.add ("  - notes: `" + entries[i]["notes"].toString() + "`");
    }
    expected.add ("");

    EXPECT_EQ (lines, expected);
    // These two lines test literal text, so an error shared by the helper above and the summary
    // would still be noticed. Twelve lines come first, "## DRY A" is at index 12, the duration at
    // 16 and the markers at 19.
    EXPECT_EQ (lines[16], "- duration: `1.500 s`");
    EXPECT_TRUE (lines[19].startsWith ("- stageMarkers: `Charge ")) << lines[19];
}

// Tests the parts of the appendix table without running a job, including inputs the job above does
// not produce.
TEST (JobReportFilesUnits, AppendixFieldsAndChain)
{
    // CSV quoting doubles each inner quote and wraps the field. The comma needs no treatment of
    // its own once the field is quoted.
    EXPECT_EQ (quoteAppendixField ("a \"b\", c"), "\"a \"\"b\"\", c\"");
    EXPECT_EQ (quoteAppendixField (""), "\"\"");

    struct Case
    {
        const char* key;
        const char* chapter;
    };
    // The hint is looked up by the exact key: a known key in other letter case gives no chapter,
    // as the last row shows.
    const Case cases[] = { { "material_fire", "Chapter 2" },
                           { "material_signature", "Chapter 2" },
                           { "masking_fusion", "Chapter 2" },
                           { "harmonic_fusion", "Chapter 3" },
                           { "layering_spectrum", "Chapter 3" },
                           { "reverb_space_combo", "Chapter 4" },
                           { "group_delay_combo", "Chapter 4" },
                           { "dynamics_apparent_ducking", "Chapter 4" },
                           { "spatial_heatmap", "" },
                           { "layer_fit_fusion", "" },
                           { "Masking_Fusion", "" } };
    for (const auto& c : cases)
        EXPECT_EQ (appendixChapterHint (c.key), c.chapter) << c.key;

    // The entry mixes the cases a join has to pass over: a missing key, an empty text and an
    // element that is no object. Three labels remain, but a single asset name, with no empty parts
    // between separators.
    const auto entry = juce::JSON::parse (R"({"sources": [{"label": "DRY A", "assetName": "x"}, {"label": "WET A"},
                                                           {"label": "WET B", "assetName": ""}, 5]})");
    EXPECT_EQ (joinThesisSourceField (entry, "label"), "DRY A | WET A | WET B");
    EXPECT_EQ (joinThesisSourceField (entry, "assetName"), "x");
    EXPECT_EQ (joinThesisSourceField (juce::JSON::parse ("{}"), "label"), "");

    // a position that repeats a slot names its source once where the figure draws it once; two slots with the same
    // source are two
    const auto repeated = juce::JSON::parse (R"({"sources": [{"source": "dryB", "assetName": "b"},
        {"source": "dryB", "assetName": "b"}, {"source": "dryA", "assetName": "b"}]})");
    // By default each position counts. With the flag set, the second "dryB" is dropped because its
    // source repeats, while "dryA" stays although its asset has the same name: the source decides,
    // not the text.
    EXPECT_EQ (joinThesisSourceField (repeated, "assetName"), "b | b | b");
    EXPECT_EQ (joinThesisSourceField (repeated, "assetName", true), "b | b");

    AudioDoctorJobRunner runner;
    EXPECT_EQ (appendixPluginChain (runner), "none");
    // The slots are marked as loaded by hand, since the function reads the flag and the
    // description. Slot 1 is left alone to show that it is skipped and that slot 2 keeps its
    // letter C.
    runner.getPlugin (0).loaded = true;
    runner.getPlugin (0).description.name = "Gain";
    runner.getPlugin (0).description.pluginFormatName = "VST3";
    runner.getPlugin (2).loaded = true;
    runner.getPlugin (2).description.name = "Echo";
    runner.getPlugin (2).description.pluginFormatName = "VST3";
    EXPECT_EQ (appendixPluginChain (runner), "A: Gain (VST3) | C: Echo (VST3)");
    // Nothing was really loaded, so the flags are cleared before the runner goes out of scope.
    runner.getPlugin (0).loaded = runner.getPlugin (2).loaded = false;

    // Without entries only the header; entries without keys give empty quoted fields.
    EXPECT_EQ (buildAppendixTableText (runner, {}, {}),
               "figurePath,template,sourceLabels,assetNames,sourceHashes,pluginChain,dataDirectory,dataFileCount,"
               "chapterHint,boundaryNote\n");
    // The var takes a counted reference to the new object, which is freed with the array.
    const juce::Array<juce::var> entries { juce::var (new juce::DynamicObject()) };
    // Ten fields even for an entry without keys. "none" and "0" are not empty because they come
    // from the runner and the list of data files, not from the entry.
    EXPECT_TRUE (buildAppendixTableText (runner, entries, {})
                     .endsWith ("\n\"\",\"\",\"\",\"\",\"\",\"none\",\"\",\"0\",\"\",\"\"\n"));
}

TEST (JobReportFilesUnits, SummaryNumbersAndSections)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // 1.005 becomes "1.00" because the nearest double lies slightly below it. -0.04 shows the
    // dropped minus sign of a rounded zero, and the large value shows that digits are not grouped.
    const Case cases[] = { { 2.0, 3, "2.000" },     { -6.02, 1, "-6.0" }, { 12.0, 1, "12.0" },
                           { -0.04, 1, "0.0" },     { 1.005, 2, "1.00" }, { 1234567.26, 1, "1234567.3" },
                           { -120.0, 1, "-120.0" }, { 0.0, 2, "0.00" } };
    for (const auto& c : cases)
        EXPECT_EQ (summaryFixed (c.value, c.decimals), c.text) << c.value;

    juce::String text;
    // A null asset stands for an empty slot and leaves the text untouched.
    writeSummarySlotSection (text, "WET B", nullptr);
    EXPECT_TRUE (text.isEmpty());

    Asset file;
    file.name = "take.wav";
    // The path names no existing file, so the hash comes out empty, but its line is still written.
    file.sourcePath = "/nonexistent/take.wav";
    file.stats.durationSeconds = 2.0;
    file.stats.peakDb = -6.02f;
    file.stats.rmsDb = -18.02f;
    file.stats.crestDb = 12.0f;
    file.stageMarkers = { { "A", 0.0, 0.5 }, { "B", 0.5, 1.25 }, { "C", 1.25, 2.0 } };
    // The section ends with a blank line, so sections can follow each other directly. There is no
    // "generatedType" line, as this source is a file.
    writeSummarySlotSection (text, "DRY C", &file);
    EXPECT_EQ (text, "## DRY C\n- name: `take.wav`\n- sourceType: `file`\n- sourceHash: ``\n- duration: `2.000 s`\n"
                     "- peak/rms/crest: `-6.0 / -18.0 / 12.0 dB`\n"
                     "- stageMarkers: `A 0.00-0.50s` `B 0.50-1.25s` `C 1.25-2.00s`\n\n");
}

// Checks that a failed write anywhere in the report stage fails the whole job and that the error
// names the path concerned.
TEST (JobReportFilesUnits, UnwritableOutputsEndTheJobWithAnError)
{
    // Each of the job's report files replaced by a folder that holds a file: it cannot be written.
    for (const auto* blocked : { "appendix_table.csv", "manifest.json", "job_summary.md",
                                 "figures/blocked_thesis_01_cst_spectrogram_ui_light.png" })
    {
        TempFolder temp;
        // The job gives no "outDir", so the output goes to this default folder beside the job
        // file.
        const auto outDir = temp.folder.getChildFile ("AudioDoctor_Job_Exports").getChildFile ("blocked");
        const auto path = outDir.getChildFile (blocked);
        // Creating "keep" also creates the folders above it, so the output's own name becomes a
        // folder. The file inside matters: an empty folder could be removed and replaced.
        ASSERT_TRUE (path.getChildFile ("keep").create().wasOk());

        // The thesis request is a single text here, not a list, and still gives figure 01.
        const auto job = writeJobFile (temp.folder, R"({"sessionId": "blocked", "generateSignal": {"type": "sine",
            "seconds": 0.25}, "views": ["spectrum"], "thesisFigures": "cst",
            "export": {"preset": "ui_light", "width": 640, "height": 420}})");

        AudioDoctorJobRunner runner;
        juce::String responseText;
        // The response text is filled on failure as well, and the checks below depend on it.
        EXPECT_FALSE (runner.run (job, responseText)) << blocked;

        const auto response = juce::JSON::parse (responseText);
        EXPECT_EQ (response["status"].toString(), "error") << blocked;
        EXPECT_TRUE (response["error"].toString().contains (path.getFullPathName())) << responseText;
        // The error response has no "manifest" key, even where the manifest itself was not the
        // blocked file.
        EXPECT_FALSE (response.hasProperty ("manifest")) << blocked;
        // The error also reaches "response.json" on disk, so a reader of the folder sees the same
        // status as the caller.
        EXPECT_EQ (juce::JSON::parse (outDir.getChildFile ("response.json").loadFileAsString())["status"].toString(),
                   "error");
    }
}

// Covers what the large job leaves open: other presets, a height above the thesis minimum, and a
// job without thesis requests. Each block has its own runner and session id, so the two outputs
// stay apart within one folder.
TEST (JobReportFilesUnits, PresetsSizesAndJobsWithoutThesisFigures)
{
    TempFolder temp;

    // Academic preset, a tall export size and no band highlight.
    {
        const auto job = writeJobFile (temp.folder, R"({"sessionId": "tall", "generateSignal": {"type": "sine",
            "seconds": 0.25}, "views": ["spectrum"], "thesisFigures": {"template": "group delay"},
            "export": {"preset": "Academic-Light", "width": 700, "height": 2000}})",
                                       "tall.json");
        AudioDoctorJobRunner runner;
        juce::String responseText;
        ASSERT_TRUE (runner.run (job, responseText)) << responseText;

        const auto outDir = temp.folder.getChildFile ("AudioDoctor_Job_Exports/tall");
        const auto manifest = parseJsonWithPython (outDir.getChildFile ("manifest.json").loadFileAsString());
        ASSERT_TRUE (manifest.isObject());
        // The job asks for no band highlight, and the key is then left out, not written as
        // disabled.
        EXPECT_FALSE (manifest.hasProperty ("bandHighlight"));

        const auto entry = manifest["thesisFigures"][0];
        EXPECT_EQ (entry["template"].toString(), "group_delay_combo");
        // The preset's spelling is normalised from "Academic-Light", and the file name below uses
        // the normalised form.
        EXPECT_EQ (entry["preset"].toString(), "academic_light");
        EXPECT_EQ (entry["palette"].toString(), "academic_light");
        // Each side is raised separately: the width goes from 700 to 1800, while the height of
        // 2000 is above 1050 and stays.
        EXPECT_EQ ((int) entry["width"], 1800);
        EXPECT_EQ ((int) entry["height"], 2000);
        EXPECT_FALSE (entry.hasProperty ("bandHighlight"));
        EXPECT_FALSE (entry.hasProperty ("processingNote"));

        const auto png = outDir.getChildFile ("figures/tall_thesis_01_group_delay_combo_academic_light.png");
        EXPECT_EQ (entry["path"].toString(), png.getFullPathName());
        EXPECT_EQ (pngSizes ({ png }), (std::vector<std::pair<int, int>> { { 1800, 2000 } }));

        bool onlyCrLf = false;
        const auto summary = crlfLines (outDir.getChildFile ("job_summary.md"), onlyCrLf);
        // The summary repeats the requested 700, although the picture is 1800 wide.
        EXPECT_TRUE (summary.contains ("- figureSize: `700x2000`"));
        EXPECT_TRUE (summary.contains ("- exportPreset: `academic_light`"));
        const auto appendix = readCsvWithPython (outDir.getChildFile ("appendix_table.csv"));
        ASSERT_EQ (appendix.size(), 2);
        // Column 8 is the chapter hint; row 0 is the header.
        EXPECT_EQ (appendix[1][8].toString(), "Chapter 4");
    }

    // Light preset without thesis figures: the appendix holds its header only, the summary has
    // no appendix line and no thesis section, the manifest an empty list and the table's path.
    {
        const auto job = writeJobFile (temp.folder, R"({"sessionId": "plain", "generateSignal": {"type": "sine",
            "seconds": 0.25}, "views": ["spectrum"], "export": {"preset": "ui_light", "width": 640, "height": 420}})",
                                       "plain.json");
        AudioDoctorJobRunner runner;
        juce::String responseText;
        ASSERT_TRUE (runner.run (job, responseText)) << responseText;

        const auto outDir = temp.folder.getChildFile ("AudioDoctor_Job_Exports/plain");
        const auto manifest = parseJsonWithPython (outDir.getChildFile ("manifest.json").loadFileAsString());
        EXPECT_EQ (JsonTextWriter::toText (manifest["thesisFigures"]), "[]");
        EXPECT_EQ (manifest["appendixTable"].toString(), outDir.getChildFile ("appendix_table.csv").getFullPathName());
        EXPECT_EQ (manifest["exportSettings"]["palette"].toString(), "ui_light");

        // The table is written even without thesis figures, so the path in the manifest leads to
        // an existing file.
        EXPECT_EQ (outDir.getChildFile ("appendix_table.csv").loadFileAsString(),
                   "figurePath,template,sourceLabels,assetNames,sourceHashes,pluginChain,dataDirectory,dataFileCount,"
                   "chapterHint,boundaryNote\r\n");

        bool onlyCrLf = false;
        const auto summary = crlfLines (outDir.getChildFile ("job_summary.md"), onlyCrLf);
        EXPECT_TRUE (onlyCrLf);
        // Guards the fixed indexes below, the highest of which is 10.
        ASSERT_GE (summary.size(), 12);
        EXPECT_EQ (summary[7], "- thesisFigures: `0`");
        // Without the appendix line and its blank line, the first section moves up from index 12
        // to 10.
        EXPECT_EQ (summary[9], "");
        EXPECT_EQ (summary[10], "## DRY A");
        EXPECT_FALSE (summary.joinIntoString ("\n").contains ("appendixTable"));
        EXPECT_FALSE (summary.contains ("## Thesis Figures"));
        // The text ends with a blank line, which appears as a last empty entry. Before it stands
        // the generated type, because this sine has no stage markers to follow it.
        EXPECT_EQ (summary[summary.size() - 1], "");
        EXPECT_TRUE (summary[summary.size() - 2].startsWith ("- generatedType: "));
    }
}
