/*
 * Checks the JSON built from an asset's analysis: which keys it holds and in what order, how its
 * numbers are written, and what becomes of missing or odd input. Analysis values go through the
 * ToVar functions to a juce::var, which JsonTextWriter turns into text; many tests then have
 * Python parse that text, while others read the var directly or compare the text letter by letter.
 * The section functions are tested alone first, then assetAnalysisToVar, which joins the sections
 * with the source's name, hash, size and selection. The key lists below are shared by the tests,
 * so a change to an exported key has to be made there too. One test writes a result into the test
 * output folder, and another writes, alters and deletes a WAV in a temporary folder.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/AnalysisJsonSections.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/SourceAnalysisObject.h"

using namespace veldranix::audio_doctor;
using export_test::keysOf;

namespace
{
// Builds the expected side of the key comparisons. StringArrays are equal when they have the same
// strings in the same order and case, so a comparison with this list fails on a key that is added,
// dropped, renamed or moved.
juce::StringArray keys (std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (auto* name : names)
        result.add (name);
    return result;
}

/** The value as written to a file and read back by Python. */
juce::var throughPython (const juce::var& value)
{
    // Numbers pass through decimal text on this path, so an exact comparison of the result also
    // shows that the writer kept enough digits. Text that is not JSON cannot come back as the
    // expected object.
    return export_test::parseJsonWithPython (JsonTextWriter::toText (value));
}

// The keys for a generated signal. For an asset loaded from a file the test removes
// generatedSignalSpec from a copy, since that key is then absent, not null. The selection is
// exported twice, as an object and as the flat selectionStartSeconds and selectionEndSeconds, and
// a change to one has to keep the other in step.
const juce::StringArray sourceKeys = keys ({ "name",
                                             "sourcePath",
                                             "sourceFileName",
                                             "sourceType",
                                             "sourceHash",
                                             "hashInputVersion",
                                             "sourceBytes",
                                             "generatedSignalSpec",
                                             "sampleRate",
                                             "channels",
                                             "durationSeconds",
                                             "selection",
                                             "selectionStartSeconds",
                                             "selectionEndSeconds",
                                             "analysisDuration",
                                             "analysisDurationSeconds",
                                             "peakDb",
                                             "rmsDb",
                                             "crestDb",
                                             "reverbSpace",
                                             "dynamics",
                                             "groupDelayMetrics",
                                             "spatialHeatmap",
                                             "curves",
                                             "spectrumPeaks",
                                             "harmonicPeaks",
                                             "stageMarkers",
                                             "analysisSummary",
                                             "editMetadata" });

// The same list holds for a heatmap that was never computed and for a computed one, so a reader of
// the JSON finds every key in both cases and tells them apart by "valid".
const juce::StringArray heatmapKeys = keys ({ "valid",
                                              "durationSeconds",
                                              "tailStartSeconds",
                                              "tailEndSeconds",
                                              "timeBins",
                                              "frequencyBins",
                                              "fftSize",
                                              "hopSize",
                                              "window",
                                              "frequencyScale",
                                              "displayTimeWindowDefinition",
                                              "analysisWindowDefinition",
                                              "minFrequencyHz",
                                              "maxFrequencyHz",
                                              "floorDb",
                                              "ceilingDb",
                                              "widthMapping",
                                              "stereoCorrelationMean",
                                              "stereoCorrelationMin",
                                              "stereoCorrelationMinDefinition",
                                              "sideToMidDbMean",
                                              "sideToMidDbTail",
                                              "leftRmsDb",
                                              "rightRmsDb",
                                              "lrRmsDiffDb" });

// These keys are also there when no point counts: "valid" is then false and the statistics are 0.
const juce::StringArray groupDelayKeys =
    keys ({ "valid", "rangeMinHz", "rangeMaxHz", "reliabilityGateDb", "groupDelayGate", "reliablePoints",
            "reliableMinHz", "reliableMaxHz", "meanMs", "meanAbsMs", "minMs", "maxMs", "peakAbsMs", "peakFreqHz",
            "lowMeanMs", "midMeanMs", "highMeanMs", "spanMs" });
} // namespace

TEST (AnalysisJsonSections, SpectrumPeaks)
{
    // No peaks must give an empty array, not null, so that a reader can loop over the value
    // without testing it first.
    EXPECT_EQ (JsonTextWriter::toText (spectrumPeaksToVar ({})), "[]");

    // The second peak lies only 0.4 cents from its expected frequency but is marked as not near a
    // harmonic. The export has to pass the stored flag on as it is and not work it out again from
    // deltaCents.
    const std::vector<SpectrumPeak> peaks { { 440.1f, -6.5f, 1, 440.0f, 0.39f, true },
                                            { 880.0f, -12.0f, 2, 880.2f, -0.4f, false } };
    const auto value = throughPython (spectrumPeaksToVar (peaks));
    ASSERT_TRUE (value.isArray());
    ASSERT_EQ (value.size(), 2);
    EXPECT_EQ (keysOf (value[0]),
               keys ({ "frequencyHz", "dB", "harmonicNumber", "expectedHz", "deltaCents", "nearHarmonic" }));
    // The float nearest 440.1 is 440.100006103515625, which has exactly 15 decimals, so it
    // survives the text unchanged and can be compared exactly.
    EXPECT_EQ ((double) value[0]["frequencyHz"], (double) 440.1f);          // widened, not rounded back to 440.1
    // The float nearest -0.4 is about -0.40000000596046448 and needs more than 15 decimals, so the
    // text is off by about 5e-16, within the tolerance here. It still differs from the double -0.4
    // by about 6e-9, which the next check relies on.
    EXPECT_NEAR ((double) value[1]["deltaCents"], (double) -0.4f, 1.0e-15); // 15 decimals at most
    EXPECT_NE ((double) value[1]["deltaCents"], -0.4);
    // Either integer type will do, as the parser may pick one or the other. What matters is that
    // the number was not written with a decimal point, which would make it a double.
    EXPECT_TRUE (value[0]["harmonicNumber"].isInt() || value[0]["harmonicNumber"].isInt64());
    EXPECT_EQ ((int) value[1]["harmonicNumber"], 2);
    EXPECT_TRUE (value[0]["nearHarmonic"].isBool());
    EXPECT_FALSE ((bool) value[1]["nearHarmonic"]);

    // Compares the text itself, since parsing would hide its form: whole floats keep their ".0",
    // the integer harmonicNumber has none, booleans are lower case, and a space follows each comma
    // and colon.
    EXPECT_EQ (JsonTextWriter::toText (spectrumPeaksToVar ({ { 1000.0f, -3.0f, 0, 0.0f, 0.0f, false } })),
               "[{\"frequencyHz\": 1000.0, \"dB\": -3.0, \"harmonicNumber\": 0, \"expectedHz\": 0.0, "
               "\"deltaCents\": 0.0, \"nearHarmonic\": false}]");
}

TEST (AnalysisJsonSections, HeatmapNeverComputedKeepsTheStoredDefaults)
{
    // A default SpatialHeatmap stands for an analysis that never ran. Its ranges, floors and
    // explanatory texts are still exported, so the zeros and defaults below have to be read
    // together with "valid".
    const auto value = throughPython (spatialHeatmapToVar (SpatialHeatmap()));
    EXPECT_EQ (keysOf (value), heatmapKeys);
    EXPECT_FALSE ((bool) value["valid"]);
    EXPECT_EQ ((double) value["minFrequencyHz"], 20.0);
    EXPECT_EQ ((double) value["maxFrequencyHz"], 20000.0);
    EXPECT_EQ ((double) value["floorDb"], -90.0);
    EXPECT_EQ ((double) value["leftRmsDb"], -120.0);
    EXPECT_EQ ((double) value["rightRmsDb"], -120.0);
    EXPECT_EQ ((int) value["timeBins"], 0);
    EXPECT_EQ (value["window"].toString(), "hann");
    EXPECT_EQ (value["frequencyScale"].toString(), "linear FFT bin");
    EXPECT_EQ (value["displayTimeWindowDefinition"].toString(),
               "cell timeStartSeconds/timeEndSeconds use hop-sized display bins");
    EXPECT_EQ (value["analysisWindowDefinition"].toString(), "cell analysisWindowStartSeconds/analysisWindowEndSeconds "
                                                             "use the full FFT window that produced the display bin");
    EXPECT_EQ (value["widthMapping"].toString(), "widthIndex combines Side/Mid ratio, local L/R correlation, and L/R "
                                                 "balance; 0=narrow/correlated, 1=wide/decorrelated or strongly split");
    // Comparing with the shared constant shows that the export uses it, but would still pass if
    // its wording changed. The next check therefore pins the phrase that says which statistic is
    // meant.
    EXPECT_EQ (value["stereoCorrelationMinDefinition"].toString(), juce::String (stereoCorrelationDefinition));
    EXPECT_TRUE (value["stereoCorrelationMinDefinition"].toString().contains ("power-weighted 5th percentile"));

    SpatialHeatmap h;
    h.valid = true;
    h.fftSize = 2048;
    h.hopSize = 512;
    h.durationSeconds = 1.25;
    h.sideToMidDbTail = -12.3f;
    // The heatmap now has cells, yet its keys must stay the same: this section exports the summary
    // and leaves the cells out.
    h.cells.resize (10);
    const auto computed = spatialHeatmapToVar (h);
    EXPECT_EQ (keysOf (computed), heatmapKeys);
    EXPECT_TRUE ((bool) computed["valid"]);
    EXPECT_EQ ((int) computed["fftSize"], 2048);
    EXPECT_EQ ((double) computed["durationSeconds"], 1.25);
    EXPECT_EQ ((double) computed["sideToMidDbTail"], (double) -12.3f);
}

TEST (AnalysisJsonSections, GroupDelayMetrics)
{
    // No spectrum: gate inactive at -120, every point in 20 Hz..20 kHz counts.
    const std::vector<CurvePoint> delays {
        { 10.0f, 99.0f }, { 100.0f, 5.0f }, { 500.0f, -7.0f }, { 3000.0f, 5.0f }, { 25000.0f, 50.0f }
    };
    // The points at 10 Hz and 25 kHz fall outside the range and carry the largest delays, 99 and
    // 50 ms, so letting either in would change the maximum, the peak and the means. That leaves 5,
    // -7 and 5 ms: their mean is 3 / 3 = 1, the mean of their magnitudes 19 / 3 less the 2 / 3
    // that...
    const auto value = throughPython (groupDelayMetricsToVar (delays, {}));
    ASSERT_EQ (keysOf (value), groupDelayKeys);
    EXPECT_TRUE ((bool) value["valid"]);
    EXPECT_EQ ((double) value["rangeMinHz"], 20.0);
    EXPECT_EQ ((double) value["rangeMaxHz"], 20000.0);
    EXPECT_EQ ((double) value["reliabilityGateDb"], -120.0);
    EXPECT_EQ ((int) value["reliablePoints"], 3);
    EXPECT_EQ ((double) value["reliableMinHz"], 100.0);
    EXPECT_EQ ((double) value["reliableMaxHz"], 3000.0);
    EXPECT_NEAR ((double) value["meanMs"], 1.0, 1.0e-6);
    EXPECT_NEAR ((double) value["meanAbsMs"], 17.0 / 3.0, 1.0e-6);
    EXPECT_EQ ((double) value["minMs"], -7.0);
    EXPECT_EQ ((double) value["maxMs"], 5.0);
    // The peak is the largest magnitude, given without its sign: |-7| = 7 beats the maximum of 5,
    // and its frequency is that of the -7 ms point, 500 Hz.
    EXPECT_EQ ((double) value["peakAbsMs"], 7.0);
    EXPECT_EQ ((double) value["peakFreqHz"], 500.0);
    // One point falls in each band, 100 Hz in the low, 500 Hz in the middle and 3 kHz in the high
    // one, so each mean is simply that point's delay.
    EXPECT_EQ ((double) value["lowMeanMs"], 5.0);
    EXPECT_EQ ((double) value["midMeanMs"], -7.0);
    EXPECT_EQ ((double) value["highMeanMs"], 5.0);
    EXPECT_EQ ((double) value["spanMs"], 12.0);

    const auto gate = value["groupDelayGate"];
    EXPECT_EQ (keysOf (gate),
               keys ({ "method", "dryWetMagnitudeGateDbBelowPeak", "summarySpectrumGateDbBelowPeak", "note" }));
    EXPECT_EQ (gate["method"].toString(), "cross_spectrum_magnitude_gate");
    // Two gates are reported. The one for the dry/wet bins is a fixed -60, while the summary gate
    // repeats reliabilityGateDb and moves with the spectrum: -120 here without one, -51 in the
    // next case.
    EXPECT_EQ ((double) gate["dryWetMagnitudeGateDbBelowPeak"], -60.0);
    EXPECT_EQ ((double) gate["summarySpectrumGateDbBelowPeak"], -120.0);
    EXPECT_EQ (gate["note"].toString(),
               "Transfer group-delay points are produced only from dry/wet bins above the "
               "cross-spectrum magnitude gate; summary stats also ignore unreliable low-spectrum bins.");

    // Empty curve, spectrum peaking at -6 dB: gate at -51 dB, every value 0.
    const std::vector<CurvePoint> spectrum { { 20.0f, -60.0f }, { 1000.0f, -6.0f }, { 20000.0f, -80.0f } };
    // The summary gate lies 45 dB below the loudest point of the spectrum: -6 - 45 = -51.
    const auto empty = groupDelayMetricsToVar ({}, spectrum);
    EXPECT_EQ (
        JsonTextWriter::toText (empty),
        "{\"valid\": false, \"rangeMinHz\": 20.0, \"rangeMaxHz\": 20000.0, \"reliabilityGateDb\": -51.0, "
        "\"groupDelayGate\": {\"method\": \"cross_spectrum_magnitude_gate\", \"dryWetMagnitudeGateDbBelowPeak\": "
        "-60.0, "
        "\"summarySpectrumGateDbBelowPeak\": -51.0, \"note\": \"Transfer group-delay points are produced only from "
        "dry/wet bins above the cross-spectrum magnitude gate; summary stats also ignore unreliable low-spectrum "
        "bins.\"}, "
        "\"reliablePoints\": 0, \"reliableMinHz\": 0.0, \"reliableMaxHz\": 0.0, \"meanMs\": 0.0, \"meanAbsMs\": 0.0, "
        "\"minMs\": 0.0, \"maxMs\": 0.0, \"peakAbsMs\": 0.0, \"peakFreqHz\": 0.0, \"lowMeanMs\": 0.0, "
        "\"midMeanMs\": 0.0, \"highMeanMs\": 0.0, \"spanMs\": 0.0}");

    // With that gate the quiet 20 Hz end no longer counts.
    const auto gated = groupDelayMetricsToVar ({ { 20.0f, 3.0f }, { 1000.0f, 1.0f } }, spectrum);
    // The spectrum is at -60 dB at 20 Hz, below the gate of -51, and at -6 dB at 1 kHz, above it,
    // so one of the two delays remains.
    EXPECT_EQ ((int) gated["reliablePoints"], 1);
    EXPECT_EQ ((double) gated["reliableMinHz"], 1000.0);
}

TEST (SourceAnalysisObject, CurveThinning)
{
    // One curve length and point budget, with the number of points that should come out and
    // whether the curve's last point is among them.
    struct Case
    {
        int points;
        int budget;
        int expected;
        bool lastIncluded;
    };
    // The counts follow from keeping every n-th point from the first, n being points / budget in
    // whole numbers and at least 1. For 1199 points and a budget of 600, n is 1 and all stay; for
    // 1200, n is 2 and 600 stay, ending at index 1198, so the last point is lost; for 1201 the
    // 601st kept point is index 1200, the last. The budget is thus no upper limit: nearly twice as
    // many points can come out. A budget of 0 or less acts as 1, which leaves one point of five.
    const Case cases[] = {
        { 0, 600, 0, false },      { 1, 600, 1, true },       { 600, 600, 600, true },    { 601, 600, 601, true },
        { 1199, 600, 1199, true }, { 1200, 600, 600, false }, { 2200, 800, 1100, false }, { 1201, 600, 601, true },
        { 5, 0, 1, false },        { 5, -3, 1, false },
    };

    for (const auto& c : cases)
    {
        std::vector<CurvePoint> curve;
        // x is the point's index, so the x values that come out tell which points were kept.
        for (int i = 0; i < c.points; ++i)
            curve.push_back ({ (float) i, (float) -i * 0.5f });

        const auto value = curveToVar (curve, c.budget);
        ASSERT_TRUE (value.isArray());
        EXPECT_EQ (value.size(), c.expected) << c.points << "/" << c.budget;
        // The empty curve has no first or last element to look at, so its size is the whole test.
        if (c.expected > 0)
        {
            EXPECT_EQ (keysOf (value[0]), keys ({ "x", "y" }));
            EXPECT_EQ ((double) value[0]["x"], 0.0);
            // Compares two truth values, so the case fails both when the last point is missing
            // though expected and when it is there though it should have been skipped.
            EXPECT_EQ ((double) value[c.expected - 1]["x"] == (double) (c.points - 1), c.lastIncluded) << c.points;
        }
    }

    EXPECT_EQ (JsonTextWriter::toText (curveToVar ({ { 440.1f, -3.5f } }, 600)),
               "[{\"x\": " + JsonTextWriter::formatReal ((double) 440.1f) + ", \"y\": -3.5}]");
}

TEST (SourceAnalysisObject, EmptySlotGivesAnEmptyObject)
{
    // A slot without an asset is passed as a null pointer and must give an empty object, so that
    // the value's type stays the same for a reader.
    EXPECT_EQ (JsonTextWriter::toText (assetAnalysisToVar (nullptr)), "{}");
}

TEST (SourceAnalysisObject, GeneratedSignal)
{
    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 0.5;
    const auto asset = generateSignal (spec);
    ASSERT_TRUE (asset.generated);

    // The text is kept in a variable because it is used twice: parsed for the checks and saved as
    // a file further down.
    const auto text = JsonTextWriter::toText (assetAnalysisToVar (&asset));
    const auto value = export_test::parseJsonWithPython (text);
    ASSERT_EQ (keysOf (value), sourceKeys);
    EXPECT_EQ (value["name"].toString(), asset.name);

    // Kept for a reviewer to read.
    const auto outputFolder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("export");
    // The results of creating the folder and writing the file are not checked, so a failure to
    // save does not fail the test.
    outputFolder.createDirectory();
    outputFolder.getChildFile ("source_analysis_sine.json").replaceWithText (text);
    EXPECT_EQ (value["sourcePath"].toString(), asset.sourcePath);
    EXPECT_EQ (value["sourceFileName"].toString(), asset.name);
    EXPECT_EQ (value["sourceType"].toString(), "generated");
    EXPECT_TRUE (value["sourceHash"].toString().startsWith ("generated-fnv1a64:"));
    // The hash of a generated signal is taken from its specification, not from its samples or a
    // file, which is also why sourceBytes is 0.
    EXPECT_EQ (value["sourceHash"].toString(), signalSpecHashId (asset.generatedSignalSpec));
    EXPECT_EQ (value["hashInputVersion"].toString(), "generatedSignalSpec.v1.normalizedJson.fnv1a64");
    EXPECT_EQ ((int) value["sourceBytes"], 0);
    EXPECT_EQ (value["generatedSignalSpec"]["type"].toString(), "sine");
    EXPECT_EQ ((double) value["sampleRate"], 48000.0);
    EXPECT_EQ ((int) value["channels"], asset.stats.channels);
    EXPECT_EQ ((double) value["durationSeconds"], asset.stats.durationSeconds);
    EXPECT_EQ ((double) value["analysisDuration"], asset.stats.durationSeconds);
    // The stats hold floats, so the expected value is widened to double before the exact
    // comparison, as the export does.
    EXPECT_EQ ((double) value["peakDb"], (double) asset.stats.peakDb);
    EXPECT_EQ ((double) value["crestDb"], (double) asset.stats.crestDb);

    // Unedited: the selection is the whole asset.
    const auto selection = value["selection"];
    EXPECT_EQ (keysOf (selection),
               keys ({ "startSeconds", "endSeconds", "analysisDurationSeconds", "sourceDurationKnown" }));
    EXPECT_EQ ((double) selection["startSeconds"], 0.0);
    EXPECT_EQ ((double) selection["endSeconds"], asset.stats.durationSeconds);
    EXPECT_TRUE ((bool) selection["sourceDurationKnown"]);
    EXPECT_EQ ((double) value["selectionStartSeconds"], 0.0);
    EXPECT_EQ ((double) value["selectionEndSeconds"], asset.stats.durationSeconds);
    // Edit metadata that is not valid shrinks to this single key, unlike the heatmap and group
    // delay sections, which keep all their keys.
    EXPECT_EQ (JsonTextWriter::toText (value["editMetadata"]), "{\"valid\": false}");

    EXPECT_EQ (keysOf (value["reverbSpace"]), keys ({ "valid",           "onsetSeconds",   "tailEndSeconds",
                                                      "directEnergyDb",  "earlyEnergyDb",  "lateEnergyDb",
                                                      "drrDb",           "earlyLateDb",    "rt20Seconds",
                                                      "rt30Seconds",     "rt60Seconds",    "rt60Estimated",
                                                      "rt60DerivedFrom", "rt20Fit",        "rt30Fit",
                                                      "decayMethod",     "decayReference", "decayStartSeconds",
                                                      "directWindowMs",  "earlyWindowMs",  "stereoCorrelation",
                                                      "sideToMidDb" }));
    EXPECT_EQ ((int) value["reverbSpace"]["directWindowMs"], 20);
    EXPECT_EQ ((int) value["reverbSpace"]["earlyWindowMs"], 80);
    EXPECT_EQ (keysOf (value["curves"]), keys ({ "spectrum", "envelope", "groupDelay", "energyDecay", "dynamicsRms" }));
    EXPECT_EQ (value["curves"]["spectrum"].size(), 1100); // 2200 points with a budget of 800
    EXPECT_EQ (keysOf (value["groupDelayMetrics"]), groupDelayKeys);
    EXPECT_EQ (keysOf (value["spatialHeatmap"]), heatmapKeys);
    EXPECT_EQ (keysOf (value["analysisSummary"]),
               keys ({ "sampleRate", "channels", "durationSeconds", "peakDb", "rmsDb", "crestDb" }));
    EXPECT_TRUE (value["spectrumPeaks"].isArray());
    EXPECT_TRUE (value["harmonicPeaks"].isArray());
    EXPECT_TRUE (value["stageMarkers"].isArray());
    EXPECT_EQ (value["stageMarkers"].size(), 0);
}

TEST (SourceAnalysisObject, FileProvenanceIsFormedAtExportTime)
{
    export_test::TempFolder temp;
    const auto wav = temp.folder.getChildFile ("tone 1.wav");
    const auto tone = generateSine (1000.0, 44100.0, 0.25, -6.0, 0.0, false);
    juce::String error;
    // The tone is written and loaded again so that the asset has a real path on disk, which the
    // hash and size checks need.
    ASSERT_TRUE (writeAssetWav (wav, tone.buffer, 44100.0, error)) << error;

    Asset asset;
    ASSERT_TRUE (loadAudioFileAsset (wav, asset, error)) << error;

    auto value = throughPython (assetAnalysisToVar (&asset));
    auto expectedKeys = sourceKeys;
    expectedKeys.removeString ("generatedSignalSpec");
    ASSERT_EQ (keysOf (value), expectedKeys);
    EXPECT_EQ (value["sourceFileName"].toString(), "tone 1.wav");
    EXPECT_EQ (value["sourceType"].toString(), "file");
    EXPECT_EQ (value["sourceHash"].toString(), sourceHashForPath (wav.getFullPathName()));
    EXPECT_TRUE (value["sourceHash"].toString().startsWith ("fnv1a64:"));
    EXPECT_EQ (value["hashInputVersion"].toString(), "sourceFileBytes.fnv1a64");
    EXPECT_EQ ((juce::int64) value["sourceBytes"], wav.getSize());
    EXPECT_EQ ((double) value["sampleRate"], 44100.0);

    // The file changes on disk: hash and size follow its current content.
    ASSERT_TRUE (wav.appendText ("trailing bytes"));
    // The asset is not loaded again after the change. Its samples in memory are the old ones,
    // while hash and size describe the file as it is now, so exporting needs the file to be
    // reachable.
    value = assetAnalysisToVar (&asset);
    EXPECT_EQ (value["sourceHash"].toString(), sourceHashForPath (wav.getFullPathName()));
    EXPECT_EQ ((juce::int64) value["sourceBytes"], wav.getSize());

    // Deleted: empty hash, size 0, same input version.
    ASSERT_TRUE (wav.deleteFile());
    // A missing file is no error for the export: the rest of the object is still formed from the
    // asset in memory.
    value = assetAnalysisToVar (&asset);
    EXPECT_EQ (value["sourceHash"].toString(), "");
    EXPECT_EQ ((juce::int64) value["sourceBytes"], 0);
    EXPECT_EQ (value["hashInputVersion"].toString(), "sourceFileBytes.fnv1a64");

    // File names from other kinds of path.
    const std::pair<const char*, const char*> names[] = {
        { "mixed:dryA+dryB", "mixed:dryA+dryB" },
        { "", "named" },
        { "/some/folder/", "named" },
        { "C:\\Audio\\take.wav", "take.wav" },
        { "generated:sine:thesis_default", "generated:sine:thesis_default" },
    };
    // The name is the part after the last slash or backslash, so "C:\Audio\take.wav" gives
    // "take.wav" whatever the platform's own separator is. A path with neither, such as
    // "mixed:dryA+dryB", stays whole. Where nothing is left, as for an empty path or one ending in
    // a slash, the asset's own name is used.
    for (const auto& [path, fileName] : names)
    {
        Asset other;
        other.name = "named";
        other.sourcePath = path;
        EXPECT_EQ (assetAnalysisToVar (&other)["sourceFileName"].toString(), juce::String (fileName)) << path;
    }

    // A generated: path that is not marked generated hashes its text.
    Asset pathOnly;
    pathOnly.sourcePath = "generated:sine:thesis_default";
    // The hash goes by the start of the path, while sourceType goes by the asset's generated flag,
    // so the two can differ as they do here.
    EXPECT_TRUE (assetAnalysisToVar (&pathOnly)["sourceHash"].toString().startsWith ("generated-fnv1a64:"));
    EXPECT_EQ (assetAnalysisToVar (&pathOnly)["sourceType"].toString(), "file");
}

TEST (SourceAnalysisObject, SelectionEditReverbAndDynamicsVariants)
{
    Asset asset;
    asset.name = "x";
    asset.stats.durationSeconds = 2.0;

    // An edit whose trim end is not after its start: the selection ends at the duration.
    asset.editMetadata.valid = true;
    asset.editMetadata.channelName = "DRY A";
    asset.editMetadata.trimStartSeconds = 0.5;
    asset.editMetadata.trimEndSeconds = 0.5;
    asset.editMetadata.fadeInMs = 10.0;
    asset.editMetadata.createdAt = "2026-12-14T10:00:00.000Z";
    // The trim runs from 0.5 to 0.5 s and is empty, so its start is kept but its end is replaced
    // by the asset's duration of 2 s.
    auto value = assetAnalysisToVar (&asset);
    EXPECT_EQ ((double) value["selection"]["startSeconds"], 0.5);
    EXPECT_EQ ((double) value["selection"]["endSeconds"], 2.0);
    EXPECT_EQ ((double) value["selectionEndSeconds"], 2.0);
    EXPECT_EQ (keysOf (value["editMetadata"]),
               keys ({ "valid", "channelName", "originalSourcePath", "derivedSourcePath", "trimStartSeconds",
                       "trimEndSeconds", "fadeInMs", "fadeOutMs", "snapToZeroCrossing", "createdAt" }));
    EXPECT_EQ (value["editMetadata"]["channelName"].toString(), "DRY A");

    asset.editMetadata.trimEndSeconds = 1.25;
    EXPECT_EQ ((double) assetAnalysisToVar (&asset)["selection"]["endSeconds"], 1.25);

    // Unedited and of zero length: the duration is not known.
    Asset emptyAsset;
    value = assetAnalysisToVar (&emptyAsset);
    EXPECT_FALSE ((bool) value["selection"]["sourceDurationKnown"]);
    EXPECT_EQ ((double) value["selection"]["endSeconds"], 0.0);

    // The stored reverb times, where 0 means that the time is not available, and what the export
    // should say about where RT60 comes from.
    struct ReverbCase
    {
        float rt20, rt30, rt60;
        const char* derivedFrom;
        bool estimated;
    };
    // RT30 is named when it is there, even beside an RT20 as in the second row, and RT20
    // otherwise. The estimated flag depends on RT60 alone: in the last row it is true though no
    // source can be named.
    const ReverbCase reverbCases[] = {
        { 0.4f, 0.0f, 1.2f, "RT20", true },
        { 0.4f, 0.5f, 1.5f, "RT30", true },
        { 0.0f, 0.0f, 0.0f, "", false },
        { 0.0f, 0.0f, 1.0f, "", true },
    };
    for (const auto& c : reverbCases)
    {
        // The asset is reused from case to case, so all three times are set each turn; one left
        // out would carry over from the row before.
        asset.reverbSpace.rt20Seconds = c.rt20;
        asset.reverbSpace.rt30Seconds = c.rt30;
        asset.reverbSpace.rt60Seconds = c.rt60;
        const auto reverb = assetAnalysisToVar (&asset)["reverbSpace"];
        EXPECT_EQ (reverb["rt60DerivedFrom"].toString(), juce::String (c.derivedFrom));
        EXPECT_EQ ((bool) reverb["rt60Estimated"], c.estimated);
        EXPECT_EQ ((double) reverb["rt20Seconds"], (double) c.rt20);
    }

    // The keys without a warning. "warning" is added at the end only when there is a text, so its
    // absence means that there was nothing to report.
    const juce::StringArray dynamicsKeys =
        keys ({ "valid", "onsetSeconds", "rmsRangeDb", "rmsP10Db", "rmsP50Db", "rmsP90Db", "transientToSustainDb",
                "transientWindowStartSeconds", "transientWindowEndSeconds", "sustainWindowStartSeconds",
                "sustainWindowEndSeconds", "actualTransientWindowStartSeconds", "actualTransientWindowEndSeconds",
                "actualSustainWindowStartSeconds", "actualSustainWindowEndSeconds", "transientToSustainReading" });
    EXPECT_EQ (keysOf (assetAnalysisToVar (&asset)["dynamics"]), dynamicsKeys);

    asset.dynamics.warning = "Sustain window shortened.";
    auto withWarning = dynamicsKeys;
    withWarning.add ("warning");
    const auto dynamics = assetAnalysisToVar (&asset)["dynamics"];
    EXPECT_EQ (keysOf (dynamics), withWarning);
    EXPECT_EQ (dynamics["warning"].toString(), "Sustain window shortened.");

    // Stage markers and the whole object survive a round trip through Python.
    asset.stageMarkers = { { "Charge \"1\"", 0.0, 0.5 } };
    // By now the asset also carries the edit, the last reverb case and the dynamics warning, so
    // the round trip covers these optional parts together.
    const auto parsed = throughPython (assetAnalysisToVar (&asset));
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed["stageMarkers"][0]["label"].toString(), "Charge \"1\"");
    EXPECT_EQ ((double) parsed["stageMarkers"][0]["endSec"], 0.5);
}
