#include "audio_doctor/jobs/JobSummary.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobJson.h"

#include <cmath>
#include <charconv>

namespace veldranix::audio_doctor
{

namespace
{
    juce::String ticked (const juce::String& value)
    {
        return "`" + value + "`";
    }
} // namespace

juce::String summaryFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        return juce::String (value);

    // std::to_chars never consults the locale; 1.8e308 needs 309 integer digits.
    char buffer[400] = {};
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::fixed,
                                       juce::jlimit (0, 20, decimals));
    juce::String text (buffer, (size_t) (result.ptr - buffer));

    // No "-0.0": a value that rounds to zero is written without a sign.
    if (text.startsWithChar ('-') && text.substring (1).removeCharacters ("0.").isEmpty())
        text = text.substring (1);
    return text;
}

void writeSummarySlotSection (juce::String& text, const juce::String& slotLabel, const Asset* asset)
{
    if (asset == nullptr)
        return;

    const auto& stats = asset->stats;
    text << "## " << slotLabel << "\n";
    text << "- name: " << ticked (asset->name) << "\n";
    text << "- sourceType: " << ticked (asset->generated ? "generated" : "file") << "\n";
    text << "- sourceHash: "
         << ticked (asset->generated ? signalSpecHashId (asset->generatedSignalSpec) : sourceHashForPath (asset->sourcePath))
         << "\n";
    text << "- duration: " << ticked (summaryFixed (stats.durationSeconds, 3) + " s") << "\n";
    text << "- peak/rms/crest: "
         << ticked (summaryFixed (stats.peakDb, 1) + " / " + summaryFixed (stats.rmsDb, 1) + " / "
                    + summaryFixed (stats.crestDb, 1) + " dB")
         << "\n";

    if (asset->generated)
        text << "- generatedType: " << ticked (normaliseSignalSpec (asset->generatedSignalSpec).type) << "\n";

    if (! asset->stageMarkers.empty())
    {
        text << "- stageMarkers:";
        for (const auto& marker : asset->stageMarkers)
            text << " " << ticked (marker.label + " " + summaryFixed (marker.startSec, 2) + "-"
                                   + summaryFixed (marker.endSec, 2) + "s");
        text << "\n";
    }

    text << "\n";
}

void AudioDoctorJobRunner::writeSummary (const juce::File& summaryFile, const juce::Array<juce::var>& figures,
                                         const juce::Array<juce::var>& dataFiles,
                                         const juce::Array<juce::var>& thesisEntries, const juce::File& appendixFile)
{
    juce::String text;
    text << "# VELDRANIX Audio Doctor Job Summary\n\n";
    text << "- sessionId: " << ticked (sessionId) << "\n";
    text << "- schemaVersion: " << ticked (juce::String (schemaVersion)) << "\n";
    text << "- exportPreset: " << ticked (parsedJob.figures.preset) << "\n";
    text << "- figureSize: " << ticked (juce::String (parsedJob.figures.width) + "x" + juce::String (parsedJob.figures.height))
         << "\n";
    text << "- figures: " << ticked (juce::String (figures.size())) << "\n";
    text << "- thesisFigures: " << ticked (juce::String (thesisEntries.size())) << "\n";
    text << "- dataFiles: " << ticked (juce::String (dataFiles.size())) << "\n";
    text << "\n";

    if (! thesisEntries.isEmpty())
        text << "- appendixTable: " << ticked (appendixFile.getFullPathName()) << "\n\n";

    for (int i = 0; i < numSourceSlots; ++i)
        writeSummarySlotSection (text, sourceSlotLabel (i), assets[(size_t) i].get());

    if (! thesisEntries.isEmpty())
    {
        text << "## Thesis Figures\n";
        for (const auto& entry : thesisEntries)
            text << "- " << ticked (jobJsonString (entry, "template", {})) << ": " << jobJsonString (entry, "path", {})
                 << "\n";
        text << "\n";
    }

    if (! writeTextFileCrLf (summaryFile, text))
        noteUnwrittenFile (summaryFile);
}

} // namespace veldranix::audio_doctor
