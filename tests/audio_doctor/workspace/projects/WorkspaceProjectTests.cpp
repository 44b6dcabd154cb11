// Saving the workspace as a project and opening it again, through AudioDoctorContent without a
// window, with the in-tree test gain plug-in (rendered) and a zam-plugin (parameters changed).

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "ProjectTestSupport.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;

namespace
{
// Asks the live plug-in for its state and hashes it, which makes it comparable both with another
// instance and with the stateHash in a manifest. A failed capture is reported but does not stop
// the calling test.
juce::String stateHashOf (HostedPlugin& plugin)
{
    juce::MemoryBlock state;
    juce::String error;
    EXPECT_TRUE (plugin.captureState (state, error)) << error;
    return hashMemoryBlock (state);
}

/** A workspace with a generated DRY A, a file DRY B, the test gain plug-in in slot A (gain
        changed, rendered into WET A) and ZamComp in slot B (two parameters changed), slot B mixing
        DRY A and DRY B, an output gain and a view set away from its defaults. */
struct FilledWorkspace
{
    // Members are built in this order and destroyed in reverse, so the folder exists for as long
    // as the content that works in it. The state reference below likewise needs content to come
    // first.
    TempFolder temp;
    AudioDoctorContent content { temp.folder };
    AudioDoctorWorkspaceState& state = content.getState();
    juce::File gainBundleUsed = gainBundle();

    // Takes the gain bundle as a parameter so that a test can load a copy it may delete later. The
    // initialiser replaces the member's default.
    explicit FilledWorkspace (const juce::File& gainBundleToUse = gainBundle()) : gainBundleUsed (gainBundleToUse)
    {
        content.revealFile = nullptr;

        GeneratedSignalSpec spec;
        spec.type = "sine";
        spec.seconds = 0.5;
        state.sources[dryA] = std::make_unique<Asset> (generateSignal (spec));

        const auto takeFile = temp.folder.getChildFile ("in/take 1.wav");
        juce::String error;
        const auto take = makeSine ("take 1.wav", 220.0, 0.75, 44100.0);
        // The take is written to disk and loaded back, so DRY B is an asset with a real file
        // behind it, unlike the generated DRY A.
        EXPECT_TRUE (writeAssetWav (takeFile, take->buffer, 44100.0, error)) << error;
        state.sources[dryB] = std::make_unique<Asset>();
        EXPECT_TRUE (loadAudioFileAsset (takeFile, *state.sources[dryB], error)) << error;

        // Rendering comes after DRY A is in place and before the routing is changed below.
        renderGainIntoWetA (state, gainBundleUsed, 0.75f, 3.5);

        auto& comp = state.hostedPlugins[1];
        EXPECT_TRUE (
            loadCheckedPluginBundle (comp, zamBundle ("ZamComp"), zamBundle ("ZamComp").getFullPathName(), error))
            << error;
        // Parameters belong to the loaded instance, so they are set after the bundle is loaded.
        EXPECT_TRUE (comp.setParameter ("Attack", 0.8f, error)) << error;
        EXPECT_TRUE (comp.setParameter ("Ratio", 0.3f, error)) << error;
        state.outputGainDb[1] = -6.0;
        // The three flags stand for DRY A, B and C, and index 1 is plug-in slot B: it takes DRY A
        // and DRY B but not DRY C.
        state.routing.routes[1] = { true, true, false };
        state.routing.mixMode = true;

        // These values differ from what a reset workspace holds, for example display slots dryA,
        // wetA, wetB. A field that the project forgets to save or restore then shows up as a
        // default in the comparison.
        state.displaySlots = { dryB, wetA, dryA };
        state.viewId = 5;
        state.terrainProjectionEnabled = true;
        state.themeId = 2;
        state.bandId = 3;
        state.terrainCamera = sideLow;
        // A choice of a particular source is stored as an offset plus the slot, so these read DRY
        // B, automatic and WET A.
        state.stemIds = { sourceChoiceFirstSlotId + dryB, sourceChoiceAutoId, sourceChoiceFirstSlotId + wetA };
        state.bounceId = sourceChoiceOffId;
        state.figureId = 2;
        state.spatialTimePositionSeconds = 0.25f;
        state.dodecahedronCrystalYawRadians = 0.4f;
        // The state was written directly, behind the selectors' backs, so they have to be brought
        // into line with it.
        content.syncSelectorsFromState();
    }
};

// Reads the manifest from a project folder. Text that does not parse gives a void value, on which
// later lookups find nothing.
juce::var manifestOf (const juce::File& folder) { return juce::JSON::parse (folder.getChildFile ("project.json")); }
} // namespace

// Makes the round trip twice over: saves, opens in a second workspace, compares state, selectors
// and a fresh render, then saves the reopened workspace and compares the two manifests.
TEST (WorkspaceProjects, SavedWorkspaceReopensIdentical)
{
    if (! zamBundle ("ZamComp").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    FilledWorkspace original;
    auto& before = original.state;
    const auto folder = original.temp.folder.getChildFile ("Mix.clz");
    // The path is given without an extension; the save adds ".clz", which is why the folder is
    // looked up as Mix.clz.
    veldranix::audio_doctor::test::saveProjectAndWait (original.content, original.temp.folder.getChildFile ("Mix"));
    ASSERT_EQ (original.content.getStatusText(),
               "Saved Audio Doctor project: Mix.clz in " + original.temp.folder.getFullPathName());
    const auto saved = manifestOf (folder);

    // A different base folder, so the reopened workspace cannot lean on the original's.
    TempFolder otherBase;
    AudioDoctorContent reopened (otherBase.folder);
    // Starts with text in it to show that a successful open clears the error.
    juce::String error = "stale";
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (reopened, folder, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (reopened.getStatusText(), "Opened Audio Doctor project: Mix.clz");
    EXPECT_EQ (reopened.getLastImportFolder(), folder.getChildFile ("audio files"));
    auto& after = reopened.getState();

    // Sources: the same slots, names and audio.
    for (int slot = 0; slot < numSourceSlots; ++slot)
        EXPECT_EQ (after.getSource (slot) != nullptr, before.getSource (slot) != nullptr) << slot;
    EXPECT_EQ (after.sources[dryB]->name, "take 1.wav");
    EXPECT_EQ (after.sources[wetA]->name, before.sources[wetA]->name);
    EXPECT_EQ (bufferHash (after.sources[dryB]->buffer), bufferHash (before.sources[dryB]->buffer))
        << "a 24-bit file source survives the round trip bit for bit";

    // Plug-ins: state, render record, gains.
    EXPECT_EQ (stateHashOf (after.hostedPlugins[0]), saved["pluginA"]["stateHash"].toString());
    EXPECT_EQ (stateHashOf (after.hostedPlugins[1]), saved["pluginB"]["stateHash"].toString());
    EXPECT_EQ (stateHashOf (after.hostedPlugins[0]), stateHashOf (before.hostedPlugins[0]));
    EXPECT_EQ (stateHashOf (after.hostedPlugins[1]), stateHashOf (before.hostedPlugins[1]));
    EXPECT_FALSE (after.hostedPlugins[2].loaded);
    // The render record belongs to the WET audio: it says which slots were rendered, with what
    // latency and tail, and by which plug-in.
    EXPECT_EQ (after.rendered, before.rendered);
    EXPECT_EQ (after.renderLatencySamples, before.renderLatencySamples);
    EXPECT_EQ (after.renderTailSeconds, before.renderTailSeconds);
    EXPECT_EQ (after.outputGainDb, before.outputGainDb);
    EXPECT_EQ (after.renderedDescriptions[0].name, "Veldranix Test Gain");
    EXPECT_EQ (after.hostedPlugins[1].changedParameters.size(), before.hostedPlugins[1].changedParameters.size());

    // Routing and view.
    EXPECT_EQ (after.routing.routes, before.routing.routes);
    EXPECT_EQ (after.routing.mixMode, before.routing.mixMode);
    EXPECT_EQ (after.displaySlots, before.displaySlots);
    EXPECT_EQ (after.viewId, 5);
    EXPECT_TRUE (after.terrainProjectionEnabled);
    EXPECT_EQ (after.themeId, 2);
    EXPECT_EQ (after.bandId, 3);
    EXPECT_EQ (after.terrainCamera, sideLow);
    EXPECT_EQ (after.stemIds, before.stemIds);
    EXPECT_EQ (after.bounceId, sourceChoiceOffId);
    EXPECT_EQ (after.figureId, 2);
    // The value has been through the manifest's text, so it is compared with float tolerance.
    EXPECT_FLOAT_EQ (after.spatialTimePositionSeconds, 0.25f);
    EXPECT_FLOAT_EQ (after.dodecahedronCrystalYawRadians, 0.4f);
    // The token follows from two restored fields together, view 5 and projection switched on.
    EXPECT_EQ (after.getViewToken(), "ReverbSpace2_5D");

    // The selectors show the restored choices.
    const auto comboText = [&reopened] (const char* id)
    {
        for (auto* child : reopened.getChildren())
            if (child->getComponentID() == id)
                if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                    return box->getText();
        return juce::String ("<missing " + juce::String (id) + ">");
    };
    EXPECT_EQ (comboText ("viewBox"), "Reverb / Space");
    EXPECT_EQ (comboText ("themeBox"), "Light");
    EXPECT_EQ (comboText ("bandBox"), "Mid");
    EXPECT_EQ (comboText ("angleBox"), "Side Low");
    // Box names count from 1 and the state from 0: stemBox1 shows stemIds[0] and stemBox3 shows
    // stemIds[2].
    EXPECT_EQ (comboText ("stemBox1"), "DRY B");
    EXPECT_EQ (comboText ("stemBox3"), "WET A");
    EXPECT_EQ (comboText ("bounceBox"), "Off");
    EXPECT_EQ (comboText ("figureBox"), "Time-Frequency Terrain");

    // A re-render through the restored plug-in gives the same WET as one through the original.
    juce::MemoryBlock stateBefore, stateAfter;
    before.hostedPlugins[0].captureState (stateBefore, error);
    after.hostedPlugins[0].captureState (stateAfter, error);
    // Both renders take the same input, the reopened DRY A, and a state captured from their own
    // plug-in. A difference in the output can then come from the plug-ins alone.
    const auto wetBefore = before.hostedPlugins[0].renderOffline (*after.sources[dryA], &stateBefore, 0.0);
    const auto wetAfter = after.hostedPlugins[0].renderOffline (*after.sources[dryA], &stateAfter, 0.0);
    ASSERT_TRUE (wetAfter.error.isEmpty()) << wetAfter.error;
    EXPECT_EQ (bufferHash (wetAfter.asset.buffer), bufferHash (wetBefore.asset.buffer));
    // Equal hashes would also result if both plug-ins passed the audio through unchanged. A peak
    // more than 1.5 times the input's rules that out.
    EXPECT_GT (wetAfter.asset.buffer.getMagnitude (0, wetAfter.asset.buffer.getNumSamples()),
               1.5f * after.sources[dryA]->buffer.getMagnitude (0, after.sources[dryA]->buffer.getNumSamples()))
        << "the restored gain is applied";

    // Saving the reopened workspace writes the same audio and state.
    reopened.revealFile = nullptr;
    veldranix::audio_doctor::test::saveProjectAndWait (reopened, otherBase.folder.getChildFile ("Again"));
    const auto again = manifestOf (otherBase.folder.getChildFile ("Again.clz"));
    // The loop below reads both lists by the same index, so the counts have to agree first. It
    // also means that the entries must keep their order from one save to the next.
    ASSERT_EQ (again["audioFiles"].size(), saved["audioFiles"].size());
    for (int i = 0; i < saved["audioFiles"].size(); ++i)
        EXPECT_EQ (again["audioFiles"][i]["savedAudioHash"].toString(),
                   saved["audioFiles"][i]["savedAudioHash"].toString())
            << i;
    for (const auto* key : { "pluginA", "pluginB" })
        EXPECT_EQ (again[key]["stateHash"].toString(), saved[key]["stateHash"].toString()) << key;
    // Compared as text, so key order and number formatting have to survive the round trip as well
    // as the values.
    for (const auto* key :
         { "renderRouting", "layerFitFusion", "view", "theme", "bandMode", "terrainCamera", "displaySlots" })
        EXPECT_EQ (JsonTextWriter::toText (again[key]), JsonTextWriter::toText (saved[key])) << key;
}

// The project folder, its manifest, and the manifest under an upper-case name must all lead to the
// same project.
TEST (WorkspaceProjects, EveryPathFormOpensTheSameProject)
{
    FilledWorkspace original;
    veldranix::audio_doctor::test::saveProjectAndWait (original.content, original.temp.folder.getChildFile ("Mix.clz"));
    const auto folder = original.temp.folder.getChildFile ("Mix.clz");

    // The upper-case form has to be last: the loop renames project.json when it gets there, and on
    // a case-sensitive file system the path before it would then no longer exist.
    for (const auto& path : { folder, folder.getChildFile ("project.json"), folder.getChildFile ("PROJECT.JSON") })
    {
        if (path.getFileName() == "PROJECT.JSON")
        {
            ASSERT_TRUE (folder.getChildFile ("project.json").moveFileTo (path));
        }

        TempFolder base;
        AudioDoctorContent content (base.folder);
        juce::String error;
        ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, path, error))
            << path.getFullPathName() << ": " << error;
        // The status names the project folder even where the path given was the manifest inside
        // it.
        EXPECT_EQ (content.getStatusText(), "Opened Audio Doctor project: Mix.clz");
        EXPECT_NE (content.getState().getSource (wetA), nullptr);
    }
}

// One plug-in's bundle disappears between saving and opening. The open still succeeds, and the
// loss is limited to that plug-in and its render flag.
TEST (WorkspaceProjects, AMissingBundleIsReportedAndTheRestOpens)
{
    if (! zamBundle ("ZamComp").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    TempFolder plugins;
    const auto movable = plugins.folder.getChildFile ("Veldranix Test Gain.vst3");
    // A copy of the bundle is used because the test deletes it; the built plug-in is needed by
    // other tests.
    ASSERT_TRUE (gainBundle().copyDirectoryTo (movable));

    // Loading from the copy puts the copy's path into the manifest, and that is the path which is
    // gone when the project is opened.
    FilledWorkspace original (movable);
    veldranix::audio_doctor::test::saveProjectAndWait (original.content, original.temp.folder.getChildFile ("Mix"));
    ASSERT_TRUE (movable.deleteRecursively());

    TempFolder base;
    AudioDoctorContent content (base.folder);
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (
        content, original.temp.folder.getChildFile ("Mix.clz"), error))
        << error;
    EXPECT_EQ (content.getStatusText(),
               "Opened Audio Doctor project: Mix.clz | Plugin A not found: Veldranix Test Gain.vst3");

    const auto& state = content.getState();
    EXPECT_FALSE (state.hostedPlugins[0].loaded);
    // The flag drops although the WET audio stays: with no plug-in in the slot, the audio no
    // longer counts as its render.
    EXPECT_FALSE (state.rendered[0]);
    EXPECT_TRUE (state.hostedPlugins[1].loaded);
    // Slot B, with its gain and routing, comes back in full, so the trouble in slot A did not cut
    // the restore short.
    EXPECT_DOUBLE_EQ (state.outputGainDb[1], -6.0);
    EXPECT_NE (state.getSource (wetA), nullptr) << "the WET it rendered is still there";
    EXPECT_EQ (state.routing.routes[1], (std::array<bool, 3> { true, true, false }));
    EXPECT_EQ (state.viewId, 5);
}

// Edits a saved manifest so that its three plug-in entries carry unusable paths. Opening must
// still succeed, with one note for each slot and no plug-in loaded.
TEST (WorkspaceProjects, OnlyVst3BundlesAreLoadedFromAProject)
{
    FilledWorkspace original;
    // Slot B is emptied before saving because its entry is replaced below, and ZamComp's audio
    // processing plays no part here.
    original.state.hostedPlugins[1].unload();
    veldranix::audio_doctor::test::saveProjectAndWait (original.content, original.temp.folder.getChildFile ("Mix"));
    const auto folder = original.temp.folder.getChildFile ("Mix.clz");

    // The manifest names the module inside the bundle, a Windows path and a relative one instead.
    const juce::File module (VELDRANIX_TEST_GAIN_MODULE);
    auto root = manifestOf (folder);
    root["pluginA"].getDynamicObject()->setProperty ("fileOrIdentifier", module.getFullPathName());
    // A juce::var shares its object when copied. Going through text makes a separate object;
    // otherwise setting the path for B would change the entry of A too.
    auto copyB = juce::JSON::parse (JsonTextWriter::toText (root["pluginA"]));
    // The expected note names just Echo.vst3, so the file name has to be taken from a path with
    // backslashes even where those are not separators.
    copyB.getDynamicObject()->setProperty ("fileOrIdentifier", "C:\\Program Files\\Common Files\\VST3\\Echo.vst3");
    root.getDynamicObject()->setProperty ("pluginB", copyB);
    auto copyC = juce::JSON::parse (JsonTextWriter::toText (root["pluginA"]));
    copyC.getDynamicObject()->setProperty ("fileOrIdentifier", "plugins/Echo.vst3");
    root.getDynamicObject()->setProperty ("pluginC", copyC);
    folder.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root));

    TempFolder base;
    AudioDoctorContent content (base.folder);
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error)) << error;
    EXPECT_EQ (content.getStatusText(),
               "Opened Audio Doctor project: Mix.clz | Plugin A could not load: Plug-in path is not a .vst3 bundle: "
                   + module.getFullPathName() + " ; Plugin B not found: Echo.vst3 ; Plugin C not found: Echo.vst3");
    for (const auto& plugin : content.getState().hostedPlugins)
        EXPECT_FALSE (plugin.loaded);
}

// A project that cannot be opened must leave sources, plug-ins, routing and view as they were; the
// status line is the one thing that changes.
TEST (WorkspaceProjects, AFailedOpenKeepsTheCurrentWork)
{
    FilledWorkspace original;
    original.state.hostedPlugins[1].unload();
    veldranix::audio_doctor::test::saveProjectAndWait (original.content, original.temp.folder.getChildFile ("Mix"));
    const auto folder = original.temp.folder.getChildFile ("Mix.clz");
    // Removes the audio the manifest refers to. The stored name is made of the slot and the source
    // name with its blank replaced: "take 1.wav" in DRY B becomes DRYB_take_1.wav.
    ASSERT_TRUE (folder.getChildFile ("audio files").getChildFile ("DRYB_take_1.wav").deleteFile());

    // The work in progress: one source, a plug-in, a view and a status line.
    TempFolder base;
    AudioDoctorContent content (base.folder);
    auto& state = content.getState();
    state.sources[dryC] = makeSine ("work.wav", 330.0);
    const auto* work = state.sources[dryC].get();
    juce::String error;
    ASSERT_TRUE (loadCheckedPluginBundle (state.hostedPlugins[2], gainBundle(), gainBundle().getFullPathName(), error))
        << error;
    state.viewId = 3;
    state.routing.routes[2] = { false, false, true };
    // Reset empties sources, plug-ins and routing but leaves the view at 3. The work is therefore
    // set up again below, and the pointer taken anew, since the first asset is no longer in its
    // slot.
    content.reset();
    state.sources[dryC] = makeSine ("work.wav", 330.0);
    work = state.sources[dryC].get();
    ASSERT_TRUE (loadCheckedPluginBundle (state.hostedPlugins[2], gainBundle(), gainBundle().getFullPathName(), error))
        << error;
    state.routing.routes[2] = { false, false, true };
    const auto statusBefore = content.getStatusText();

    EXPECT_FALSE (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error));
    EXPECT_EQ (error, "Saved project audio file is missing for DRY B: "
                          + folder.getChildFile ("audio files/DRYB_take_1.wav").getFullPathName());
    // Compares the address, not the audio: the asset must be the same object, not one that was
    // swapped out and rebuilt.
    EXPECT_EQ (state.sources[dryC].get(), work);
    // The project has a DRY A and this workspace has none, so an open that filled slots before it
    // failed would show here.
    EXPECT_EQ (state.getSource (dryA), nullptr);
    EXPECT_TRUE (state.hostedPlugins[2].loaded);
    EXPECT_EQ (state.routing.routes[2], (std::array<bool, 3> { false, false, true }));
    EXPECT_EQ (state.viewId, 3);
    EXPECT_NE (content.getStatusText(), statusBefore);
    EXPECT_EQ (content.getStatusText(), error) << "the window says why in its status line";

    // Nor does a manifest that is not one.
    EXPECT_FALSE (
        veldranix::audio_doctor::test::openProjectAndWait (content, base.folder.getChildFile ("nothing.clz"), error));
    EXPECT_EQ (error, "Audio Doctor project manifest not found: "
                          + base.folder.getChildFile ("nothing.clz/project.json").getFullPathName());
    EXPECT_EQ (state.sources[dryC].get(), work);
}

// Starts from a workspace with non-default values, so a field that reset overlooks keeps its old
// value and is caught.
TEST (WorkspaceProjects, ResetEmptiesTheWorkspaceAndKeepsTheView)
{
    FilledWorkspace filled;
    filled.content.reset();
    const auto& state = filled.state;
    EXPECT_FALSE (state.anySourceLoaded());
    EXPECT_FALSE (state.anyPluginLoaded());
    EXPECT_EQ (state.rendered, (std::array<bool, 3> { false, false, false }));
    EXPECT_EQ (state.outputGainDb, (std::array<double, 3> { 0.0, 0.0, 0.0 }));
    EXPECT_FALSE (state.routing.mixMode);
    for (const auto& route : state.routing.routes)
        EXPECT_EQ (route, (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ (state.displaySlots, (std::array<SourceSlot, 3> { dryA, wetA, wetB }));
    EXPECT_EQ (state.stemIds, (std::array<int, 3> { sourceChoiceAutoId, sourceChoiceAutoId, sourceChoiceOffId }));
    EXPECT_EQ (state.bounceId, sourceChoiceAutoId);
    EXPECT_EQ (state.figureId, 1);
    // View, theme and projection still hold what FilledWorkspace set, while the figure above has
    // gone back to 1.
    EXPECT_EQ (state.viewId, 5);
    EXPECT_EQ (state.themeId, 2);
    EXPECT_TRUE (state.terrainProjectionEnabled);
    EXPECT_EQ (filled.content.getStatusText(), "Reset. Load Dry audio, generate a signal, or choose Plugin A/B/C.");
}

// Export names are built from the source at display position 1, so a project has to keep enough
// about a source to give the same name after it is reopened.
TEST (WorkspaceProjects, AReopenedProjectNamesItsExportsAsTheSessionDid)
{
    // A file, a generated signal, a WET rendered from the file and a file whose name holds blanks and dots, each in
    // turn at display position 1 (an empty one leaves the name to DRY A); saved, reopened, saved and reopened again.
    TempFolder temp;
    AudioDoctorContent session (temp.folder);
    session.revealFile = nullptr;
    auto& state = session.getState();
    juce::String error;
    // These two go through the workspace's own file loading, not straight into the state, so they
    // carry the details a session would record.
    for (const auto& [slot, fileName] : { std::pair<SourceSlot, const char*> { dryA, "dry60.wav" },
                                          std::pair<SourceSlot, const char*> { dryC, "Bass DI.take 2.wav" } })
    {
        const auto file = temp.folder.getChildFile ("in").getChildFile (fileName);
        // The frequency depends on the slot, which gives the two files different audio.
        const auto sine = makeSine (fileName, 110.0 * (slot + 1), 0.5, 48000.0);
        ASSERT_TRUE (writeAssetWav (file, sine->buffer, 48000.0, error)) << error;
        ASSERT_TRUE (veldranix::audio_doctor::test::loadAndWait (session, file, slot)) << fileName;
    }
    GeneratedSignalSpec spec;
    spec.type = "pink_noise";
    spec.seconds = 0.5;
    state.sources[dryB] = std::make_unique<Asset> (generateSignal (spec));
    renderGainIntoWetA (state, gainBundle(), 0.75f, 0.0);

    // The last entry, wetC, stays empty and covers the fallback to DRY A.
    const SourceSlot shown[] = { dryA, dryB, wetA, dryC, wetC };
    // Puts each source in turn at position 1 and collects the resulting names. The stamp is fixed,
    // so names from different sessions can be compared directly.
    const auto baseNames = [&shown] (AudioDoctorWorkspaceState& s)
    {
        juce::StringArray names;
        for (const auto slot : shown)
        {
            s.displaySlots[0] = slot;
            names.add (s.getExportBaseName ("20260314_093015"));
        }
        // Position 1 goes back to DRY A because the state is saved and exported afterwards, and
        // the export below is expected under the name dry60.
        s.displaySlots[0] = dryA;
        return names;
    };
    const auto inSession = baseNames (state);
    ASSERT_EQ (inSession[0], "AUDIODOCTOR_dry60_SpectrumOverlay_20260314_093015");
    // Blanks become underscores and the extension goes, but the dot inside the name stays: "Bass
    // DI.take 2.wav" gives Bass_DI.take_2.
    ASSERT_EQ (inSession[3], "AUDIODOCTOR_Bass_DI.take_2_SpectrumOverlay_20260314_093015");

    auto* from = &session;
    // The elements are held by pointer so that the address in "from" stays valid when the vectors
    // grow. The folders are declared first and so outlive the workspaces that use them.
    std::vector<std::unique_ptr<TempFolder>> bases;
    std::vector<std::unique_ptr<AudioDoctorContent>> reopened;
    for (int generation = 1; generation <= 2; ++generation)
    {
        SCOPED_TRACE (generation);
        const auto project = temp.folder.getChildFile ("Mix" + juce::String (generation) + ".clz");
        // The second round saves the workspace that the first one opened. Anything about a name
        // that is lost on reopening shows up at the latest here.
        ASSERT_TRUE (veldranix::audio_doctor::test::saveProjectAndWait (*from, project, error)) << error;
        bases.push_back (std::make_unique<TempFolder>());
        reopened.push_back (std::make_unique<AudioDoctorContent> (bases.back()->folder));
        auto& again = *reopened.back();
        again.revealFile = nullptr;
        ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (again, project, error)) << error;
        EXPECT_EQ (baseNames (again.getState()).joinIntoString ("\n"), inSession.joinIntoString ("\n"));

        // The export itself takes that name.
        veldranix::audio_doctor::test::exportAndWait (again);
        const auto exported = bases.back()
                                  ->folder.getChildFile ("AudioDoctor_Exports")
                                  .findChildFiles (juce::File::findFiles, false, "*.json");
        // The base folder is new in each round, so exactly one manifest is expected in it, and the
        // index below depends on that.
        ASSERT_EQ (exported.size(), 1) << again.getStatusText();
        EXPECT_TRUE (exported[0].getFileName().startsWith ("AUDIODOCTOR_dry60_SpectrumOverlay_"))
            << exported[0].getFileName();
        from = &again;
    }
}

// A DRY entry whose slot is a number and a plug-in entry that is text: the rest of the project opens and the status
// line says what was left out. The WET of the plug-in entry that was left out stays, as for a plug-in whose bundle is
// missing, and a later save keeps its audio.
TEST (WorkspaceProjects, EntriesOfTheWrongTypeAreNamedInTheStatusLineAndAWetStaysAsForAMissingBundle)
{
    TempFolder temp;
    AudioDoctorContent original (temp.folder);
    original.revealFile = nullptr;
    auto& state = original.getState();
    state.sources[dryA] = makeSine ("kick.wav", 220.0);
    state.sources[dryB] = makeSine ("snare.wav", 330.0);
    renderGainIntoWetA (state, gainBundle(), 0.5f, 0.0);
    veldranix::audio_doctor::test::saveProjectAndWait (original, temp.folder.getChildFile ("Mix"));
    const auto folder = temp.folder.getChildFile ("Mix.clz");

    auto root = manifestOf (folder);
    // Makes sure there was a proper plug-in entry to spoil; otherwise the replacement below would
    // prove nothing.
    ASSERT_TRUE (root["pluginA"].isObject());
    // Ends up as the position of the DRY A entry counted from 1, which is how the status line
    // numbers it: the first entry is 1, not 0.
    int dryEntry = 0;
    for (auto& entry : *root["audioFiles"].getArray())
    {
        ++dryEntry;
        if (entry["slot"].toString() == "dryA")
        {
            // The loop variable shares its object with the manifest, so this edit reaches root.
            // The number 0 must be rejected for its type and not be read as a slot index.
            entry.getDynamicObject()->setProperty ("slot", 0);
            break;
        }
    }
    root.getDynamicObject()->setProperty ("pluginA", "Veldranix Test Gain");
    ASSERT_TRUE (folder.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root)));

    AudioDoctorContent reopened (temp.folder);
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (reopened, folder, error)) << error;
    // The notes follow the opening message after " | " and are separated from each other by " ; ".
    // The source name kick.wav is still readable in the bad entry and is quoted.
    EXPECT_EQ (reopened.getStatusText(), "Opened Audio Doctor project: Mix.clz | Audio file entry "
                                             + juce::String (dryEntry)
                                             + " (kick.wav) names no source slot: left out ; Plugin A entry is not "
                                               "an object: left out; WET A is kept");
    const auto& opened = reopened.getState();
    EXPECT_EQ (opened.getSource (dryA), nullptr);
    ASSERT_NE (opened.getSource (dryB), nullptr);
    EXPECT_EQ (opened.getSource (dryB)->name, "snare.wav");
    EXPECT_FALSE (opened.hostedPlugins[0].loaded);
    // Without its plug-in the WET no longer counts as rendered, yet its audio stays in the slot.
    EXPECT_FALSE (opened.rendered[0]);
    ASSERT_NE (opened.getSource (wetA), nullptr) << "kept, as for a missing bundle";
    const auto wetSamples = opened.getSource (wetA)->buffer.getNumSamples();

    // Saved again and opened: the WET's audio is in the project.
    veldranix::audio_doctor::test::saveProjectAndWait (reopened, temp.folder.getChildFile ("Again"));
    // A third workspace reads the second save. The WET has to come back with the same length
    // although the project it came from had no usable plug-in entry.
    AudioDoctorContent again (temp.folder);
    ASSERT_TRUE (
        veldranix::audio_doctor::test::openProjectAndWait (again, temp.folder.getChildFile ("Again.clz"), error))
        << error;
    ASSERT_NE (again.getState().getSource (wetA), nullptr) << again.getStatusText();
    EXPECT_EQ (again.getState().getSource (wetA)->buffer.getNumSamples(), wetSamples);
}
