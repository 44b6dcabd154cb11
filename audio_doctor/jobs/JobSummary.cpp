/*
 * Formats the pieces of the job summary: ticked values, fixed-point numbers and the Markdown
 * section of one source slot. The section writer appends to the caller's text and passes its
 * values through the two small formatters, so numbers look the same whatever the locale. It reads
 * figures already stored in the asset and analyses nothing itself.
 */
#include "audio_doctor/jobs/JobSummary.h"

#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include <cmath>
#include <charconv>

namespace veldranix::audio_doctor
{

juce::String summaryTicked (const juce::String& value) { return "`" + value + "`"; }

juce::String summaryFixed (double value, int decimals)
{
    // Infinity and NaN have no fixed-point digits, so they keep JUCE's own text.
    if (! std::isfinite (value))
        return juce::String (value);

    // std::to_chars never consults the locale; 1.8e308 needs 309 integer digits.
    char buffer[400] = {};
    // A sign, 309 digits, the point and at most 20 decimals make 331 characters, so the buffer is
    // large enough and the result needs no error check.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::fixed,
                                       juce::jlimit (0, 20, decimals));
    juce::String text (buffer, (size_t) (result.ptr - buffer));

    // No "-0.0": a value that rounds to zero is written without a sign.
    if (text.startsWithChar ('-') && text.substring (1).removeCharacters ("0.").isEmpty())
        text = text.substring (1);
    // With one decimal, -0.04 arrives as "-0.0" and leaves as "0.0", while -0.06 stays "-0.1".
    return text;
}

void writeSummarySlotSection (juce::String& text, const juce::String& slotLabel, const Asset* asset)
{
    if (asset == nullptr)
        return;

    const auto& stats = asset->stats;
    text << "## " << slotLabel << "\n";
    text << "- name: " << summaryTicked (asset->name) << "\n";
    text << "- sourceType: " << summaryTicked (asset->generated ? "generated" : "file") << "\n";
    // A generated asset is identified by the hash of its spec, a file asset by the hash looked up
    // for its path.
    text << "- sourceHash: "
         << summaryTicked (asset->generated ? signalSpecHashId (asset->generatedSignalSpec)
                                            : sourceHashForPath (asset->sourcePath))
         << "\n";
    text << "- duration: " << summaryTicked (summaryFixed (stats.durationSeconds, 3) + " s") << "\n";
    text << "- peak/rms/crest: "
         << summaryTicked (summaryFixed (stats.peakDb, 1) + " / " + summaryFixed (stats.rmsDb, 1) + " / "
                           + summaryFixed (stats.crestDb, 1) + " dB")
         << "\n";

    if (asset->generated)
        text << "- generatedType: " << summaryTicked (normaliseSignalSpec (asset->generatedSignalSpec).type) << "\n";

    if (! asset->stageMarkers.empty())
    {
        // All markers share one line, each as label and range, such as "intro 0.00-1.50s" in
        // backticks.
        text << "- stageMarkers:";
        for (const auto& marker : asset->stageMarkers)
            text << " "
                 << summaryTicked (marker.label + " " + summaryFixed (marker.startSec, 2) + "-"
                                   + summaryFixed (marker.endSec, 2) + "s");
        text << "\n";
    }

    text << "\n";
}

} // namespace veldranix::audio_doctor
