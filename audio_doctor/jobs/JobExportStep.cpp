/*
 * Runs a job's export from prepared folders to a filled listing, with each output written into a
 * staging copy of the session folder. Figures are queued first and drawn together, the CSV sets
 * follow, and the appendix table, manifest and summary come last because they name the files
 * before them. The lists hold staging paths until those files have been checked, and are then
 * turned into final paths for the reports and the caller. After the folder check a failure does
 * not stop the run: the first message is kept and decides the result at the end.
 */
#include "audio_doctor/jobs/JobExportStep.h"

#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/export/LayerFitDataFiles.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/OutputStaging.h"
#include "audio_doctor/export/SourceCsvSet.h"
#include "audio_doctor/jobs/JobAppendixTable.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobManifestStep.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "audio_doctor/jobs/JobSummaryStep.h"
#include "audio_doctor/jobs/JobThesisStep.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** Writes each layer-fit CSV set once per job, under a sanitised base name. */
    struct LayerFitCsvWriter
    {
        // The writer is filled by position in writeLayerFitCsvs, so the order of these fields
        // matters. It owns neither the assets nor the cache, and dataFiles and failure refer to
        // the caller's objects.
        juce::File dataFolder;
        std::array<const Asset*, 3> stems {};
        const Asset* bounce = nullptr;
        juce::Array<juce::var>& dataFiles;
        juce::String& failure;
        LayerFitCache* cache;
        juce::StringArray written;

        void writeOnce (const juce::String& base, const LayerFitSettings& settings)
        {
            // Sanitised before the lookup, because two different bases may end up as the same file
            // name and the second set would then overwrite the first.
            const auto name = sanitiseFileName (base, jobFileNameLength);
            if (written.contains (name))
                return;
            // Recorded before the write and whatever its outcome, so a set that failed is not
            // tried again for a later view.
            written.add (name);
            writeLayerFitFusionCsvs (dataFolder, name, stems, bounce, settings, dataFiles, &failure, cache);
        }
    };

    /** Whether the files the export listed were written by this run. */
    bool writtenSince (const juce::File& file, juce::Time start)
    {
        // File times may be coarse: allow two seconds.
        return file.existsAsFile() && file.getLastModificationTime() >= start - juce::RelativeTime::seconds (2.0);
    }
} // namespace

// The job is held by reference, as are the staging, assets, plug-ins and records inside the
// context, so all of them must outlive the step.
JobExportStep::JobExportStep (const AudioDoctorJob& jobToRun, JobExportContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

juce::StringArray JobExportStep::sourceFilePaths (const std::array<std::shared_ptr<Asset>, 9>& assets,
                                                  bool referenceRun)
{
    juce::StringArray paths;
    if (referenceRun)
        return paths;

    // A file loaded into several slots is listed once, so two slots with the same source path give
    // one entry. Empty slots and generated sources are skipped.
    for (const auto& asset : assets)
        if (asset != nullptr && ! asset->generated)
            paths.addIfNotAlreadyThere (asset->sourcePath);
    return paths;
}

JobFigureSources JobExportStep::figureSources() const
{
    return { context.assets, context.plugins, context.records, context.displaySlots, context.layerFits };
}

// Later messages are dropped, since they are often consequences of the first. An empty message
// counts as no failure, because run() judges success by whether firstFailure is empty.
void JobExportStep::noteFailure (const juce::String& message)
{
    if (firstFailure.isEmpty())
        firstFailure = message;
}

void JobExportStep::noteUnwrittenFile (const juce::File& file) { noteFailure (unwrittenFileMessage (file)); }

bool JobExportStep::prepareFolders (const juce::File& dataFolder, const juce::File& figuresFolder)
{
    // A folder that cannot be made is noted but does not end the export here; the noted message
    // still makes run() return false at its end. A folder that already exists counts as made.
    if (! dataFolder.createDirectory().wasOk())
        noteUnwrittenFile (dataFolder);
    if (! figuresFolder.createDirectory().wasOk())
        noteUnwrittenFile (figuresFolder);

    // Nothing is written through a folder that is a link leading out of the job's folder.
    juce::String folderError;
    // Comes after the creation, as only a folder that exists can be checked. If an earlier
    // creation failure was noted, that message stays the one reported, even though this check is
    // what stops the run.
    for (const auto& folder : { dataFolder, figuresFolder })
        if (folder.isDirectory() && ! prepareOutputFolderWithin (folder, context.outputFolder, folderError))
        {
            noteFailure (folderError);
            return false;
        }

    return true;
}

void JobExportStep::queueViewFigures (const juce::File& figuresFolder, juce::Array<juce::var>& figures)
{
    const auto& preset = job.figures.preset;
    const auto style = job.figures.style;
    const int width = job.figures.width;
    const int height = job.figures.height;
    const auto sources = figureSources();

    for (const auto& view : job.view.views)
    {
        // Session, view and preset together form the name: session s1, view spectrum and preset
        // ui_dark give s1_spectrum_ui_dark. The extension is added after sanitising, so that step
        // cannot alter it.
        const auto name = sanitiseFileName (context.sessionId + "_" + view + "_" + preset, jobFileNameLength);
        const auto file = figuresFolder.getChildFile (name + ".png");
        const auto snapshot = sources.viewSnapshot (job, view);
        const auto size = figureQueue.sizeFor (snapshot, view, width, height);
        figureQueue.add (file, snapshot, style, size.x, size.y);
        // Listed when queued, before the file exists. A figure that is then not drawn is caught by
        // noteFilesNotWrittenByThisRun.
        figures.add (file.getFullPathName());
    }
}

void JobExportStep::writeSourceCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles,
                                     juce::String& failure) const
{
    // The same set the workspace's export writes, each WET against what the comparison step compared it with.
    const auto& assets = context.assets;
    const auto sources = figureSources();
    SourceCsvSetInput csvSet;
    // The set takes plain pointers, and an empty slot gives a null one. Sources are filled by slot
    // index, whereas the display assets below are looked up by slot name.
    for (int i = 0; i < numSourceSlots; ++i)
        csvSet.sources[(size_t) i] = assets[(size_t) i].get();
    for (size_t i = 0; i < 3; ++i)
        csvSet.displayAssets[i] = sources.assetForSlot (context.displaySlots[i]);
    for (int letter = 0; letter < 3; ++letter)
        csvSet.wetReferences[(size_t) letter] = jobWetComparisonReference (job, assets, letter);
    writeSourceCsvSet (dataFolder, csvSet, dataFiles, &failure);
}

void JobExportStep::writeLayerFitCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles,
                                       juce::String& failure) const
{
    const auto sources = figureSources();
    const auto stems = job.view.layerFit.stems.over (context.displaySlots);
    const auto& bounce = job.view.layerFit.bounce;
    const auto& settings = job.view.layerFit.settings;
    LayerFitCsvWriter layerFit { dataFolder,
                                 { sources.assetForSlot (stems[0]), sources.assetForSlot (stems[1]),
                                   sources.assetForSlot (stems[2]) },
                                 sources.assetForSlot (bounce),
                                 dataFiles,
                                 failure,
                                 context.layerFits,
                                 {} };
    // The job's own settings are written first, under the base name without a suffix. The sets of
    // the views carry their figure type as a suffix, so two views with the same type share one
    // set.
    layerFit.writeOnce ("layer_fit_fusion", settings);

    for (const auto& view : job.view.views)
    {
        const auto figureType = layerFitFigureTypeForView (view, settings.figureType);
        if (figureType.isEmpty())
            continue;
        // Each view works on its own copy, so its figure type does not carry over to the next
        // view. The bands are applied after the type is set, because that call is given nothing
        // but the settings.
        auto copy = settings;
        copy.figureType = figureType;
        applyFigureTypeBands (copy);
        layerFit.writeOnce ("layer_fit_fusion_" + figureType, copy);
    }
}

// Has to be called while the lists still hold staging paths, since the files are not at their
// final places yet. List entries that are not absolute paths are passed over; report files are
// checked without that condition.
void JobExportStep::noteFilesNotWrittenByThisRun (const juce::Array<juce::var>& figures,
                                                  const juce::Array<juce::var>& dataFiles,
                                                  std::initializer_list<juce::File> reportFiles)
{
    const auto start = context.runStartTime;
    for (const auto* list : { &figures, &dataFiles })
        for (const auto& path : *list)
            if (juce::File::isAbsolutePath (path.toString()) && ! writtenSince (juce::File (path.toString()), start))
                noteUnwrittenFile (juce::File (path.toString()));
    for (const auto& file : reportFiles)
        if (! writtenSince (file, start))
            noteUnwrittenFile (file);
}

bool JobExportStep::run (JobExportListing& listing, juce::String& error)
{
    // Clears what an earlier caller may have left, so that listed stays false if the folders stop
    // the run.
    listing = {};
    firstFailure.clear();

    // Folders.
    const auto& outDir = context.outputFolder;
    const auto dataFolder = outDir.getChildFile ("data");
    const auto figuresFolder = outDir.getChildFile ("figures");
    if (! prepareFolders (dataFolder, figuresFolder))
    {
        // Passed on as it is: prepareFolders works on the real folders, so the message holds no
        // staging path to translate.
        error = firstFailure;
        return false;
    }

    // Every file is written into the staging of the session folder, which takes the folder's place
    // (with the response) only once all of them are complete. The lists name the places the files take.
    auto& staging = context.staging;
    const auto stagedData = staging.staged (dataFolder);
    const auto stagedFigures = staging.staged (figuresFolder);
    for (const auto& folder : { stagedData, stagedFigures })
        if (! folder.createDirectory().wasOk())
            noteUnwrittenFile (folder);

    // These refer into the listing itself, so whatever is filled in reaches the caller even when
    // the run ends in a failure.
    auto& figures = listing.figures;
    auto& dataFiles = listing.dataFiles;
    auto& thesisEntries = listing.thesisEntries;
    juce::String failure; // first data file that could not be written

    // View figures, then thesis figures. The source files' hashes (which the reports need next) are read
    // alongside the figures (those begun when the sources were loaded are waited for).
    queueViewFigures (stagedFigures, figures);
    // The thesis step adds to the same queue as the views, so the single render call below draws
    // both groups.
    JobThesisStep (job, JobThesisContext { context.sessionId, figureSources(), figureQueue, stagedFigures,
                                           job.figures.preset, job.figures.style })
        .run (figures, thesisEntries);
    for (const auto& message : figureQueue.render (sourceFilePaths (context.assets, context.referenceRun)))
        noteFailure (message);

    // Source, display and comparison CSVs, then Layer Fit.
    writeSourceCsvs (stagedData, dataFiles, failure);
    writeLayerFitCsvs (stagedData, dataFiles, failure);
    if (failure.isNotEmpty())
        noteFailure (failure);
    // Must stay ahead of the finalPaths calls: afterwards the lists name places that the staged
    // files have not reached.
    noteFilesNotWrittenByThisRun (figures, dataFiles, {});

    figures = staging.finalPaths (figures);
    dataFiles = staging.finalPaths (dataFiles);
    thesisEntries = staging.finalPaths (thesisEntries);

    // Appendix table, manifest, summary: they name the final places of the files.
    const auto appendixFile = outDir.getChildFile ("appendix_table.csv");
    const auto manifestFile = outDir.getChildFile ("manifest.json");
    const auto summaryFile = outDir.getChildFile ("job_summary.md");
    juce::String reportError;
    // The table is written to its staged place while the entries it receives already carry final
    // paths. A failure here is noted, and the manifest and summary are still attempted.
    if (! writeAppendixTable (context.plugins, staging.staged (appendixFile), thesisEntries, dataFiles, &reportError))
        noteFailure (reportError);

    const auto sources = figureSources();
    // The appendix is passed by its final path, because the manifest names it, but the manifest's
    // own file by its staged path, because it is written there. The summary step follows the same
    // pattern.
    JobManifestStep manifest (
        job, JobManifestContext { context.sessionId, context.schemaVersion, context.assets, context.plugins,
                                  context.records, context.displaySlots,
                                  [sources] (const juce::String& slot) { return sources.assetForSlot (slot); },
                                  [sources] (const std::array<juce::String, 3>& stems, const juce::String& bounce)
                                  { return sources.autoBounceNote (stems, bounce); },
                                  context.exportSettings, context.displaySlotsObject, context.renderRouting, figures,
                                  dataFiles, thesisEntries, appendixFile, staging.staged (manifestFile) });
    if (! manifest.run (reportError))
        noteFailure (reportError);

    JobSummaryStep summary (job,
                            JobSummaryContext { context.sessionId, context.schemaVersion, context.assets, figures,
                                                dataFiles, thesisEntries, appendixFile, staging.staged (summaryFile) });
    if (! summary.run (reportError))
        noteFailure (reportError);

    // Every file the export lists must have been written by this run.
    noteFilesNotWrittenByThisRun (
        {}, {}, { staging.staged (appendixFile), staging.staged (manifestFile), staging.staged (summaryFile) });

    // Set even when a failure was noted, so the caller can still report what was listed; success
    // is told by the return value alone.
    listing.listed = true;
    listing.manifestFile = manifestFile;
    listing.appendixFile = appendixFile;
    listing.summaryFile = summaryFile;
    listing.notes = figureQueue.getNotes();

    // Failures noted along the way may name staging files, so the message is mapped to the final
    // places before it is handed out.
    error = staging.finalPath (firstFailure);
    return error.isEmpty();
}

} // namespace veldranix::audio_doctor
