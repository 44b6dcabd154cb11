// The workspace's metric lines and a job's manifest give the same numbers for the same sources: both read
// one analysis through the same formatters.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/workspace/MetricsPanel.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

// Runs a job that generates a sine and pink noise, then makes the same two signals again in the
// test and compares the panel's text with text built from the manifest. The panel side works on
// the fresh asset, the expected side only on numbers parsed from manifest.json. The expected
// strings spell out labels, units, decimals and bounds, so a wording change in the panel has to be
// repeated here.
TEST (WorkspaceJobNumbers, MetricLinesMatchTheJobManifest)
{
    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace").getChildFile ("job_numbers");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto jobFile = folder.getChildFile ("job.json");
    // The generator values here have to agree with the GeneratedSignalSpec filled in below, or the
    // two sides describe different signals.
    ASSERT_TRUE (jobFile.replaceWithText (
        "{\"sessionId\": \"numbers\", \"sources\": {"
        " \"dryA\": {\"generateSignal\": {\"type\": \"sine\", \"frequencyHz\": 1000, \"seconds\": 1.0}},"
        " \"dryB\": {\"generateSignal\": {\"type\": \"pink_noise\", \"seconds\": 1.0}}},"
        " \"displaySlots\": [\"dryA\", \"dryB\", \"wetA\"], \"views\": [\"spectrum\"],"
        " \"export\": {\"width\": 1280, \"height\": 720}}"));

    juce::String response;
    {
        AudioDoctorJobRunner runner;
        ASSERT_TRUE (runner.run (jobFile, response)) << response;
    }
    const auto outDir = juce::File (juce::JSON::parse (response)["outDir"].toString());
    const auto manifest = juce::JSON::parse (outDir.getChildFile ("manifest.json").loadFileAsString());
    // JSON that cannot be parsed gives a void value, so a missing or broken manifest stops the
    // test here and not as a row of odd mismatches.
    ASSERT_TRUE (manifest.isObject()) << outDir.getFullPathName();

    struct Source
    {
        const char* key;
        const char* label;
        const char* type;
    };
    for (const auto& s : { Source { "dryA", "DRY A", "sine" }, Source { "dryB", "DRY B", "pink_noise" } })
    {
        SCOPED_TRACE (s.key);
        GeneratedSignalSpec spec;
        spec.type = s.type;
        spec.frequencyHz = 1000.0;
        spec.seconds = 1.0;
        // The pink noise can only match if the generator repeats itself for an equal spec, since
        // this asset is not read back from the job.
        const auto asset = generateSignal (spec);
        const auto& job = manifest[s.key];

        // A key absent from the manifest reads as void and converts to 0, so it shows up as a
        // mismatched number, not as an error.
        const auto number = [] (const juce::var& v, int decimals) { return formatFixed ((double) v, decimals); };
        EXPECT_EQ (MetricsPanel::sourceLine (asset, s.label),
                   juce::String (s.label) + " | " + number (job["sampleRate"], 0) + " Hz | "
                       + job["channels"].toString() + " ch | " + number (job["durationSeconds"], 2) + " s | peak "
                       + number (job["peakDb"], 1) + " dB | rms " + number (job["rmsDb"], 1) + " dB | crest "
                       + number (job["crestDb"], 1) + " dB");

        const auto& reverb = job["reverbSpace"];
        // the stored times of the 20 and 30 dB falls, shown as ISO 3382 T20 and T30 (extrapolated to 60 dB)
        const auto rt = [] (const juce::var& v, float toSixty = 1.0f)
        { return formatDecaySeconds (toSixty * (float) (double) v); };
        // a time whose fit was not trusted says why, as the manifest does
        const auto decay = [&rt] (const char* name, const juce::var& seconds, const juce::var& fit, float toSixty)
        {
            return juce::String (name) + " "
                   + ((bool) fit["valid"] ? rt (seconds, toSixty) : "n/a (" + fit["reason"].toString() + ")");
        };
        const auto& fit20 = reverb["rt20Fit"];
        const auto& fit30 = reverb["rt30Fit"];
        // Two failed fits with one shared reason are merged into a single entry; in other cases
        // each time stands alone. The factors are 60/20 = 3 and 60/30 = 2, so a stored 20 dB fall
        // of 0.5 s is expected as 1.5 s.
        const auto times = ! (bool) fit20["valid"] && fit20["reason"] == fit30["reason"]
                               ? "T20/T30 n/a (" + fit20["reason"].toString() + ")"
                               : decay ("T20", reverb["rt20Seconds"], fit20, 3.0f) + " | "
                                     + decay ("T30", reverb["rt30Seconds"], fit30, 2.0f);
        if ((bool) reverb["valid"])
        {
            // The RT60 value is already a 60 dB time and keeps the default factor of 1.
            EXPECT_EQ (MetricsPanel::reverbLine (asset),
                       "EDC tail " + number (reverb["tailEndSeconds"], 2) + " s | " + times + " | RT60 est. "
                           + rt (reverb["rt60Seconds"]) + " | DRR "
                           + formatBoundedDb ((double) reverb["drrDb"], -60.0, 60.0) + " | early/late "
                           + formatBoundedDb ((double) reverb["earlyLateDb"], -60.0, 60.0) + " | corr "
                           + number (reverb["stereoCorrelation"], 2) + " | S/M "
                           + formatBoundedDb ((double) reverb["sideToMidDb"], -60.0, 60.0));
        }
        else
        {
            // Without a valid reverb analysis the panel has to give an empty line, not a line of
            // n/a entries.
            EXPECT_EQ (MetricsPanel::reverbLine (asset), "");
        }

        const auto& dynamics = job["dynamics"];
        // A fatal assertion leaves the whole test, so a failure on DRY A also skips DRY B.
        ASSERT_TRUE ((bool) dynamics["valid"]);
        EXPECT_EQ (MetricsPanel::detailLine (AnalysisView::dynamics, asset, s.label, &asset, {}),
                   "RMS P10/P50/P90 " + number (dynamics["rmsP10Db"], 1) + " / " + number (dynamics["rmsP50Db"], 1)
                       + " / " + number (dynamics["rmsP90Db"], 1) + " dB | range " + number (dynamics["rmsRangeDb"], 1)
                       + " dB | transient/sustain " + number (dynamics["transientToSustainDb"], 1) + " dB");
    }
}
