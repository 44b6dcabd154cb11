#include "audio_doctor/jobs/JobExport.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/export/FigureSourceChoice.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/PluginSlotFigureInfo.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobAppendixTable.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobThesisStep.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include "audio_doctor/export/LayerFitDataFiles.h"
#include "audio_doctor/export/SourceCsvSet.h"
#include "audio_doctor/export/SourceDataFiles.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace veldranix::audio_doctor
{

namespace
{
    /** Writes each layer-fit CSV set once per job, under a sanitised base name. */
    struct LayerFitCsvWriter
    {
        juce::File dataFolder;
        std::array<const Asset*, 3> stems {};
        const Asset* bounce = nullptr;
        juce::Array<juce::var>& dataFiles;
        juce::String& failure;
        LayerFitCache* cache;
        juce::StringArray written;

        void writeOnce (const juce::String& base, const LayerFitSettings& settings)
        {
            const auto name = sanitiseFileName (base, jobFileNameLength);
            if (written.contains (name))
                return;
            written.add (name);
            writeLayerFitFusionCsvs (dataFolder, name, stems, bounce, settings, dataFiles, &failure, cache);
        }
    };

    int exportDimension (const juce::var& job, const char* key, double fallback, int lo)
    {
        const auto value = jobJsonDouble (jobJsonValue (job, "export"), key, fallback);
        // Rounded half away from zero, limited before the integer conversion.
        return clampToInt (std::round (value), lo, 6000, clampToInt (fallback, lo, 6000, lo));
    }

    /** Whether the files the export listed were written by this run. */
    bool writtenSince (const juce::File& file, juce::Time start)
    {
        // File times may be coarse: allow two seconds.
        return file.existsAsFile()
            && file.getLastModificationTime() >= start - juce::RelativeTime::seconds (2.0);
    }
} // namespace

juce::String exportPresetName (const juce::var& job)
{
    const auto exportObject = jobJsonValue (job, "export");
    juce::String preset = "ui_dark";
    if (jobJsonHas (exportObject, "preset"))
        preset = jobJsonString (exportObject, "preset", {});
    else if (jobJsonHas (exportObject, "theme"))
        preset = jobJsonString (exportObject, "theme", {});

    preset = preset.toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');
    return preset.isEmpty() ? juce::String ("ui_dark") : preset;
}

FigureStyle exportFigureStyle (const juce::String& preset)
{
    if (preset.contains ("academic"))
        return FigureStyle::academic;
    return preset.contains ("light") ? FigureStyle::light : FigureStyle::dark;
}

juce::String exportPaletteName (FigureStyle style)
{
    switch (style)
    {
        case FigureStyle::academic: return "academic_light";
        case FigureStyle::light:    return "ui_light";
        case FigureStyle::dark:
        case FigureStyle::uiDark:   break;
    }
    return "ui_dark";
}

int exportFigureWidth (const juce::var& job)
{
    return exportDimension (job, "width", 1800.0, 640);
}

int exportFigureHeight (const juce::var& job)
{
    return exportDimension (job, "height", 900.0, 420);
}

FigureKind figureKindForName (const juce::String& name)
{
    const auto n = name.toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');

    if (isThesisTemplateKey (n))
        return thesisTemplateFigureKind (n);

    if (n.contains ("dodecahedron") || n.contains ("critical_band_crystal") || n.contains ("masking")
        || n.contains ("layer_fit"))
        return layerFitFusion;
    if (n.contains ("fusion") && (n.contains ("overlap") || n.contains ("fit")))
        return layerFitFusion;
    if ((n.contains ("spatial") && (n.contains ("image") || n.contains ("impression"))) || n.contains ("lcr"))
        return spatialImpression;
    if (n.contains ("spatial") || n.contains ("heatmap") || n.contains ("terrain") || n.contains ("width"))
        return spatialEnergyTerrain;
    if (n.contains ("spectro") || n.contains ("waterfall"))
        return spectrogramABC;
    if (n.contains ("reverb") || n.contains ("space"))
        return reverbSpace;
    if (n.contains ("dynamic") || n.contains ("sidechain"))
        return dynamicsResponse;
    if (n.contains ("group"))
        return groupDelay;
    if (n.contains ("envelope"))
        return transientEnvelope;
    return spectrumOverlay;
}

juce::String layerFitFigureTypeForView (const juce::String& view, const juce::String& settingsFigureType)
{
    const auto v = jobOptionForm (view);
    const bool isLayerFitView = v.contains ("dodecahedron") || v.contains ("critical_band_crystal")
                             || v.contains ("critical_band_terrain") || v.contains ("time_frequency_terrain")
                             || v.contains ("spatial_image") || v.contains ("masking") || v.contains ("layer_fit")
                             || (v.contains ("fusion") && v.contains ("fit"));
    if (! isLayerFitView)
        return {};

    if (v.contains ("dodecahedron")) return "dodecahedron_crystal";
    if (v.contains ("critical_band_crystal")) return "critical_band_crystal";
    if (v.contains ("spatial_image")) return "spatial_image";
    if (v.contains ("time_frequency_terrain") || v.contains ("terrain"))
        return v.contains ("critical_band_terrain") ? "critical_band_terrain" : "terrain";
    return settingsFigureType.isEmpty() ? juce::String ("critical_band_terrain") : settingsFigureType;
}

void applyLayerFitViewFigure (LayerFitSettings& settings, const juce::String& viewName)
{
    const auto v = jobOptionForm (viewName);
    if (v.contains ("dodecahedron"))
    {
        settings.figureType = "dodecahedron_crystal";
        settings.criticalBandCount = 24;
    }
    else if (v.contains ("critical_band_crystal"))
    {
        settings.figureType = "critical_band_crystal";
        settings.criticalBandCount = 24;
    }
    else if (v.contains ("critical_band_terrain"))
        settings.figureType = "critical_band_terrain";
    else if (v.contains ("time_frequency_terrain") || v == "terrain")
        settings.figureType = "terrain";
    else if (v.contains ("layer_fit_spatial_image"))
        settings.figureType = "spatial_image";
}

void applyFigureOptions (FigureSnapshot& snapshot, const JobFigureOptions& options)
{
    snapshot.terrainCamera = options.terrainCamera;
    snapshot.terrainTimeReversed = options.timeReversed;
    snapshot.yaw = options.yaw;
    snapshot.pitch = options.pitch;
    snapshot.timeWindow = options.timeWindow;
    snapshot.timePositionSeconds = options.timePosition;
    snapshot.sharedScale = options.sharedScale;
    snapshot.bandHighlight = options.bandHighlight;
}

FigureSnapshot AudioDoctorJobRunner::buildViewSnapshot (const juce::String& viewName) const
{
    return figureSources().viewSnapshot (parsedJob, viewName);
}

JobFigureSources AudioDoctorJobRunner::figureSources() const
{
    return { assets, plugins, pluginRecords, displaySlots, sharedLayerFits() };
}

juce::String unwrittenFileMessage (const juce::File& file)
{
    return "Could not write output file: " + file.getFullPathName();
}

void AudioDoctorJobRunner::noteUnwrittenFile (const juce::File& file)
{
    noteOutputFailure (unwrittenFileMessage (file));
}

void AudioDoctorJobRunner::noteOutputFailure (const juce::String& message)
{
    if (outputFailure.isEmpty())
        outputFailure = message;
}

void AudioDoctorJobRunner::queueFigure (const juce::File& file, const FigureSnapshot& snapshot, FigureStyle style,
                                        int width, int height)
{
    figureQueue.add (file, snapshot, style, width, height);
}

juce::StringArray AudioDoctorJobRunner::sourceFilePaths() const
{
    juce::StringArray paths;
    if (referenceRun)
        return paths;

    for (const auto& asset : assets)
        if (asset != nullptr && ! asset->generated)
            paths.addIfNotAlreadyThere (asset->sourcePath);
    return paths;
}

void AudioDoctorJobRunner::renderQueuedFigures()
{
    // The source files' hashes (which the reports need next) are read alongside the figures
    // (those begun when the sources were loaded are waited for).
    for (const auto& file : figureQueue.render (sourceFilePaths()))
        noteUnwrittenFile (file);
}

bool AudioDoctorJobRunner::prepareExportFolders (const juce::File& dataFolder, const juce::File& figuresFolder)
{
    if (! dataFolder.createDirectory().wasOk())
        noteUnwrittenFile (dataFolder);
    if (! figuresFolder.createDirectory().wasOk())
        noteUnwrittenFile (figuresFolder);

    // Nothing is written through a folder that is a link leading out of the job's folder.
    juce::String folderError;
    for (const auto& folder : { dataFolder, figuresFolder })
        if (folder.isDirectory() && ! prepareOutputFolderWithin (folder, outDir, folderError))
        {
            noteOutputFailure (folderError);
            return false;
        }

    return true;
}

void AudioDoctorJobRunner::queueViewFigures (const juce::File& figuresFolder, juce::Array<juce::var>& figures)
{
    const auto& preset = parsedJob.figures.preset;
    const auto style = parsedJob.figures.style;
    const int width = parsedJob.figures.width;
    const int height = parsedJob.figures.height;

    for (const auto& view : parsedJob.view.views)
    {
        const auto name = sanitiseFileName (sessionId + "_" + view + "_" + preset, jobFileNameLength);
        const auto file = figuresFolder.getChildFile (name + ".png");
        const auto snapshot = buildViewSnapshot (view);
        const auto size = exportSizeFor (snapshot, view, width, height);
        queueFigure (file, snapshot, style, size.x, size.y);
        figures.add (file.getFullPathName());
    }
}

void AudioDoctorJobRunner::writeSourceCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles,
                                            juce::String& failure) const
{
    // The same set the workspace's export writes. A WET with no render reference is compared with DRY A.
    SourceCsvSetInput csvSet;
    for (int i = 0; i < numSourceSlots; ++i)
        csvSet.sources[(size_t) i] = assets[(size_t) i].get();
    for (size_t i = 0; i < 3; ++i)
        csvSet.displayAssets[i] = assetForSlot (displaySlots[i]);
    for (int letter = 0; letter < 3; ++letter)
    {
        const Asset* reference = assets[(size_t) (referenceAIndex + letter)].get();
        csvSet.wetReferences[(size_t) letter] = reference != nullptr ? reference : assets[dryAIndex].get();
    }
    writeSourceCsvSet (dataFolder, csvSet, dataFiles, &failure);
}

void AudioDoctorJobRunner::writeLayerFitCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles,
                                              juce::String& failure) const
{
    const auto stems = parsedJob.view.layerFit.stems.over (displaySlots);
    const auto& bounce = parsedJob.view.layerFit.bounce;
    const auto& settings = parsedJob.view.layerFit.settings;
    LayerFitCsvWriter layerFit { dataFolder,
                                 { assetForSlot (stems[0]), assetForSlot (stems[1]), assetForSlot (stems[2]) },
                                 assetForSlot (bounce), dataFiles, failure, sharedLayerFits(), {} };
    layerFit.writeOnce ("layer_fit_fusion", settings);

    for (const auto& view : parsedJob.view.views)
    {
        const auto figureType = layerFitFigureTypeForView (view, settings.figureType);
        if (figureType.isEmpty())
            continue;
        auto copy = settings;
        copy.figureType = figureType;
        applyFigureTypeBands (copy);
        layerFit.writeOnce ("layer_fit_fusion_" + figureType, copy);
    }
}

void AudioDoctorJobRunner::noteFilesNotWrittenByThisRun (const juce::Array<juce::var>& figures,
                                                         const juce::Array<juce::var>& dataFiles,
                                                         std::initializer_list<juce::File> reportFiles)
{
    for (const auto* list : { &figures, &dataFiles })
        for (const auto& path : *list)
            if (juce::File::isAbsolutePath (path.toString()) && ! writtenSince (juce::File (path.toString()), runStartTime))
                noteUnwrittenFile (juce::File (path.toString()));
    for (const auto& file : reportFiles)
        if (! writtenSince (file, runStartTime))
            noteUnwrittenFile (file);
}

void AudioDoctorJobRunner::exportResults()
{
    // Folders.
    const auto dataFolder = outDir.getChildFile ("data");
    const auto figuresFolder = outDir.getChildFile ("figures");
    if (! prepareExportFolders (dataFolder, figuresFolder))
        return;

    juce::Array<juce::var> figures, dataFiles, thesisEntries;
    juce::String failure;   // first data file that could not be written

    // View figures, then thesis figures.
    queueViewFigures (figuresFolder, figures);
    JobThesisStep (parsedJob, JobThesisContext { sessionId, figureSources(), figureQueue, figuresFolder,
                                                 parsedJob.figures.preset, parsedJob.figures.style })
        .run (figures, thesisEntries);
    renderQueuedFigures();

    // Source, display and comparison CSVs, then Layer Fit.
    writeSourceCsvs (dataFolder, dataFiles, failure);
    writeLayerFitCsvs (dataFolder, dataFiles, failure);

    // Appendix table, manifest, summary.
    const auto appendixFile = outDir.getChildFile ("appendix_table.csv");
    const auto manifestFile = outDir.getChildFile ("manifest.json");
    const auto summaryFile = outDir.getChildFile ("job_summary.md");
    writeAppendixTable (*this, appendixFile, thesisEntries, dataFiles);
    writeManifest (manifestFile, figures, dataFiles, thesisEntries, appendixFile);
    writeSummary (summaryFile, figures, dataFiles, thesisEntries, appendixFile);

    if (failure.isNotEmpty())
        noteOutputFailure (failure);

    // Every file the export lists must have been written by this run.
    noteFilesNotWrittenByThisRun (figures, dataFiles, { appendixFile, manifestFile, summaryFile });

    // Response keys.
    setResponse ("figures", figures);
    setResponse ("thesisFigures", thesisEntries);
    setResponse ("data", dataFiles);
    setResponse ("manifest", manifestFile.getFullPathName());
    setResponse ("appendixTable", appendixFile.getFullPathName());
    setResponse ("summary", summaryFile.getFullPathName());

    if (! figureQueue.getNotes().isEmpty())
    {
        juce::Array<juce::var> notes;

        for (const auto& note : figureQueue.getNotes())
            notes.add (note);

        setResponse ("notes", notes);
    }
}

juce::Point<int> AudioDoctorJobRunner::exportSizeFor (const FigureSnapshot& snapshot, const juce::String& figureName,
                                                      int width, int height)
{
    return figureQueue.sizeFor (snapshot, figureName, width, height);
}

} // namespace veldranix::audio_doctor
