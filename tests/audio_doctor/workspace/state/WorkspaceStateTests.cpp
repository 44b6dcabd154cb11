// The rules of the Audio Doctor workspace, driven through its state without a window.

#include "tests/audio_doctor/workspace/WorkspaceTestAssets.h"

#include "audio_doctor/engine/WetComparison.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace veldranix::audio_doctor;
using veldranix::audio_doctor::test::makePlainAsset;

namespace
{
// The choice id of a source slot, as stored in stemIds and bounceId. The ids 1 and 2 are taken by
// Auto and Off, so a plain slot index can't be used there.
constexpr int slotId (int slot) { return sourceChoiceFirstSlotId + slot; }
} // namespace

TEST (WorkspaceState, ViewPredicates)
{
    struct Case
    {
        AnalysisView view;
        int figure;
        bool projection;
        bool spatial, layerFit, layerFitTime, terrain, timeFigure, playable;
    };

    using V = AnalysisView;
    // The 2.5D switch makes a terrain of the spectrogram and the reverb space only; spectrum and
    // dynamics ignore it. Of the Layer Fit figures, 3 to 5 are time figures and playable, while 1
    // and 2 are neither terrain nor playable although they still count as time figure views.
    const Case cases[] = {
        { V::spectrum, 1, true, false, false, false, false, false, false },
        { V::envelope, 1, false, false, false, false, false, false, false },
        { V::spectrogram, 1, false, false, false, false, false, true, false },
        { V::spectrogram, 1, true, false, false, false, true, true, false },
        { V::reverbSpace, 1, true, false, false, false, true, true, false },
        { V::dynamics, 1, true, false, false, false, false, false, false },
        { V::spatialImage, 1, false, true, false, false, false, true, true },
        { V::layerFitFusion, 1, false, false, true, false, false, true, false },
        { V::layerFitFusion, 2, true, false, true, false, false, true, false },
        { V::layerFitFusion, 3, false, false, true, true, false, true, true },
        { V::layerFitFusion, 4, false, false, true, true, false, true, true },
        { V::layerFitFusion, 5, false, false, true, true, false, true, true },
        { V::spectrum, 5, false, false, false, false, false, false, false }, // figure ignored outside Layer Fit
    };

    for (const auto& c : cases)
    {
        AudioDoctorWorkspaceState state;
        state.viewId = (int) c.view;
        state.figureId = c.figure;
        state.terrainProjectionEnabled = c.projection;
        SCOPED_TRACE (testing::Message() << "view " << (int) c.view << " figure " << c.figure << " 2.5D "
                                         << c.projection);

        EXPECT_EQ (state.isSpatialImageView(), c.spatial);
        EXPECT_EQ (state.isLayerFitView(), c.layerFit);
        EXPECT_EQ (state.isLayerFitTimeFigure(), c.layerFitTime);
        // These three have no columns of their own because view and figure number decide them. The
        // last row, spectrum with figure 5, checks that a figure number left over from Layer Fit
        // has no effect in another view.
        EXPECT_EQ (state.isLayerFitSpatialImage(), c.layerFit && c.figure == 3);
        EXPECT_EQ (state.isCriticalBandCrystal(), c.layerFit && c.figure == 4);
        EXPECT_EQ (state.isDodecahedronCrystal(), c.layerFit && c.figure == 5);
        EXPECT_EQ (state.isTerrainView(), c.terrain);
        EXPECT_EQ (state.isTimeFigureView(), c.timeFigure);
        EXPECT_EQ (state.isPlayableView(), c.playable);

        // Figure content needs a figure view and any loaded source, shown or not.
        EXPECT_FALSE (state.hasSpatialFigureContent());
        // WET C is not among the default display slots (DRY A, WET A, WET B), so this source is
        // loaded but hidden.
        state.sources[wetC] = makePlainAsset ("x");
        EXPECT_EQ (state.hasSpatialFigureContent(), c.terrain || c.spatial || c.layerFit);
    }
}

TEST (WorkspaceState, ViewTokenAndFigureKind)
{
    struct Case
    {
        int view;
        bool projection;
        int figure;
        const char* token;
        int kind;
        float timePosition; // what the snapshot carries with the playhead at 1.25 s
    };

    // Views are given as raw numbers here so that 0 and 42, which match no view, can be tried;
    // both fall back to the spectrum. All Layer Fit figures share one kind, so only the token
    // tells them apart. A time position of -1 means no playhead: 1.25 gets through for the spatial
    // image and for Layer Fit figures 3 to 5, the same views that isPlayableView accepts.
    const Case cases[] = {
        { 1, false, 1, "SpectrumOverlay", spectrumOverlay, -1.0f },
        { 1, true, 1, "SpectrumOverlay", spectrumOverlay, -1.0f },
        { 2, false, 1, "TransientEnvelope", transientEnvelope, -1.0f },
        { 3, false, 1, "GroupDelay", groupDelay, -1.0f },
        { 4, false, 1, "SpectrogramABC", spectrogramABC, -1.0f },
        { 4, true, 1, "SpectrogramABC2_5D", spatialEnergyTerrain, -1.0f },
        { 5, false, 1, "ReverbSpace", reverbSpace, -1.0f },
        { 5, true, 1, "ReverbSpace2_5D", spatialEnergyTerrain, -1.0f },
        { 6, true, 1, "DynamicsResponse", dynamicsResponse, -1.0f },
        { 7, false, 1, "SpatialImage", spatialImpression, 1.25f },
        { 8, false, 1, "LayerFitFusion", layerFitFusion, -1.0f },
        { 8, true, 2, "LayerFitFusion", layerFitFusion, -1.0f },
        { 8, false, 3, "LayerFitSpatialImage", layerFitFusion, 1.25f },
        { 8, false, 4, "CriticalBandCrystal", layerFitFusion, 1.25f },
        { 8, false, 5, "DodecahedronCrystal", layerFitFusion, 1.25f },
        { 8, false, 9, "LayerFitFusion", layerFitFusion, -1.0f },   // unknown figure: the terrain
        { 0, false, 1, "SpectrumOverlay", spectrumOverlay, -1.0f }, // nothing selected
        { 42, true, 1, "SpectrumOverlay", spectrumOverlay, -1.0f },
    };

    for (const auto& c : cases)
    {
        AudioDoctorWorkspaceState state;
        state.viewId = c.view;
        state.terrainProjectionEnabled = c.projection;
        state.figureId = c.figure;
        state.spatialTimePositionSeconds = 1.25f;
        SCOPED_TRACE (c.token);

        EXPECT_EQ (state.getViewToken(), c.token);
        EXPECT_EQ ((int) state.getFigureKind(), c.kind);

        const auto snapshot = state.buildFigureSnapshot();
        // The snapshot's title is the token and not a text for the reader, so a renamed token
        // changes both.
        EXPECT_EQ (snapshot.title, c.token);
        EXPECT_EQ (snapshot.kind, c.kind);
        EXPECT_FLOAT_EQ (snapshot.timePositionSeconds, c.timePosition);
        // Compared with the key function and not with a literal: the snapshot has to use the same
        // mapping as the rest of the state, also for the unknown figure 9.
        EXPECT_EQ (snapshot.layerFitFigure, AudioDoctorWorkspaceState::layerFitFigureKey (c.figure));
    }
}

TEST (WorkspaceState, ExportBaseNames)
{
    struct Case
    {
        const char* what;
        const char* displayPath; // asset at the first display position (nullptr: none)
        const char* displayName;
        const char* dryAPath; // asset in DRY A when the first position shows another slot
        const char* expectedName;
    };

    // A file path loses its folders, with either kind of slash, and its last extension only, so
    // "Snare take.2.flac" keeps the ".2". Colons and spaces become underscores, and a run such as
    // " / " becomes a single one, while "+" stays. Generated and mixed inputs have no folder to
    // drop and keep their whole text.
    const Case cases[] = {
        { "no source", nullptr, nullptr, nullptr, "NoDry" },
        { "file with a space", "/music/loops/Kick 01.wav", "Kick", nullptr, "Kick_01" },
        { "Windows path", "C:\\Takes\\Snare take.2.flac", "Snare", nullptr, "Snare_take.2" },
        { "generated source", "generated:sine:thesis_default", "Sine", nullptr, "generated_sine_thesis_default" },
        { "mixed render input", "mixed:dryA+dryB", "Mix", nullptr, "mixed_dryA+dryB" },
        { "no path: the name", "", "Pad / Low", nullptr, "Pad_Low" },
        { "first display empty", nullptr, nullptr, "/a/Bass DI.wav", "Bass_DI" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDoctorWorkspaceState state;
        // View and projection together give the token SpectrogramABC2_5D, which forms the middle
        // part of every expected name.
        state.viewId = (int) AnalysisView::spectrogram;
        state.terrainProjectionEnabled = true;

        if (c.displayPath != nullptr)
        {
            state.displaySlots[0] = wetB;
            state.sources[wetB] = makePlainAsset (c.displayName, c.displayPath);
            // DRY A is filled as well, so a name taken from it in place of the first display
            // position would read "Other" and fail.
            state.sources[dryA] = makePlainAsset ("Other", "/x/Other.wav");
        }
        else
        {
            state.displaySlots[0] = wetB; // empty: DRY A names the export
            if (c.dryAPath != nullptr)
                state.sources[dryA] = makePlainAsset ("Bass", c.dryAPath);
        }

        // The time stamp is handed in by the caller, so the expected name can be written out in
        // full.
        EXPECT_EQ (state.getExportBaseName ("20261214_140000"),
                   juce::String ("AUDIODOCTOR_") + c.expectedName + "_SpectrogramABC2_5D_20261214_140000");
    }
}

TEST (WorkspaceState, ButtonStateMatrix)
{
    struct Case
    {
        const char* what;
        bool dryA, dryB, wetA, pluginA, pluginC, busy;
        bool routeCFromDryB;
        WorkspaceButtonStates expected;
    };

    // Builds an expected row. Loading, generating, the three plug-in buttons and the export menu
    // depend on idle alone, so one flag sets them all and the rows spell out only what varies.
    auto states = [] (bool edit, bool bus, bool exportBundle, bool reset, std::array<bool, 3> show,
                      std::array<bool, 3> render, bool idle)
    {
        WorkspaceButtonStates s;
        s.loadDry = s.generate = idle;
        s.plugin = { idle, idle, idle };
        s.edit = edit;
        s.bus = bus;
        s.exportBundle = exportBundle;
        s.exportMenu = idle;
        s.reset = reset;
        s.show = show;
        s.render = render;
        return s;
    };

    // Editing needs a DRY, whereas a WET alone is enough for bus, export and reset; a loaded
    // plug-in alone already enables reset. Show follows the loaded plug-ins. Render also needs
    // audio in a DRY routed to that slot: with C fed from an empty DRY B it stays off although DRY
    // A is loaded. The busy row has every source and plug-in of the table loaded and still expects
    // everything off.
    const Case cases[] = {
        { "nothing", false, false, false, false, false, false, false,
          states (false, false, false, false, {}, {}, true) },
        { "plug-in only", false, false, false, true, false, false, false,
          states (false, false, false, true, { true, false, false }, {}, true) },
        { "DRY A", true, false, false, false, false, false, false, states (true, true, true, true, {}, {}, true) },
        { "WET only", false, false, true, false, false, false, false, states (false, true, false, true, {}, {}, true) },
        { "DRY A and plug-in A", true, false, false, true, false, false, false,
          states (true, true, true, true, { true, false, false }, { true, false, false }, true) },
        { "C routed from empty DRY B", true, false, false, false, true, false, true,
          states (true, true, true, true, { false, false, true }, { false, false, false }, true) },
        { "C routed from DRY B", false, true, false, false, true, false, true,
          states (true, true, true, true, { false, false, true }, { false, false, true }, true) },
        { "busy", true, true, true, true, true, true, false, states (false, false, false, false, {}, {}, false) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDoctorWorkspaceState state;
        if (c.dryA)
            state.sources[dryA] = makePlainAsset ("a");
        if (c.dryB)
            state.sources[dryB] = makePlainAsset ("b");
        if (c.wetA)
            state.sources[wetA] = makePlainAsset ("w");
        state.hostedPlugins[pluginA].loaded = c.pluginA;
        state.hostedPlugins[pluginC].loaded = c.pluginC;
        // The three flags stand for DRY A, B and C. Assigning all of them also removes the default
        // feed from DRY A, without which the row with the empty DRY B would prove nothing.
        if (c.routeCFromDryB)
            state.routing.routes[pluginC] = { false, true, false };
        state.renderBusy = c.busy;

        const auto s = state.computeButtonStates();
        EXPECT_EQ (s.loadDry, c.expected.loadDry);
        EXPECT_EQ (s.generate, c.expected.generate);
        EXPECT_EQ (s.edit, c.expected.edit);
        EXPECT_EQ (s.bus, c.expected.bus);
        EXPECT_EQ (s.exportBundle, c.expected.exportBundle);
        EXPECT_EQ (s.exportMenu, c.expected.exportMenu);
        EXPECT_EQ (s.reset, c.expected.reset);
        EXPECT_EQ (s.plugin, c.expected.plugin);
        EXPECT_EQ (s.show, c.expected.show);
        EXPECT_EQ (s.render, c.expected.render);
    }
}

TEST (WorkspaceState, PluginFigureInfoWithOutputGain)
{
    struct Case
    {
        int slot;
        double gainDb;
        bool rendered;
        bool gainRow;
        float position;
    };

    // The position is the gain's place in -24..+24 dB: 6 gives (6 + 24) / 48 = 0.625, and -30
    // falls below the range and is held at 0. A gain of 0.0004 dB counts as none and gets no row,
    // so the position in that case is not compared.
    const Case cases[] = {
        { 1, 6.0, true, true, 0.625f },
        { 1, 0.0004, true, false, 0.0f },
        { 1, -30.0, false, true, 0.0f },
        { 7, 6.0, true, true, 0.625f }, // outside 0..2 reads slot A, set up the same way here
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gainDb);
        AudioDoctorWorkspaceState state;
        // Repeats the fallback of getPluginFigureInfo, so for slot 7 the data is put where it will
        // be read, in slot A.
        const auto slot = (c.slot >= 0 && c.slot < 3) ? (size_t) c.slot : (size_t) 0;
        state.hostedPlugins[slot].loaded = true;
        state.hostedPlugins[slot].description.name = "Verb";
        state.hostedPlugins[slot].description.pluginFormatName = "VST3";
        state.outputGainDb[slot] = c.gainDb;
        state.rendered[slot] = c.rendered;
        state.renderLatencySamples[slot] = 128;
        state.renderTailSeconds[slot] = 2.5;

        const auto info = state.getPluginFigureInfo (c.slot);
        ASSERT_TRUE (info.loaded);
        EXPECT_EQ (info.name, "Verb");
        EXPECT_EQ (info.format, "VST3");
        // The record holds 128 samples and 2.5 s in every case, but both are reported as 0 until
        // the slot counts as rendered. The gain row does not wait for a render, as the -30 dB case
        // shows.
        EXPECT_EQ (info.latencySamples, c.rendered ? 128 : 0);
        EXPECT_DOUBLE_EQ (info.tailSeconds, c.rendered ? 2.5 : 0.0);
        ASSERT_EQ (info.parameters.size(), c.gainRow ? 1u : 0u);
        if (c.gainRow)
        {
            EXPECT_EQ (info.parameters[0].name, "OUTPUT GAIN");
            EXPECT_FLOAT_EQ (info.parameters[0].normalisedValue, c.position);
        }
    }

    AudioDoctorWorkspaceState empty;
    // Without a loaded plug-in the gain is not reported either, although it is set.
    empty.outputGainDb[0] = 6.0;
    EXPECT_FALSE (empty.getPluginFigureInfo (0).loaded);
    EXPECT_TRUE (empty.getPluginFigureInfo (0).parameters.empty());
}

TEST (WorkspaceState, StemAndBounceResolution)
{
    struct Case
    {
        const char* what;
        std::vector<int> loaded;
        std::array<int, 3> stems;
        int bounce;
        std::array<int, 3> expectedSlots; // -1: none
        std::array<const char*, 3> labels;
        int bounceSlot;
        const char* bounceLabel;
    };

    // Id 1 is Auto and 2 is Off; 0 is treated as Auto. Stems on Auto take the loaded sources in
    // slot order, each one once, so three of them with DRY A, DRY B and WET A loaded get one each,
    // and those left over resolve to none. An explicit choice keeps its slot and label even when
    // the slot is empty. An id that matches nothing, such as 150, reads DRY A.
    const Case cases[] = {
        { "defaults, DRY A only",
          { dryA },
          { 1, 1, 2 },
          1,
          { dryA, -1, -1 },
          { "DRY A", "Stem 2", "Stem 3" },
          -1,
          "Auto Bounce Selected Stems" },
        { "three on Auto",
          { dryA, dryB, wetA },
          { 1, 1, 1 },
          1,
          { dryA, dryB, wetA },
          { "DRY A", "DRY B", "WET A" },
          -1,
          "Auto Bounce Selected Stems" },
        { "nothing selected counts as Auto",
          { dryB, wetC },
          { 0, 0, 0 },
          0,
          { dryB, wetC, -1 },
          { "DRY B", "WET C", "Stem 3" },
          -1,
          "Auto Bounce Selected Stems" },
        { "explicit empty slot",
          { dryA },
          { slotId (wetB), 2, 2 },
          slotId (wetA),
          { wetB, -1, -1 },
          { "WET B", "Stem 2", "Stem 3" },
          wetA,
          "WET A" },
        { "unknown slot id reads DRY A",
          { dryA },
          { 150, 2, 2 },
          150,
          { dryA, -1, -1 },
          { "DRY A", "Stem 2", "Stem 3" },
          dryA,
          "DRY A" },
        { "Off bounce is the automatic bounce",
          { dryA, dryB },
          { 1, 1, 2 },
          2,
          { dryA, dryB, -1 },
          { "DRY A", "DRY B", "Stem 3" },
          -1,
          "Auto Bounce Selected Stems" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioDoctorWorkspaceState state;
        for (auto slot : c.loaded)
            state.sources[(size_t) slot] = makePlainAsset (sourceSlotLabel (slot));
        state.stemIds = c.stems;
        state.bounceId = c.bounce;

        const auto labels = state.getStemLabels();
        for (int n = 0; n < 3; ++n)
        {
            // Slot and asset are checked apart, because an explicitly chosen empty slot has a
            // number and a label but no audio.
            EXPECT_EQ (state.resolveStemSlot (n), c.expectedSlots[(size_t) n]) << n;
            // The table's -1 goes straight into getSource, which therefore has to take "none" as
            // an argument and agree with getStemAsset about it.
            EXPECT_EQ (state.getStemAsset (n), state.getSource (c.expectedSlots[(size_t) n])) << n;
            EXPECT_EQ (labels[(size_t) n], c.labels[(size_t) n]) << n;
        }
        // For the bounce, Off and Auto mean the same, so any case without a bounce slot must
        // report an automatic bounce.
        EXPECT_EQ (state.isAutoBounce(), c.bounceSlot < 0);
        EXPECT_EQ (state.getBounceAsset(), state.getSource (c.bounceSlot));
        EXPECT_EQ (state.getBounceLabel(), c.bounceLabel);

        // The figure is drawn from the snapshot, so it must carry the same stems, labels and
        // bounce as the getters; otherwise picture and controls would disagree.
        const auto snapshot = state.buildFigureSnapshot();
        EXPECT_EQ (snapshot.stemAssets, state.getStemAssets());
        EXPECT_EQ (snapshot.stemLabels, labels);
        EXPECT_EQ (snapshot.bounceAsset, state.getBounceAsset());
        EXPECT_EQ (snapshot.bounceLabel, c.bounceLabel);
        EXPECT_EQ (snapshot.autoBounce, c.bounceSlot < 0);
    }
}

TEST (WorkspaceState, AutoBounceSampleRateNote)
{
    const juce::String note ("Auto Bounce note: selected stems have different sample rates; analysis resamples "
                             "to the first valid stem sample rate before summing.");
    struct Case
    {
        double rateA, rateB;
        int bounce;
        bool withNote;
    };

    // Rates count as different from half a hertz apart: 48000.4 passes as equal to 48000, 48000.6
    // does not. The stems stay at their defaults, where Auto picks up DRY A and DRY B.
    const Case cases[] = {
        { 44100.0, 48000.0, 1, true },
        { 44100.0, 48000.0, 2, true },              // Off is the automatic bounce too
        { 44100.0, 48000.0, slotId (wetA), false }, // an explicit bounce carries no note
        { 48000.0, 48000.4, 1, false },             // within half a hertz
        { 48000.0, 48000.6, 1, true },
    };

    for (const auto& c : cases)
    {
        AudioDoctorWorkspaceState state;
        state.sources[dryA] = makePlainAsset ("a", {}, c.rateA);
        state.sources[dryB] = makePlainAsset ("b", {}, c.rateB);
        state.bounceId = c.bounce;
        EXPECT_EQ (state.getAutoBounceNote(), c.withNote ? note : juce::String()) << c.rateB << " " << c.bounce;
    }

    // An empty stem does not count.
    AudioDoctorWorkspaceState state;
    state.sources[dryA] = makePlainAsset ("a", {}, 44100.0);
    // The last argument is the length in samples. The rates differ as in the first case, but with
    // no samples in DRY B only one valid stem is left and there is nothing to resample.
    state.sources[dryB] = makePlainAsset ("b", {}, 48000.0, 0);
    EXPECT_TRUE (state.getAutoBounceNote().isEmpty());
}

TEST (WorkspaceState, LayerFitSettingsAndBandHighlight)
{
    // The two crystal figures force 24 Bark bands whatever the defaults are. The other figures are
    // compared with a default-built LayerFitSettings, so a changed default does not need a change
    // here.
    for (int figure = 1; figure <= 5; ++figure)
    {
        AudioDoctorWorkspaceState state;
        state.figureId = figure;
        const auto settings = state.getLayerFitSettings();
        const bool crystal = figure == 4 || figure == 5;
        const LayerFitSettings defaults;
        EXPECT_EQ (settings.figureType, AudioDoctorWorkspaceState::layerFitFigureKey (figure));
        EXPECT_EQ (settings.criticalBandCount, crystal ? 24 : defaults.criticalBandCount) << figure;
        EXPECT_EQ (settings.criticalBandScale, crystal ? juce::String ("bark_24") : defaults.criticalBandScale);
        EXPECT_EQ (settings.criticalBandMode, crystal ? juce::String ("bark_24") : defaults.criticalBandMode);
    }

    struct Case
    {
        int band;
        bool enabled;
        std::array<bool, 3> active; // low, mid, high
    };
    // Band 1 is no selection: the highlight is off, yet all three bands are marked active. Band 5
    // also has all three active but with the highlight on, so the enabled flag has to be read
    // together with the bands.
    const Case cases[] = {
        { 1, false, { true, true, true } },  { 2, true, { true, false, false } }, { 3, true, { false, true, false } },
        { 4, true, { false, false, true } }, { 5, true, { true, true, true } },
    };
    for (const auto& c : cases)
    {
        AudioDoctorWorkspaceState state;
        state.bandId = c.band;
        const auto highlight = state.buildFigureSnapshot().bandHighlight;
        EXPECT_EQ (highlight.enabled, c.enabled) << c.band;
        // An assertion that stops the test, because the loop below indexes three entries.
        ASSERT_EQ (highlight.bands.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (highlight.bands[i].active, c.active[i]) << c.band << " " << highlight.bands[i].band;
    }
}

TEST (WorkspaceState, SnapshotFieldsFromTheWorkspace)
{
    AudioDoctorWorkspaceState state;
    state.sources[dryA] = makePlainAsset ("Kick");
    state.sources[wetB] = makePlainAsset ("Kick (Verb)");
    state.displaySlots = { wetB, (SourceSlot) 9, dryC }; // an invalid display slot reads DRY A
    state.terrainCamera = sideHigh;
    state.terrainTimeReversed = true;
    state.dodecahedronCrystalYawRadians = 0.3f;
    state.dodecahedronCrystalPitchRadians = -0.2f;

    const auto snapshot = state.buildFigureSnapshot();
    EXPECT_EQ (snapshot.displayAssets[0], state.getSource (wetB));
    EXPECT_EQ (snapshot.displayAssets[1], state.getSource (dryA));
    // DRY C is a valid choice with nothing loaded: its asset is null while its label below is
    // still filled in. Code that reads the snapshot must not take a label as proof of audio.
    EXPECT_EQ (snapshot.displayAssets[2], nullptr);
    EXPECT_EQ (snapshot.displayLabels[0], "WET B");
    EXPECT_EQ (snapshot.displayLabels[1], "DRY A");
    EXPECT_EQ (snapshot.displayLabels[2], "DRY C");
    EXPECT_EQ (snapshot.terrainCamera, (int) sideHigh);
    EXPECT_TRUE (snapshot.terrainTimeReversed);
    EXPECT_FLOAT_EQ (snapshot.yaw, 0.3f);
    EXPECT_FLOAT_EQ (snapshot.pitch, -0.2f);
    EXPECT_EQ (snapshot.timeWindow, (int) full);
    EXPECT_TRUE (snapshot.processingNote.isEmpty());
    // With the full time window both bounds are -1, so they must not be read as seconds.
    EXPECT_FLOAT_EQ (snapshot.windowStartSeconds, -1.0f);
    EXPECT_FLOAT_EQ (snapshot.windowEndSeconds, -1.0f);
    EXPECT_TRUE (snapshot.sharedScale);

    // The line follows the display order and not the slot order, so WET B comes first. The empty
    // DRY C is left out.
    EXPECT_EQ (state.analysisSourceLine(), "WET B: Kick (Verb)    DRY A: Kick");
}

TEST (WorkspaceState, HeaderAndPluginLines)
{
    AudioDoctorWorkspaceState state;
    EXPECT_EQ (state.analysisSourceLine(), "Dry: none");
    EXPECT_EQ (state.pluginsLine(), "Plugins: none");

    // Setting the flag and the description is enough for both lines; no instance is needed. B is
    // skipped so that the gap between A and C is covered.
    for (auto slot : { pluginA, pluginC })
    {
        state.hostedPlugins[slot].loaded = true;
        state.hostedPlugins[slot].description.name = slot == pluginA ? "Verb" : "Gate";
        state.hostedPlugins[slot].description.pluginFormatName = "VST3";
    }
    // With no source loaded, "Dry: none" stays in front and the plug-ins follow it. The second
    // line uses the short letters in place of "Plugin A".
    EXPECT_EQ (state.analysisSourceLine(), "Dry: none    Plugin A: Verb (VST3)    Plugin C: Gate (VST3)");
    EXPECT_EQ (state.pluginsLine(), "Plugins: A Verb (VST3)    C Gate (VST3)");

    EXPECT_EQ (AudioDoctorWorkspaceState::analysisTitle (2),
               juce::String::fromUTF8 ("瞬态包络对比 / Transient Envelope"));
    // Id 8, Layer Fit in the token test above, has no title of its own in this function and gets
    // the spectrum title, as does 0.
    EXPECT_EQ (AudioDoctorWorkspaceState::analysisTitle (8), juce::String::fromUTF8 ("频谱对比 / Spectrum Overlay"));
    EXPECT_EQ (AudioDoctorWorkspaceState::analysisTitle (0), juce::String::fromUTF8 ("频谱对比 / Spectrum Overlay"));
}

TEST (WorkspaceState, WetComparisonsAgainstTheirReference)
{
    AudioDoctorWorkspaceState state;
    const int length = 32768;

    // A WET that is its DRY delayed by 48 samples (1 ms at 48 kHz).
    auto dry = makePlainAsset ("dry", {}, 48000.0, length);
    // A fixed seed gives the same noise in every run, so the share of good points counted below
    // does not vary.
    juce::Random random (7);
    // Noise has energy over the whole spectrum, which a delay measured per frequency needs; a
    // single tone would tell nothing away from its own pitch. The samples lie between -0.25 and
    // 0.25.
    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < 2; ++channel)
            dry->buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
    auto wet = makePlainAsset ("wet", {}, 48000.0, length);
    // The copy below leaves the first 48 samples alone, so they have to be silent beforehand. It
    // also stops 48 samples short of the source's end, as 48 + (length - 48) just fills the
    // buffer.
    wet->buffer.clear();
    for (int channel = 0; channel < 2; ++channel)
        wet->buffer.copyFrom (channel, 48, dry->buffer, channel, 0, length - 48);

    // The state owns the assets from here on and the local pointers are empty, so the audio has to
    // be complete before the move.
    state.sources[dryB] = std::move (dry);
    state.routing.routes[pluginA] = { false, true, false }; // A is fed from DRY B
    state.sources[wetA] = std::move (wet);

    // WET B has no reference at all (DRY A, which feeds it, is empty): it keeps its curve.
    state.sources[wetB] = makePlainAsset ("other", {}, 48000.0, length);
    // One made-up point serves as a marker: had the refresh compared or cleared this WET, the
    // point would be gone.
    state.sources[wetB]->groupDelay = { { 1000.0f, 3.0f } };

    state.refreshWetComparisons();

    const auto& curve = state.sources[wetA]->groupDelay;
    ASSERT_FALSE (curve.empty());
    // The delay is 48 / 48000 s, so the curve should read 1 ms. Only points between 200 Hz and 10
    // kHz are counted, and more than nine tenths of them must lie within 0.1 ms: of 100 points, at
    // least 91. Single stray values are allowed, since the curve is measured from noise.
    int near = 0, counted = 0;
    for (const auto& point : curve)
        if (point.x > 200.0f && point.x < 10000.0f)
        {
            ++counted;
            near += std::abs (point.y - 1.0f) < 0.1f ? 1 : 0;
        }
    // Without a point in the range the share below would say nothing about the delay.
    ASSERT_GT (counted, 0);
    EXPECT_GT (near, counted * 9 / 10);

    ASSERT_EQ (state.sources[wetB]->groupDelay.size(), 1u);
    EXPECT_FLOAT_EQ (state.sources[wetB]->groupDelay[0].y, 3.0f);
}

// Which asset a WET is compared with: its render reference, else the first DRY routed to its plug-in slot (DRY A
// when none is), even when that DRY is empty and a later one is not.
TEST (WorkspaceState, TheReferenceOfAWet)
{
    // The assets stay empty because only their addresses matter: the function picks a pointer and
    // needs no audio for it.
    Asset rendered, a, b, c;
    const std::array<const Asset*, 3> all { &a, &b, &c };
    // DRY B is missing while C is present, which separates "the first routed DRY" from "the first
    // routed DRY with audio". For the routes B and C the answer must be null and not C.
    const std::array<const Asset*, 3> withoutB { &a, nullptr, &c };
    const struct
    {
        const char* what;
        const Asset* renderReference;
        std::vector<SourceSlot> routed;
        std::array<const Asset*, 3> drys;
        const Asset* expected;
    } cases[] = {
        { "render reference first", &rendered, { dryB }, all, &rendered },
        { "first routed DRY", nullptr, { dryB, dryC }, all, &b },
        { "first routed DRY empty", nullptr, { dryB, dryC }, withoutB, nullptr },
        { "nothing routed: DRY A", nullptr, {}, all, &a },
        { "nothing routed, DRY A empty", nullptr, {}, { nullptr, &b, &c }, nullptr },
    };
    // Inside the loop c is the table row and hides the Asset of the same name, whose address is
    // already stored in the tables.
    for (const auto& c : cases)
        EXPECT_EQ (wetComparisonReference (c.renderReference, c.routed, c.drys), c.expected) << c.what;
}

namespace
{
// Counts the calls of the watch set in the next test. It sits outside the test because the lambda
// that increments it captures nothing.
std::atomic<int> comparisonsRun { 0 };
} // namespace

// A WET is compared again only when its reference changed (another asset, or other audio in it) or it changed
// itself: a change of another slot's route, or a refresh with nothing changed, compares nothing.
TEST (WorkspaceState, OnlyTheWetsWhoseReferenceChangedAreComparedAgain)
{
    // The watch is called with each comparison, so the counter shows work done that the resulting
    // curves alone would not reveal.
    setWetComparisonWatch ([] (const Asset&) { ++comparisonsRun; });
    // Makes two channels of one second of noise at 48 kHz. Different seeds give different audio,
    // and analyse runs last because it has to see the finished samples.
    const auto noise = [] (const juce::String& name, int seed)
    {
        auto asset = makePlainAsset (name, {}, 48000.0, 48000);
        juce::Random random (seed);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 48000; ++i)
                asset->buffer.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);
        asset->analyse();
        return asset;
    };

    AudioDoctorWorkspaceState state;
    state.sources[dryA] = noise ("a", 1);
    state.sources[dryB] = noise ("b", 2);
    state.sources[wetA] = noise ("wet a", 3);
    state.sources[wetB] = noise ("wet b", 4);
    // This gives WET A a render reference that is another object than DRY A with equal audio. WET
    // B gets none and depends on the routing, so the two cover both sources of a reference.
    state.renderReferences[pluginA] = std::make_unique<Asset> (*state.sources[dryA]); // a copy: the same audio

    // The counter is reset before the change and read after the refresh, so comparisons started by
    // the change itself, such as those in applyRouteChange, would be counted too.
    const auto runs = [&state] (auto change)
    {
        comparisonsRun = 0;
        change();
        state.refreshWetComparisons();
        return comparisonsRun.load();
    };
    EXPECT_EQ (runs ([] {}), 2) << "both WETs compared once";
    EXPECT_TRUE (state.isWetComparisonCurrent (pluginA));
    EXPECT_TRUE (state.isWetComparisonCurrent (pluginB));
    EXPECT_EQ (runs ([] {}), 0) << "nothing changed";
    // Slot C has no WET, and the references of A and B do not depend on its route, so nothing is
    // due.
    EXPECT_EQ (runs ([&] { state.applyRouteChange (pluginC, dryB, true); }), 0) << "another slot's route";

    // WET B follows its routed DRY; WET A keeps its render reference whatever the routing says.
    EXPECT_EQ (runs ([&] { state.routing.routes[pluginB] = { false, true, false }; }), 1);
    // With no render reference the answer is the routed DRY itself and not a copy, so the pointers
    // can be compared.
    EXPECT_EQ (state.getWetComparisonReference (pluginB), state.getSource (dryB));
    // From here on DRY B is routed to both slots. The analysis of DRY B in the next step still
    // costs one comparison only, because WET A goes on using its render reference.
    EXPECT_EQ (runs ([&] { state.routing.routes[pluginA] = { false, true, false }; }), 0);

    // New audio in the reference (an analysis of it), or in the WET itself.
    EXPECT_EQ (runs ([&] { state.sources[dryB]->analyse(); }), 1);
    // The WET is now another object at another address. Nothing is compared, so being current
    // depends on what the asset holds and not on its pointer; replacing an asset by its copy costs
    // nothing.
    EXPECT_EQ (runs ([&] { state.sources[wetA] = std::make_unique<Asset> (*state.sources[wetA]); }), 0)
        << "a copy holds the same audio and readings";
    // Analysing again marks the audio as new even though the samples are the same, and only WET A
    // is affected.
    EXPECT_EQ (runs ([&] { state.sources[wetA]->analyse(); }), 1);
    // The watch is not tied to this state object, so leaving it set would let it run on in later
    // tests of the same process.
    setWetComparisonWatch (nullptr);
}

TEST (WorkspaceState, TimelineLength)
{
    // At 1000 samples per second, 2.5 s is 2500 samples, which keeps the buffers small. The
    // callers give each heatmap 0.1 s less than the audio, so the result shows which of the two
    // lengths was used.
    auto withHeatmap = [] (double seconds, double heatmapSeconds, bool valid)
    {
        auto asset = makePlainAsset ("x", {}, 1000.0, (int) (seconds * 1000.0));
        asset->spatialHeatmap.valid = valid;
        asset->spatialHeatmap.durationSeconds = heatmapSeconds;
        return asset;
    };

    AudioDoctorWorkspaceState state;
    EXPECT_DOUBLE_EQ (state.getTimelineLengthSeconds(), 1.0); // never below 1 s

    state.sources[dryA] = withHeatmap (2.5, 2.4, true);
    state.sources[wetB] = withHeatmap (4.0, 3.9, true);
    state.sources[dryC] = withHeatmap (9.0, 8.9, true);       // not shown, not a stem by default
    EXPECT_DOUBLE_EQ (state.getTimelineLengthSeconds(), 4.0); // display assets DRY A, WET A, WET B

    // Auto passes over the empty DRY B and takes DRY C as the second stem, though it is not
    // displayed. The third stem is Off by default, so WET B does not count. The longer of 2.4 and
    // 8.9 wins.
    state.viewId = (int) AnalysisView::layerFitFusion; // stems DRY A and DRY C: heatmap lengths
    EXPECT_DOUBLE_EQ (state.getTimelineLengthSeconds(), 8.9);

    // A stem with an invalid heatmap drops out altogether: its 9.0 s of audio do not step in, and
    // DRY A's 2.4 s remain.
    state.sources[dryC]->spatialHeatmap.valid = false;
    EXPECT_DOUBLE_EQ (state.getTimelineLengthSeconds(), 2.4);

    // WET B is still no stem and comes in through the bounce alone, with its heatmap length: the
    // larger of 2.4 and 3.9.
    state.bounceId = sourceChoiceFirstSlotId + wetB; // an explicit bounce counts too
    EXPECT_DOUBLE_EQ (state.getTimelineLengthSeconds(), 3.9);
}
