#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/FolderLock.h"
#include "audio_doctor/export/OutputStaging.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobFigureSources.h"
#include "audio_doctor/jobs/JobPluginRecord.h"
#include "audio_doctor/jobs/JobPluginStep.h"
#include "audio_doctor/jobs/PluginStateSource.h"

#include <juce_core/juce_core.h>

#include <array>
#include <future>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** Runs one Audio Doctor job described by a JSON file, without any window or audio device:
    builds the DRY sources, (later) renders plug-ins, compares each WET with its render
    reference, writes figures, data, the appendix table, manifest and summary, and finally
    "response.json" into the job's own output folder, handing the response text back.

    One runner runs one job: construct it, call run() once, destroy it. Everything happens
    synchronously on the calling thread (the message thread in the application).

    The job file is read once into an AudioDoctorJob (readAudioDoctorJob, JobReader.cpp); the
    steps read its fields. The steps live in separate files: AudioDoctorJobRunner.cpp (run, response, paths),
    JobSources.cpp, JobPlugins.cpp (with the plug-in step in JobPluginStep.cpp), JobViewOptions.cpp, JobExport.cpp
    (with the export step in JobExportStep.cpp), JobExportSettings.cpp, JobThesisFigures.cpp (with the thesis step in
    JobThesisStep.cpp), JobManifest.cpp and JobSummary.cpp (with the manifest and summary steps in JobManifestStep.cpp
    and JobSummaryStep.cpp). The export and thesis steps share one JobFigureQueue and draw from JobFigureSources. */
class AudioDoctorJobRunner
{
public:
    /** Indices into `assets`: the six source slots, then the render references of plug-in
        slots A, B and C. */
    enum AssetIndex : int
    {
        dryAIndex = dryA,
        dryBIndex = dryB,
        dryCIndex = dryC,
        wetAIndex = wetA,
        wetBIndex = wetB,
        wetCIndex = wetC,
        referenceAIndex = numSourceSlots,
        referenceBIndex,
        referenceCIndex
    };

    AudioDoctorJobRunner();
    ~AudioDoctorJobRunner();

    AudioDoctorJobRunner (const AudioDoctorJobRunner&) = delete;
    AudioDoctorJobRunner& operator= (const AudioDoctorJobRunner&) = delete;

    /** Runs the job; on return responseText holds the one-line JSON response. True only when
        the job finished with status "ok". */
    bool run (const juce::File& jobFile, juce::String& responseText);

    /** A reference run does all its work on the calling thread and computes every analysis and
        source hash where it is used, sharing nothing between outputs (a plug-in renders a single
        source from a copy of it): slower, and written to give exactly the files of a normal run
        (which the tests hold it to). Call before run(). */
    void setReferenceRun (bool shouldBeReference) noexcept { referenceRun = shouldBeReference; }

    /** After run(): what the response does not say, for standard error (empty when there is nothing to add).
        A file that is no job gets the one fixed response; this says which file and why. */
    const juce::String& diagnostic() const noexcept { return diagnosticText; }

    //==============================================================================
    // Run and response (AudioDoctorJobRunner.cpp)

    /** The failure exit before any output file can be written. Always false. */
    bool failWith (const juce::String& message, juce::String& responseText);

    /** The failure exit once the output folder exists: writes this run's "response.json" over an
        earlier run's (whole, through a checked temporary file); the earlier export's other files stay
        as they were. Always false. */
    bool writeResponse (juce::String& responseText);

    /** Path rule for paths inside the job: unquoted, absolute as it stands, else under the job
        folder (or, with allowWorkingFolder, under the working folder when only that exists). */
    juce::File resolveJobPath (const juce::String& path, bool allowWorkingFolder) const;

    /** Sets a response member (kept in first-set order, replaced in place). */
    void setResponse (const juce::String& key, const juce::var& value);

    /** Sets the response's "error". */
    void setError (const juce::String& message);

    //==============================================================================
    // Sources (JobSources.cpp; the step itself in JobSourceStep.cpp)
    bool loadSources();

    //==============================================================================
    // Plug-ins, render and comparisons (JobPlugins.cpp; the step itself in JobPluginStep.cpp)
    bool loadPlugins();
    void computeWetComparisons();

    /** The asset WET A, B or C (letter 0..2) is compared with (jobWetComparisonReference). */
    const Asset* getWetComparisonReference (int letter) const;

    //==============================================================================
    // Slot lookup (JobViewOptions.cpp; the lookup itself in JobFigureSources.cpp)
    const Asset* assetForSlot (const juce::String& slotText) const;

    //==============================================================================
    // Figure and data export (JobExport.cpp; the step itself in JobExportStep.cpp, which takes the
    // thesis step of JobThesisStep.cpp and one JobFigureQueue for both). The files go into the
    // staging of the session folder, which run() puts into place with "response.json" in it.
    void exportResults();

    /** What the job's figures are drawn from (JobFigureSources.cpp): the assets, plug-ins and records,
        the display slots and the shared Layer Fit analyses, as they are now. */
    JobFigureSources figureSources() const;

    /** Records why an output file could not be written; the first failure (the one kept) ends the
        job with status "error" and this message. */
    void noteOutputFailure (const juce::String& message);

    /** The files of the loaded sources (generated ones have none), each once; none in a
        reference run, which reads every hash where it is asked for. */
    juce::StringArray sourceFilePaths() const;

    //==============================================================================
    // Export and analysis settings (JobExportSettings.cpp)
    juce::var exportSettingsToVar() const;

    //==============================================================================
    // Manifest objects (JobManifest.cpp; the manifest is written by JobManifestStep)
    juce::var displaySlotsToVar() const;
    juce::var renderRoutingToVar() const;

    //==============================================================================
    // What a run (or a step run on its own) has read and produced.

    const AudioDoctorJob& getParsedJob() const noexcept { return parsedJob; }
    const juce::File& getOutputFolder() const noexcept { return outDir; }
    const std::array<juce::String, 3>& getDisplaySlots() const noexcept { return displaySlots; }

    /** The asset at an AssetIndex (sources, then render references); null when empty or out of range. */
    const Asset* getAsset (int index) const;

    /** Plug-in slot 0..2 (A..C), and what it loaded and rendered. */
    const HostedPlugin& getPlugin (int slot) const;
    HostedPlugin& getPlugin (int slot);
    const std::array<HostedPlugin, 3>& getPlugins() const noexcept { return plugins; }
    const JobPluginRecord& getPluginRecord (int slot) const;

    /** The response's "error" so far (empty when none). */
    juce::String getError() const;

    //==============================================================================
    // Running steps one at a time: beginJob(), then the steps above in the order run() takes them
    // (loadSources, loadPlugins, computeWetComparisons, exportResults).

    /** Takes the parsed job (read into its typed value), its file (relative paths resolve against
        its folder) and the session's output folder, and opens the response. */
    void beginJob (const juce::var& root, const juce::File& jobFile, const juce::File& outputFolder);

    /** Puts an asset at an AssetIndex in place of what is there (null empties it), for a step run on
        its own: a WET with or without its render reference before computeWetComparisons. */
    void placeAsset (int index, std::shared_ptr<Asset> asset);

private:
    // The steps of run(), in order.
    void openResponse (const juce::File& jobFile);
    juce::String sessionIdOrTimeStamp() const;
    juce::File outputBaseFolder() const;
    static juce::File sessionFolder (const juce::File& baseFolder, const juce::String& sessionId);
    bool lockSessionFolder (const juce::File& baseFolder, juce::String& error);
    bool openStaging (juce::String& error);
    bool failWithOutputFailure (juce::String& responseText);
    bool finishWithSuccess (juce::String& responseText);

    juce::String responseToText();

    // State, in the order every job step relies on.
    AudioDoctorJob parsedJob;
    /** Why the job's values could not all be read (reported once the output folder exists). */
    juce::String jobReadError;
    int schemaVersion = 1;
    juce::String sessionId;
    juce::File jobFolder;
    juce::File outDir;
    juce::DynamicObject::Ptr response;
    std::array<juce::String, 3> displaySlots { juce::String ("dryA"), juce::String ("wetA"), juce::String ("wetB") };
    /** The render reference of a plug-in slot fed by one source is that source's asset itself,
        shared rather than copied: the sources are complete before anything renders and no step
        changes them afterwards. */
    std::array<std::shared_ptr<Asset>, 9> assets;
    std::array<HostedPlugin, 3> plugins;
    std::array<JobPluginRecord, 3> pluginRecords;

    /** The message of the first output file of the export that could not be written, if any. */
    juce::String outputFailure;

    /** Held from before the session folder is looked at until the run ends: two runs of one session
        never interleave, a later one waits for the earlier one. */
    std::unique_ptr<FolderLock> sessionLock;

    /** The session folder as this run writes it (everything, "response.json" last), put into place in
        one swap once the run has succeeded (OutputStaging, a whole folder). Made before the sources
        load, so that a folder that cannot be replaced is refused before anything is done. */
    std::unique_ptr<OutputStaging> staging;

    /** Start of the run: files of the export older than this were not written by it. */
    juce::Time runStartTime;

    /** The job's Layer Fit analyses, shared by its data files and figures. */
    std::unique_ptr<LayerFitCache> layerFitCache = std::make_unique<LayerFitCache>();

    bool referenceRun = false;

    /** See diagnostic(). */
    juce::String diagnosticText;

    /** The job's worker threads (none in a reference run), made while the job runs. */
    std::unique_ptr<WorkPool> workPool;

    /** Source files read for their hashes in the background while the job goes on; waited
        for before the job's remembered hashes are forgotten. */
    std::vector<std::future<void>> sourceHashReads;

    /** The plug-in step, made when first asked for (its bundles are probed while the sources load). */
    std::unique_ptr<JobPluginStep> plugInStep;
    JobPluginStep& pluginStep();

    /** The Layer Fit analyses the outputs share; null in a reference run. */
    LayerFitCache* sharedLayerFits() const noexcept { return referenceRun ? nullptr : layerFitCache.get(); }
};

} // namespace veldranix::audio_doctor
