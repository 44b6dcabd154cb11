#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobThesisFigures.h"
#include "audio_doctor/jobs/JobThesisStep.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/figures/FigureKind.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
juce::var json (const juce::String& text)
{
    if (text.startsWithChar ('"'))
        return text.unquoted();
    const auto value = juce::JSON::parse (text);
    EXPECT_FALSE (value.isVoid()) << text;
    return value;
}

juce::StringArray requestNames (const juce::String& jobText)
{
    juce::StringArray names;
    for (const auto& request : readThesisFigureRequests (json (jobText)))
        names.add (request.isObject() ? jobJsonString (request, "template", "?") : request.toString());
    return names;
}

/** Begins a job of one thesis request (its JSON text) beside the other root keys given. */
void beginThesisJob (AudioDoctorJobRunner& runner, const juce::String& request, const juce::String& otherKeys = {})
{
    const auto text =
        "{" + (otherKeys.isNotEmpty() ? otherKeys + ", " : juce::String()) + "\"thesisFigures\": [" + request + "]}";
    runner.beginJob (json (text), juce::File ("/tmp/job.json"), {});
}

/** Begins a job of one thesis request beside the other root keys given, which name its sources, and loads them (the
    test fails when they do not load). */
void loadThesisJob (AudioDoctorJobRunner& runner, const juce::String& request, const juce::String& otherKeys)
{
    beginThesisJob (runner, request, otherKeys);
    ASSERT_TRUE (runner.loadSources()) << runner.getError();
}

/** A job's "displaySlots" member naming the three slots in order. */
juce::String displaySlotsMember (const std::array<juce::String, 3>& slots)
{
    return "\"displaySlots\": [\"" + slots[0] + "\", \"" + slots[1] + "\", \"" + slots[2] + "\"]";
}

/** The quick generated source of jobs whose audio a test does not look at. */
const juce::String quickSource (R"("generateSignal": {"seconds": 0.1})");

/** The job's first thesis request as the runner read it (a job without one fails the test). */
const JobThesisRequest& firstRequest (const AudioDoctorJobRunner& runner)
{
    return runner.getParsedJob().thesisRequests.at (0);
}

/** The snapshot of the job's first thesis request, as the thesis step takes it before its variants. */
FigureSnapshot firstThesisSnapshot (const AudioDoctorJobRunner& runner)
{
    const auto& request = firstRequest (runner);
    return JobThesisStep::snapshotFor (runner.getParsedJob(), runner.figureSources(), request,
                                       thesisTemplateForName (request.name));
}
} // namespace

TEST (JobThesisFigures, RequestsComeFromTheFirstGivenPlace)
{
    struct Case
    {
        const char* job;
        juce::StringArray names;
    };
    const Case cases[] = {
        { R"({})", {} },
        { R"({"thesisFigures": "cst"})", { "cst" } },
        { R"({"thesisFigures": ["cst", {"template": "group"}, 5]})", { "cst", "group", "5" } },
        { R"({"thesisFigures": 7, "export": {"thesisFigures": ["cst"]}})", {} },
        { R"({"thesisFigures": null, "thesisFigure": "group", "export": {"thesisFigures": ["cst"]}})", { "group" } },
        { R"({"thesisFigures": null, "export": {"thesisFigure": {"template": "reverb"}}})", { "reverb" } },
        { R"({"export": {"thesisFigures": ["a", "b"], "thesisFigure": "c"}})", { "a", "b" } },
        { R"({"export": [1, 2]})", {} },
        { R"([1, 2])", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (requestNames (c.job), c.names) << c.job;
}

TEST (JobThesisFigures, CameraVariantsAreTrimmedAndKeptOnce)
{
    EXPECT_EQ (readCameraVariants (json (R"({"cameras": "front_high"})")), juce::StringArray { "" });
    EXPECT_EQ (readCameraVariants (json (R"({})")), juce::StringArray { "" });
    EXPECT_EQ (readCameraVariants (json (R"({"cameras": [" front_high ", "front_high", "FRONT_HIGH", "", 3]})")),
               (juce::StringArray { "front_high", "FRONT_HIGH", "3" }));
    EXPECT_EQ (readCameraVariants (json (R"({"terrainCameras": ["side_low"]})")), juce::StringArray { "side_low" });
    EXPECT_EQ (readCameraVariants (json (R"({"cameras": null, "terrainCameras": ["side_low"]})")),
               juce::StringArray { "side_low" });
    EXPECT_EQ (readCameraVariants (json (R"({"cameras": [], "terrainCameras": ["side_low"]})")),
               juce::StringArray { "" });
}

TEST (JobThesisFigures, TimeVariants)
{
    struct Case
    {
        const char* request;
        std::vector<std::pair<bool, bool>> variants;
    }; // (isSet, isReversed)
    const Case cases[] = {
        { R"({})", { { false, false } } },
        { R"({"timeReversedVariants": ["auto"]})", { { true, false }, { true, true } } },
        { R"({"timeReversedVariants": ["flip", "normal", "flip"]})",
          { { true, true }, { true, false }, { true, true } } },
        { R"({"timeReversedVariants": [" Reversed ", "forward", true, 0, "yes", "nonsense"]})",
          { { true, true }, { true, false }, { true, true }, { true, false }, { true, true }, { true, false } } },
        { R"({"reverseTimeVariants": ["flip_time"]})", { { true, true } } },
        { R"({"timeReversedVariants": "auto"})", { { false, false } } },
        { R"({"terrainTimeReversed": "AUTO"})", { { true, false }, { true, true } } },
        { R"({"timeReversed": " auto "})", { { true, false }, { true, true } } },
        { R"({"terrainTimeReversed": true})", { { false, false } } },
        { R"({"timeReversedVariants": [], "terrainTimeReversed": "auto"})", { { true, false }, { true, true } } },
    };

    for (const auto& c : cases)
    {
        const auto variants = readTimeReversedVariants (json (c.request));
        std::vector<std::pair<bool, bool>> got;
        for (const auto& v : variants)
            got.emplace_back (v.isSet, v.isReversed);
        EXPECT_EQ (got, c.variants) << c.request;
    }
}

TEST (JobThesisFigures, WindowVariants)
{
    {
        const auto v = readWindowVariants (json (R"({})"));
        ASSERT_EQ (v.size(), 1u);
        EXPECT_FALSE (v[0].isSet);
        EXPECT_EQ (v[0].timeWindow, full);
        EXPECT_EQ (v[0].windowStartSeconds, -1.0f);
    }
    {
        const auto v = readWindowVariants (json (
            R"({"windows": [{"name": "Early Part", "start": 0.25, "end": 1.5},
                            "Tail", {"window": "attack", "startSeconds": 1, "start": 2, "timePosition": 0.5},
                            {"start": 1, "end": 0.5}]})"));
        ASSERT_EQ (v.size(), 4u);
        EXPECT_TRUE (v[0].isSet);
        EXPECT_EQ (v[0].variantName, "early_part");
        EXPECT_EQ (v[0].timeWindow, full);
        EXPECT_EQ (v[0].windowStartSeconds, 0.25f);
        EXPECT_EQ (v[0].windowEndSeconds, 1.5f);
        EXPECT_EQ (v[0].timePositionSeconds, -1.0f);

        EXPECT_EQ (v[1].variantName, "tail");
        EXPECT_EQ (v[1].timeWindow, tail);

        EXPECT_EQ (v[2].variantName, "attack");
        EXPECT_EQ (v[2].timeWindow, attack);
        EXPECT_EQ (v[2].windowStartSeconds, 2.0f); // "start" wins over "startSeconds"
        EXPECT_EQ (v[2].timePositionSeconds, 0.5f);

        EXPECT_EQ (v[3].variantName, "custom");
        EXPECT_EQ (v[3].timeWindow, full);
    }
    {
        const auto v = readWindowVariants (json (R"({"windows": "tail", "spatialWindows": ["body"]})"));
        ASSERT_EQ (v.size(), 1u);
        EXPECT_FALSE (v[0].isSet);
    }
}

TEST (JobThesisFigures, SecondsTokens)
{
    struct Case
    {
        float seconds;
        const char* token;
    };
    const Case cases[] = { { 0.25f, "0p25" },  { 1.5f, "1p50" },   { 10.0f, "10p00" },    { 0.0f, "0p00" },
                           { 0.125f, "0p13" }, { 2.999f, "3p00" }, { 123.456f, "123p46" } };
    for (const auto& c : cases)
        EXPECT_EQ (secondsToken (c.seconds), c.token) << c.seconds;
}

// A thesis figure draws the sources its request names, each at the position it names it, and nothing beside them: the
// positions it does not name stay empty. A request that names no source shows the job's display slots. A source that
// two positions hold is drawn once, where the request names it (the first such), else at its first position.
TEST (JobThesisFigures, DisplaySlotsOfARequest)
{
    struct Case
    {
        const char* request;
        std::array<juce::String, 3> positions, drawn;
    };
    const Case cases[] = {
        { R"({})", { "dryA", "dryB", "wetC" }, { "dryA", "dryB", "wetC" } },
        { R"("cst")", { "dryA", "dryB", "wetC" }, { "dryA", "dryB", "wetC" } },
        { R"({"sources": ["wet b", "PluginA"]})", { "wetB", "wetA", "" }, { "wetB", "wetA", "" } },
        { R"({"sources": ["dryB", "dryA"]})", { "dryB", "dryA", "" }, { "dryB", "dryA", "" } },
        { R"({"source2": "dryC"})", { "", "dryC", "" }, { "", "dryC", "" } },
        { R"({"sources": ["dryA", "dryA", "wetB"]})", { "dryA", "dryA", "wetB" }, { "dryA", "", "wetB" } },
        { R"({"sources": ["dryB"], "source1": "wetC"})", { "dryB", "", "" }, { "dryB", "", "" } },
        { R"({"sources": {"a": "dryB"}, "source1": "wetC"})", { "wetC", "", "" }, { "wetC", "", "" } },
        { R"({"sources": {"source2": "dry c", "b": "wetA"}})", { "", "dryC", "" }, { "", "dryC", "" } },
        { R"({"slots": ["nothing", "dry"]})", { "", "dryA", "" }, { "", "dryA", "" } },
        { R"({"source3": "Plugin-B"})", { "", "", "wetB" }, { "", "", "wetB" } },
        { R"({"sources": ["nothing"]})", { "dryA", "dryB", "wetC" }, { "dryA", "dryB", "wetC" } },
        { R"({"sources": ["wetA", "wetB", "dryC", "dryA"]})", { "wetA", "wetB", "dryC" }, { "wetA", "wetB", "dryC" } },
    };

    for (const auto& c : cases)
    {
        AudioDoctorJobRunner runner;
        loadThesisJob (runner, c.request, quickSource + R"(, "displaySlots": ["dryA", "dryB", "wetC"])");
        const auto& choices = firstRequest (runner).displaySlots;
        const auto positions = thesisDisplaySlotsOver (choices, runner.getDisplaySlots());
        const auto drawn = thesisDrawnSlots (positions, choices);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (positions[i], c.positions[i]) << c.request << " position " << i + 1;
            EXPECT_EQ (drawn[i], c.drawn[i]) << c.request << " position " << i + 1;
        }
    }
}

// The notes of a thesis figure say why it does not draw a source one of its positions holds or its request names,
// the job's display slots included.
TEST (JobThesisFigures, NotesSayWhyANamedSourceIsNotDrawn)
{
    Asset audio;

    struct Case
    {
        const char* request;
        std::array<juce::String, 3> jobSlots;
        std::array<bool, 3> drawnWithAudio;
        const char* notes;
    };
    const Case cases[] = {
        { R"({"sources": ["dryA", "wetC"]})",
          { "dryA", "dryB", "dryC" },
          { true, false, false },
          "Not drawn, the slot holds no audio: WET C." },
        { R"("cst")",
          { "dryA", "wetA", "wetB" },
          { true, false, false },
          "Not drawn, the job's display slot holds no audio: WET A, WET B." },
        { R"({"source1": "dryB"})", { "dryA", "wetA", "wetB" }, { true, false, false }, "" },
        { R"({"sources": ["dryA", "wetC", "dryA"]})",
          { "dryA", "dryB", "dryC" },
          { true, false, false },
          "Asked for twice, drawn once: DRY A. Not drawn, the slot holds no audio: WET C." },
        { R"({"sources": ["dryA", "nothing", "dryB", "wet c", "dryB", "elsewhere"]})",
          { "dryA", "wetA", "dryC" },
          { true, true, true },
          "Not a source slot: nothing. A figure has three positions; not drawn: WET C, DRY B, elsewhere." },
        { R"("cst")",
          { "dryA", "dryB", "dryA" },
          { true, true, false },
          "DRY A is drawn at position 1 only; position 3 is left empty." },
        { R"({"source2": "dryA"})", { "dryA", "dryB", "dryC" }, { false, true, false }, "" },
        { R"({"source1": "dryA"})", { "dryA", "dryB", "dryC" }, { true, true, true }, "" },
        { R"({"sources": ["nothing"]})",
          { "dryA", "dryB", "dryC" },
          { true, true, true },
          "Not a source slot: nothing. The job's display slots are shown." },
    };

    for (const auto& c : cases)
    {
        AudioDoctorJobRunner runner;
        loadThesisJob (runner, c.request, quickSource + ", " + displaySlotsMember (c.jobSlots));
        const auto& request = firstRequest (runner);
        const auto positions = thesisDisplaySlotsOver (request.displaySlots, runner.getDisplaySlots());

        FigureSnapshot snapshot;
        for (size_t i = 0; i < 3; ++i)
            snapshot.displayAssets[i] = c.drawnWithAudio[i] ? &audio : nullptr;
        EXPECT_EQ (thesisSourceNotes (request.displaySlots, positions, request, snapshot), c.notes) << c.request;
    }
}

TEST (JobThesisFigures, FileNames)
{
    FigureSnapshot terrain;
    terrain.kind = spatialEnergyTerrain;
    terrain.terrainCamera = sideLow;
    terrain.terrainTimeReversed = true;

    FigureSnapshot impression;
    impression.kind = spatialImpression;
    impression.terrainCamera = frontHigh;

    FigureSnapshot window = impression;
    window.windowStartSeconds = 0.25f;
    window.windowEndSeconds = 1.5f;

    FigureSnapshot position = impression;
    position.timePositionSeconds = 0.5f;

    FigureSnapshot tailWindow = impression;
    tailWindow.timeWindow = tail;
    tailWindow.windowStartSeconds = 1.0f; // not before the end: no custom window
    tailWindow.windowEndSeconds = 0.5f;

    const FigureSnapshot plain;
    const juce::String longTitle (juce::String::repeatedString ("abcdefghij", 7)); // 70 characters

    struct Case
    {
        juce::String session;
        int index;
        juce::String request;
        juce::String key;
        const FigureSnapshot* snapshot;
        juce::String preset;
        juce::String name;
    };
    const Case cases[] = {
        { "mix.final", 1, "\"cst\"", "cst_spectrogram", &plain, "ui_dark",
          "mix.final_thesis_01_cst_spectrogram_ui_dark" },
        { "s", 123, "{}", "x", &plain, "academic", "s_thesis_123_x_academic" },
        { "s", 9, "{}", "spatial_heatmap", &terrain, "ui_light",
          "s_thesis_09_spatial_heatmap_side_low_flip_time_ui_light" },
        { "s", 2, "{}", "spatial_impression", &window, "ui_dark",
          "s_thesis_02_spatial_impression_front_high_window_0p25-1p50_ui_dark" },
        { "s", 2, "{}", "spatial_impression", &position, "ui_dark",
          "s_thesis_02_spatial_impression_front_high_time_0p50_ui_dark" },
        { "s", 2, "{}", "spatial_impression", &tailWindow, "ui_dark",
          "s_thesis_02_spatial_impression_front_high_tail_ui_dark" },
        { "take 1/a:b", 4, R"({"title": "My \"Best\" Figure"})", "harmonic_fusion", &plain, "ui_dark",
          "take_1_a_b_thesis_04_harmonic_fusion_ui_dark_My_Best_Figure" },
        { "s", 1, "{\"title\": \"" + longTitle + "\"}", "k", &plain, "p",
          "s_thesis_01_k_p_" + longTitle.substring (0, 48) },
        { "s", 1, R"({"title": ""})", "k", &plain, "p", "s_thesis_01_k_p" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (thesisFigureFileName (c.session, c.index, json (c.request), c.key, *c.snapshot, c.preset), c.name);
}

TEST (JobThesisFigures, NameCollisionSearchAlwaysEnds)
{
    const FigureSnapshot plain;
    const juce::var request ("cst");

    // A session id long enough for the 160-character cut to remove the index from the name.
    for (const auto& session : { juce::String::repeatedString ("s", 152), juce::String::repeatedString ("s", 300),
                                 juce::String::repeatedString ("s", 158), juce::String ("short") })
    {
        juce::StringArray used;
        int index = 1;
        for (int figure = 0; figure < 12; ++figure)
        {
            const auto name =
                uniqueThesisFigureName (session, index, request, "cst_spectrogram", plain, "ui_dark", used);
            EXPECT_FALSE (used.contains (name)) << session.length();
            EXPECT_LE (name.length(), 160);
            EXPECT_EQ (name, sanitiseFileName (name, jobFileNameLength));
            used.add (name);
            ++index;
        }
        EXPECT_EQ (index, 13); // no figure had to skip an index
    }

    // An already used name raises the index until the name is new.
    juce::StringArray used { "s_thesis_01_k_p", "s_thesis_02_k_p" };
    int index = 1;
    EXPECT_EQ (uniqueThesisFigureName ("s", index, juce::var ("k"), "k", plain, "p", used), "s_thesis_03_k_p");
    EXPECT_EQ (index, 3);
}

TEST (JobThesisFigures, SourcesOfAnEntry)
{
    AudioDoctorJobRunner runner;
    loadThesisJob (runner, R"("cst")", R"("sources": {"dryA": {"generateSignal": {"type": "sine", "seconds": 0.5}}})");
    const auto* dry = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
    ASSERT_NE (dry, nullptr);

    const auto sources = thesisSourcesToVar ({ juce::String ("dryA"), juce::String ("wetA"), juce::String ("wetB") },
                                             { dry, nullptr, nullptr });
    ASSERT_EQ (sources.size(), 3);

    const auto first = sources[0];
    EXPECT_EQ ((int) first["slot"], 1);
    EXPECT_EQ (first["source"].toString(), "dryA");
    EXPECT_EQ (first["label"].toString(), "DRY A");
    EXPECT_TRUE ((bool) first["hasAsset"]);
    EXPECT_EQ (first["assetName"].toString(), dry->name);
    EXPECT_EQ (first["sourceType"].toString(), "generated");
    EXPECT_EQ (first["sourcePath"].toString(), dry->sourcePath);
    EXPECT_EQ (first["sourceHash"].toString(), signalSpecHashId (dry->generatedSignalSpec));
    EXPECT_TRUE (first["sourceHash"].toString().startsWith ("generated-fnv1a64:"));

    const auto third = sources[2];
    EXPECT_EQ ((int) third["slot"], 3);
    EXPECT_EQ (third["source"].toString(), "wetB");
    EXPECT_FALSE ((bool) third["hasAsset"]);
    EXPECT_FALSE (third.hasProperty ("assetName"));
    EXPECT_FALSE (third.hasProperty ("sourceHash"));
}

TEST (JobThesisFigures, SharedScaleRangeWidensOverValidHeatmaps)
{
    Asset a, b, invalid;
    a.spatialHeatmap.valid = true;
    a.spatialHeatmap.floorDb = -70.0f;
    a.spatialHeatmap.ceilingDb = -10.0f;
    b.spatialHeatmap.valid = true;
    b.spatialHeatmap.floorDb = -90.0f;
    b.spatialHeatmap.ceilingDb = -20.0f;
    invalid.spatialHeatmap.floorDb = -200.0f;

    FigureSnapshot snapshot;
    juce::DynamicObject entry;
    addThesisScaleRange (snapshot, entry, nullptr);
    addThesisScaleRange (snapshot, entry, &invalid);
    EXPECT_FALSE (entry.hasProperty ("scaleMinDb"));

    addThesisScaleRange (snapshot, entry, &a);
    addThesisScaleRange (snapshot, entry, &b);
    EXPECT_EQ ((double) entry.getProperty ("scaleMinDb"), -90.0);
    EXPECT_EQ ((double) entry.getProperty ("scaleMaxDb"), -10.0);

    snapshot.sharedScale = false;
    juce::DynamicObject off;
    addThesisScaleRange (snapshot, off, &a);
    EXPECT_FALSE (off.hasProperty ("scaleMinDb"));
    EXPECT_FALSE (off.hasProperty ("scaleMaxDb"));
}

// Every Layer Fit view draws under the one template key "layer_fit_fusion"; the request's name decides which view
// the figure shows, so a "critical_band_crystal" thesis figure is the crystal and not the band terrain.
TEST (JobThesisFigures, LayerFitRequestsDrawTheViewTheirNameAsksFor)
{
    struct Case
    {
        const char* request;
        const char* figureType;
        int bandCount;
    };
    const LayerFitSettings defaults;
    const Case cases[] = {
        { R"("critical_band_crystal")", "critical_band_crystal", 24 },
        { R"({"template": "Critical Band Crystal"})", "critical_band_crystal", 24 },
        { R"({"template": "critical-band-crystal", "layerFitFusion": {"figureType": "terrain"}})",
          "critical_band_crystal", 24 },
        { R"("dodecahedron")", "dodecahedron_crystal", 24 },
        { R"("critical_band_terrain")", "critical_band_terrain", defaults.criticalBandCount },
        { R"("time-frequency terrain")", "terrain", defaults.criticalBandCount },
        { R"("layer_fit_fusion")", "critical_band_terrain", defaults.criticalBandCount },
        { R"({"template": "layer_fit", "layerFitFusion": {"figureType": "spatial_image"}})", "spatial_image",
          defaults.criticalBandCount },
    };

    for (const auto& c : cases)
    {
        AudioDoctorJobRunner runner;
        beginThesisJob (runner, c.request);
        const auto snapshot = firstThesisSnapshot (runner);

        EXPECT_EQ (snapshot.kind, layerFitFusion) << c.request;
        EXPECT_EQ (snapshot.layerFit.figureType, c.figureType) << c.request;
        EXPECT_EQ (snapshot.layerFitFigure, c.figureType) << c.request;
        EXPECT_EQ (snapshot.layerFit.criticalBandCount, c.bandCount) << c.request;
    }

    // a name that is no Layer Fit view keeps the job's own figure type
    AudioDoctorJobRunner runner;
    beginThesisJob (runner, R"("cst")", R"("layerFitFusion": {"figureType": "spatial_image"})");
    ASSERT_EQ (thesisTemplateForName (firstRequest (runner).name), thesisTemplateForName ("cst"));
    const auto cst = firstThesisSnapshot (runner);
    EXPECT_EQ (cst.kind, cstSpectrogram);
    EXPECT_EQ (cst.layerFit.figureType, "spatial_image");
}

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureTextLog.h"

namespace
{
// Pixels of the picture within a small distance of the colour (each of R, G and B).
int pixelsNear (const juce::Image& image, juce::Colour colour)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    auto count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);

            if (std::abs ((int) c.getRed() - (int) colour.getRed()) <= 6
                && std::abs ((int) c.getGreen() - (int) colour.getGreen()) <= 6
                && std::abs ((int) c.getBlue() - (int) colour.getBlue()) <= 6)
                ++count;
        }

    return count;
}

/** A job's sources: DRY A the CST event, and each plug-in slot named renders it through the gain plug-in at the given
    gain into its WET (without a tail, so each WET is the event at that gain). */
juce::String eventSources (const std::vector<std::pair<juce::String, float>>& pluginGains,
                           const juce::String& otherSources = {})
{
    auto keys = juce::String (R"("sources": {"dryA": {"generateSignal": {"type": "cst_event", "seconds": 1}})")
                + otherSources + "}" + R"(, "render": {"tailSeconds": 0})";
    for (const auto& [plugin, gain] : pluginGains)
        keys << ", \"" << plugin << "\": {\"path\": " << juce::JSON::toString (juce::var (VELDRANIX_TEST_GAIN_VST3))
             << ", \"params\": [{\"name\": \"Gain\", \"value\": "
             << juce::String ((juce::Decibels::gainToDecibels (gain) + 24.0f) / 48.0f) << "}]}";
    return keys;
}

/** Loads a job's sources and renders its plug-in slots (the test fails when either step fails). */
void loadAndRender (AudioDoctorJobRunner& runner, const juce::String& request, const juce::String& otherKeys)
{
    loadThesisJob (runner, request, otherKeys);
    ASSERT_TRUE (runner.loadPlugins()) << runner.getError();
}
} // namespace

// A thesis figure whose request names two sources draws two: the ducking figure of "sources": ["dryA", "wetB"] over
// the display slots DRY A, WET A, WET B has no curve or legend row in the third series colour, WET B has one metric
// row, and the plug-in B legend takes the colour of WET B's curve.
namespace
{
/** Renders the first thesis figure of the runner's job in print (into the text log the caller keeps) and writes it to
    the legibility samples. */
juce::Image printFirstThesisFigure (const AudioDoctorJobRunner& runner, const juce::String& name)
{
    auto snapshot = firstThesisSnapshot (runner);
    snapshot.forPrint = true;

    juce::Image image;
    renderFigureImage (image, snapshot, FigureStyle::light, 1800, 1050);

    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("legibility");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + "_1800x1050.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}
} // namespace

// A figure draws the sources its request names and nothing else: a ducking figure that names the drums and their WET
// leaves out the job's third display slot (an unrelated harmonic tone, which would read as a +55 dB "delta" against the
// drums), in its curves, legend and metric strip alike; one that names a single position draws that one.
TEST (JobThesisFigures, AFigureDrawsOnlyTheSourcesItNames)
{
    struct Case
    {
        const char* request;
        std::array<bool, 3> drawn;
        std::vector<const char*> labels, absent;
    };
    const Case cases[] = {
        { R"({"template": "dynamics_apparent_ducking", "sources": ["dryA", "wetA"]})",
          { true, true, false },
          { "DRY A", "WET A" },
          { "DRY B" } },
        { R"({"template": "dynamics_apparent_ducking", "source2": "wetA"})",
          { false, true, false },
          { "WET A" },
          { "DRY A", "DRY B" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        AudioDoctorJobRunner runner;
        loadAndRender (runner, c.request,
                       eventSources ({ { "pluginA", 0.7f } },
                                     R"(, "dryB": {"generateSignal": {"type": "harmonic", "seconds": 1}})")
                           + R"(, "displaySlots": ["dryA", "wetA", "dryB"])");
        ASSERT_NE (runner.getAsset (AudioDoctorJobRunner::dryBIndex), nullptr);

        const auto snapshot = firstThesisSnapshot (runner);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (snapshot.displayAssets[i] != nullptr, c.drawn[i]) << "position " << i + 1;

        FigureTextLog log;
        const auto image =
            printFirstThesisFigure (runner, c.drawn[0] ? "thesis_ducking_two_named" : "thesis_ducking_source2_wetA");
        const auto& palette = FigurePalette::forStyle (FigureStyle::light);
        for (size_t i = 0; i < 3; ++i)
        {
            if (c.drawn[i])
                EXPECT_GT (pixelsNear (image, palette.series[i]), 500) << "position " << i + 1 << " is not drawn";
            else
                EXPECT_LT (pixelsNear (image, palette.series[i]), 20) << "position " << i + 1 << " is drawn";
        }

        const auto textsStartingWith = [&log] (const char* label)
        {
            return std::count_if (log.texts.begin(), log.texts.end(),
                                  [label] (const FigureTextEntry& t) { return t.text.startsWith (label); });
        };
        for (const auto* label : c.labels)
            EXPECT_EQ (textsStartingWith (label), 1) << label;
        for (const auto* label : c.absent)
            EXPECT_EQ (textsStartingWith (label), 0) << label;
    }
}

// A ducking figure whose only source is a WET says that it has no reference to measure the attenuation against.
TEST (JobThesisFigures, ADuckingFigureWithoutAReferenceSaysSo)
{
    // DRY A feeds the render but stands at no position: the first position holds WET A, the others empty slots.
    AudioDoctorJobRunner runner;
    loadAndRender (runner, R"({"template": "dynamics_apparent_ducking", "sources": ["wetA"]})",
                   eventSources ({ { "pluginA", 0.7f } }) + R"(, "displaySlots": ["dryA", "dryB", "dryC"])");

    FigureTextLog log;
    printFirstThesisFigure (runner, "thesis_ducking_only_wetA");

    juce::String strip;
    for (const auto& t : log.texts)
        strip << t.text << "\n";
    EXPECT_FALSE (strip.contains ("max 0.0 dB at 0.00 s")) << strip;
    EXPECT_TRUE (strip.contains ("no reference")) << strip;
}
