#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/export/OutputStaging.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobFigureQueue.h"
#include "audio_doctor/jobs/JobFigureSources.h"
#include "audio_doctor/jobs/JobPluginRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace veldranix::audio_doctor
{

/** What the export step reads: the session's id and schema version, the session folder it writes
    into and the staging of that folder the runner opened (OutputStaging, a whole folder), the job's assets, the slots' plug-ins (whose states the manifest captures) and records, the
    display slots, the Layer Fit analyses the outputs share (null in a reference run), whether the run
    is a reference run, when the run started (files older than that were not written by it), and the
    export settings, display slot and routing objects the runner builds for the manifest. */
struct JobExportContext
{
    juce::String sessionId;
    int schemaVersion = 1;
    juce::File outputFolder;
    OutputStaging& staging;
    const std::array<std::shared_ptr<Asset>, 9>& assets;
    std::array<HostedPlugin, 3>& plugins;
    const std::array<JobPluginRecord, 3>& records;
    std::array<juce::String, 3> displaySlots;
    LayerFitCache* layerFits = nullptr;
    bool referenceRun = false;
    juce::Time runStartTime;
    juce::var exportSettings;
    juce::var displaySlotsObject;
    juce::var renderRouting;
};

/** What the export listed for the response: its figures, thesis entries and data files, the report
    files, and the notes on the figure sizes it raised. `listed` is false when the export stopped at its
    folders and listed nothing. */
struct JobExportListing
{
    bool listed = false;
    juce::Array<juce::var> figures, thesisEntries, dataFiles;
    juce::File manifestFile, appendixFile, summaryFile;
    juce::StringArray notes;
};

/** The export step of a job: makes the "data" and "figures" folders, queues the view figures and
    (through the thesis step) the thesis figures in one figure queue and draws them side by side, writes
    the source, display, comparison and Layer Fit CSVs, then the appendix table, manifest and summary,
    and checks that this run wrote every file it lists. Every file is written into the runner's
    staging of the session folder (OutputStaging, a whole folder), which the runner puts into place,
    with the job's "response.json" in it, only once each file is complete: a failed or killed export
    leaves the files of an earlier export of the session exactly as they were (the response of the
    failed run takes the earlier response's place). Runs on the job's thread (the figures and Layer
    Fit frames on the job's work pool) once the plug-ins have rendered; the step lives for one run. */
class JobExportStep
{
public:
    JobExportStep (const AudioDoctorJob& job, JobExportContext context);

    /** Writes every output into the staging and fills the listing (with the places the files take
        once the staging is committed). False with the first failure's message: an output file that
        could not be written, or a folder leading out of the session folder. */
    bool run (JobExportListing& listing, juce::String& error);

    /** The files of the loaded sources (generated ones have none), each once; none in a reference
        run, which reads every hash where it is asked for. */
    static juce::StringArray sourceFilePaths (const std::array<std::shared_ptr<Asset>, 9>& assets, bool referenceRun);

private:
    /** Makes the export's folders; false when one leads out of the session folder. */
    bool prepareFolders (const juce::File& dataFolder, const juce::File& figuresFolder);

    /** Queues the figure of each view the job asks for, listing its file. */
    void queueViewFigures (const juce::File& figuresFolder, juce::Array<juce::var>& figures);

    /** The source, display and comparison CSVs, and the Layer Fit CSV sets of the job and its views;
        failure keeps the first file that could not be written. */
    void writeSourceCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles, juce::String& failure) const;
    void writeLayerFitCsvs (const juce::File& dataFolder, juce::Array<juce::var>& dataFiles,
                            juce::String& failure) const;

    /** Notes every listed file that this run did not write. */
    void noteFilesNotWrittenByThisRun (const juce::Array<juce::var>& figures, const juce::Array<juce::var>& dataFiles,
                                       std::initializer_list<juce::File> reportFiles);

    JobFigureSources figureSources() const;

    /** Keeps the first failure of the export. */
    void noteFailure (const juce::String& message);
    void noteUnwrittenFile (const juce::File& file);

    const AudioDoctorJob& job;
    JobExportContext context;
    JobFigureQueue figureQueue;
    juce::String firstFailure;
};

} // namespace veldranix::audio_doctor
