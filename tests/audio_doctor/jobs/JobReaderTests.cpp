// The job's reader: the typed value every step reads, and the error it reports for a value that
// holds no number.

#include "audio_doctor/jobs/JobReader.h"
#include "audio_doctor/jobs/JobThesisFigures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace veldranix::audio_doctor;

namespace
{
AudioDoctorJob readJob (const char* text, juce::String* error = nullptr)
{
    AudioDoctorJob job;
    juce::String message;
    const bool ok = readAudioDoctorJob (juce::JSON::parse (text), job, message);
    EXPECT_EQ (ok, message.isEmpty()) << message;
    if (error != nullptr)
        *error = message;
    return job;
}
} // namespace

TEST (JobReader, SourceFormsFollowTheirPrecedence)
{
    using Form = JobSources::Form;
    using Kind = JobSource::Kind;

    struct Case
    {
        const char* job;
        Form form;
        Kind dryA, dryB, dryC;
    };

    const Case cases[] = {
        // "sources" wins over the single-source forms, and a slot without an object asks for nothing.
        { R"({"sources": {"dryA": {"path": "a.wav"}, "dryC": {"signal": {"type": "sine"}}},
              "dry": {"path": "b.wav"}, "generateSignal": {}})",
          Form::slots, Kind::file, Kind::none, Kind::signal },
        // A path wins over a signal in the same slot; "generateSignal" wins over "signal".
        { R"({"sources": {"dryA": {"path": "a.wav", "generateSignal": {}}, "dryB": {"generateSignal": {}, "signal": 3}}})",
          Form::slots, Kind::file, Kind::signal, Kind::none },
        // A "dry" object needs a path; without one the top-level signal is used.
        { R"({"dry": {"path": "a.wav"}, "signal": {}})", Form::legacyFile, Kind::file, Kind::none, Kind::none },
        { R"({"dry": {"selection": {}}, "signal": {"type": "sine"}})", Form::legacySignal, Kind::signal, Kind::none,
          Kind::none },
        { R"({"dry": {"path": ""}, "generateSignal": 1})", Form::missing, Kind::none, Kind::none, Kind::none },
        { R"({"sources": [], "views": []})", Form::slots, Kind::none, Kind::none, Kind::none },
    };

    for (const auto& c : cases)
    {
        const auto job = readJob (c.job);
        SCOPED_TRACE (c.job);
        EXPECT_EQ (job.sources.form, c.form);
        EXPECT_EQ (job.sources.dry[0].kind, c.dryA);
        EXPECT_EQ (job.sources.dry[1].kind, c.dryB);
        EXPECT_EQ (job.sources.dry[2].kind, c.dryC);
    }
}

TEST (JobReader, SourceCropEditAndSignalAreReadAsWritten)
{
    const auto job = readJob (R"({"sources": {
        "dryA": {"path": " 'a.wav' ", "selection": {"start": "0.25", "end": null}, "edit": {"fadeInMs": 5}},
        "dryB": {"generateSignal": {"type": "sine", "frequencyHz": "440", "seconds": 2}, "selection": [],
                 "edits": [], "edit": {"fadeInMs": 1}},
        "dryC": {"edits": "none"}}})");

    const auto& a = job.sources.dry[0];
    EXPECT_TRUE (a.given);
    EXPECT_EQ (a.path, " 'a.wav' "); // resolved only when the source loads
    ASSERT_TRUE (a.selection.has_value());
    EXPECT_EQ (a.selection->start, std::optional<double> (0.25));
    EXPECT_FALSE (a.selection->end.has_value());
    ASSERT_TRUE (a.hasEdit());
    EXPECT_EQ ((double) a.edit.getProperty ("fadeInMs", {}), 5.0);

    // An array is an object to the reader: a crop without bounds, and an edit ("edits" before "edit").
    const auto& b = job.sources.dry[1];
    EXPECT_DOUBLE_EQ (b.signal.frequencyHz, 440.0);
    EXPECT_DOUBLE_EQ (b.signal.seconds, 2.0);
    ASSERT_TRUE (b.selection.has_value());
    EXPECT_FALSE (b.selection->start.has_value());
    EXPECT_TRUE (b.edit.isArray());

    // An object asking for nothing is still given; a text is no edit.
    const auto& c = job.sources.dry[2];
    EXPECT_TRUE (c.given);
    EXPECT_EQ (c.kind, JobSource::Kind::none);
    EXPECT_FALSE (c.hasEdit());
}

TEST (JobReader, SessionOutputFolderAndDisplaySlots)
{
    struct Case
    {
        const char* job;
        std::optional<juce::String> sessionId;
        const char* outputFolder;
        std::array<const char*, 3> display;
    };

    const Case cases[] = {
        { "{}", std::nullopt, "", { "dryA", "wetA", "wetB" } },
        { R"({"sessionId": "", "sessionName": "b", "export": {"outDir": "~/o"}})",
          juce::String(),
          "~/o",
          { "dryA", "wetA", "wetB" } },
        { R"({"sessionId": null, "sessionName": 12, "displaySlots": ["DRY B", "nothing", "wet c", "dryA"]})",
          juce::String ("12"),
          "",
          { "dryB", "wetA", "wetC" } },
        // An object names its position (cut toward zero, limited to 1..3); a later entry overwrites.
        { R"({"displaySlots": [{"slot": 3.9, "source": "dryC"}, {"slot": -7, "source": "wetB"}, {"source": "x"}]})",
          std::nullopt,
          "",
          { "wetB", "wetA", "dryC" } },
    };

    for (const auto& c : cases)
    {
        const auto job = readJob (c.job);
        SCOPED_TRACE (c.job);
        EXPECT_EQ (job.sessionId, c.sessionId);
        EXPECT_EQ (job.outputFolder, c.outputFolder);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (job.displaySlots[i], c.display[i]);
    }
}

TEST (JobReader, FirstValueWithoutANumberIsTheErrorAndTheValueIsStillRead)
{
    struct Case
    {
        const char* job;
        const char* error;
    };

    const Case cases[] = {
        { R"({"schemaVersion": "2", "render": {"tailSeconds": " Auto "}, "sources": {"dryA": {"selection": {"start": " 1e-3 "}}}})",
          "" },
        { R"({"schemaVersion": "two"})", "Job value is not a number: schemaVersion" },
        { R"({"sources": {"dryB": {"edit": {"fadeInMs": "x"}}, "dryA": {"selection": {"end": "1s"}}}})",
          "Job value is not a number: sources.dryA.selection.end" },
        { R"({"dry": {"signal": {"params": {"seconds": []}}}})",
          "Job value is not a number: dry.signal.params.seconds" },
        { R"({"displaySlots": ["dryA", {"slot": "first"}]})", "Job value is not a number: displaySlots[1].slot" },
        { R"({"export": {"thesisFigures": [{}, {"windows": [{"start": {}}]}]}})",
          "Job value is not a number: export.thesisFigures[1].windows[0].start" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto job = readJob (c.job, &error);
        EXPECT_EQ (error, c.error) << c.job;
    }

    // A text that starts with a number gives that number when it is read anyway.
    juce::String error;
    EXPECT_EQ (readJob (R"({"schemaVersion": "3x"})", &error).schemaVersion, 3);
    EXPECT_EQ (error, "Job value is not a number: schemaVersion");
}

TEST (JobReader, PluginSlotsRoutesAndRenderSettings)
{
    const auto job = readJob (R"({"routingMode": "mix", "renderRouting": {"mode": " One-To-One ",
        "wetA": {"inputs": ["dryC", "dryB"], "chain": 7}, "wetB": {"input": "wetA"}, "wetC": ["dryB"]},
        "render": {"slot": "b", "tailSeconds": "61"},
        "pluginA": {"path": null, "plugin_id_or_path": "a.vst3"}, "pluginB": ["b.vst3"], "pluginC": {"name": "c", "plugin": 5,
        "presetPath": "p.state", "preset": null, "stateName": "", "params": [{"id": 3, "name": "n", "value": "0.5"}, {"name": "n"},
        {"index": 2, "value": 7}, "x"]}})");

    // Controlled routing keeps the first routed DRY; nothing routed (or a non-DRY) is DRY A.
    EXPECT_FALSE (job.render.mixRouting);
    EXPECT_EQ (job.render.routes[0].inputs.joinIntoString (","), "dryC");
    EXPECT_EQ (job.render.routes[1].inputs.joinIntoString (","), "dryA");
    EXPECT_EQ (job.render.routes[2].inputs.joinIntoString (","), "dryA");
    EXPECT_EQ (job.render.routes[0].chain, "7");
    EXPECT_EQ (job.render.routes[1].chain, "pluginChainB");
    EXPECT_EQ (job.render.routes[2].chain, "pluginChainC"); // an array is no route entry

    EXPECT_EQ (job.render.rendersSlot, (std::array<bool, 3> { false, true, false }));
    EXPECT_EQ (job.render.tailError, "Job value is out of range: render.tailSeconds (0 to 60 s)");
    EXPECT_DOUBLE_EQ (job.render.tailSeconds, 1.0);

    EXPECT_EQ (job.plugins[0].path, "a.vst3");
    EXPECT_EQ (job.plugins[1].path, "");
    EXPECT_EQ (job.plugins[2].path, "");

    // The state and parameters are taken as written; whether they load is the plug-in step's question.
    const auto& state = job.plugins[2].state;
    EXPECT_FALSE (state.statePath.has_value());
    EXPECT_EQ (state.presetPath.value_or ("none"), "p.state");
    EXPECT_FALSE (state.preset.has_value()); // null is absent
    EXPECT_EQ (state.stateName.value_or ("none"), "");
    EXPECT_EQ (state.slotText, " 5 c");
    EXPECT_FALSE (job.plugins[0].state.presetPath.has_value());

    const auto& params = job.plugins[2].params;
    ASSERT_EQ (params.size(), 4u);
    EXPECT_TRUE (params[0].byId);
    EXPECT_EQ (params[0].key, "3");
    EXPECT_DOUBLE_EQ (params[0].value, 0.5);
    EXPECT_FALSE (params[1].byId);
    EXPECT_EQ (params[1].key, "n");
    EXPECT_DOUBLE_EQ (params[1].value, 0.0);
    EXPECT_EQ (params[2].key, "2");
    EXPECT_DOUBLE_EQ (params[2].value, 7.0);
    EXPECT_EQ (params[3].key, "");

    const auto mixed = readJob (R"({"renderRouting": {"wetA": {"inputs": ["dryC", "dry b", "dryC"]}}})");
    EXPECT_TRUE (mixed.render.mixRouting);
    EXPECT_EQ (mixed.render.routes[0].inputs.joinIntoString (","), "dryC,dryB");
    EXPECT_EQ (mixed.render.rendersSlot, (std::array<bool, 3> { true, true, true }));
    EXPECT_EQ (mixed.render.tailError, "");
}

TEST (JobReader, ViewOptionsAndFigureSettings)
{
    const auto defaults = readJob ("{}");
    EXPECT_EQ (defaults.view.views.joinIntoString (","), "reverb_space");
    EXPECT_EQ (defaults.view.terrainCamera, TerrainCamera::diagonal);
    EXPECT_EQ (defaults.view.timeWindow, TimeWindow::full);
    EXPECT_FALSE (defaults.view.timeReversed);
    EXPECT_EQ (defaults.view.timePosition, -1.0f);
    EXPECT_EQ (defaults.view.yaw, -0.68f);
    EXPECT_EQ (defaults.view.pitch, 0.54f);
    EXPECT_TRUE (defaults.view.sharedScale);
    EXPECT_EQ (defaults.figures.preset, "ui_dark");
    EXPECT_EQ (defaults.figures.theme, "ui_dark");
    EXPECT_EQ (defaults.figures.style, FigureStyle::dark);
    EXPECT_EQ (defaults.figures.width, 1800);
    EXPECT_EQ (defaults.figures.height, 900);
    EXPECT_EQ (defaults.figures.floorDb, -80.0);
    EXPECT_EQ (defaults.figures.ceilingDb, 0.0);

    // The "export" object's view options come after the root's; "preset" wins over "theme".
    const auto job = readJob (R"({"terrainCamera": "side_low", "yaw": 0.25, "sharedScale": "no",
        "processingNote": "root note",
        "export": {"terrainCamera": "front high", "pitch": "0.5", "theme": "Academic Light", "preset": "UI-Light",
                   "width": 100, "height": 9000.4, "floorDb": "-60", "fixedDbScale": "yes", "colormap": "magma",
                   "processingNote": "export note"}})");
    EXPECT_EQ (job.view.terrainCamera, TerrainCamera::frontHigh);
    EXPECT_EQ (job.view.yaw, 0.25f);
    EXPECT_EQ (job.view.pitch, 0.5f);
    EXPECT_FALSE (job.view.sharedScale);
    EXPECT_EQ (job.figures.preset, "ui_light");
    EXPECT_EQ (job.figures.theme, "Academic Light");
    EXPECT_EQ (job.figures.style, FigureStyle::light);
    EXPECT_EQ (job.figures.width, 640);
    EXPECT_EQ (job.figures.height, 6000);
    EXPECT_EQ (job.figures.floorDb, -60.0);
    EXPECT_TRUE (job.figures.fixedDbScale);
    EXPECT_EQ (job.figures.colormap, "magma");
    EXPECT_EQ (job.figures.processingNote, "root note");

    EXPECT_EQ (readJob (R"({"export": {"processingNote": "export note"}})").figures.processingNote, "export note");
}

TEST (JobReader, ThesisRequestsTakeTheirOptionsOverTheJobs)
{
    struct Case
    {
        const char* job;
        size_t count;
        // The first request's values.
        const char* name;
        const char* title; // nullptr: none
        const char* processingNote;
        TerrainCamera camera;
        bool timeReversed;
        TimeWindow window;
        float yaw, pitch, timePosition, windowStart, windowEnd;
        bool sharedScale;
        int cameras, times, windows;
    };

    const Case cases[] = {
        // None at all, and a root list winning over "thesisFigure" and the "export" object's.
        { R"({})", 0, "", nullptr, "", TerrainCamera::diagonal, false, TimeWindow::full, -0.68f, 0.54f, -1.0f, -1.0f,
          -1.0f, true, 1, 1, 1 },
        { R"({"thesisFigures": ["cst", 3, null], "thesisFigure": "x", "export": {"thesisFigures": ["y"]}})", 3, "cst",
          nullptr, "", TerrainCamera::diagonal, false, TimeWindow::full, -0.68f, 0.54f, -1.0f, -1.0f, -1.0f, true, 1, 1,
          1 },
        // The "export" object's single request; the job-level options and the root's note carry over.
        { R"({"processingNote": "root", "terrainCamera": "side_low", "yaw": 0.1, "timeReversed": true,
              "sharedScale": false, "timePosition": 0.5, "window": "tail",
              "export": {"pitch": "0.2", "thesisFigure": {"template": "spatial_heatmap"}}})",
          1, "spatial_heatmap", nullptr, "root", TerrainCamera::sideLow, true, TimeWindow::tail, 0.1f, 0.2f, 0.5f,
          -1.0f, -1.0f, false, 1, 1, 1 },
        // The request's own options, the last given key of a group winning, and its variants.
        { R"({"processingNote": "root", "yaw": 0.1, "timeReversed": true,
              "thesisFigure": {"template": "spatial_image", "title": "", "processingNote": null,
                               "terrainView": "front high", "terrainCamera": null, "reverseTime": "normal",
                               "yaw": 1, "crystalYawRadians": "2", "timeWindow": "body", "spatialWindow": null,
                               "startSeconds": 0.25, "spatialWindowStartSeconds": "0.5", "endSeconds": 1.5,
                               "timePositionSeconds": 0.75, "sharedScale": "yes",
                               "cameras": ["diagonal", "side_low"], "timeReversedVariants": ["auto"],
                               "windows": ["early", {"start": 1}, "tail"]}})",
          1, "spatial_image", "", "root", TerrainCamera::frontHigh, false, TimeWindow::body, 2.0f, 0.54f, 0.75f, 0.5f,
          1.5f, true, 2, 2, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto job = readJob (c.job);
        ASSERT_EQ (job.thesisRequests.size(), c.count);
        // A job without requests is checked against a request's defaults.
        const auto request =
            c.count > 0 ? job.thesisRequests.front() : readJob (R"({"thesisFigure": ""})").thesisRequests.front();

        EXPECT_EQ (request.name, c.name);
        EXPECT_EQ (request.title.value_or ("(none)"), c.title != nullptr ? c.title : "(none)");
        EXPECT_EQ (request.processingNote, c.processingNote);
        EXPECT_EQ (request.terrainCamera, c.camera);
        EXPECT_EQ (request.timeReversed, c.timeReversed);
        EXPECT_EQ (request.timeWindow, c.window);
        EXPECT_EQ (request.yaw, c.yaw);
        EXPECT_EQ (request.pitch, c.pitch);
        EXPECT_EQ (request.timePosition, c.timePosition);
        EXPECT_EQ (request.windowStart, c.windowStart);
        EXPECT_EQ (request.windowEnd, c.windowEnd);
        EXPECT_EQ (request.sharedScale, c.sharedScale);
        EXPECT_EQ (request.cameras.size(), c.cameras);
        EXPECT_EQ ((int) request.times.size(), c.times);
        EXPECT_EQ ((int) request.windows.size(), c.windows);
    }

    // The second and third entries of a list: a number is named by its text, null by nothing.
    const auto list = readJob (R"({"thesisFigures": ["cst", 3, null]})");
    ASSERT_EQ (list.thesisRequests.size(), 3u);
    EXPECT_EQ (list.thesisRequests[1].name, "3");
    EXPECT_EQ (list.thesisRequests[2].name, "");
}

TEST (JobReader, BandHighlightOfTheJobAndOfEachThesisRequest)
{
    struct Case
    {
        const char* job;
        bool enabled;
        float inactiveAlpha;
        const char* bands; // id:active, ...
        // The first thesis request's.
        bool requestEnabled;
        const char* requestBands;
    };

    const Case cases[] = {
        // None: disabled, with the standard bands.
        { R"({"thesisFigure": "cst"})", false, 0.22f, "low:1,mid:1,high:1", false, "low:1,mid:1,high:1" },
        // The "export" object's wins over the root's; a request without its own takes the job's.
        { R"({"bandHighlight": {"enabled": false}, "thesisFigure": "cst",
              "export": {"bandHighlight": {"inactiveAlpha": "0.5", "activeBand": " MID "}}})",
          true, 0.5f, "low:0,mid:1,high:0", true, "low:0,mid:1,high:0" },
        // A request's own, with its own bands; an empty active list leaves every band active.
        { R"({"bandHighlight": {"bands": [{"id": "Air", "minHz": 8000}], "activeBands": ["all"]},
              "thesisFigure": {"bandHighlight": {"enabled": "yes", "activeBands": [],
                                                 "bands": [{"id": "x"}, {"id": "y"}]}}})",
          true, 0.22f, "air:1", true, "x:1,y:1" },
    };

    auto bandsText = [] (const BandHighlightSettings& settings)
    {
        juce::StringArray parts;
        for (const auto& band : settings.bands)
            parts.add (band.band + ":" + (band.active ? "1" : "0"));
        return parts.joinIntoString (",");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto job = readJob (c.job);
        EXPECT_EQ (job.view.bandHighlight.enabled, c.enabled);
        EXPECT_EQ (job.view.bandHighlight.inactiveAlpha, c.inactiveAlpha);
        EXPECT_EQ (bandsText (job.view.bandHighlight), c.bands);
        ASSERT_EQ (job.thesisRequests.size(), 1u);
        EXPECT_EQ (job.thesisRequests[0].bandHighlight.enabled, c.requestEnabled);
        EXPECT_EQ (bandsText (job.thesisRequests[0].bandHighlight), c.requestBands);
    }
}

TEST (JobReader, LayerFitSectionOfTheJobAndOfEachThesisRequest)
{
    struct Case
    {
        const char* job;
        const char* figureType;
        int bandCount;
        bool replacesDisplaySlots;
        std::array<const char*, 3> chosen;
        const char* bounce;
        // The first thesis request's.
        const char* requestFigureType;
        std::array<const char*, 3> requestStems; // over the job's display slots
    };

    const Case cases[] = {
        // No section: the views' figure types, and the display slots as stems.
        { R"({"views": ["critical-band crystal"], "thesisFigure": "cst"})",
          "critical_band_crystal",
          24,
          false,
          { "", "", "" },
          "",
          "critical_band_crystal",
          { "dryA", "wetA", "wetB" } },
        // The root's section, a group's later key ("bandCount" after "criticalBandCount") winning; a request
        // without one takes it.
        { R"({"displaySlots": ["dryB", "dryC", "wetC"], "thesisFigure": "cst",
              "layerFitFusion": {"bandCount": "12", "criticalBandCount": 30.9, "sourceB": "wet c", "mix": "dryA"}})",
          "critical_band_terrain",
          12,
          false,
          { "", "wetC", "dryA" },
          "",
          "critical_band_terrain",
          { "dryB", "wetC", "dryA" } },
        // "maskingFusion" when "layerFitFusion" is absent; named stems leave the other positions empty; a
        // request's own section wins over the root's.
        { R"({"maskingFusion": {"figureType": "Dodecahedron", "stem2": "dry c", "bounce": "wetB"},
              "thesisFigure": {"layerFitFusion": {"sources": ["wetA"]}}})",
          "dodecahedron_crystal",
          24,
          true,
          { "", "dryC", "" },
          "wetB",
          "critical_band_terrain",
          { "wetA", "", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.job);
        const auto job = readJob (c.job);
        const auto& layerFit = job.view.layerFit;
        EXPECT_EQ (layerFit.settings.figureType, c.figureType);
        EXPECT_EQ (layerFit.settings.criticalBandCount, c.bandCount);
        EXPECT_EQ (layerFit.stems.replacesDisplaySlots, c.replacesDisplaySlots);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (layerFit.stems.chosen[i], c.chosen[i]);
        EXPECT_EQ (layerFit.bounce, c.bounce);

        ASSERT_EQ (job.thesisRequests.size(), 1u);
        const auto& request = job.thesisRequests[0].layerFit;
        EXPECT_EQ (request.settings.figureType, c.requestFigureType);
        const auto stems = request.stems.over (job.displaySlots);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (stems[i], c.requestStems[i]);
    }
}

TEST (JobReader, ThesisRequestDisplaySlotsOverTheJobs)
{
    struct Case
    {
        const char* request;
        std::array<const char*, 3> chosen;
    };

    const Case cases[] = {
        { R"("cst")", { "", "", "" } },
        // A list takes up to three entries, a key naming no slot chooses nothing.
        { R"({"sources": ["wet a", "nothing", "dryC", "dryB"]})", { "wetA", "", "dryC" } },
        // An object's keys, then the request's own "source1".."source3" over them.
        { R"({"slots": {"a": "dryB", "source2": "wetC", "c": 4}, "source1": "dry c"})", { "dryC", "wetC", "" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        const auto job = readJob (("{\"thesisFigure\": " + juce::String (c.request) + "}").toRawUTF8());
        ASSERT_EQ (job.thesisRequests.size(), 1u);
        const auto& chosen = job.thesisRequests[0].displaySlots;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (chosen[i], c.chosen[i]);

        // a request that chooses a source shows what it chooses and nothing else; one that chooses none the job's
        // display slots
        const auto shown = thesisDisplaySlotsOver (chosen, job.displaySlots);
        const bool chooses =
            std::any_of (chosen.begin(), chosen.end(), [] (const juce::String& c) { return c.isNotEmpty(); });
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (shown[i], chooses ? chosen[i] : job.displaySlots[i]);
    }
}
