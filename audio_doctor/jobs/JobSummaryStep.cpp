/*
 * Builds the whole job summary as Markdown in memory and writes it to the summary file in one
 * call. The session and export facts come first, then one section for each filled source slot,
 * then the thesis figures with their notes. The lists and assets are only read, so they must be
 * complete before run is called.
 */
#include "audio_doctor/jobs/JobSummaryStep.h"

#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobSummary.h"

namespace veldranix::audio_doctor
{

// Moving the context does not copy what its reference members point to. The job, assets and lists
// must outlive this step.
JobSummaryStep::JobSummaryStep (const AudioDoctorJob& jobToRun, JobSummaryContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

bool JobSummaryStep::run (juce::String& error)
{
    const auto& figures = context.figures;
    const auto& dataFiles = context.dataFiles;
    const auto& thesisEntries = context.thesisEntries;
    const auto& appendixFile = context.appendixFile;
    const auto& summaryFile = context.summaryFile;

    juce::String text;
    text << "# VELDRANIX Audio Doctor Job Summary\n\n";
    text << "- sessionId: " << summaryTicked (context.sessionId) << "\n";
    text << "- schemaVersion: " << summaryTicked (juce::String (context.schemaVersion)) << "\n";
    text << "- exportPreset: " << summaryTicked (job.figures.preset) << "\n";
    text << "- figureSize: "
         << summaryTicked (juce::String (job.figures.width) + "x" + juce::String (job.figures.height)) << "\n";
    text << "- figures: " << summaryTicked (juce::String (figures.size())) << "\n";
    text << "- thesisFigures: " << summaryTicked (juce::String (thesisEntries.size())) << "\n";
    text << "- dataFiles: " << summaryTicked (juce::String (dataFiles.size())) << "\n";
    text << "\n";

    // The appendix table is named only when there are thesis entries, the same condition as for
    // the section at the end.
    if (! thesisEntries.isEmpty())
        text << "- appendixTable: " << summaryTicked (appendixFile.getFullPathName()) << "\n\n";

    // Stops at numSourceSlots, so later entries of the nine assets are not listed. An empty slot
    // passes a null pointer, which adds no section.
    for (int i = 0; i < numSourceSlots; ++i)
        writeSummarySlotSection (text, sourceSlotLabel (i), context.assets[(size_t) i].get());

    if (! thesisEntries.isEmpty())
    {
        text << "## Thesis Figures\n";
        for (const auto& entry : thesisEntries)
        {
            text << "- " << summaryTicked (jobJsonString (entry, "template", {})) << ": "
                 << jobJsonString (entry, "path", {}) << "\n";
            // Notes become an indented sub-item of their figure, and an entry without notes gets
            // no such line.
            if (const auto notes = jobJsonString (entry, "notes", {}); notes.isNotEmpty())
                text << "  - notes: " << summaryTicked (notes) << "\n";
        }
        text << "\n";
    }

    // On failure the writer receives the caller's error string to fill, so it is not touched again
    // before returning.
    if (! writeTextFileCrLf (summaryFile, text, &error, unwrittenFileLead))
        return false;

    // Clears any message the caller's string held before, so success comes with an empty error.
    error = {};
    return true;
}

} // namespace veldranix::audio_doctor
