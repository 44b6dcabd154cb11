/*
 * Turns the workspace's current state into one bundle on disk: a dark and a light figure, the data
 * files and a JSON manifest. The work runs in two phases. prepareExport checks the folders, fixes
 * the names and captures what comes from the live plug-ins into a plan; writeExport then renders
 * and writes from that plan and a state it only reads. Files are written to staged paths and moved
 * together by the commit at the end, so the manifest must name final paths while its files still
 * sit elsewhere. The helpers in the anonymous namespace build the manifest's parts, which
 * exportManifestToVar joins.
 */
#include "audio_doctor/workspace/state/WorkspaceExport.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/engine/SourceHashScope.h"
#include "audio_doctor/export/DisplayPositions.h"
#include "audio_doctor/export/FigureTimeWindow.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/LayerFitDataFiles.h"
#include "audio_doctor/export/LayerFitSectionParts.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/OutputStaging.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/export/SourceAnalysisObject.h"
#include "audio_doctor/export/SourceCsvSet.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/workspace/state/AnalysisViewZoom.h"
#include "audio_doctor/workspace/state/WorkspaceChoices.h"
#include "platform/CheckedFileOutput.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Widens to double explicitly, so that the var holds a double like the other numeric values of
    // the manifest.
    juce::var number (float value) { return juce::var ((double) value); }

    /** The labels of the DRY slots routed to a plug-in slot, in DRY order. */
    juce::StringArray routedDryLabels (const AudioDoctorWorkspaceState& state, int pluginSlot)
    {
        juce::StringArray labels;
        for (const auto dry : state.routing.getRoutedInputs (pluginSlot))
            labels.add (sourceSlotLabel (dry));
        return labels;
    }

    /** The sample rate of the first stem that has an asset with a positive rate, else 48000. */
    double firstStemSampleRate (const AudioDoctorWorkspaceState& state)
    {
        // Null entries and rates of zero or less are both passed over, so the result is above zero
        // in every case, even with no stem chosen.
        for (const auto* stem : state.getStemAssets())
            if (stem != nullptr && stem->sampleRate > 0.0)
                return stem->sampleRate;
        return 48000.0;
    }

    /** The objects of the chosen stems that have audio; the section takes the analysis sample rate
        of the first of them. */
    juce::Array<juce::var> layerFitStemObjects (const AudioDoctorWorkspaceState& state, juce::DynamicObject& section)
    {
        const auto stems = state.getStemAssets();
        const auto labels = state.getStemLabels();
        juce::Array<juce::var> stemObjects;
        for (int n = 0; n < 3; ++n)
        {
            const auto* asset = stems[(size_t) n];
            if (asset == nullptr)
                continue;
            // The property doubles as the "already set" mark: the first stem with audio writes it,
            // and later stems find it present and leave it alone. With stems at 44100 and 48000
            // the section says 44100.
            if (! section.hasProperty ("analysisSampleRate"))
                section.setProperty ("analysisSampleRate", asset->sampleRate);

            // The object is reference-counted and is owned by nobody until the var at the end of
            // the loop body takes it, so no early exit may be put in between.
            auto* stem = new juce::DynamicObject();
            // The number is the stem's position, not a running count: with the second stem empty,
            // the list holds "Stem 1" and "Stem 3".
            stem->setProperty ("slot", "Stem " + juce::String (n + 1));
            stem->setProperty ("source", sourceSlotKey (state.resolveStemSlot (n)));
            stem->setProperty ("label", labels[(size_t) n]);
            stem->setProperty ("name", asset->name);
            stem->setProperty ("sourcePath", asset->sourcePath);
            stem->setProperty ("sourceSampleRate", asset->sampleRate);
            stemObjects.add (juce::var (stem));
        }
        return stemObjects;
    }

    /** The crystal's view (time, its window, camera, rotation, stems and bounce) as the crystal section. */
    juce::var layerFitCrystalSection (const AudioDoctorWorkspaceState& state, const LayerFitSettings& settings,
                                      const juce::Array<juce::var>& stemObjects, const juce::String& bounceKey)
    {
        // The window is centred on the playhead and each end is clamped to the timeline by itself,
        // so near an edge it gets shorter instead of sliding. With a half window of 0.05 s and the
        // playhead at 0.02 s of a 10 s timeline, it runs from 0 to 0.07 s.
        const auto p = state.spatialTimePositionSeconds;
        const auto half = layerFitCrystalHalfWindow (settings.integrationTimeMs);
        const auto timeline = (float) state.getTimelineLengthSeconds();

        LayerFitCrystalView view;
        view.sampleRate = firstStemSampleRate (state);
        view.timeSeconds = p;
        view.windowStartSeconds = juce::jlimit (0.0f, timeline, p - half);
        view.windowEndSeconds = juce::jlimit (0.0f, timeline, p + half);
        view.dodecahedron = state.isDodecahedronCrystal();
        view.terrainCamera = (int) state.terrainCamera;
        view.yaw = state.dodecahedronCrystalYawRadians;
        view.pitch = state.dodecahedronCrystalPitchRadians;
        // The same objects that the section lists as its sources, handed in so that both places
        // describe the same stems.
        view.selectedStems = stemObjects;
        view.bounce = bounceKey;
        return layerFitCrystalToVar (settings, view);
    }

    juce::var layerFitSectionToVar (const AudioDoctorWorkspaceState& state)
    {
        const auto settings = state.getLayerFitSettings();
        const auto figure = state.getLayerFitFigureKey();
        const auto camera = terrainCameraToken ((int) state.terrainCamera);
        const auto p = state.spatialTimePositionSeconds;
        const bool autoBounce = state.isAutoBounce();
        // In auto bounce there is no source slot to name, so a fixed token stands where the slot's
        // key would be. The mode and length policy written further down follow the same flag and
        // must stay in step with it.
        const auto bounceKey =
            autoBounce ? juce::String ("auto_bounce_selected_stems") : sourceSlotKey (state.getBounceSlot());

        auto* section = new juce::DynamicObject();
        section->setProperty ("mode", "layer_fit_fusion");
        section->setProperty ("figureType", figure);
        // The scale is resolved from both the chosen scale and the figure type, so it can depend
        // on the figure shown. The resolved value, not the raw setting, goes out under both keys.
        const auto scale = resolveBandScale (settings.criticalBandScale, settings.figureType);
        section->setProperty ("bandScale", scale);
        section->setProperty ("criticalBandScale", scale);
        section->setProperty ("criticalBandMode", settings.criticalBandMode);
        section->setProperty ("maskingModel", settings.maskingModel);
        section->setProperty ("terrainCamera", camera);
        section->setProperty ("terrainTimeReversed", state.terrainTimeReversed);
        section->setProperty ("bandMode", WorkspaceChoices::textFor (WorkspaceChoices::bandTexts(), state.bandId));
        // The playhead is written only for figures that depend on time; for the others the key is
        // absent, not zero.
        if (state.isLayerFitTimeFigure())
            section->setProperty ("spatialTimePositionSeconds", number (p));
        section->setProperty ("overlay", layerFitOverlayToVar());
        section->setProperty ("bounceSource", bounceKey);
        section->setProperty ("bounceLabel", state.getBounceLabel());
        section->setProperty ("bounceSourceMode", autoBounce ? "auto_bounce_linear_sum" : "external_bounce_source");
        section->setProperty ("bounceLengthPolicy",
                              autoBounce ? "max_selected_stem_length_zero_padded" : "external_bounce_source_duration");
        section->setProperty ("sampleRatePolicy", "analysis_sample_rate_first_valid_stem_resample_linear_if_needed");
        const auto note = state.getAutoBounceNote();
        // A reader can take the presence of "warning" as the signal, since an empty note adds no
        // key.
        if (note.isNotEmpty())
            section->setProperty ("warning", note);

        // This call also writes "analysisSampleRate" into the section, next to returning the stem
        // list. When no stem has audio the list is empty, "sourceCount" is 0 and that rate is
        // absent.
        const auto stemObjects = layerFitStemObjects (state, *section);
        section->setProperty ("sourceCount", stemObjects.size());
        section->setProperty ("sources", stemObjects);
        section->setProperty ("stemSources", stemObjects);

        const bool dodecahedron = state.isDodecahedronCrystal();
        // At most one crystal section is written, and the dodecahedron wins if both tests hold,
        // because the key is picked by that flag alone.
        if (dodecahedron || state.isCriticalBandCrystal())
            section->setProperty (dodecahedron ? "dodecahedronCrystal" : "criticalBandCrystal",
                                  layerFitCrystalSection (state, settings, stemObjects, bounceKey));

        section->setProperty ("boundaryNote",
                              "Critical-band overlap/fusion proxy; not a measured psychoacoustic threshold.");
        return juce::var (section);
    }

    /** The view's settings: the camera (terrains and time figures), the time direction (terrains),
        the time position and its windows (time figures), the crystal's rotation and the Layer Fit
        section. */
    void addViewSettings (juce::DynamicObject& root, const AudioDoctorWorkspaceState& state)
    {
        const bool terrain = state.isTerrainView();
        // Two unrelated views share the time keys: the spatial image and the Layer Fit figures
        // that have a playhead. A view that is neither a terrain nor one of these gets no camera
        // key at the root.
        const bool timeFigure = state.isSpatialImageView() || state.isLayerFitTimeFigure();
        const auto camera = terrainCameraToken ((int) state.terrainCamera);
        if (terrain || timeFigure)
            root.setProperty ("terrainCamera", camera);
        if (terrain)
            root.setProperty ("terrainTimeReversed", state.terrainTimeReversed);

        if (timeFigure)
        {
            const auto p = state.spatialTimePositionSeconds;
            // The displayed and the analysed span begin at the same instant but may end at
            // different ones, which is why the window carries two ends. The sample rate comes from
            // the stems, also for the spatial image view.
            const auto window =
                computeFigureTimeWindow (p, (float) state.getTimelineLengthSeconds(), firstStemSampleRate (state));
            root.setProperty ("spatialTimePositionSeconds", number (p));
            root.setProperty ("displayTimeStartSeconds", number (window.start));
            root.setProperty ("displayTimeEndSeconds", number (window.end));
            root.setProperty ("analysisWindowStartSeconds", number (window.start));
            root.setProperty ("analysisWindowEndSeconds", number (window.analysisEnd));
        }
        if (state.isDodecahedronCrystal())
        {
            // The angles are written at the root for a dodecahedron, in addition to the crystal
            // section, which carries them as its yaw and pitch.
            root.setProperty ("crystalYawRadians", number (state.dodecahedronCrystalYawRadians));
            root.setProperty ("crystalPitchRadians", number (state.dodecahedronCrystalPitchRadians));
        }
        if (state.isLayerFitView())
            root.setProperty ("layerFitFusion", layerFitSectionToVar (state));
    }

    /** The range of the figures' frequency axes, not of the on-screen zoom: the manifest describes the PNGs. */
    juce::var frequencyRangeToVar()
    {
        // Goes through exportedFigureFrequencyRange, so the manifest can't drift from the range
        // this module states for the figures.
        auto* range = new juce::DynamicObject();
        const auto frequencies = exportedFigureFrequencyRange();
        range->setProperty ("label", frequencies.label);
        range->setProperty ("minHz", number (frequencies.minHz));
        range->setProperty ("maxHz", number (frequencies.maxHz));
        return juce::var (range);
    }

    /** The routing mode and each WET's route: its inputs, label, gain and references. */
    juce::var renderRoutingToVar (const AudioDoctorWorkspaceState& state)
    {
        auto* routing = new juce::DynamicObject();
        routing->setProperty ("mode", state.routing.mixMode ? "mix" : "controlled");
        for (int slot = 0; slot < numPluginSlots; ++slot)
        {
            // A fresh route for each slot keeps one slot's input names from leaking into the next.
            // The names cover only loaded sources, while the labels cover every routed DRY, so
            // inputNames can be shorter than inputs and must not be paired with it by index.
            WetRouteExport route;
            route.slotIndex = slot;
            route.inputs = routedDryLabels (state, slot);
            route.routeLabel = state.routing.getRouteLabel (slot);
            route.rendered = state.rendered[(size_t) slot];
            route.outputGainDb = state.outputGainDb[(size_t) slot];
            for (const auto dry : state.routing.getRoutedInputs (slot))
                if (const auto* asset = state.getSource (dry))
                    route.inputNames.add (asset->name);
            // Adding the slot index to wetA relies on the WET source slots following one another
            // in plug-in order.
            route.wet = state.getSource (wetA + slot);
            route.reference = state.getWetComparisonReference (slot);
            routing->setProperty (sourceSlotKey (wetA + slot), wetRouteToVar (route));
        }
        return juce::var (routing);
    }

    /** A failed export's status: the headline, then the system's reason when the failure ends with one
        (so that a status line too short for the whole text still shows why), then the failure's own
        text, which names the file: "Dark PNG export failed: No space left on device. Could not write
        file: <path>". */
    juce::String failureStatus (const juce::String& headline, const juce::String& failure)
    {
        // The failure arrives as text only, so the reason is found by trying the system's texts
        // for errors 1 to 133 against its ending. "Could not write file: X (No space left on
        // device)" matches; the 23 characters of the reason plus 3 for the space and the brackets
        // are cut off, and the reason moves to the front.
        for (int error = 1; error < 134; ++error)
        {
            const auto reason = platform::systemErrorText (error);
            if (failure.endsWith (" (" + reason + ")"))
                return headline + ": " + reason + ". " + failure.dropLastCharacters (reason.length() + 3);
        }
        // Without a known reason at its end, the failure's text is kept whole behind the headline.
        return headline + ". " + failure;
    }

    /** Where the bar stands once each step of an export is done: the two figures, the data files,
        the sources read for their hashes, the manifest written; the rest is the move into place. */
    constexpr struct
    {
        // Fractions of the whole span, which must rise in the order of the steps or the bar would
        // jump back. Reading for hashes gets the stretch from 0.7 to 0.97, more than a quarter of
        // the bar.
        float darkFigure = 0.3f, lightFigure = 0.6f, dataFiles = 0.7f, hashes = 0.97f, manifest = 0.99f;
    } exportProgress;

    /** The files of the loaded sources that the manifest reads for their hashes, each once. */
    juce::StringArray exportedSourcePaths (const AudioDoctorWorkspaceState& state)
    {
        // Generated sources are left out. A file loaded into two slots is listed once, so its
        // bytes count once in the progress total and it is read ahead once. The comparison is
        // case-sensitive.
        juce::StringArray paths;
        for (int slot = 0; slot < numSourceSlots; ++slot)
            if (const auto* asset = state.getSource (slot); asset != nullptr && ! asset->generated)
                paths.addIfNotAlreadyThere (asset->sourcePath);
        return paths;
    }

    /** Writes the data files of the export (the sources' CSV set and, in a Layer Fit view, its
        tables) into the staged data folder and lists them in dataFiles. Returns the first
        failure, empty when everything was written. */
    juce::String writeExportDataFiles (const AudioDoctorWorkspaceState& state, const WorkspaceExportPlan& plan,
                                       const juce::File& dataFolder, juce::Array<juce::var>& dataFiles)
    {
        juce::String failure;
        // Keeps the first failure and drops later ones, since a later step may fail merely as a
        // result of the first.
        const auto note = [&failure] (const juce::String& message)
        {
            if (failure.isEmpty())
                failure = message;
        };

        // Nothing goes through a data folder that is a link leading out of the export folder.
        juce::String message;
        // The check is on the final folder, not the staged one passed as dataFolder. The symbolic
        // link test is needed beside exists(), which follows links and so reports false for a link
        // whose target is gone.
        if (plan.dataFolder.exists() || plan.dataFolder.isSymbolicLink())
            if (! prepareOutputFolderWithin (plan.dataFolder, plan.exportFolder, message))
                note (message);
        if (failure.isEmpty() && ! dataFolder.createDirectory().wasOk())
            note ("Could not create output directory: " + dataFolder.getFullPathName());

        if (failure.isEmpty())
        {
            // Sources, display assets and WET references are gathered from the state at this
            // point, so the state must not change while a worker runs this.
            SourceCsvSetInput csvSet;
            csvSet.sources = state.getSourceAssets();
            for (int i = 0; i < 3; ++i)
                csvSet.displayAssets[(size_t) i] = state.getDisplayAsset (i);
            for (int slot = 0; slot < numPluginSlots; ++slot)
                csvSet.wetReferences[(size_t) slot] = state.getWetComparisonReference (slot);
            if (! writeSourceCsvSet (dataFolder, csvSet, dataFiles, &message))
                note (message);

            if (state.isLayerFitView())
            {
                // In auto bounce no bounce asset is passed, even if the snapshot holds one. The
                // stems and settings come from the snapshot, the same one the figures are drawn
                // from. These tables are attempted even when the CSV set before them failed; the
                // status still reports the earlier failure.
                const auto* bounce = plan.snapshot.autoBounce ? nullptr : plan.snapshot.bounceAsset;
                if (! writeLayerFitFusionCsvs (dataFolder, "layer_fit_fusion", plan.snapshot.stemAssets, bounce,
                                               plan.snapshot.layerFit, dataFiles, &message))
                    note (message);
            }
        }
        return failure;
    }
} // namespace

juce::Point<int> exportFigureSize (int componentWidth)
{
    // The inner jmax keeps widths below 28 from going negative. A component width of 1000 gives 2
    // * 972 = 1944 by 972; a width of 800 gives 1544, which is raised to 1800 by 900. The minimum
    // stops mattering at a width of 928.
    const int width = juce::jmax (1800, 2 * juce::jmax (0, componentWidth - 28));
    return { width, juce::jmax (900, width / 2) };
}

juce::String exportViewName (const AudioDoctorWorkspaceState& state)
{
    return analysisViewExportName (state.getViewChoice());
}

// A newly constructed zoom is at its default range, so the user's zoom, kept in another object,
// has no influence.
FrequencyView exportedFigureFrequencyRange() { return AnalysisViewZoom().getFrequencyView(); }

std::array<juce::var, numPluginSlots> exportPluginObjects (AudioDoctorWorkspaceState& state)
{
    std::array<juce::var, numPluginSlots> objects;
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        PluginSlotExport plugin;
        // Passes the address of the live plug-in, not a copy, which is why this function needs a
        // mutable state and why its results are captured in the plan before any worker starts.
        plugin.plugin = &state.hostedPlugins[(size_t) slot];
        plugin.rendered = state.rendered[(size_t) slot];
        plugin.description = state.renderedDescriptions[(size_t) slot];
        plugin.latencySamples = state.renderLatencySamples[(size_t) slot];
        plugin.tailSeconds = state.renderTailSeconds[(size_t) slot];
        plugin.routeLabel = state.routing.getRouteLabel (slot);
        plugin.outputGainDb = state.outputGainDb[(size_t) slot];
        objects[(size_t) slot] = pluginSlotToExportVar (plugin);
    }
    return objects;
}

juce::var exportManifestToVar (AudioDoctorWorkspaceState& state, const juce::File& darkFigure,
                               const juce::File& lightFigure, const juce::Array<juce::var>& dataFiles)
{
    // Captures the plug-in objects and builds the manifest in one go, so it is bound to the
    // message thread like exportPluginObjects. writeExport uses the other overload.
    return exportManifestToVar (state, exportPluginObjects (state), darkFigure, lightFigure, dataFiles);
}

juce::var exportManifestToVar (const AudioDoctorWorkspaceState& state,
                               const std::array<juce::var, numPluginSlots>& pluginObjects, const juce::File& darkFigure,
                               const juce::File& lightFigure, const juce::Array<juce::var>& dataFiles)
{
    // Owned by the var returned at the end. The paths are recorded as given, so the caller has to
    // pass final locations, not staged ones.
    auto* root = new juce::DynamicObject();
    root->setProperty ("tool", "VELDRANIX Audio Doctor");
    root->setProperty ("exportedAt", juce::Time::getCurrentTime().toISO8601 (true));
    root->setProperty ("darkFigurePath", darkFigure.getFullPathName());
    root->setProperty ("lightFigurePath", lightFigure.getFullPathName());
    root->setProperty ("dataFiles", dataFiles);
    root->setProperty ("view", exportViewName (state));

    addViewSettings (*root, state);

    root->setProperty ("frequencyRange", frequencyRangeToVar());

    // DRY A appears twice, under the fixed key "dry" and again under its own slot key in the loop.
    // Empty slots get an entry too, made from whatever getSource returns for them.
    root->setProperty ("dry", assetAnalysisToVar (state.getSource (dryA)));
    for (int slot = 0; slot < numSourceSlots; ++slot)
        root->setProperty (sourceSlotKey (slot), assetAnalysisToVar (state.getSource (slot)));

    root->setProperty ("displaySlots",
                       displayPositionsToVar ({ state.displaySlots[0], state.displaySlots[1], state.displaySlots[2] },
                                              DisplayPositionsForm::workspaceExport));

    for (int slot = 0; slot < numPluginSlots; ++slot)
        root->setProperty (pluginSlotKey (slot), pluginObjects[(size_t) slot]);

    root->setProperty ("renderRouting", renderRoutingToVar (state));
    return juce::var (root);
}

WorkspaceExportPlan prepareExport (AudioDoctorWorkspaceState& state, const juce::File& baseFolder, int componentWidth,
                                   const juce::Time& now)
{
    // A new plan is not ready, so each early return below hands back a plan that writeExport
    // answers with its status alone.
    WorkspaceExportPlan plan;
    if (! state.anySourceLoaded())
    {
        plan.status = "Nothing to export yet.";
        return plan;
    }

    // The export folder is made inside the base folder only while that exists: a chosen folder
    // that is gone is never made again.
    plan.exportFolder = baseFolder.getChildFile ("AudioDoctor_Exports");
    // The empty path is tested separately, and it ends up in the "does not exist" wording. A base
    // that exists but is a file gets "is not a folder".
    if (baseFolder.getFullPathName().isEmpty() || ! baseFolder.isDirectory())
    {
        plan.status = "Could not create export folder: " + plan.exportFolder.getFullPathName() + " ("
                      + baseFolder.getFullPathName() + (baseFolder.exists() ? " is not a folder)" : " does not exist)");
        return plan;
    }
    if (! plan.exportFolder.exists() && ! plan.exportFolder.createDirectory().wasOk())
    {
        plan.status = "Could not create export folder: " + plan.exportFolder.getFullPathName();
        return plan;
    }

    // The figures, the data folder and the manifest all derive from this one name, which keeps a
    // bundle together in the folder. The stamp resolves to whole seconds.
    plan.baseName = state.getExportBaseName (now.formatted ("%Y%m%d_%H%M%S"));
    plan.darkFigure = plan.exportFolder.getChildFile (plan.baseName + "_Dark.png");
    plan.lightFigure = plan.exportFolder.getChildFile (plan.baseName + "_Light.png");
    plan.dataFolder = plan.exportFolder.getChildFile (plan.baseName + "_data");
    plan.manifestFile = plan.exportFolder.getChildFile (plan.baseName + ".json");
    // From here on the figures are independent of the view: both styles are drawn from this
    // snapshot at one size, so they show the same data.
    plan.snapshot = state.buildFigureSnapshot();
    plan.figureSize = exportFigureSize (componentWidth);
    // Done after the checks, so no plug-in state is captured for an export that cannot start.
    plan.pluginObjects = exportPluginObjects (state);
    plan.ready = true;
    return plan;
}

WorkspaceExportResult writeExport (const AudioDoctorWorkspaceState& state, const WorkspaceExportPlan& plan,
                                   ProgressSpan progress)
{
    WorkspaceExportResult result;
    if (! plan.ready)
    {
        result.status = plan.status;
        return result;
    }

    // The bundle is written into a staging folder and takes its place only once every file is
    // complete: a failed or cancelled export writes nothing and leaves an earlier export as it was.
    // A cancel is heard up to the moment the files move into place.
    OutputStaging staging (plan.exportFolder);
    // For failures after the figures. It fills the shared result and returns a copy, so callers
    // can return the call directly; complete stays false.
    const auto failed = [&result, &plan] (const juce::String& failure)
    {
        result.status = failureStatus ("Export failed", failure) + "; nothing of " + plan.baseName + " was written.";
        return result;
    };
    // Both a test and a report: it returns whether a cancel was asked for and, if so, writes the
    // cancel status into the result. A caller that gets true only has to return.
    const auto stopped = [&result, &progress, &plan]
    {
        if (! progress.isCancelled())
            return false;
        result.status =
            "Export cancelled: nothing of " + plan.baseName + " was written; earlier exports are as they were.";
        return true;
    };
    // Names the final path, not the staged one, and puts the reason in brackets at the end, the
    // form that failureStatus looks for. If staging itself could not be set up, its own error is
    // the real cause and replaces this text.
    const auto figureFailed = [&staging] (const juce::File& figure, const juce::String& reason)
    {
        return staging.isReady() ? "Could not write file: " + figure.getFullPathName()
                                       + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String())
                                 : staging.getError();
    };

    const auto& size = plan.figureSize;
    juce::String reason;
    // The order of the test matters: when staging is not ready, the || skips the drawing and
    // nothing is written to a staged path.
    if (! staging.isReady()
        || ! saveFigurePng (staging.staged (plan.darkFigure), plan.snapshot, FigureStyle::dark, size.x, size.y,
                            &reason))
    {
        result.status = failureStatus ("Dark PNG export failed", figureFailed (plan.darkFigure, reason));
        return result;
    }
    progress.set (exportProgress.darkFigure);
    if (stopped())
        return result;

    if (! saveFigurePng (staging.staged (plan.lightFigure), plan.snapshot, FigureStyle::light, size.x, size.y, &reason))
    {
        result.status = failureStatus ("Light PNG export failed", figureFailed (plan.lightFigure, reason));
        return result;
    }
    progress.set (exportProgress.lightFigure);
    if (stopped())
        return result;

    juce::Array<juce::var> dataFiles;
    auto failure = writeExportDataFiles (state, plan, staging.staged (plan.dataFolder), dataFiles);
    // The data file entries were recorded with staged paths. They are mapped to their final ones
    // here, before the manifest is built from them.
    dataFiles = staging.finalPaths (dataFiles);
    progress.set (exportProgress.dataFiles);
    // A failure's text may also name a staged path, so it is mapped to the final location before
    // the user sees it.
    if (failure.isNotEmpty())
        return failed (staging.finalPath (failure));
    if (stopped())
        return result;

    // Most of the manifest's work is reading each source file for its hash: it is read here, with
    // the bar moving by the bytes read, and the manifest then takes the hashes from memory.
    const SourceHashScope hashes;
    const auto hashPart = progress.part (exportProgress.dataFiles, exportProgress.hashes);
    const auto sourcePaths = exportedSourcePaths (state);
    // Sizes are summed first so that each file's share of the bar is known before reading. For
    // files of 30 and 70 bytes the first moves the bar from 0.7 to 0.781 and the second from there
    // to 0.97. If the total is 0, each file gets the whole stretch, which avoids dividing by zero.
    double totalBytes = 0.0, bytesBefore = 0.0;
    for (const auto& path : sourcePaths)
        totalBytes += (double) fileSizeBytes (path);
    for (const auto& path : sourcePaths)
    {
        const auto bytes = (double) fileSizeBytes (path);
        const auto part = totalBytes > 0.0 ? hashPart.part ((float) (bytesBefore / totalBytes),
                                                            (float) ((bytesBefore + bytes) / totalBytes))
                                           : hashPart;
        bytesBefore += bytes;
        if (! readSourceHashAhead (path, part) || stopped())
        {
            // Called again for its status text: when readSourceHashAhead returns false, the ||
            // above skips stopped().
            stopped();
            return result;
        }
    }

    // Uses the plug-in objects from the plan, so no plug-in is touched here. It must come before
    // the SourceHashScope ends, or the hashes read ahead would not serve it.
    const auto manifest = exportManifestToVar (state, plan.pluginObjects, plan.darkFigure, plan.lightFigure, dataFiles);
    if (stopped())
        return result;
    if (! writeTextFileCrLf (staging.staged (plan.manifestFile), JsonTextWriter::toText (manifest), &failure))
        return failed (staging.finalPath (failure));
    progress.set (exportProgress.manifest);
    // The last point at which a cancel is heard; after it the commit runs to its end.
    if (stopped())
        return result;
    // Up to this call the bundle exists only in staging. The dark figure's path and the complete
    // flag are set after it, so a result never points at a figure that was not moved into place.
    if (! staging.commit (failure))
        return failed (failure);
    progress.set (1.0f);

    result.status = "Exported Dark/Light: " + plan.baseName;
    result.complete = true;
    result.darkFigure = plan.darkFigure;
    return result;
}

// Runs both phases in turn on the calling thread, which must be the message thread because of the
// first. No progress span is passed, so the default one applies.
WorkspaceExportResult exportFigureAndData (AudioDoctorWorkspaceState& state, const juce::File& baseFolder,
                                           int componentWidth, const juce::Time& now)
{
    return writeExport (state, prepareExport (state, baseFolder, componentWidth, now));
}

} // namespace veldranix::audio_doctor
