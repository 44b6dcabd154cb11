// View options, export options and export settings read from a job.

#include "JobTestSupport.h"

#include "audio_doctor/export/FigureTimeWindow.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobExportSettings.h"
#include "audio_doctor/jobs/JobViewOptions.h"

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::jobtest;

namespace
{
// juce::JSON::parse gives a void value for malformed text, so a typo in a test's JSON shows up as
// default options and not as a parse error.
juce::var parse (const char* text) { return juce::JSON::parse (text); }

// Begins a job on construction, which is enough to read its options. Tests that look at assets or
// durations must call loadSources first. A fatal failure in there returns from the helper and not
// from the calling test.
struct Runner
{
    AudioDoctorJobRunner runner;
    explicit Runner (const juce::String& job)
    {
        runner.beginJob (juce::JSON::parse (job), juce::File ("/tmp/job.json"), {});
    }

    /** Loads the job's sources (the test fails when they do not load). */
    void loadSources() { ASSERT_TRUE (runner.loadSources()) << runner.getError(); }

    /** The job as the runner read it. */
    const AudioDoctorJob& job() const { return runner.getParsedJob(); }

    /** The first thesis request as the runner read it (a job without one fails the test). */
    const JobThesisRequest& firstRequest() const { return job().thesisRequests.at (0); }

    /** A view's snapshot, drawn from the runner's sources the way the export step draws it. */
    FigureSnapshot viewSnapshot (const juce::String& viewName) const
    {
        // Takes the job and the sources from the same runner, so display slots, stems and bounce
        // resolve against that job's own assets. It also works before loadSources, as long as the
        // test does not expect assets.
        return runner.figureSources().viewSnapshot (job(), viewName);
    }
};
} // namespace

// Slot names match regardless of case, spaces, hyphens and underscores. "plugin" is another word
// for wet, and a bare "dry" means dryA. Text that is no slot still yields a token, "Bounce Bus"
// becoming "bouncebus", while its label keeps the spelling it came with.
TEST (JobViewOptions, SlotTokens)
{
    struct Case
    {
        const char* text;
        const char* token;
        const char* label;
    };
    const Case cases[] = {
        { "DRY A", "dryA", "DRY A" },
        { "dry_a", "dryA", "DRY A" },
        { "dry", "dryA", "DRY A" },
        { " Plugin-A ", "wetA", "WET A" },
        { "plugin_b", "wetB", "WET B" },
        { "wetC", "wetC", "WET C" },
        { "DRY-C", "dryC", "DRY C" },
        { "Bounce Bus", "bouncebus", "Bounce Bus" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (normaliseSlotToken (c.text), c.token);
        EXPECT_EQ (slotTokenLabel (c.text), c.label);
    }
    // A non-empty token does not prove a slot, so this check is the one that tells them apart:
    // "wet d" has the right shape, but the letters end at C.
    EXPECT_TRUE (isSourceSlotKey ("WET b"));
    EXPECT_FALSE (isSourceSlotKey ("wet d"));
}

// Two rules of precedence: a value in the "export" object beats one at the job's root, and among
// several aliases in the same object the later one decides.
TEST (JobViewOptions, JobLevelOptionsExportBeatsRootAndLaterAliasesWin)
{
    // The two objects use different aliases here, which shows that the object is decided before
    // the alias: "front-low" wins from "export" although the root also sets a camera.
    EXPECT_EQ (readJobTerrainCamera (
                   parse ("{\"terrainCamera\": \"side high\", \"export\": {\"terrainView\": \"front-low\"}}")),
               frontLow);
    EXPECT_EQ (readJobTerrainCamera (parse ("{\"terrainView\": \"SideHigh\"}")), sideHigh);
    EXPECT_EQ (readJobTerrainCamera (parse ("{}")), diagonal);
    EXPECT_FALSE (readJobTimeReversed (parse ("{\"timeReversed\": true, \"terrainTimeReversed\": false}")));
    // Flags accept words as well as JSON booleans, and the sharedScale check below does the same
    // with the number 0.
    EXPECT_TRUE (readJobTimeReversed (parse ("{\"reverseTime\": \"yes\"}")));
    // Window names have synonyms: "Decay" reads as tail, and "middle" in the next check as body.
    EXPECT_EQ (readJobTimeWindow (parse ("{\"window\": \"onset\", \"export\": {\"spatialWindow\": \"Decay\"}}")), tail);
    EXPECT_EQ (readJobTimeWindow (parse ("{\"timeWindow\": \"middle\"}")), body);
    EXPECT_FLOAT_EQ (readJobTimePosition (parse ("{\"spatialTimePositionSeconds\": \"2.5\"}")), 2.5f);
    // -1 stands for "no position given". Zero cannot serve for that, because it is a valid
    // position at the start of the sound.
    EXPECT_FLOAT_EQ (readJobTimePosition (parse ("{}")), -1.0f);
    EXPECT_FLOAT_EQ (readJobYaw (parse ("{\"yaw\": 1, \"crystalYawRadians\": 2}")), 2.0f);
    EXPECT_FLOAT_EQ (readJobPitch (parse ("{}")), 0.54f);
    EXPECT_FALSE (readJobSharedScale (parse ("{\"export\": {\"sharedScale\": 0}}")));

    // The first argument is the job and the second the request. A request's own word decides in
    // both directions: "flip" reverses an unreversed job, and "forward" undoes the job's true.
    EXPECT_TRUE (readRequestTimeReversed (parse ("{}"), parse ("{\"reverseTime\": \"flip\"}")));
    EXPECT_FALSE (
        readRequestTimeReversed (parse ("{\"reverseTime\": true}"), parse ("{\"timeReversed\": \"forward\"}")));
    // "auto", in any case, hands the decision back to the job, so the result here is the job's
    // true.
    EXPECT_TRUE (readRequestTimeReversed (parse ("{\"reverseTime\": true}"), parse ("{\"timeReversed\": \"AUTO\"}")));
}

TEST (JobViewOptions, Views)
{
    // View names are lower-cased and hyphens become underscores, but a space stays: "LAYER FIT" is
    // kept as "layer fit". Code that compares view names must allow for both separators.
    EXPECT_EQ (readViews (parse ("{\"views\": [\"Reverb-Space\", \"LAYER FIT\"]}")),
               juce::StringArray ({ "reverb_space", "layer fit" }));
    // An empty list and a value that is not a list both fall back to the single default view.
    EXPECT_EQ (readViews (parse ("{\"views\": []}")), juce::StringArray ({ "reverb_space" }));
    EXPECT_EQ (readViews (parse ("{\"views\": \"spectrum\"}")), juce::StringArray ({ "reverb_space" }));
    // Unlike the options above, views are read from the root alone; a list inside "export" has no
    // effect.
    EXPECT_EQ (readViews (parse ("{\"export\": {\"views\": [\"spectrum\"]}}")), juce::StringArray ({ "reverb_space" }));

    struct Case
    {
        const char* name;
        FigureKind kind;
    };
    // Views and thesis templates map similar words to different kinds. "group delay" is groupDelay
    // here but leads to groupDelayCombo as a thesis template, and "spectrogram" is spectrogramABC
    // here but spectrumOverlay as a thesis key. The specific name has to be tested before the
    // general one, or "cst_spectrogram" would end as a plain spectrogram. A name that matches
    // nothing gives spectrumOverlay.
    const Case cases[] = {
        { "reverb_space", reverbSpace },
        { "spectrum", spectrumOverlay },
        { "spectrogram", spectrogramABC },
        { "spectrogram-2.5d", spectrogramABC },
        { "spatial_terrain", spatialEnergyTerrain },
        { "spatial_image", spatialImpression },
        { "layer_fit_fusion", layerFitFusion },
        { "overlap_fusion", layerFitFusion },
        { "spatial_heatmap", spatialEnergyTerrain },
        { "material_fire", spatialEnergyTerrain },
        { "spatial_impression", spatialImpression },
        { "dodecahedron_crystal", layerFitFusion },
        { "cst_spectrogram", cstSpectrogram },
        { "group delay", groupDelay },
        { "transient envelope", transientEnvelope },
        { "sidechain duck", dynamicsResponse },
        { "LCR", spatialImpression },
        { "waterfall", spectrogramABC },
        { "anything", spectrumOverlay },
    };
    for (const auto& c : cases)
        EXPECT_EQ (figureKindForName (c.name), c.kind) << c.name;
}

TEST (JobViewOptions, ExportPresetAndFigureSize)
{
    struct Case
    {
        const char* job;
        const char* preset;
        FigureStyle style;
        const char* palette;
        int width;
        int height;
    };
    // Width is held to 640..6000 and height to 420..6000, so 100 x 300 becomes 640 x 420.
    // Fractions round, 1799.5 giving 1800. The -1e300 row needs the limit applied while the value
    // is still floating point, since it does not fit an int. A width at the job's root is ignored.
    // The preset beats the theme, and the theme supplies the name when no preset is given.
    const Case cases[] = {
        { "{}", "ui_dark", FigureStyle::dark, "ui_dark", 1800, 900 },
        { "{\"export\": {\"preset\": \"Academic-Light\"}}", "academic_light", FigureStyle::academic, "academic_light",
          1800, 900 },
        { "{\"export\": {\"theme\": \"ui_light\", \"preset\": \"academic\"}}", "academic", FigureStyle::academic,
          "academic_light", 1800, 900 },
        { "{\"export\": {\"theme\": \"UI Light\"}}", "ui_light", FigureStyle::light, "ui_light", 1800, 900 },
        { "{\"export\": {\"preset\": \"\", \"width\": 100, \"height\": 300}}", "ui_dark", FigureStyle::dark, "ui_dark",
          640, 420 },
        { "{\"export\": {\"width\": 1799.5, \"height\": 9000}}", "ui_dark", FigureStyle::dark, "ui_dark", 1800, 6000 },
        { "{\"export\": {\"width\": 9000, \"height\": -1e300}}", "ui_dark", FigureStyle::dark, "ui_dark", 6000, 420 },
        { "{\"width\": 700}", "ui_dark", FigureStyle::dark, "ui_dark", 1800, 900 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto job = parse (c.job);
        EXPECT_EQ (exportPresetName (job), c.preset);
        EXPECT_EQ (exportFigureStyle (exportPresetName (job)), c.style);
        // The palette follows from the style and not from the preset's name, which is why the
        // preset "academic" ends with the palette "academic_light".
        EXPECT_EQ (exportPaletteName (exportFigureStyle (exportPresetName (job))), c.palette);
        EXPECT_EQ (exportFigureWidth (job), c.width);
        EXPECT_EQ (exportFigureHeight (job), c.height);
    }
}

// Follows band highlighting from the job text through the parsed settings and back to JSON, then
// checks the colour parser by itself.
TEST (JobViewOptions, BandHighlight)
{
    {
        Runner r ("{}");
        EXPECT_FALSE (r.job().view.bandHighlight.enabled);
    }
    {
        // The mere presence of the object switches highlighting on, and without a band list it
        // brings three default bands.
        Runner r ("{\"bandHighlight\": {}}");
        const auto s = r.job().view.bandHighlight;
        EXPECT_TRUE (s.enabled);
        ASSERT_EQ (s.bands.size(), 3u);
        EXPECT_EQ (s.bands[1].colour, 0xFFF3C64Eu);
    }
    {
        // The first band has no id and the second an untidy one with a three-digit colour. The
        // third uses the other spelling of the colour key and leaves out the hash sign.
        Runner r ("{\"bandHighlight\": {\"bands\": [{\"minHz\": 50}, {\"id\": \" MID \", \"color\": \"#abc\"}, "
                  "{\"id\": \"x\", \"colour\": \"4EA3FF\"}], \"activeBands\": [\"mid\"], \"overlayAlpha\": 0.8}}");
        const auto s = r.job().view.bandHighlight;
        ASSERT_EQ (s.bands.size(), 3u);
        // A missing id becomes "band", and the label follows it.
        EXPECT_EQ (s.bands[0].band, "band");
        EXPECT_EQ (s.bands[0].label, "band");
        EXPECT_EQ (s.bands[1].band, "mid");
        // "#abc" is not accepted as shorthand for six digits, so the band gets the fallback
        // colour, the same one the first band shows in the JSON below.
        EXPECT_EQ (s.bands[1].colour, 0xFFF3C64Eu);
        EXPECT_EQ (s.bands[2].colour, 0xFF4EA3FFu);
        // With an activeBands list, bands it does not name are inactive. Ids are compared after
        // trimming and lower-casing, so " MID " matches "mid".
        EXPECT_FALSE (s.bands[0].active);
        EXPECT_TRUE (s.bands[1].active);
        EXPECT_FLOAT_EQ (s.overlayAlpha, 0.8f);

        juce::DynamicObject target;
        bandHighlightToVar (target, s);
        // The alphas are stored as floats and widened when written, hence 0.800000011920929 for
        // 0.8. Storing them as double would change this text. Colours are written as six digits
        // without their alpha, and a missing maxHz comes out as 20000.
        EXPECT_TRUE (
            JsonTextWriter::toText (target.getProperty ("bandHighlight"))
                .startsWith ("{\"enabled\": true, \"dimInactiveBands\": true, \"inactiveAlpha\": 0.219999998807907, "
                             "\"overlayAlpha\": 0.800000011920929, \"bands\": [{\"id\": \"band\", \"label\": \"band\", "
                             "\"minHz\": 50.0, \"maxHz\": 20000.0, \"color\": \"F3C64E\", \"active\": false}"))
            << JsonTextWriter::toText (target.getProperty ("bandHighlight"));
        // The order of the keys is part of the expectation, not just their presence.
        EXPECT_EQ (keysOf (target.getProperty ("bandHighlight")),
                   juce::StringArray (
                       { "enabled", "dimInactiveBands", "inactiveAlpha", "overlayAlpha", "bands", "activeBands" }));
        EXPECT_EQ (target.getProperty ("bandHighlight")["bands"][2]["color"].toString(), "4EA3FF");
        EXPECT_EQ (JsonTextWriter::toText (target.getProperty ("bandHighlight")["activeBands"]), "[\"mid\"]");
    }
    {
        // The root's "enabled": false must not leak into the "export" object, which sets no such
        // field: the object is taken whole and not merged with the root's. "ALL" then activates
        // all bands even though activeBand names just one.
        Runner r ("{\"bandHighlight\": {\"enabled\": false}, \"export\": {\"bandHighlight\": {\"activeBands\": "
                  "[\"ALL\"], \"activeBand\": \"low\"}}, "
                  "\"thesisFigures\": [{\"template\": \"cst\", \"bandHighlight\": {\"enabled\": 0}}]}");
        const auto s = r.job().view.bandHighlight;
        EXPECT_TRUE (s.enabled); // the "export" object's value wins
        for (const auto& b : s.bands)
            EXPECT_TRUE (b.active);
        juce::DynamicObject target;
        bandHighlightToVar (target, r.firstRequest().bandHighlight); // the request's own value wins
        // A disabled highlight writes no property at all, so readers must take a missing one as
        // off.
        EXPECT_FALSE (target.hasProperty ("bandHighlight"));
    }
    // Eight digits carry their own alpha, and six digits get FF. Text with a character that is not
    // hexadecimal returns the second argument unchanged.
    EXPECT_EQ (parseArgbColour ("80FF0000", 1), 0x80FF0000u);
    EXPECT_EQ (parseArgbColour ("#4EA3FF", 1), 0xFF4EA3FFu);
    EXPECT_EQ (parseArgbColour ("#4EA3FG", 1), 1u);
}

TEST (JobViewOptions, LayerFitSettingsStemsAndBounce)
{
    {
        // With no layer-fit object in the job, the requested views choose the figure type.
        Runner r ("{\"views\": [\"critical_band_crystal\", \"dodecahedron\"]}");
        const auto s = r.job().view.layerFit.settings;
        EXPECT_EQ (s.figureType, "dodecahedron_crystal");
        EXPECT_EQ (s.criticalBandCount, 24);
    }
    {
        // The crystal fixes its band layout at 24 Bark bands, two for each of its 12 faces, so the
        // job's band counts and its "log" scale are overridden. Settings unrelated to the layout
        // still apply, with "20" read as a number and "no" as false.
        Runner r ("{\"layerFitFusion\": {\"figureType\": \"Dodecahedron\", \"bandCount\": 40, \"bandScale\": \"log\", "
                  "\"integrationTimeMs\": \"20\", \"upwardSpread\": \"no\", \"criticalBandCount\": 1e300}}");
        const auto s = r.job().view.layerFit.settings;
        EXPECT_EQ (s.figureType, "dodecahedron_crystal");
        EXPECT_EQ (s.criticalBandCount, 24);
        EXPECT_EQ (s.criticalBandScale, "bark_24");
        EXPECT_EQ (s.criticalBandMode, "bark_24");
        EXPECT_FLOAT_EQ (s.integrationTimeMs, 20.0f);
        EXPECT_FALSE (s.upwardSpread);
    }
    {
        // Without the crystal the count is kept but capped at the largest int, since converting
        // 1e300 directly would be undefined behaviour.
        Runner r ("{\"layerFitFusion\": {\"criticalBandCount\": 1e300}}");
        EXPECT_EQ (r.job().view.layerFit.settings.criticalBandCount, 2147483647);
    }

    struct Case
    {
        const char* job;
        std::array<const char*, 3> stems;
        const char* bounce;
    };
    // Stems start from the display slots, here dryA, wetA and wetB. "sourceA" and "mix" replace
    // their own position and keep the others, whereas "stem1" leaves the unnamed positions empty.
    // "mix" sets the third stem alone, but "mixSource" sets the bounce as well. Bounce text that
    // is no slot gives an empty bounce. In a "sources" list an entry may be a string or an object
    // with an id, and an unknown one leaves its position empty. A layer-fit value that is not an
    // object is ignored.
    const Case cases[] = {
        { "{\"layerFitFusion\": {\"sourceA\": \"dry b\", \"mix\": \"WET-A\"}}", { "dryB", "wetA", "wetA" }, "" },
        { "{\"maskingFusion\": {\"mixSource\": \"wetC\"}}", { "dryA", "wetA", "wetC" }, "wetC" },
        { "{\"layerFitFusion\": {\"stem1\": \"dryA\"}}", { "dryA", "", "" }, "" },
        { "{\"layerFitFusion\": {\"bounce\": \"Auto Bounce Selected Stems\"}}", { "dryA", "wetA", "wetB" }, "" },
        { "{\"layerFitFusion\": {\"bounce\": \"the mix\"}}", { "dryA", "wetA", "wetB" }, "" },
        { "{\"layerFitFusion\": {\"sources\": [\"dryC\", {\"id\": \"wet b\"}, \"nothing\"], \"bounceSource\": \"dry "
          "b\"}}",
          { "dryC", "wetB", "" },
          "dryB" },
        { "{\"layerFitFusion\": [\"dryC\"]}", { "dryA", "wetA", "wetB" }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        Runner r (c.job);
        // The parsed stems hold just what the job said; over() combines them with the display
        // slots, so the expected values depend on both.
        const auto stems = r.job().view.layerFit.stems.over (r.runner.getDisplaySlots());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (stems[i], c.stems[i]);
        EXPECT_EQ (r.job().view.layerFit.bounce, c.bounce);
    }

    // A request's own layer-fit object wins over the job's.
    Runner r ("{\"layerFitFusion\": {\"stem1\": \"dryB\"}, "
              "\"thesisFigures\": [{\"template\": \"layer_fit_fusion\", \"maskingFusion\": {\"source2\": \"wetC\"}}]}");
    // The request's "maskingFusion" beats the job's "layerFitFusion", so the alias used does not
    // affect which level wins.
    EXPECT_EQ (r.firstRequest().layerFit.stems.over (r.runner.getDisplaySlots())[1], "wetC");
}

TEST (JobViewOptions, ExportSettingsDefaultsAndTimeWindow)
{
    Runner r ("{}");
    const auto settings = r.runner.exportSettingsToVar();
    // Compares the whole text, which fixes key order and number style too: decibels are written as
    // -80.0, sizes as whole numbers. No time keys appear, because the job sets no position.
    EXPECT_EQ (JsonTextWriter::toText (settings),
               "{\"preset\": \"ui_dark\", \"theme\": \"ui_dark\", \"palette\": \"ui_dark\", \"colormap\": \"\", "
               "\"fixedDbScale\": false, \"floorDb\": -80.0, \"ceilingDb\": 0.0, \"terrainCamera\": \"diagonal\", "
               "\"terrainTimeReversed\": false, \"spatialWindow\": \"full\", \"sharedScale\": true, \"width\": 1800, "
               "\"height\": 900}");

    // The theme supplies the preset name here. The preset is normalised, while "theme" is written
    // back exactly as the job spelled it.
    Runner themed ("{\"export\": {\"theme\": \"Academic-Light\"}}");
    const auto t = themed.runner.exportSettingsToVar();
    EXPECT_EQ (t["preset"].toString(), "academic_light");
    EXPECT_EQ (t["theme"].toString(), "Academic-Light");
    EXPECT_EQ (t["palette"].toString(), "academic_light");

    // 10 s at 48 kHz, position 0: half = 0.21; analysis end 0.21 + 1024 / 48000.
    auto w = computeFigureTimeWindow (0.0f, 10.0f, 48000.0);
    // The start would be 0 - 0.21 and is held at zero. The window is cut short and not shifted, so
    // the end stays at 0.21.
    EXPECT_FLOAT_EQ (w.start, 0.0f);
    EXPECT_FLOAT_EQ (w.end, 0.21f);
    EXPECT_NEAR (w.analysisEnd, 0.2313333, 1e-5);
    // Beyond the longest source: start = end = longest.
    w = computeFigureTimeWindow (50.0f, 10.0f, 48000.0);
    EXPECT_FLOAT_EQ (w.start, 10.0f);
    EXPECT_FLOAT_EQ (w.end, 10.0f);
    EXPECT_FLOAT_EQ (w.analysisEnd, 10.0f);

    // A position adds five keys between spatialWindow and sharedScale: the position itself, the
    // two display bounds and the two analysis bounds. The sources are loaded first because the
    // bounds are limited by the longest one.
    Runner positioned ("{\"timePosition\": 0.5, \"sources\": {\"dryA\": {\"generateSignal\": "
                       + quickSignal ("impulse", 10.0) + "}}}");
    positioned.loadSources();
    ASSERT_DOUBLE_EQ (positioned.runner.getAsset (0)->stats.durationSeconds, 10.0);
    EXPECT_EQ (
        keysOf (positioned.runner.exportSettingsToVar()),
        juce::StringArray ({ "preset", "theme", "palette", "colormap", "fixedDbScale", "floorDb", "ceilingDb",
                             "terrainCamera", "terrainTimeReversed", "spatialWindow", "spatialTimePositionSeconds",
                             "displayTimeStartSeconds", "displayTimeEndSeconds", "analysisWindowStartSeconds",
                             "analysisWindowEndSeconds", "sharedScale", "width", "height" }));

    const auto analysis = analysisSettingsToVar();
    EXPECT_EQ (keysOf (analysis).size(), 11);
    // juce::var compares objects by pointer and not by content, so both keys must share one
    // object; an equal copy under the second key would fail.
    EXPECT_EQ (analysis["spatialTerrain"], analysis["spatialHeatmap"]);
}

TEST (JobViewOptions, ViewSnapshots)
{
    // The display order deliberately differs from the asset order: dryB comes first but is asset
    // 1, and dryA comes last but is asset 0. wetA is displayed without having a source.
    Runner r ("{\"views\": [\"dodecahedron_crystal\", \"layer_fit_fusion\", \"time-frequency terrain\"], "
              "\"processingNote\": \"root note\", \"export\": {\"processingNote\": \"export note\", \"terrainCamera\": "
              "\"side_low\"}, "
              "\"timePosition\": 0.75, \"layerFitFusion\": {\"stem2\": \"dryB\", \"bounce\": \"dryA\"}, "
              "\"sources\": {\"dryA\": {\"generateSignal\": "
              + quickSignal() + "}, \"dryB\": {\"generateSignal\": " + quickSignal()
              + "}}, "
                "\"displaySlots\": [\"dryB\", \"wetA\", \"dryA\"]}");
    r.loadSources();

    const auto crystal = r.viewSnapshot ("dodecahedron_crystal");
    EXPECT_EQ (crystal.kind, layerFitFusion);
    EXPECT_EQ (crystal.title, "dodecahedron_crystal");
    EXPECT_EQ (crystal.layerFit.figureType, "dodecahedron_crystal");
    EXPECT_EQ (crystal.layerFitFigure, "dodecahedron_crystal");
    EXPECT_EQ (crystal.layerFit.criticalBandCount, 24);
    // The note reverses the usual precedence: the root's text wins over the one in "export", while
    // the camera below still comes from "export".
    EXPECT_EQ (crystal.processingNote, "root note");
    EXPECT_EQ (crystal.terrainCamera, sideLow);
    EXPECT_FLOAT_EQ (crystal.timePositionSeconds, 0.75f);
    // Setting a position leaves the snapshot's explicit window start unset, at -1.
    EXPECT_FLOAT_EQ (crystal.windowStartSeconds, -1.0f);
    EXPECT_EQ (crystal.displayAssets[0], r.runner.getAsset (1));
    // A display slot without a loaded source stays in its place as null, so code that walks the
    // slots must check for it.
    EXPECT_EQ (crystal.displayAssets[1], nullptr);
    EXPECT_EQ (crystal.displayAssets[2], r.runner.getAsset (0));
    EXPECT_EQ (crystal.displayLabels[0], "DRY B");
    // Naming only stem2 leaves the first stem empty, with no asset and no label, and does not fill
    // it from the display slots.
    EXPECT_EQ (crystal.stemAssets[0], nullptr);
    EXPECT_EQ (crystal.stemAssets[1], r.runner.getAsset (1));
    EXPECT_EQ (crystal.stemLabels[1], "DRY B");
    EXPECT_EQ (crystal.stemLabels[0], "");
    // "dryA" is a real slot, so the bounce uses that asset and automatic bouncing is off.
    EXPECT_FALSE (crystal.autoBounce);
    EXPECT_EQ (crystal.bounceAsset, r.runner.getAsset (0));
    EXPECT_EQ (crystal.bounceLabel, "DRY A");
    EXPECT_FALSE (crystal.pluginInfo[0].loaded);

    // The layer-fit object names no figure type: the settings' default stays for the fusion view.
    EXPECT_EQ (r.viewSnapshot ("layer_fit_fusion").layerFit.figureType, "critical_band_terrain");
    // This figure type comes from the view's name, and the underscore spelling works although the
    // job listed the view with a hyphen and a space.
    EXPECT_EQ (r.viewSnapshot ("time_frequency_terrain").layerFit.figureType, "terrain");
    // A snapshot can be drawn for a view the job never listed.
    EXPECT_EQ (r.viewSnapshot ("spatial_terrain").kind, spatialEnergyTerrain);

    // Without a layer-fit object the views decide the settings: both snapshots carry the crystal.
    Runner plain ("{\"views\": [\"dodecahedron_crystal\", \"layer_fit_fusion\"]}");
    EXPECT_EQ (plain.viewSnapshot ("layer_fit_fusion").layerFit.figureType, "dodecahedron_crystal");
    // With no bounce chosen, the label is the same phrase that the stem cases above read back as
    // an empty bounce, so writing it into a job keeps the automatic choice.
    EXPECT_EQ (plain.viewSnapshot ("reverb_space").bounceLabel, "Auto Bounce Selected Stems");
    EXPECT_TRUE (plain.viewSnapshot ("reverb_space").autoBounce);
}
