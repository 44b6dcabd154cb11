// Audio Doctor projects without a window: the path rules, the saved folder read back through
// Python's JSON reader and JUCE's WAV reader, the safe replacement of an existing project, the
// audio checks that come before anything is opened, and projects written on Windows.

#include "ExportTestSupport.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using export_test::keysOf;

namespace
{
/** A short analysed stereo source with a name and a file-like source path. */
std::unique_ptr<Asset> makeSource (const juce::String& name, float frequency, double sampleRate = 48000.0)
{
    // A quarter of a second at the given rate: 12000 samples at 48 kHz, 11025 at 44.1 kHz. Sources
    // made at different rates can therefore be told apart by length as well as by rate.
    auto asset = std::make_unique<Asset> (export_test::makeAsset ((int) (sampleRate * 0.25), sampleRate,
                                                                  [=] (int channel, int i)
                                                                  {
        // The second channel has half the level of the first, so swapped or merged channels would
        // show up when samples are compared.
        return (channel == 0 ? 0.5f : 0.25f)
               * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * (float) i / (float) sampleRate);
    }));
    asset->name = name;
    // Only text to be recorded. A source that is read back carries the path of its WAV in the
    // project instead, so the two cannot be mistaken for each other.
    asset->sourcePath = "/nowhere/" + name;
    asset->analyse();
    return asset;
}

// A snapshot to compare a folder with itself later. Each visible entry, at any depth, maps its
// relative path to "dir" or to its file's hash. Equal maps mean that no visible entry was added,
// lost or renamed and that no file's hash changed. The map sorts its keys, so the order in which
// the disk lists entries does not matter.
std::map<juce::String, juce::String> treeHashes (const juce::File& folder)
{
    std::map<juce::String, juce::String> hashes;
    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        hashes[entry.getFile().getRelativePathFrom (folder)] =
            entry.isDirectory() ? juce::String ("dir") : sourceHashForPath (entry.getFile().getFullPathName());
    return hashes;
}

// Goes by the leading dot in the name, not by the system's hidden attribute, and looks only at the
// top level, where a save puts its temporary folders beside the project. The order is whatever the
// disk gives, so callers test for emptiness or print the list, and do not compare it with a fixed
// one.
juce::StringArray hiddenEntries (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().startsWithChar ('.'))
            names.add (entry.getFile().getFileName());
    return names;
}

// Input for a save with two filled slots; nothing is on disk until a test calls the writer. The
// input holds plain pointers into `kick` and `verb`, so this object must outlive each use of the
// input, including uses of a copy, which shares those pointers.
struct SavedProject
{
    export_test::TempFolder temp;
    std::unique_ptr<Asset> kick = makeSource ("kick.wav", 440.0f);
    // Its rate and pitch differ from the other source's, so audio that lands in the wrong slot is
    // noticed. The " -> Verb" part belongs to the display name but not to the file name, which
    // becomes WETB_kick.wav.
    std::unique_ptr<Asset> verb = makeSource ("kick.wav -> Verb", 880.0f, 44100.0);
    ProjectSaveInput input;

    SavedProject()
    {
        input.sources[dryA] = kick.get();
        input.sources[wetB] = verb.get();
        // WET A is shown although it has no source: a displayed slot that is empty must survive
        // the save and the read as well.
        input.displaySlots = { dryA, wetB, wetA };
        // Index 1 is plugin B, fed by DRY B and DRY C. Two inputs survive a read only in mix mode,
        // since controlled mode keeps a single DRY, so the next line is needed for the round trip.
        input.routing.routes[1] = { false, true, true };
        input.routing.mixMode = true;
        input.view.viewToken = "ReverbSpace2_5D";
        input.view.themeText = "Light";
        input.view.terrainCamera = 4;
        input.view.terrainProjectionEnabled = true;
        input.view.spatialTimePositionSeconds = 0.2f;
    }
};
} // namespace

TEST (ProjectPaths, ExtensionsManifestsAndAudioNames)
{
    // Only the text of the last path part counts, in any letter case. Neither path has to exist,
    // and a parent folder ending in .clz does not make its content a project.
    EXPECT_TRUE (isProjectPath (juce::File ("/tmp/Mix.CLZ")));
    EXPECT_TRUE (isProjectPath (juce::File ("/tmp/Mix.veldranixdoctor")));
    EXPECT_FALSE (isProjectPath (juce::File ("/tmp/p.clz/Mix")));
    EXPECT_FALSE (isProjectPath (juce::File ("/tmp/Mix")));

    // An ending that is already .clz stays as typed, capitals included. Any other ending in the
    // table is replaced, the second project extension too, and a dot in a parent folder is left
    // alone.
    const struct
    {
        const char* chosen;
        const char* folder;
    } extensions[] = {
        { "/tmp/Mix", "/tmp/Mix.clz" },         { "/tmp/Mix.CLZ", "/tmp/Mix.CLZ" },
        { "/tmp/Mix.old", "/tmp/Mix.clz" },     { "/tmp/Mix.veldranixdoctor", "/tmp/Mix.clz" },
        { "/tmp/a.b/Mix", "/tmp/a.b/Mix.clz" },
    };
    for (const auto& c : extensions)
        EXPECT_EQ (withProjectExtension (juce::File (c.chosen)).getFullPathName(), juce::String (c.folder)) << c.chosen;

    // Characters that do not suit a file name become "_", then everything from the last dot on
    // gives way to ".wav". So "../../etc/passwd" first turns into ".._.._etc_passwd", loses
    // "._etc_passwd" and ends as ".._..wav". With no separator left, the name cannot lead out of
    // the audio folder.
    const struct
    {
        int slot;
        const char* name;
        const char* file;
    } names[] = {
        { dryA, "kick.wav", "DRYA_kick.wav" },
        { dryA, "take 2", "DRYA_take_2.wav" },
        { wetA, "kick.wav -> Reverb", "WETA_kick.wav" },
        { dryA, "take.01", "DRYA_take.wav" },
        { wetC, "a/b:c", "WETC_a_b_c.wav" },
        { dryB, "../../etc/passwd", "DRYB_.._..wav" },
    };
    for (const auto& c : names)
        EXPECT_EQ (projectAudioFileName (c.slot, c.name), juce::String (c.file)) << c.name;

    // The name is cut (to 64 characters) before the extension is replaced.
    const auto longName = projectAudioFileName (dryA, juce::String::repeatedString ("x", 60) + "."
                                                          + juce::String::repeatedString ("y", 59));
    // The 120 characters are cut to 60 x, the dot and three y, and the y go with the extension.
    // The slot prefix is not counted in the 64: if it were, only 59 x would remain.
    EXPECT_EQ (longName, "DRYA_" + juce::String::repeatedString ("x", 60) + ".wav");

    export_test::TempFolder temp;
    const auto project = temp.folder.getChildFile ("Mix.clz");
    project.createDirectory();
    project.getChildFile ("project.json").replaceWithText ("{}");
    // Either the project folder or the manifest itself may be passed; both lead to the same file.
    EXPECT_EQ (findProjectManifest (project), project.getChildFile ("project.json"));
    EXPECT_EQ (findProjectManifest (project.getChildFile ("project.json")), project.getChildFile ("project.json"));
    // A project that does not exist still yields the path where its manifest would be, which lets
    // the reader name that path in its "manifest not found" error.
    EXPECT_EQ (findProjectManifest (temp.folder.getChildFile ("Gone.clz")),
               temp.folder.getChildFile ("Gone.clz/project.json"));
}

// The manifest and the WAV are first checked with readers that share no code with the project
// writer, and only then with the project reader. A mistake made alike in writing and reading would
// otherwise cancel out.
TEST (ProjectFiles, SavedFolderReadsBackWithPythonAndTheWavReader)
{
    SavedProject saved;
    // Chosen without an extension: the writer adds it, so the project appears as Mix.clz.
    const auto chosen = saved.temp.folder.getChildFile ("Mix");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (chosen, saved.input, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    EXPECT_TRUE (hiddenEntries (saved.temp.folder).isEmpty()) << "no staging folder is left behind";

    const auto text = folder.getChildFile ("project.json").loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n'));
    const auto root = export_test::parseJsonWithPython (text);
    ASSERT_TRUE (root.isObject());
    // The joined text pins the order of the keys as well as their presence.
    EXPECT_EQ (
        keysOf (root).joinIntoString (","),
        "schemaVersion,projectType,savedAt,projectFolder,view,theme,bandMode,terrainCamera,terrainTimeReversed,"
        "terrainProjectionEnabled,spatialTimePositionSeconds,dodecahedronCrystalYawRadians,"
        "dodecahedronCrystalPitchRadians,audioFiles,displaySlots,pluginA,pluginB,pluginC,renderRouting,layerFitFusion");
    EXPECT_EQ (root["projectType"].toString(), "VELDRANIX.AudioDoctor.Project");
    EXPECT_EQ (root["projectFolder"].toString(), folder.getFullPathName());
    // The manifest stores the camera as a word, not as the index 4 that was set; the read at the
    // end of this test turns it back into 4.
    EXPECT_EQ (root["terrainCamera"].toString(), "side_high");
    // A void value alone could also mean a missing key, but the key list above already shows that
    // pluginA is there, so this is a JSON null.
    EXPECT_TRUE (root["pluginA"].isVoid());
    // Only plugin B's route was set by the fixture; A and C show the default, DRY A alone. DRY B
    // and DRY C are written as inputs even though neither holds a source.
    EXPECT_EQ (
        JsonTextWriter::toText (root["renderRouting"]),
        R"({"mode": "mix", "routes": [{"pluginSlot": "A", "wetSlot": "wetA", "inputs": ["dryA"]}, )"
        R"({"pluginSlot": "B", "wetSlot": "wetB", "inputs": ["dryB", "dryC"]}, {"pluginSlot": "C", "wetSlot": "wetC", "inputs": ["dryA"]}]})");

    const auto* entries = root["audioFiles"].getArray();
    ASSERT_NE (entries, nullptr);
    // Empty slots get no entry. The two filled ones come in slot order, DRY A before WET B, hence
    // index 1 below.
    ASSERT_EQ (entries->size(), 2);
    const auto& wet = (*entries)[1];
    // A source that came from a file has no generatedSignalSpec key; a generated one does.
    EXPECT_EQ (
        keysOf (wet).joinIntoString (","),
        "slot,label,name,projectAudioPath,relativePath,sourcePathAtSaveTime,sourceType,sourceHash,savedAudioHash,"
        "sampleRate,channels,samples,durationSeconds,peakDb,rmsDb,crestDb");
    EXPECT_EQ (wet["slot"].toString(), "wetB");
    EXPECT_EQ (wet["relativePath"].toString(), "audio files/WETB_kick.wav");
    // The absolute path must name the final folder, not the temporary one the WAV was written in,
    // or it would lead nowhere once the save has finished.
    const juce::File wav (wet["projectAudioPath"].toString());
    EXPECT_EQ (wav, folder.getChildFile ("audio files/WETB_kick.wav"));
    EXPECT_EQ (wet["savedAudioHash"].toString(), sourceHashForPath (wav.getFullPathName()));

    // The WAV through the framework's reader: 24-bit, the source's rate, every sample.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    // Fatal on purpose, because the lines below dereference the reader.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, saved.verb->buffer.getNumSamples());
    juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
    reader->read (&read, 0, read.getNumSamples(), 0, true, true);
    // Compares one sample in 97 of each channel. A 24-bit step is about 1.2e-7, so the tolerance
    // of 1e-6 allows roughly eight steps, while the steps of a 16-bit file, about 3e-5, would be
    // too coarse to pass.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < read.getNumSamples(); i += 97)
            EXPECT_NEAR (read.getSample (channel, i), saved.verb->buffer.getSample (channel, i), 1.0e-6);

    // And the whole project back.
    AudioDoctorProject project;
    ASSERT_TRUE (readAudioDoctorProject (folder, project, error)) << error;
    ASSERT_NE (project.sources[wetB], nullptr);
    // The name comes from the manifest, not from the WAV's file name, which has lost the " ->
    // Verb" part.
    EXPECT_EQ (project.sources[wetB]->name, "kick.wav -> Verb");
    EXPECT_EQ (project.sources[wetB]->sourcePath, wav.getFullPathName());
    EXPECT_FALSE (project.sources[wetB]->generated);
    // A slot without an entry comes back as null, not as an empty asset.
    EXPECT_EQ (project.sources[dryB], nullptr);
    EXPECT_EQ (project.displaySlots, (std::array<int, 3> { dryA, wetB, wetA }));
    EXPECT_TRUE (project.routing.mixMode);
    EXPECT_EQ (project.routing.routes[1], (std::array<bool, 3> { false, true, true }));
    EXPECT_EQ (project.view.viewToken, "ReverbSpace2_5D");
    EXPECT_TRUE (project.view.terrainProjectionEnabled);
    EXPECT_EQ (project.view.themeText, "Light");
    EXPECT_EQ (project.view.terrainCamera, 4);
    EXPECT_FLOAT_EQ (project.view.spatialTimePositionSeconds, 0.2f);
}

TEST (ProjectFiles, GeneratedSourceRecordsItsDescription)
{
    export_test::TempFolder temp;
    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 0.25;
    auto sine = std::make_unique<Asset> (generateSignal (spec));
    ASSERT_TRUE (sine->generated);
    juce::String error;

    ProjectSaveInput input;
    input.sources[dryC] = sine.get();
    ASSERT_TRUE (writeAudioDoctorProject (temp.folder.getChildFile ("Gen.clz"), input, error)) << error;

    // JUCE's own parser is enough here, since the keys and the syntax are checked through Python
    // in the test above.
    const auto root = juce::JSON::parse (temp.folder.getChildFile ("Gen.clz/project.json"));
    const auto& entry = root["audioFiles"][0];
    EXPECT_EQ (entry["sourceType"].toString(), "generated");
    EXPECT_TRUE (entry["sourceHash"].toString().startsWith ("generated-fnv1a64:"));
    EXPECT_TRUE (entry["generatedSignalSpec"].isObject());

    // It comes back as a file source.
    AudioDoctorProject project;
    // Opened through the manifest file instead of its folder; the reader takes both.
    ASSERT_TRUE (readAudioDoctorProject (temp.folder.getChildFile ("Gen.clz/project.json"), project, error)) << error;
    ASSERT_NE (project.sources[dryC], nullptr);
    // The reader loads the saved WAV and does not generate the signal again, so the flag is off
    // even though the entry's sourceType says "generated".
    EXPECT_FALSE (project.sources[dryC]->generated);
    EXPECT_EQ (project.sources[dryC]->buffer.getNumSamples(), sine->buffer.getNumSamples());
}

TEST (ProjectFiles, AFailedSaveLeavesTheOldProjectAsItWas)
{
    SavedProject saved;
    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;
    // A witness: had the old folder been swapped for a new one, this extra file would be missing.
    // It has to be added before the snapshot is taken.
    folder.getChildFile ("notes.txt").replaceWithText ("mine");
    const auto before = treeHashes (folder);

    // The last source cannot be written: the save fails half-way, after the other WAVs.
    auto broken = makeSource ("broken", 100.0f);
    // No WAV writer can be created for a rate of zero. The rate is spoiled only after makeSource
    // has analysed the asset, so the save is the step that fails. WET C comes after DRY A and WET
    // B in slot order, so their WAVs have been written by then.
    broken->sampleRate = 0.0;
    // A copy, so that the untouched input can be used for the successful save below.
    auto input = saved.input;
    input.sources[wetC] = broken.get();
    EXPECT_FALSE (writeAudioDoctorProject (folder, input, error));
    EXPECT_TRUE (error.startsWith ("Could not save WET C audio: Could not create WAV writer: ")) << error;
    // The message names the path inside the project the user chose, not the temporary folder in
    // which the write failed.
    EXPECT_TRUE (error.contains (folder.getChildFile ("audio files/WETC_broken.wav").getFullPathName())) << error;

    // Checked together with the hidden entries below: the old project must be unchanged, and the
    // half-written one must be gone.
    EXPECT_EQ (treeHashes (folder), before);
    EXPECT_TRUE (hiddenEntries (saved.temp.folder).isEmpty())
        << hiddenEntries (saved.temp.folder).joinIntoString (", ");

    // A successful save replaces the whole folder (the user's extra file goes with it).
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;
    EXPECT_FALSE (folder.getChildFile ("notes.txt").exists());
    EXPECT_TRUE (hiddenEntries (saved.temp.folder).isEmpty());
    AudioDoctorProject project;
    EXPECT_TRUE (readAudioDoctorProject (folder, project, error)) << error;
}

TEST (ProjectFiles, OnlyProjectsAreEverReplaced)
{
    SavedProject saved;
    juce::String error;

    // A folder that holds no project stays untouched.
    const auto notAProject = saved.temp.folder.getChildFile ("Photos.clz");
    // JUCE's create() makes the missing parent folder too, so Photos.clz comes into being here,
    // without a manifest.
    notAProject.getChildFile ("holiday.jpg").create();
    EXPECT_FALSE (writeAudioDoctorProject (notAProject, saved.input, error));
    EXPECT_EQ (error,
               "Refusing to replace a folder that is not an Audio Doctor project: " + notAProject.getFullPathName());
    // The refusal must leave both sides alone: the user's file stays, and no manifest is added
    // next to it.
    EXPECT_TRUE (notAProject.getChildFile ("holiday.jpg").existsAsFile());
    EXPECT_FALSE (notAProject.getChildFile ("project.json").exists());

    // Nor is a file of that name.
    const auto file = saved.temp.folder.getChildFile ("Song.clz");
    file.replaceWithText ("not a folder");
    // The choice is "Song", yet Song.clz is what gets protected: the check applies to the path
    // after the extension has been added.
    EXPECT_FALSE (writeAudioDoctorProject (saved.temp.folder.getChildFile ("Song"), saved.input, error));
    EXPECT_EQ (error, "Refusing to overwrite a non Audio Doctor project path: " + file.getFullPathName());
    EXPECT_EQ (file.loadFileAsString(), "not a folder");
    EXPECT_TRUE (hiddenEntries (saved.temp.folder).isEmpty());
}

TEST (ProjectFiles, AudioIsCheckedBeforeAProjectCounts)
{
    SavedProject saved;
    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;

    AudioDoctorProject project;
    // The manifest still lists WET B, so one missing file makes the whole read fail, even though
    // the audio of DRY A is intact.
    ASSERT_TRUE (folder.getChildFile ("audio files/WETB_kick.wav").deleteFile());
    EXPECT_FALSE (readAudioDoctorProject (folder, project, error));
    EXPECT_EQ (error, "Saved project audio file is missing for WET B: "
                          + folder.getChildFile ("audio files/WETB_kick.wav").getFullPathName());

    // The file named is the one the entry leads to first: its relative path (out of the folder too), else the
    // saved absolute path, else that name in the project's audio folder (a path of another machine).
    const struct
    {
        const char *relativePath, *projectAudioPath;
        juce::File expected;
    } entries[] = {
        { "audio files/DRYA_a.wav", "/elsewhere/DRYA_a.wav", folder.getChildFile ("audio files/DRYA_a.wav") },
        { "../shared/b.wav", "", folder.getSiblingFile ("shared/b.wav") },
        { "", "/elsewhere/DRYA_a.wav", juce::File ("/elsewhere/DRYA_a.wav") },
        { "C:\\Mix\\c.wav", "C:\\Users\\ann\\Mix.clz\\audio files\\DRYA_c.wav",
          folder.getChildFile ("audio files/DRYA_c.wav") },
        { "", "", juce::File() },
    };
    // The two functions differ when nothing is found. The first still tells which path to name in
    // the error, while the second returns an empty File unless a file exists there. None of the
    // paths in the table exists, so the second is empty in each row.
    for (const auto& e : entries)
    {
        SCOPED_TRACE (juce::String (e.relativePath) + " | " + e.projectAudioPath);
        EXPECT_EQ (projectAudioFileLookedFor (folder, e.relativePath, e.projectAudioPath), e.expected);
        EXPECT_EQ (resolveProjectAudioFile (folder, e.relativePath, e.projectAudioPath), juce::File());
    }
    // The failed read must hand over nothing, not even DRY A, whose audio was present.
    for (const auto& source : project.sources)
        EXPECT_EQ (source, nullptr);

    // Now the file exists, so the check for missing audio passes and decoding is what fails, with
    // a message of its own.
    folder.getChildFile ("audio files/WETB_kick.wav").replaceWithText ("this is no audio");
    EXPECT_FALSE (readAudioDoctorProject (folder, project, error));
    EXPECT_EQ (error, "Could not load WET B from project: Unsupported or unreadable audio file.");

    // Each row gets one check further than the one before or stops at the same one. An array is
    // valid JSON but is refused like broken text, since the root must be an object. projectType is
    // compared with regard to case, yet may be absent, as the fourth row shows by reaching the
    // audioFiles check. In the last row DRYA_kick.wav exists, but "dry" names no slot, so the
    // entry is passed over and nothing is left to load.
    const struct
    {
        const char* manifest;
        const char* error;
    } manifests[] = {
        { "", "Audio Doctor project manifest is not valid JSON: " },
        { "[1, 2]", "Audio Doctor project manifest is not valid JSON: " },
        { "{\"projectType\": \"veldranix.audiodoctor.project\", \"audioFiles\": []}",
          "This is not an Audio Doctor project: " },
        { "{\"audioFiles\": {}}", "Audio Doctor project has no audioFiles array." },
        { "{\"audioFiles\": []}", "Audio Doctor project did not contain any loadable audio files." },
        { "{\"audioFiles\": [{\"slot\": \"dry\", \"relativePath\": \"audio files/DRYA_kick.wav\"}]}",
          "Audio Doctor project did not contain any loadable audio files." },
    };
    for (const auto& c : manifests)
    {
        folder.getChildFile ("project.json").replaceWithText (c.manifest);
        EXPECT_FALSE (readAudioDoctorProject (folder, project, error));
        // Only the beginning is compared, because the messages ending in ": " go on with text the
        // table does not give.
        EXPECT_TRUE (error.startsWith (c.error)) << c.manifest << " -> " << error;
    }

    EXPECT_FALSE (readAudioDoctorProject (saved.temp.folder.getChildFile ("Gone.clz"), project, error));
    EXPECT_EQ (error, "Audio Doctor project manifest not found: "
                          + saved.temp.folder.getChildFile ("Gone.clz/project.json").getFullPathName());
}

TEST (ProjectFiles, AudioBehindALinkLeadingOutOfTheProjectIsNamedAsOutside)
{
    SavedProject saved;
    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;

    // A link inside the project to a folder inside it is inside; so is the whole project reached through a link.
    const auto audio = folder.getChildFile ("audio files");
    const auto kept = folder.getChildFile ("kept audio");
    // The real folder moves aside first, to free its name for the link. In JUCE the object is the
    // link's target and the argument is where the link is made, so "audio files" now points to
    // "kept audio".
    ASSERT_TRUE (audio.moveFileTo (kept));
    ASSERT_TRUE (kept.createSymbolicLink (audio, true));
    const auto linkedProject = saved.temp.folder.getChildFile ("Linked.clz");
    ASSERT_TRUE (folder.createSymbolicLink (linkedProject, true));
    for (const auto& path : { folder, linkedProject })
    {
        SCOPED_TRACE (path.getFullPathName());
        // A new object for each pass, so the warnings looked at belong to this open alone.
        AudioDoctorProject project;
        ASSERT_TRUE (readAudioDoctorProject (path, project, error)) << error;
        EXPECT_TRUE (project.warnings.isEmpty()) << project.warnings.joinIntoString (" | ");
    }

    // The audio folder a link to a folder outside the project: every source read through it is named, as a
    // ".." or absolute path would be.
    const auto outside = saved.temp.folder.getChildFile ("elsewhere");
    // Removes the link, not the audio behind it. The real folder then leaves the project, and a
    // new link in the same place points to it.
    ASSERT_TRUE (audio.deleteFile());
    ASSERT_TRUE (kept.moveFileTo (outside));
    ASSERT_TRUE (outside.createSymbolicLink (audio, true));
    for (const auto& path : { folder, linkedProject })
    {
        SCOPED_TRACE (path.getFullPathName());
        AudioDoctorProject project;
        // Audio from outside is reported, not refused: the read succeeds and gives one warning for
        // each source, in the order of the entries.
        ASSERT_TRUE (readAudioDoctorProject (path, project, error)) << error;
        ASSERT_EQ (project.warnings.size(), 2) << project.warnings.joinIntoString (" | ");
        // The path is spelled the way the project was opened, so the second pass expects it to
        // begin with Linked.clz. Neither the project's real folder nor the link's target appears
        // in it.
        EXPECT_EQ (project.warnings[0], "DRY A was read from outside the project folder: "
                                            + path.getChildFile ("audio files/DRYA_kick.wav").getFullPathName()
                                            + " (saving the project copies it in)");
        EXPECT_TRUE (project.warnings[1].startsWith ("WET B was read from outside the project folder: "))
            << project.warnings[1];
    }
}

TEST (ProjectFiles, ASlotNamedTwiceTakesTheLaterEntry)
{
    SavedProject saved;
    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;

    // The WET B entry, named DRY A as well, after the DRY A one: DRY A holds the later entry's audio.
    auto root = juce::JSON::parse (folder.getChildFile ("project.json"));
    auto* entries = root["audioFiles"].getArray();
    ASSERT_NE (entries, nullptr);
    ASSERT_EQ (entries->size(), 2);
    // Copies the object itself. Copying the var would share one object between both entries, and
    // renaming the slot below would then change the WET B entry too.
    juce::var again (new juce::DynamicObject (*(*entries)[1].getDynamicObject()));
    again.getDynamicObject()->setProperty ("slot", "dryA");
    again.getDynamicObject()->setProperty ("name", "later");
    // The pointer leads into `root`, so the added entry is part of what the next line writes:
    // three entries for two slots.
    entries->add (again);
    ASSERT_TRUE (folder.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root)));

    AudioDoctorProject project;
    ASSERT_TRUE (readAudioDoctorProject (folder, project, error)) << error;
    ASSERT_NE (project.sources[dryA], nullptr);
    EXPECT_EQ (project.sources[dryA]->name, "later");
    // The rate and the length show that the audio was replaced and not just the name: the first
    // DRY A entry had 48000 Hz and 12000 samples, the later one has 44100 Hz and 11025.
    EXPECT_EQ (project.sources[dryA]->sampleRate, 44100.0);
    EXPECT_EQ (project.sources[dryA]->buffer.getNumSamples(), saved.verb->buffer.getNumSamples());
    // WET B keeps its own source, although the added entry uses the same WAV.
    ASSERT_NE (project.sources[wetB], nullptr);
}

TEST (ProjectFiles, ProjectsWrittenOnWindowsOpen)
{
    SavedProject saved;
    const auto folder = saved.temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, saved.input, error)) << error;

    // The same manifest as Windows writes it: "\" in relative paths, drive-letter absolute paths.
    auto root = juce::JSON::parse (folder.getChildFile ("project.json"));
    // A reference into `root`: the edits below change the tree that is written back.
    auto& entries = *root["audioFiles"].getArray();
    // The first entry tests the relative path. Its backslash has to be read as a separator, since
    // on other systems it is an ordinary character in a file name.
    entries[0].getDynamicObject()->setProperty ("relativePath", "audio files\\DRYA_kick.wav");
    entries[0].getDynamicObject()->setProperty ("projectAudioPath",
                                                "C:\\Users\\me\\Mix.clz\\audio files\\DRYA_kick.wav");
    // The second entry tests the fallback. With no relative path and a drive that is not there,
    // only the last part, WETB_kick.wav, is used and looked up in the project's own audio folder.
    entries[1].getDynamicObject()->setProperty ("relativePath", "");
    entries[1].getDynamicObject()->setProperty ("projectAudioPath",
                                                "D:\\Projects\\Mix.clz\\audio files\\WETB_kick.wav");
    folder.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root));

    AudioDoctorProject project;
    ASSERT_TRUE (readAudioDoctorProject (folder, project, error)) << error;
    ASSERT_NE (project.sources[dryA], nullptr);
    ASSERT_NE (project.sources[wetB], nullptr);
    EXPECT_EQ (project.sources[dryA]->sourcePath, folder.getChildFile ("audio files/DRYA_kick.wav").getFullPathName());
    EXPECT_EQ (project.sources[wetB]->sourcePath, folder.getChildFile ("audio files/WETB_kick.wav").getFullPathName());

    // A relative path that leads out of the project folder is followed to the file it names (the
    // open says so); one that names no file gives way to the saved path.
    const auto outside = saved.temp.folder.getChildFile ("outside.wav");
    ASSERT_TRUE (folder.getChildFile ("audio files/DRYA_kick.wav").copyFileTo (outside));
    // Three spellings of one place; the last goes down into the audio folder and then up twice,
    // past Mix.clz. The relative path wins whether or not a saved path is given.
    for (const auto* relative : { "..\\outside.wav", "../outside.wav", "audio files/../../outside.wav" })
    {
        EXPECT_EQ (resolveProjectAudioFile (folder, relative, {}), outside) << relative;
        EXPECT_EQ (resolveProjectAudioFile (folder, relative, "C:\\x\\DRYA_kick.wav"), outside) << relative;
    }
    // With no saved path to turn to, the result is an empty File. With one, its folder C:\x is
    // ignored and its file name is found among the project's audio files.
    for (const auto* relative : { "../missing.wav", "audio files/../../missing.wav" })
    {
        EXPECT_EQ (resolveProjectAudioFile (folder, relative, {}), juce::File()) << relative;
        EXPECT_EQ (resolveProjectAudioFile (folder, relative, "C:\\x\\DRYA_kick.wav"),
                   folder.getChildFile ("audio files/DRYA_kick.wav"))
            << relative;
    }
}

TEST (ProjectFiles, RoutesAreReadUnderTheRoutingRule)
{
    using Row = std::array<bool, 3>;
    // DRY A alone, in the order DRY A, DRY B, DRY C. This is what a plugin gets when its route is
    // absent or names no DRY.
    const Row a { true, false, false };
    // The rows are the results for plugins A, B and C. In the second case "dry_c" and "dryB" are
    // both understood, and controlled mode keeps DRY B because it comes before DRY C. The third
    // lists DRY C and DRY A in mix mode and keeps both. The last has no list of routes and no
    // mode, which gives DRY A everywhere and controlled mode.
    const struct
    {
        const char* routing;
        Row rowA, rowB, rowC;
        bool mix;
    } cases[] = {
        // Controlled: the first routed DRY in DRY order, whatever order the list has.
        { R"({"mode": "controlled", "routes": [{"pluginSlot": "B", "inputs": ["dryC", "DRY A"]}]})", a, a, a, false },
        { R"({"mode": "controlled", "routes": [{"pluginSlot": "C", "inputs": ["dry_c", "dryB"]}]})",
          a,
          a,
          { false, true, false },
          false },
        { R"({"mode": "mix", "routes": [{"pluginSlot": "B", "inputs": ["dryC", "dryA"]}]})",
          a,
          { true, false, true },
          a,
          true },
        // A listed slot without a DRY renders DRY A, in either mode; other texts are no DRY.
        { R"({"mode": "mix", "routes": [{"pluginSlot": "c", "inputs": []}, {"pluginSlot": "A", "inputs": ["drya", "dry-b"]}]})",
          { true, true, false },
          a,
          a,
          true },
        { R"({"mode": "controlled", "routes": [{"pluginSlot": "A", "inputs": ["wetA", "dry", "plugina"]}]})", a, a, a,
          false },
        { R"({"routes": "none"})", a, a, a, false },
    };

    // One real project serves all the cases; its audio has to load, or the read would fail before
    // the routing could be compared.
    export_test::TempFolder temp;
    auto source = makeSource ("kick.wav", 440.0f);
    ProjectSaveInput input;
    input.sources[dryA] = source.get();
    const auto folder = temp.folder.getChildFile ("Routes.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (folder, input, error)) << error;
    const auto manifestFile = folder.getChildFile ("project.json");
    const auto manifest = juce::JSON::parse (manifestFile);
    ASSERT_TRUE (manifest.isObject());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.routing);
        // Replaces the same property in each pass, so nothing carries over from the previous case.
        // The var is const, but the object it refers to can still be changed.
        manifest.getDynamicObject()->setProperty ("renderRouting", juce::JSON::parse (c.routing));
        ASSERT_TRUE (manifestFile.replaceWithText (JsonTextWriter::toText (manifest)));

        AudioDoctorProject project;
        ASSERT_TRUE (readAudioDoctorProject (folder, project, error)) << error;
        EXPECT_EQ (project.routing.mixMode, c.mix);
        EXPECT_EQ (project.routing.routes[0], c.rowA);
        EXPECT_EQ (project.routing.routes[1], c.rowB);
        EXPECT_EQ (project.routing.routes[2], c.rowC);
    }
}
