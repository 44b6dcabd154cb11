// "Export figure + data" through the workspace without a window: the bundle of every view, its
// names, sizes and manifest, the CSV files against a job's for the same sources, and exports whose
// files cannot all be written.

#include "ProjectTestSupport.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/workspace/state/WorkspaceExport.h"
#include "tests/common/FileTree.h"
#include "tests/common/SmallDisk.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;
using veldranix::test::fileTree;
using veldranix::test::isWholePng;
using veldranix::test::sameTree;
using veldranix::test::SmallDisk;
using veldranix::test::treeNames;

namespace
{
// This is a fixed folder in the test output directory, not a TempFolder, so the bundles written
// there are still on disk after the run.
const juce::File reviewFolder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace/export");

// Builds a source the way a slot stores it, as an Asset owned through a unique_ptr. The default of
// one second has to match the lengths in the job text of the CSV comparison below.
std::unique_ptr<Asset> generated (const char* type, double seconds = 1.0)
{
    GeneratedSignalSpec spec;
    spec.type = type;
    spec.seconds = seconds;
    return std::make_unique<Asset> (generateSignal (spec));
}

// Returns the keys in the order the object stores them, which for parsed JSON is the order in the
// text. Comparing the joined list therefore checks a manifest's key order as well as its content.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    // A missing or non-object value has no dynamic object and gives an empty list, so the
    // comparison in the caller fails instead of the helper.
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// Lists the visible files directly inside the folder; subfolders such as a bundle's data folder
// are left out.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());
    // Directory iteration promises no order, so the names are sorted, with case respected. In a
    // bundle ".json" comes before "_Dark.png" because '.' sorts before '_', and the expected lists
    // rely on that.
    names.sort (false);
    return names;
}

// Searches the whole tree for names that start with a dot, which filesIn skips. A temporary file
// left behind by an export would show up here, with its full path for the failure message.
juce::StringArray hiddenFilesUnder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().startsWithChar ('.'))
            names.add (entry.getFile().getFullPathName());
    return names;
}

// juce::Time counts months from 0, so the 2 is March. The last argument asks for local time, which
// keeps the formatted stamp at 20260314_093015 in whatever time zone the test runs; several tests
// spell that stamp out.
const juce::Time exportTime (2026, 2, 14, 9, 30, 15, 0, true); // local 2026-03-14 09:30:15
} // namespace

// The sizes are twice as wide as high. Above the minimum they fit a height of width - 28: 1080
// gives 1052 and so 2104 x 1052, and 929 gives 901 and so 1802 x 901. A width of 0 falls back to
// the minimum of 1800 x 900, which 928 reaches exactly.
TEST (WorkspaceExport, FigureSize)
{
    const struct
    {
        int width, w, h;
    } sizes[] = {
        { 1080, 2104, 1052 }, { 928, 1800, 900 }, { 929, 1802, 901 }, { 1500, 2944, 1472 }, { 0, 1800, 900 }
    };
    for (const auto& c : sizes)
        EXPECT_EQ (exportFigureSize (c.width), juce::Point<int> (c.w, c.h)) << c.width;
}

// Goes through the workspace's own export action first, then calls exportFigureAndData directly
// for the zoom comparison, where the time must be chosen by the test.
TEST (WorkspaceExport, FreshWorkspaceInTheSpectrumView)
{
    TempFolder base;
    AudioDoctorContent content (base.folder);
    juce::File revealed;
    // The callback records the file it is given, so the test can check which one the export
    // reveals.
    content.revealFile = [&revealed] (const juce::File& file) { revealed = file; };

    // With no source loaded the export has to stop before it touches the disk, so even the export
    // folder must not appear.
    test::exportAndWait (content);
    EXPECT_EQ (content.getStatusText(), "Nothing to export yet.");
    EXPECT_FALSE (base.folder.getChildFile ("AudioDoctor_Exports").exists());

    content.getState().sources[dryA] = generated ("sine");
    test::exportAndWait (content);

    const auto exports = base.folder.getChildFile ("AudioDoctor_Exports");
    // The menu action picks its own time, so the stamp is read back from a written name. It is 15
    // characters long: eight for the date, an underscore and six for the time. Had nothing been
    // written, index 0 would give an empty string and the checks below would fail.
    const auto stamp = filesIn (exports)[0].fromFirstOccurrenceOf ("SpectrumOverlay_", false, false).substring (0, 15);
    const auto baseName = "AUDIODOCTOR_generated_sine_thesis_default_SpectrumOverlay_" + stamp;
    // The status names the folder it wrote to.
    EXPECT_EQ (content.getStatusText(), "Exported Dark/Light: " + baseName + " in " + exports.getFullPathName());
    EXPECT_EQ (filesIn (exports),
               juce::StringArray (baseName + ".json", baseName + "_Dark.png", baseName + "_Light.png"));
    // Of the three files, the dark figure is the one revealed.
    EXPECT_EQ (revealed, exports.getChildFile (baseName + "_Dark.png"));

    // Decoding the images proves more than their presence; the size is the one exportFigureSize
    // gives for a width of 1080.
    for (const auto* suffix : { "_Dark.png", "_Light.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (exports.getChildFile (baseName + suffix));
        ASSERT_TRUE (image.isValid()) << suffix;
        EXPECT_EQ (image.getWidth(), 2104);
        EXPECT_EQ (image.getHeight(), 1052);
    }

    const auto manifest = juce::JSON::parse (exports.getChildFile (baseName + ".json"));
    // Compared as one string, so a key that is added, dropped or moved in the manifest breaks this
    // check.
    EXPECT_EQ (
        keysOf (manifest).joinIntoString (","),
        "tool,exportedAt,darkFigurePath,lightFigurePath,dataFiles,view,frequencyRange,dry,dryA,dryB,dryC,wetA,wetB,"
        "wetC,displaySlots,pluginA,pluginB,pluginC,renderRouting");
    EXPECT_EQ (manifest["view"].toString(), "spectrum");
    EXPECT_EQ (JsonTextWriter::toText (manifest["frequencyRange"]),
               R"({"label": "20-20k", "minHz": 20.0, "maxHz": 20000.0})");
    // Reading an absent key also gives void, but the key list above has shown that these three
    // exist, so void here means they were written as null.
    for (const auto* key : { "pluginA", "pluginB", "pluginC" })
        EXPECT_TRUE (manifest[key].isVoid()) << key;
    // An empty source slot is written as an empty object, unlike an empty plug-in slot, which is
    // null.
    EXPECT_EQ (JsonTextWriter::toText (manifest["dryB"]), "{}");
    // "dry" repeats the entry of DRY A in full, so the two have to change together.
    EXPECT_EQ (JsonTextWriter::toText (manifest["dry"]), JsonTextWriter::toText (manifest["dryA"]));
    EXPECT_EQ (keysOf (manifest["renderRouting"]).joinIntoString (","), "mode,wetA,wetB,wetC");
    EXPECT_FALSE ((bool) manifest["renderRouting"]["wetA"]["rendered"]);
    EXPECT_EQ (manifest["renderRouting"]["wetA"]["wet"].toString(), "WET A");
    // A display position names its slot even when that slot holds no audio. Index 1 is position 2,
    // which shows WET A in a fresh workspace.
    EXPECT_EQ (JsonTextWriter::toText (manifest["displaySlots"][1]),
               R"({"slot": 2, "source": "WET A", "label": "WET A"})");

    // The data files: DRY A as "dry", "dryA" and "display1", each listed once per write, all on disk.
    const auto* dataFiles = manifest["dataFiles"].getArray();
    // The loop below dereferences this pointer, so a missing list has to end the test here.
    ASSERT_NE (dataFiles, nullptr);
    juce::StringArray names;
    for (const auto& path : *dataFiles)
    {
        EXPECT_TRUE (juce::File (path.toString()).existsAsFile()) << path.toString();
        names.add (juce::File (path.toString()).getFileName());
    }
    EXPECT_EQ (names[0], "dry_spectrum_hz_db.csv");
    EXPECT_TRUE (names.contains ("dryA_spectrum_hz_db.csv"));
    EXPECT_TRUE (names.contains ("display1_dynamics_rms_seconds_dbfs.csv"));
    // A comparison file needs audio at both display positions, and position 2 is the empty WET A.
    EXPECT_FALSE (names.contains ("display2_vs_display1_apparent_attenuation_seconds_delta_db.csv"))
        << "WET A is empty";
    // Files in the data folder are counted against entries in the manifest: one that was written
    // but not listed, or listed twice, makes the numbers differ.
    EXPECT_EQ (filesIn (exports.getChildFile (baseName + "_data")).size(), names.size());
    EXPECT_TRUE (hiddenFilesUnder (base.folder).isEmpty());

    // The manifest describes the PNGs beside it: exported while the screen is zoomed to 234-3031 Hz, the figures
    // are the same pixels as unzoomed ones (their axes span 20 Hz to 20 kHz), and so is the recorded range.
    auto& state = content.getState();
    // Exports at a chosen second and returns the bundle's path without suffix or extension.
    // Seconds 20 and 21 give the two exports different names, so the second does not replace the
    // files the first is compared with.
    const auto exportedAt = [&] (int second)
    {
        const juce::Time time (2026, 2, 14, 9, 30, second, 0, true);
        EXPECT_TRUE (exportFigureAndData (state, base.folder, 1080, time).complete);
        return exports.getChildFile (state.getExportBaseName (time.formatted ("%Y%m%d_%H%M%S")));
    };
    const auto whole = exportedAt (20);
    // The label assertion proves that the zoom took effect; without it two unzoomed exports would
    // compare equal and show nothing. 234.1 Hz is shown as 234 and 3031.5 Hz as 3.0k.
    content.getViewZoom().setFrequencyView (234.1f, 3031.5f);
    ASSERT_EQ (content.getFrequencyView().label, "234-3.0k");
    const auto zoomed = exportedAt (21);
    for (const auto* suffix : { "_Dark.png", "_Light.png" })
    {
        const auto a = juce::ImageFileFormat::loadFrom (whole.withFileExtension ("").getFullPathName() + suffix);
        const auto b = juce::ImageFileFormat::loadFrom (zoomed.withFileExtension ("").getFullPathName() + suffix);
        ASSERT_TRUE (a.isValid() && b.isValid()) << suffix;
        int differing = 0;
        // Looks at every second pixel in both directions, which for a 2104 x 1052 figure is 1052 x
        // 526, or 553352 pixels.
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << suffix;
    }
    const auto zoomedManifest = juce::JSON::parse (zoomed.withFileExtension (".json"));
    EXPECT_EQ (JsonTextWriter::toText (zoomedManifest["frequencyRange"]),
               R"({"label": "20-20k", "minHz": 20.0, "maxHz": 20000.0})");
    // Reset also clears the zoom, so the view's label returns to the full range.
    content.reset();
    EXPECT_EQ (content.getFrequencyView().label, "20-20k");
}

// Runs one export per table row on a single state. The rows have distinct tokens, so their bundles
// can share one time stamp in the same folder without overwriting one another.
TEST (WorkspaceExport, EveryViewWritesItsBundle)
{
    reviewFolder.deleteRecursively();
    reviewFolder.createDirectory(); // the base folder: an export makes only its own folder inside
    AudioDoctorContent content (reviewFolder);
    content.revealFile = nullptr;
    auto& state = content.getState();
    // The lengths differ on purpose for the window check at the end: DRY B's 2 s is the longest
    // and sets the timeline. WET A is filled directly, with no plug-in render behind it.
    state.sources[dryA] = generated ("pink_noise");
    state.sources[dryB] = generated ("cst_event", 2.0);
    state.sources[wetA] = generated ("tail_decay");
    state.displaySlots = { dryA, dryB, wetA };

    // The first three fields select the view in the state; the last three are what the export has
    // to make of them. "token" goes into file names and "name" into the manifest.
    struct View
    {
        int view;
        bool projection;
        int figure;
        const char* token;
        const char* name;
        // Manifest keys expected between "view" and "frequencyRange". The text ends in a comma, or
        // is empty, because it is spliced into the joined key list.
        const char* extraKeys;
    };
    // View 4 appears with and without projection, and view 8 with two figures. Those two share the
    // manifest name layerFitFusion and are told apart by their file token and extra keys.
    const View views[] = {
        { 1, false, 1, "SpectrumOverlay", "spectrum", "" },
        { 2, false, 1, "TransientEnvelope", "envelope", "" },
        { 3, false, 1, "GroupDelay", "groupDelay", "" },
        { 4, false, 1, "SpectrogramABC", "spectrogramABC", "" },
        { 4, true, 1, "SpectrogramABC2_5D", "spectrogramABC2_5D", "terrainCamera,terrainTimeReversed," },
        { 5, true, 1, "ReverbSpace2_5D", "reverbSpace2_5D", "terrainCamera,terrainTimeReversed," },
        { 6, false, 1, "DynamicsResponse", "dynamicsResponse", "" },
        { 7, false, 1, "SpatialImage", "spatialImage",
          "terrainCamera,spatialTimePositionSeconds,displayTimeStartSeconds,displayTimeEndSeconds,"
          "analysisWindowStartSeconds,analysisWindowEndSeconds," },
        { 8, false, 2, "LayerFitFusion", "layerFitFusion", "layerFitFusion," },
        { 8, false, 5, "DodecahedronCrystal", "layerFitFusion",
          "terrainCamera,spatialTimePositionSeconds,displayTimeStartSeconds,displayTimeEndSeconds,"
          "analysisWindowStartSeconds,"
          "analysisWindowEndSeconds,crystalYawRadians,crystalPitchRadians,layerFitFusion," },
    };

    for (const auto& v : views)
    {
        // The state carries over from row to row, so the fields that select a view are set afresh
        // each time, not just those that differ from the row before.
        state.viewId = v.view;
        state.terrainProjectionEnabled = v.projection;
        state.figureId = v.figure;
        state.spatialTimePositionSeconds = 0.0f;

        const auto result = exportFigureAndData (state, reviewFolder, 1080, exportTime);
        const auto baseName =
            "AUDIODOCTOR_generated_pink_noise_thesis_default_" + juce::String (v.token) + "_20260314_093015";
        // The name comes from DRY A, which is at display position 1. Called directly, the export
        // returns a status without the " in <folder>" part that the workspace's status line shows.
        // A failed export ends the test here, before its files are read.
        ASSERT_EQ (result.status, "Exported Dark/Light: " + baseName) << v.token;

        const auto exports = reviewFolder.getChildFile ("AudioDoctor_Exports");
        const auto manifest = juce::JSON::parse (exports.getChildFile (baseName + ".json"));
        EXPECT_EQ (
            keysOf (manifest).joinIntoString (","),
            "tool,exportedAt,darkFigurePath,lightFigurePath,dataFiles,view," + juce::String (v.extraKeys)
                + "frequencyRange,dry,dryA,dryB,dryC,wetA,wetB,wetC,displaySlots,pluginA,pluginB,pluginC,renderRouting")
            << v.token;
        EXPECT_EQ (manifest["view"].toString(), v.name);

        juce::StringArray names;
        for (const auto& path : *manifest["dataFiles"].getArray())
            names.add (juce::File (path.toString()).getFileName());
        // Checked in both directions: the fusion summary must be present for view 8 and absent for
        // the other views.
        EXPECT_EQ (names.contains ("layer_fit_fusion_summary.csv"), v.view == 8) << v.token;
        EXPECT_TRUE (names.contains ("display2_vs_display1_apparent_attenuation_seconds_delta_db.csv")) << v.token;
        // The render reference comparison is written although WET A was not rendered; its audio
        // being there is enough.
        EXPECT_TRUE (names.contains ("wetA_vs_render_reference_apparent_attenuation_seconds_delta_db.csv")) << v.token;

        for (const auto* suffix : { "_Dark.png", "_Light.png" })
        {
            const auto image = juce::ImageFileFormat::loadFrom (exports.getChildFile (baseName + suffix));
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 2104, 1052));
        }
    }

    // The spatial window at the start of a 2 s timeline, and the crystal's camera.
    const auto crystal = juce::JSON::parse (
        reviewFolder.getChildFile ("AudioDoctor_Exports")
            .getChildFile ("AUDIODOCTOR_generated_pink_noise_thesis_default_DodecahedronCrystal_20260314_093015.json"));
    EXPECT_EQ ((double) crystal["displayTimeStartSeconds"], 0.0);
    EXPECT_NEAR ((double) crystal["displayTimeEndSeconds"], 0.085, 1.0e-6);
    // The expected text shows single-precision angles widened to double: -0.68 as a float prints
    // as -0.680000007152557. Changing the type of these fields or the number formatting changes
    // the manifest.
    EXPECT_EQ (JsonTextWriter::toText (crystal["layerFitFusion"]["dodecahedronCrystal"]["camera"]),
               R"({"preset": "diagonal", "yaw": -0.680000007152557, "pitch": 0.540000021457672, "roll": 0})");
    EXPECT_EQ (crystal["layerFitFusion"]["sourceCount"], juce::var (2));
}

// The same signals go through the job runner and through the workspace export, and the data files
// of both are compared by hash. A change to one path that alters the numbers or their formatting
// fails here.
TEST (WorkspaceExport, CsvFilesEqualAJobsForTheSameSources)
{
    TempFolder temp;

    // The job: the same generated sources and display slots.
    const auto jobFile = temp.folder.getChildFile ("job.json");
    // Types, lengths and display slots must mirror the state set up below, or the files differ for
    // that reason alone. With outDir "job" and sessionId "same" the data ends up in job/same/data.
    jobFile.replaceWithText (R"({"schemaVersion": 2, "sessionId": "same",
        "sources": {"dryA": {"generateSignal": {"type": "pink_noise", "seconds": 1.0}},
                    "dryB": {"generateSignal": {"type": "harmonic_series", "seconds": 1.0}}},
        "displaySlots": ["dryA", "dryB", "dryA"], "views": ["spectrum"],
        "export": {"outDir": ")"
                             + temp.folder.getChildFile ("job").getFullPathName() + R"("}})");
    juce::String response;
    {
        // The runner is destroyed at the end of this block, before the workspace is built.
        AudioDoctorJobRunner runner;
        ASSERT_TRUE (runner.run (jobFile, response)) << response;
    }
    const auto jobData = temp.folder.getChildFile ("job/same/data");
    ASSERT_TRUE (jobData.isDirectory()) << response;

    AudioDoctorContent content (temp.folder);
    content.revealFile = nullptr;
    auto& state = content.getState();
    state.sources[dryA] = generated ("pink_noise");
    state.sources[dryB] = generated ("harmonic_series");
    state.displaySlots = { dryA, dryB, dryA };
    const auto result = exportFigureAndData (state, temp.folder, 1080, exportTime);
    ASSERT_TRUE (result.complete) << result.status;

    const auto ourData = temp.folder.getChildFile ("AudioDoctor_Exports")
                             .getChildFile (state.getExportBaseName ("20260314_093015") + "_data");
    const auto ours = filesIn (ourData);
    // Guards the loop below, which would pass without comparing anything if the data folder were
    // empty.
    ASSERT_GT (ours.size(), 20);
    // The check runs one way: each workspace file needs an equal twin from the job, while the job
    // may hold further files.
    for (const auto& name : ours)
    {
        const auto jobCopy = jobData.getChildFile (name);
        ASSERT_TRUE (jobCopy.existsAsFile()) << name;
        EXPECT_EQ (sourceHashForPath (jobCopy.getFullPathName()),
                   sourceHashForPath (ourData.getChildFile (name).getFullPathName()))
            << name;
    }
}

// Puts four obstacles in the way of the same bundle, one after the other. Each is removed or left
// behind in another folder before the next, so a status can be traced to a single cause.
TEST (WorkspaceExport, AFailedExportNeverSaysExportedAndWritesNothing)
{
    TempFolder base;
    AudioDoctorContent content (base.folder);
    auto& state = content.getState();
    state.sources[dryA] = generated ("sine");
    const auto exports = base.folder.getChildFile ("AudioDoctor_Exports");
    const auto baseName = state.getExportBaseName ("20260314_093015");
    // The failure text brings its own punctuation. ". Could not create..." and ": Is a directory.
    // Could not write..." both have to follow "Export failed" directly.
    const auto failedStatus = [&] (const juce::String& failure)
    { return "Export failed" + failure + "; nothing of " + baseName + " was written."; };

    // The data folder's name is taken by a file: no CSV can be written, so nothing is.
    exports.createDirectory();
    exports.getChildFile (baseName + "_data").replaceWithText ("in the way");
    auto result = exportFigureAndData (state, base.folder, 1080, exportTime);
    EXPECT_FALSE (result.complete);
    EXPECT_EQ (result.status, failedStatus (". Could not create output directory: "
                                            + exports.getChildFile (baseName + "_data").getFullPathName()));
    EXPECT_FALSE (result.status.contains ("Exported"));
    // What remains is the blocking file itself, which the export must neither replace nor remove.
    EXPECT_EQ (filesIn (exports), juce::StringArray (baseName + "_data"));
    EXPECT_TRUE (hiddenFilesUnder (base.folder).isEmpty()) << hiddenFilesUnder (base.folder).joinIntoString (", ");
    exports.getChildFile (baseName + "_data").deleteFile();

    // The manifest's name is taken by a folder: the files written before it do not stay either.
    ASSERT_TRUE (exports.getChildFile (baseName + ".json").getChildFile ("keep").create());
    result = exportFigureAndData (state, base.folder, 1080, exportTime);
    // "Is a directory" is the system's own error text on POSIX platforms, passed through into the
    // status.
    EXPECT_EQ (result.status, failedStatus (": Is a directory. Could not write file: "
                                            + exports.getChildFile (baseName + ".json").getFullPathName()));
    // filesIn leaves out folders, so the obstacle does not count and an empty list means that the
    // figures written earlier were taken back.
    EXPECT_TRUE (filesIn (exports).isEmpty()) << filesIn (exports).joinIntoString (", ");
    EXPECT_TRUE (hiddenFilesUnder (base.folder).isEmpty()) << hiddenFilesUnder (base.folder).joinIntoString (", ");
    exports.getChildFile (baseName + ".json").deleteRecursively();

    // A whole export, then one whose light figure's name is taken by a folder: the first stays as it was.
    result = exportFigureAndData (state, base.folder, 1080, exportTime);
    ASSERT_TRUE (result.complete) << result.status;
    const auto darkBefore = exports.getChildFile (baseName + "_Dark.png").loadFileAsString();
    // The good light figure has to go first, or the folder could not take its name.
    exports.getChildFile (baseName + "_Light.png").deleteFile();
    ASSERT_TRUE (exports.getChildFile (baseName + "_Light.png").getChildFile ("keep").create());
    result = exportFigureAndData (state, base.folder, 1080, exportTime);
    EXPECT_EQ (result.status, failedStatus (": Is a directory. Could not write file: "
                                            + exports.getChildFile (baseName + "_Light.png").getFullPathName()));
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (exports.getChildFile (baseName + "_Dark.png")).isValid());
    // The second attempt uses the same time and so the same names. It must not leave the earlier
    // dark figure changed or deleted when a later file of the bundle fails.
    EXPECT_EQ (exports.getChildFile (baseName + "_Dark.png").loadFileAsString(), darkBefore);
    EXPECT_TRUE (hiddenFilesUnder (base.folder).isEmpty());

    // The export folder's name is taken by a file.
    TempFolder other;
    other.folder.getChildFile ("AudioDoctor_Exports").replaceWithText ("x");
    result = exportFigureAndData (state, other.folder, 1080, exportTime);
    EXPECT_TRUE (result.status.startsWith ("Dark PNG export failed. Could not write into folder ")) << result.status;
    EXPECT_TRUE (result.status.contains (other.folder.getChildFile ("AudioDoctor_Exports").getFullPathName()))
        << result.status;
}

// Fills a small disk to several levels and repeats the export at each of them. The file tree taken
// after the first, whole export is the reference for the rest of the test.
TEST (WorkspaceExport, OnAFullDiskAnEarlierExportStaysAsItWas)
{
    SmallDisk disk (32 * 1024 * 1024);
    // Mounting a disk is not possible in every environment; the test is then skipped with the
    // reason instead of failing.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.getReason();

    AudioDoctorContent content (disk.getFolder());
    auto& state = content.getState();
    state.sources[dryA] = generated ("pink_noise");
    state.sources[dryB] = generated ("sine");
    const auto exports = disk.getFolder().getChildFile ("AudioDoctor_Exports");
    auto result = exportFigureAndData (state, disk.getFolder(), 1080, exportTime);
    ASSERT_TRUE (result.complete) << result.status;
    const auto earlier = fileTree (exports);
    juce::int64 exportSize = 0;
    // The size of a whole bundle is measured, not assumed, so the free space below can be given
    // relative to it.
    for (const auto& entry : earlier)
        exportSize += (juce::int64) entry.second.getSize();

    // The levels run from nothing through 16 KiB and 160 KiB to half a bundle and 64 KiB short of
    // one, so the space runs out at different points of the export. The last level shows that
    // replacing a bundle needs room for a new one beside the old.
    for (const auto free :
         { (juce::int64) 0, (juce::int64) 16384, (juce::int64) 163840, exportSize / 2, exportSize - 65536 })
    {
        ASSERT_TRUE (disk.leaveFree (free)) << free;
        result = exportFigureAndData (state, disk.getFolder(), 1080, exportTime);
        EXPECT_FALSE (result.complete) << free;
        // The status has to name a file of this very bundle, with its full path up to the base
        // name.
        EXPECT_TRUE (result.status.contains (" file: " + exports.getFullPathName() + "/"
                                             + state.getExportBaseName ("20260314_093015")))
            << result.status;
        EXPECT_TRUE (result.status.contains ("failed: No space left on device. Could not write ")) << result.status;
        const auto after = fileTree (exports);
        EXPECT_TRUE (sameTree (after, earlier)) << free << " bytes free; after:\n" << treeNames (after);

        // A new bundle (another second) leaves nothing at all.
        const auto later = exportTime + juce::RelativeTime::seconds (1.0);
        // The result is not looked at here; the unchanged tree shows that neither a partial file
        // nor a new folder was left.
        exportFigureAndData (state, disk.getFolder(), 1080, later);
        EXPECT_TRUE (sameTree (fileTree (exports), earlier)) << treeNames (fileTree (exports));

        // The same through the workspace's Export menu action: its status says so, nothing is revealed.
        juce::File revealed;
        // The lambda refers to a variable of this round, so it has to be set again in each round
        // before the export runs.
        content.revealFile = [&revealed] (const juce::File& file) { revealed = file; };
        test::exportAndWait (content);
        EXPECT_TRUE (content.getStatusText().contains ("failed: No space left on device. ")) << content.getStatusText();
        EXPECT_FALSE (content.getStatusText().contains ("Exported")) << content.getStatusText();
        // Still the default File, which means the callback was not called with a path.
        EXPECT_EQ (revealed, juce::File());
        EXPECT_TRUE (sameTree (fileTree (exports), earlier)) << treeNames (fileTree (exports));
    }

    for (const auto& [name, bytes] : earlier)
        if (name.endsWith (".png"))
        {
            // Equal trees were checked round by round; this last look confirms that the surviving
            // figures are complete PNG files.
            EXPECT_TRUE (isWholePng (exports.getChildFile (name))) << name;
        }
}
