// What a project keeps through being opened and saved again, and what an open tells: the sources'
// recorded origin (a generator's description, the first source path and hash), a parked plug-in
// slot's parameters, sources found outside the project folder, render records whose numbers do
// not hold, and a save into a folder that cannot be written. Sources are made with sox; the
// plug-ins are the in-tree gain plug-in and a zam-plugin.

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "ProjectTestSupport.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;

namespace
{
/** A WAV made by sox (16-bit stereo), or the empty path when sox is missing. */
juce::File soxWav (const juce::File& file, const juce::String& synth)
{
    file.getParentDirectory().createDirectory();
    juce::ChildProcess sox;
    juce::StringArray command { "sox", "-n", "-b", "16", "-r", "44100", "-c", "2", file.getFullPathName(), "synth" };
    command.addTokens (synth, " ", {});
    if (! sox.start (command) || ! sox.waitForProcessToFinish (30000) || sox.getExitCode() != 0
        || ! file.existsAsFile())
        return {};
    return file;
}

juce::var manifestOf (const juce::File& folder) { return juce::JSON::parse (folder.getChildFile ("project.json")); }

void writeManifest (const juce::File& folder, const juce::var& root)
{
    ASSERT_TRUE (folder.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root)));
}

juce::DynamicObject& objectOf (const juce::var& value) { return *value.getDynamicObject(); }

/** Every difference between two JSON values, as "path: a != b" lines. Numbers are equal when they
        differ by no more than the tolerance their key is given. */
void compareKeyByKey (const juce::var& a, const juce::var& b, const juce::String& path,
                      const std::map<juce::String, double>& tolerances, juce::StringArray& differences)
{
    if (a.isArray() || b.isArray())
    {
        if (! a.isArray() || ! b.isArray() || a.size() != b.size())
        {
            differences.add (path + ": " + JsonTextWriter::toText (a) + " != " + JsonTextWriter::toText (b));
            return;
        }
        for (int i = 0; i < a.size(); ++i)
            compareKeyByKey (a[i], b[i], path + "[" + juce::String (i) + "]", tolerances, differences);
        return;
    }

    if (a.isObject() || b.isObject())
    {
        if (! a.isObject() || ! b.isObject())
        {
            differences.add (path + ": " + JsonTextWriter::toText (a) + " != " + JsonTextWriter::toText (b));
            return;
        }
        juce::StringArray keysA, keysB;
        for (const auto& p : a.getDynamicObject()->getProperties())
            keysA.add (p.name.toString());
        for (const auto& p : b.getDynamicObject()->getProperties())
            keysB.add (p.name.toString());
        if (keysA != keysB)
            differences.add (path + " keys: " + keysA.joinIntoString (",") + " != " + keysB.joinIntoString (","));
        for (const auto& key : keysA)
            if (keysB.contains (key))
                compareKeyByKey (a[juce::Identifier (key)], b[juce::Identifier (key)], path + "." + key, tolerances,
                                 differences);
        return;
    }

    const auto key = path.fromLastOccurrenceOf (".", false, false);
    if (const auto tolerance = tolerances.find (key); tolerance != tolerances.end()
                                                      && (a.isDouble() || a.isInt() || a.isInt64())
                                                      && (b.isDouble() || b.isInt() || b.isInt64()))
    {
        if (std::abs ((double) a - (double) b) > tolerance->second)
            differences.add (path + ": " + a.toString() + " != " + b.toString());
        return;
    }

    if (JsonTextWriter::toText (a) != JsonTextWriter::toText (b))
        differences.add (path + ": " + JsonTextWriter::toText (a) + " != " + JsonTextWriter::toText (b));
}

/** A workspace with a generated DRY A, DRY B read from a sox-made file, the gain plug-in in slot A
        rendered into WET A and ZamComp in slot B with changed parameters, parked (its instance
        released, as after loading another plug-in). */
struct RecordedWorkspace
{
    TempFolder temp;
    AudioDoctorContent content { temp.folder };
    AudioDoctorWorkspaceState& state = content.getState();

    RecordedWorkspace()
    {
        content.revealFile = nullptr;

        GeneratedSignalSpec spec;
        spec.type = "harmonic_series";
        spec.seconds = 0.5;
        spec.frequencyHz = 330.0;
        spec.levelDb = -9.0;
        state.sources[dryA] = std::make_unique<Asset> (generateSignal (spec));

        const auto take = soxWav (temp.folder.getChildFile ("takes/take 1.wav"), "0.6 sine 220 sine 330 gain -6");
        EXPECT_NE (take, juce::File()) << "sox could not make the source";
        juce::String error;
        state.sources[dryB] = std::make_unique<Asset>();
        EXPECT_TRUE (loadAudioFileAsset (take, *state.sources[dryB], error)) << error;

        renderGainIntoWetA (state, gainBundle(), 0.25f, -3.0);

        auto& comp = state.hostedPlugins[1];
        EXPECT_TRUE (
            loadCheckedPluginBundle (comp, zamBundle ("ZamComp"), zamBundle ("ZamComp").getFullPathName(), error))
            << error;
        EXPECT_TRUE (comp.setParameter ("Attack", 0.8f, error)) << error;
        EXPECT_TRUE (comp.setParameter ("Ratio", 0.3f, error)) << error;
        comp.park();
        state.outputGainDb[1] = 1.5;
    }

    juce::File save (const juce::String& name)
    {
        veldranix::audio_doctor::test::saveProjectAndWait (content, temp.folder.getChildFile (name));
        EXPECT_TRUE (content.getStatusText().startsWith ("Saved Audio Doctor project: ")) << content.getStatusText();
        return temp.folder.getChildFile (name + ".clz");
    }
};

bool pluginsAndSoxAvailable()
{
    return zamBundle ("ZamComp").isDirectory() && juce::File ("/usr/bin/sox").existsAsFile();
}
} // namespace

TEST (ProjectRecords, SavingAnOpenedProjectKeepsEveryRecordItRead)
{
    if (! pluginsAndSoxAvailable())
        GTEST_SKIP() << "zam-plugins or sox are not installed";

    RecordedWorkspace original;
    const auto first = original.save ("First");
    const auto saved = manifestOf (first);

    // The parked slot's parameters are saved as they were when it was parked.
    const auto parameters = saved["pluginB"]["parameters"];
    ASSERT_TRUE (parameters.isArray());
    EXPECT_EQ (parameters.size(), (int) original.state.hostedPlugins[1].parkedParameters.size());
    EXPECT_GT (parameters.size(), 5) << "a parked slot keeps its parameter list";
    EXPECT_EQ (saved["audioFiles"][0]["sourceType"].toString(), "generated");

    // Opened elsewhere and saved again, untouched: the same manifest, key by key, but for the save
    // time, the folder and the WAV paths the new folder gives.
    TempFolder elsewhere;
    AudioDoctorContent reopened (elsewhere.folder);
    reopened.revealFile = nullptr;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (reopened, first, error)) << error;
    EXPECT_EQ (reopened.getStatusText(), "Opened Audio Doctor project: First.clz");
    veldranix::audio_doctor::test::saveProjectAndWait (reopened, elsewhere.folder.getChildFile ("Second"));
    ASSERT_TRUE (reopened.getStatusText().startsWith ("Saved Audio Doctor project: ")) << reopened.getStatusText();
    const auto again = manifestOf (elsewhere.folder.getChildFile ("Second.clz"));

    auto expected = juce::JSON::parse (JsonTextWriter::toText (saved));
    for (const auto* key : { "savedAt", "projectFolder" })
        objectOf (expected).setProperty (key, again[key]);
    for (int i = 0; i < expected["audioFiles"].size(); ++i)
        objectOf (expected["audioFiles"][i])
            .setProperty ("projectAudioPath", again["audioFiles"][i]["projectAudioPath"]);

    // The levels of the generated source are measured again on its 24-bit WAV: equal to a few
    // millionths of a dB, not to the last bit of the float signal it was generated as.
    juce::StringArray differences;
    compareKeyByKey (expected, again, "project", { { "peakDb", 1.0e-4 }, { "rmsDb", 1.0e-4 }, { "crestDb", 1.0e-4 } },
                     differences);
    EXPECT_TRUE (differences.isEmpty()) << differences.joinIntoString ("\n");

    // What the second save kept, in so many words.
    const auto generated = again["audioFiles"][0];
    EXPECT_EQ (generated["sourceType"].toString(), "generated");
    EXPECT_EQ (generated["sourcePathAtSaveTime"].toString(), original.state.sources[dryA]->sourcePath);
    EXPECT_EQ (generated["sourceHash"].toString(),
               signalSpecHashId (original.state.sources[dryA]->generatedSignalSpec));
    EXPECT_TRUE (generated["generatedSignalSpec"].isObject());
    EXPECT_EQ (again["audioFiles"][1]["sourcePathAtSaveTime"].toString(),
               original.temp.folder.getChildFile ("takes/take 1.wav").getFullPathName());
    EXPECT_EQ (again["pluginA"]["parameters"].size(), saved["pluginA"]["parameters"].size());

    // A source the user changes is recorded as what it now is: an edit drops the old origin.
    juce::var edit (new juce::DynamicObject());
    objectOf (edit).setProperty ("start", 0.1);
    objectOf (edit).setProperty ("end", 0.4);
    auto& dry = *reopened.getState().sources[dryA];
    ASSERT_TRUE (dry.applyEdit (edit, {}, "DRY A", error)) << error;
    veldranix::audio_doctor::test::saveProjectAndWait (reopened, elsewhere.folder.getChildFile ("Edited"));
    const auto edited = manifestOf (elsewhere.folder.getChildFile ("Edited.clz"))["audioFiles"][0];
    EXPECT_EQ (edited["sourceType"].toString(), "file_or_rendered");
    EXPECT_EQ (edited["sourcePathAtSaveTime"].toString(), dry.sourcePath);
    EXPECT_FALSE (edited.hasProperty ("generatedSignalSpec"));
}

TEST (ProjectRecords, ASourceFromOutsideTheProjectIsNamedAndTheNextSaveCopiesItIn)
{
    TempFolder temp;
    const auto outside = soxWav (temp.folder.getChildFile ("elsewhere/other take.wav"), "0.4 sine 440 gain -3");
    if (outside == juce::File())
        GTEST_SKIP() << "sox is not installed";

    // A saved project whose DRY B WAV is gone from its folder, while the absolute path it records
    // leads to a file of another folder.
    AudioDoctorContent source (temp.folder);
    source.revealFile = nullptr;
    source.getState().sources[dryA] = makeSine ("a.wav", 220.0);
    source.getState().sources[dryB] = makeSine ("b.wav", 330.0);
    veldranix::audio_doctor::test::saveProjectAndWait (source, temp.folder.getChildFile ("Moved"));
    const auto folder = temp.folder.getChildFile ("Moved.clz");
    auto root = manifestOf (folder);
    ASSERT_TRUE (folder.getChildFile ("audio files/DRYB_b.wav").deleteFile());
    objectOf (root["audioFiles"][1]).setProperty ("projectAudioPath", outside.getFullPathName());
    writeManifest (folder, root);
    const auto before = treeHashes (temp.folder);

    AudioDoctorContent content (temp.folder);
    content.revealFile = nullptr;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error)) << error;
    EXPECT_EQ (content.getStatusText(),
               "Opened Audio Doctor project: Moved.clz | DRY B was read from outside the project folder: "
                   + outside.getFullPathName() + " (saving the project copies it in)");
    EXPECT_EQ (content.getState().sources[dryB]->name, "b.wav");
    EXPECT_EQ (treeHashes (temp.folder), before) << "an open writes nothing";

    // Saved over itself, the project holds the source, and opens without a word.
    veldranix::audio_doctor::test::saveProjectAndWait (content, folder);
    ASSERT_TRUE (content.getStatusText().startsWith ("Saved Audio Doctor project: ")) << content.getStatusText();
    EXPECT_TRUE (folder.getChildFile ("audio files/DRYB_b.wav").existsAsFile());
    EXPECT_TRUE (outside.existsAsFile()) << "the outside file is left where it was";
    AudioDoctorContent reopened (temp.folder);
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (reopened, folder, error)) << error;
    EXPECT_EQ (reopened.getStatusText(), "Opened Audio Doctor project: Moved.clz");
    EXPECT_EQ (bufferHash (reopened.getState().sources[dryB]->buffer),
               bufferHash (content.getState().sources[dryB]->buffer));
}

TEST (ProjectRecords, RenderRecordsAreBoundedAndAWetIsKeptOnlyWithTheRecordItWasRenderedWith)
{
    // A project with the gain plug-in in slot A rendered into WET A at -3 dB.
    TempFolder temp;
    AudioDoctorContent source (temp.folder);
    source.revealFile = nullptr;
    auto& state = source.getState();
    state.sources[dryA] = makeSine ("a.wav", 220.0);
    juce::String error;
    ASSERT_TRUE (loadCheckedPluginBundle (state.hostedPlugins[0], gainBundle(), gainBundle().getFullPathName(), error))
        << error;
    auto result = state.hostedPlugins[0].renderOffline (*state.sources[dryA], nullptr, 0.0);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    const auto wetSamples = result.asset.buffer.getNumSamples();
    state.sources[wetA] = std::make_unique<Asset> (std::move (result.asset));
    state.renderReferences[0] = std::make_unique<Asset> (*state.sources[dryA]); // the input, kept as a render keeps it
    state.rendered[0] = true;
    state.outputGainDb[0] = -3.0;
    veldranix::audio_doctor::test::saveProjectAndWait (source, temp.folder.getChildFile ("Render"));
    const auto folder = temp.folder.getChildFile ("Render.clz");
    const auto original = manifestOf (folder);
    ASSERT_TRUE ((bool) original["pluginA"]["rendered"]);

    struct Case
    {
        const char* key;
        juce::var value;
        bool keepsWet;
        double gainDb;
        juce::String warning; // after "Plugin A "
    };
    const Case cases[] = {
        { "outputGainDb", -3.0, true, -3.0, {} },
        { "outputGainDb", 1.0e308, false, 24.0,
          "output gain 1e+308 dB is outside -24 .. +24 dB; WET A was not restored: render it again" },
        { "outputGainDb", -30.0, false, -24.0,
          "output gain -30 dB is outside -24 .. +24 dB; WET A was not restored: render it again" },
        { "latencySamples", 1073741824, false, -3.0,
          "latency 1073741824 samples is outside 0 .. " + juce::String (wetSamples)
              + "; WET A was not restored: render it again" },
        { "latencySamples", 12.5, false, -3.0,
          "latency 12.5 samples is outside 0 .. " + juce::String (wetSamples)
              + "; WET A was not restored: render it again" },
        { "latencySamples", 64, true, -3.0, {} },
        { "tailSeconds", 3600.0, false, -3.0,
          "tail 3600 s is outside 0 .. 8 s; WET A was not restored: render it again" },
        { "tailSeconds", -1.0, false, -3.0, "tail -1 s is outside 0 .. 8 s; WET A was not restored: render it again" },
        { "tailSeconds", 2.0, true, -3.0, {} },
    };

    for (const auto& c : cases)
    {
        auto root = juce::JSON::parse (JsonTextWriter::toText (original));
        objectOf (root["pluginA"]).setProperty (c.key, c.value);
        writeManifest (folder, root);
        const auto before = treeHashes (temp.folder);

        AudioDoctorContent content (temp.folder);
        ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error)) << error;
        const auto& opened = content.getState();
        const auto what = juce::String (c.key) + " " + c.value.toString();
        EXPECT_EQ (opened.getSource (wetA) != nullptr, c.keepsWet) << what;
        EXPECT_EQ (opened.rendered[0], c.keepsWet) << what;
        EXPECT_DOUBLE_EQ (opened.outputGainDb[0], c.gainDb) << what;
        EXPECT_LE (opened.renderTailSeconds[0], 8.0) << what;
        EXPECT_LE (opened.renderLatencySamples[0], wetSamples) << what;
        if (c.keepsWet && juce::String (c.key) == "latencySamples")
        {
            EXPECT_EQ (opened.renderLatencySamples[0], (int) c.value) << what;
        }
        if (c.keepsWet && juce::String (c.key) == "tailSeconds")
        {
            EXPECT_DOUBLE_EQ (opened.renderTailSeconds[0], (double) c.value) << what;
        }
        EXPECT_EQ (content.getStatusText(), "Opened Audio Doctor project: Render.clz"
                                                + (c.warning.isEmpty() ? juce::String() : " | Plugin A " + c.warning))
            << what;
        EXPECT_NE (opened.getSource (dryA), nullptr) << what;
        EXPECT_EQ (treeHashes (temp.folder), before) << what << ": an open writes nothing";
    }

    // A slot marked rendered whose WET is not in the project is not rendered.
    auto root = juce::JSON::parse (JsonTextWriter::toText (original));
    objectOf (root["pluginA"]).setProperty ("tailSeconds", 0.0);
    root["audioFiles"].getArray()->remove (1);
    writeManifest (folder, root);
    AudioDoctorContent content (temp.folder);
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error)) << error;
    EXPECT_FALSE (content.getState().rendered[0]);
    EXPECT_EQ (content.getStatusText(), "Opened Audio Doctor project: Render.clz");
    EXPECT_EQ (content.getState().renderLatencySamples[0], 0);

    // A gain out of range on a slot that never rendered is clamped, and said.
    objectOf (root["pluginA"]).setProperty ("rendered", false);
    objectOf (root["pluginA"]).setProperty ("outputGainDb", 99.0);
    writeManifest (folder, root);
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error)) << error;
    EXPECT_DOUBLE_EQ (content.getState().outputGainDb[0], 24.0);
    EXPECT_EQ (content.getStatusText(),
               "Opened Audio Doctor project: Render.clz | Plugin A output gain 99 dB is outside -24 .. +24 dB");
}

namespace
{
/** A folder that cannot be written for the life of the object, also for root: a read-only
        tmpfs mounted over it (root), else its write permission taken away. */
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
        folder.createDirectory();
        if (::geteuid() == 0)
        {
            mounted = ::mount ("veldranix-test", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4m") == 0;
            if (! mounted)
                return;
        }
    }

    /** Makes it read-only once the test has put what it needs into it. */
    bool seal()
    {
        if (mounted)
            return ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
                   == 0;
        return ::geteuid() != 0 && ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;
    }

    ~ReadOnlyFolder()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        else
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    juce::File folder;
    bool mounted = false;
};
} // namespace

TEST (ProjectRecords, ASaveIntoAFolderThatCannotBeWrittenSaysSoAndKeepsTheOldProject)
{
    TempFolder temp;
    ReadOnlyFolder readOnly (temp.folder.getChildFile ("sealed"));

    AudioDoctorContent content (temp.folder);
    content.revealFile = nullptr;
    content.getState().sources[dryA] = makeSine ("a.wav", 220.0);
    veldranix::audio_doctor::test::saveProjectAndWait (content, readOnly.folder.getChildFile ("Old"));
    ASSERT_TRUE (content.getStatusText().startsWith ("Saved Audio Doctor project: ")) << content.getStatusText();
    if (! readOnly.seal())
        GTEST_SKIP() << "no read-only folder can be made here";
    const auto before = treeHashes (temp.folder);

    content.getState().sources[dryB] = makeSine ("b.wav", 330.0);
    for (const auto* name : { "New", "Old" })
    {
        veldranix::audio_doctor::test::saveProjectAndWait (content, readOnly.folder.getChildFile (name));
        const auto status = content.getStatusText();
        EXPECT_TRUE (status.startsWith ("Could not write into folder " + readOnly.folder.getFullPathName() + ": "))
            << status;
        EXPECT_TRUE (status.containsIgnoreCase ("read-only") || status.containsIgnoreCase ("permission")) << status;
        EXPECT_FALSE (status.contains ("Could not create project folder")) << status;
        EXPECT_EQ (treeHashes (temp.folder), before) << name << ": nothing written, the old project intact";
    }

    // A folder that cannot be made: the place it would go names itself.
    const auto blocked = temp.folder.getChildFile ("file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    veldranix::audio_doctor::test::saveProjectAndWait (content, blocked.getChildFile ("sub/Mix"));
    EXPECT_TRUE (content.getStatusText().startsWith ("Could not create folder "
                                                     + blocked.getChildFile ("sub").getFullPathName() + ": "))
        << content.getStatusText();
}
