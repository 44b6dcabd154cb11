/*
 * Exercises the writers that turn an Asset into CSV data files and, for group delay, into a JSON
 * curve. The tests build an Asset by hand or with a signal generator, write it into a temporary
 * folder, and then check three things: the list of written paths, the raw bytes, and the rows as a
 * Python CSV reader sees them. Each writer appends to the caller's list of paths, so tests that
 * write several times clear that list before counting entries. The cases cover column order and
 * number format, data that gives no file, failed writes, and how marker times become sample
 * ranges.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio_doctor/engine/BasicSignalGenerators.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/export/SourceAnalysisObject.h"
#include "audio_doctor/export/SourceDataFiles.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

#include <cmath>
#include <limits>

using namespace veldranix::audio_doctor;
using export_test::TempFolder;

namespace
{
// Sample rate of the hand-made asset and the generated noise. At 48000 Hz one period of the 100 Hz
// sine is exactly 480 samples, which the segment checks rely on.
constexpr double rate = 48000.0;

/** A hand-made asset whose every record is known: 1 s of a 100 Hz sine at amplitude 0.5. */
Asset makeKnownAsset()
{
    // The rate doubles as the sample count, which gives exactly one second. The lambda ignores its
    // channel argument, so all channels hold the same sine and a test may read channel 0 for any
    // of them.
    auto asset = export_test::makeAsset ((int) rate, rate,
                                         [] (int, int i) {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / rate);
    });

    asset.name = "known.wav";
    asset.stats.durationSeconds = 1.0;
    // Values such as 440.1 have no exact float form and show up in the file as 440.100006, while
    // -90.5 is exact. Changing a number here means changing the expected text in the tests that
    // compare rows.
    asset.spectrum = { { 20.0f, -30.0f }, { 440.1f, -6.0f }, { 20000.0f, -90.5f } };
    asset.spectrumPeaks = { { 440.1f, -6.5f, 1, 440.0f, 0.39f, true }, { 880.3f, -12.0f, 2, 880.0f, -1.25f, false } };
    asset.peakEnvelope = { { 0.0f, -6.0f }, { 0.5f, -7.25f } };
    asset.groupDelay = { { 100.0f, 1.5f }, { 1000.0f, -0.125f } };
    asset.energyDecay = { { 0.0f, 0.0f }, { 0.1f, -60.0f } };
    asset.rmsEnvelope = { { 0.025f, -9.0f }, { 0.075f, -9.5f } };
    // Slot 1 stays empty on purpose, so the summary row must show 0 x 0 for the yellow image. The
    // two filled slots differ in both width and height, which exposes swapped columns.
    asset.spectrograms[0] = juce::Image (juce::Image::ARGB, 320, 128, true);
    asset.spectrograms[2] = juce::Image (juce::Image::ARGB, 64, 32, true);

    // Fields not assigned here, such as the frequency limits, the floor and ceiling and the left
    // and right RMS, keep their defaults. The expected summary row contains those defaults, so
    // changing them in the type breaks that comparison.
    auto& h = asset.spatialHeatmap;
    h.valid = true;
    h.durationSeconds = 1.0;
    h.tailStartSeconds = 0.25;
    h.tailEndSeconds = 1.0;
    h.timeBins = 2;
    h.frequencyBins = 1;
    h.fftSize = 2048;
    h.hopSize = 512;
    h.stereoCorrelationMean = 0.1f;
    h.lrRmsDiffDb = -0.5f;
    // The thirteen values of a cell stand in the same order as the columns of the cells file. The
    // analysis window (0.45 to 1.0 in the second cell) differs from the cell's own time (0.5 to
    // 1.0), so mixing up the two pairs would be noticed.
    h.cells = { { 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.55f, 20.0f, 200.0f, -12.0f, 0.1f, -30.0f, 0.0f, 0.99f },
                { 0.5f, 1.0f, 0.5f, 1.0f, 0.45f, 1.0f, 20.0f, 200.0f, -13.0f, 0.2f, -28.0f, 0.5f, 0.95f } };

    // Each marker is one case: a label with a comma and quotes, a plain one, an end before its
    // start, a range past the one second of audio, and a segment of only 480 samples. Tests
    // address them by row number, so their order matters.
    asset.stageMarkers = { { "Charge, \"hot\"", 0.0, 0.5 },
                           { "Shot", 0.5, 1.0 },
                           { "Backwards", 0.8, 0.2 },
                           { "Beyond", 2.0, 3.0 },
                           { "Short", 0.0, 0.01 } };
    return asset;
}

// Reads the bytes undecoded by any line handling, so the \r\n endings can be compared exactly. A
// file that cannot be loaded gives an empty string, and the comparison in the calling test then
// fails.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
}

// Parses the listed files with Python's reader, so quoting and line ends are judged by code
// independent of the writer. The result is looked up by bare file name and holds the rows along
// with facts about the encoding.
juce::var readBack (const juce::Array<juce::var>& dataFiles)
{
    juce::StringArray paths;
    for (const auto& path : dataFiles)
        paths.add (path.toString());
    return export_test::readCsvFilesWithPython (paths);
}

// Index 0 is the header, so data row n has index n. An unknown file or an index past the end gives
// an empty array, which makes the caller's comparison fail with a readable message.
juce::StringArray row (const juce::var& file, int index)
{
    juce::StringArray fields;
    if (auto* rows = file["rows"].getArray(); rows != nullptr && index < rows->size())
        for (const auto& field : *(*rows)[index].getArray())
            fields.add (field.toString());
    return fields;
}

// Returns -1 for a file that was not read back, which cannot be confused with the 0 of an empty
// file.
int rowCount (const juce::var& file) { return file.hasProperty ("rowCount") ? (int) file["rowCount"] : -1; }

// Formats a level the way the files do: the double is rounded to float first and then printed with
// six decimals, so the text can be compared for equality. An amplitude of 0.5 gives -6.020600. The
// amplitude must be above zero for a finite result.
juce::String db (double amplitude)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", (double) (float) (20.0 * std::log10 (amplitude)));
    return text;
}
} // namespace

TEST (SourceDataFiles, AllTenFilesInTableOrderWithHeadersAndFieldCounts)
{
    TempFolder temp;
    const auto asset = makeKnownAsset();
    juce::Array<juce::var> dataFiles;
    // An entry present beforehand shows that the writer appends and does not clear the caller's
    // list: ten files plus this one make eleven.
    dataFiles.add ("already listed");

    juce::String error;
    ASSERT_TRUE (writeAssetCurveCsvs (temp.folder, "dry", &asset, dataFiles, &error));
    EXPECT_TRUE (error.isEmpty());

    ASSERT_EQ (dataFiles.size(), 11);
    EXPECT_EQ (dataFiles[0].toString(), "already listed");
    // Removed before the list is used further, since it is not a path and could neither be matched
    // to a name nor read back.
    dataFiles.remove (0);

    const juce::StringArray expectedNames { "dry_spectrum_hz_db.csv",          "dry_spectrum_peaks.csv",
                                            "dry_envelope_seconds_dbfs.csv",   "dry_group_delay_hz_ms.csv",
                                            "dry_energy_decay_seconds_db.csv", "dry_dynamics_rms_seconds_dbfs.csv",
                                            "dry_spectrogram_summary.csv",     "dry_spatial_heatmap_summary.csv",
                                            "dry_spatial_heatmap_cells.csv",   "dry_stage_markers.csv" };
    EXPECT_EQ (export_test::fileNamesOf (dataFiles), expectedNames);

    for (const auto& path : dataFiles)
        EXPECT_EQ (juce::File (path.toString()).getParentDirectory(), temp.folder);

    // One row per file. The header text is split at its commas for the comparison, and dataRows
    // leaves out the header line, so the row count read back must be one higher.
    struct Expected
    {
        const char* name;
        const char* header;
        int dataRows;
    };
    const Expected table[] = {
        { "dry_spectrum_hz_db.csv", "hz,dB", 3 },
        { "dry_spectrum_peaks.csv", "frequencyHz,dB,harmonicNumber,expectedHz,deltaCents,nearHarmonic", 2 },
        { "dry_envelope_seconds_dbfs.csv", "seconds,dBFS", 2 },
        { "dry_group_delay_hz_ms.csv", "hz,ms", 2 },
        { "dry_energy_decay_seconds_db.csv", "seconds,dB", 2 },
        { "dry_dynamics_rms_seconds_dbfs.csv", "seconds,dBFS", 2 },
        { "dry_spectrogram_summary.csv",
          "role,sampleRate,durationSeconds,blueWidth,blueHeight,yellowWidth,yellowHeight,pinkWidth,pinkHeight", 1 },
        { "dry_spatial_heatmap_summary.csv",
          "role,durationSeconds,tailStartSeconds,tailEndSeconds,timeBins,frequencyBins,fftSize,hopSize,minFrequencyHz,"
          "maxFrequencyHz,floorDb,ceilingDb,stereoCorrelationMean,stereoCorrelationMin,sideToMidDbMean,sideToMidDbTail,"
          "leftRmsDb,rightRmsDb,lrRmsDiffDb",
          1 },
        { "dry_spatial_heatmap_cells.csv",
          "timeStartSeconds,timeEndSeconds,displayTimeStartSeconds,displayTimeEndSeconds,analysisWindowStartSeconds,"
          "analysisWindowEndSeconds,frequencyLowHz,frequencyHighHz,energyDb,widthIndex,sideToMidDb,lrBalanceDb,"
          "correlation",
          2 },
        { "dry_stage_markers.csv",
          "role,label,startSec,endSec,peakDb,rmsDb,crestDb,lowEnergyDb,midEnergyDb,highEnergyDb", 5 },
    };

    const auto files = readBack (dataFiles);
    for (const auto& expected : table)
    {
        const auto file = files[expected.name];
        ASSERT_TRUE (file.isObject()) << expected.name;
        EXPECT_TRUE ((bool) file["crlf"]) << expected.name;
        EXPECT_FALSE ((bool) file["bom"]) << expected.name;
        EXPECT_TRUE ((bool) file["utf8"]) << expected.name;

        // The empty third argument turns off quote handling; a plain split is enough because no
        // column name contains a comma. The number of names then serves as the required field
        // count of every data row.
        const auto header = juce::StringArray::fromTokens (expected.header, ",", "");
        EXPECT_EQ (row (file, 0), header) << expected.name;
        ASSERT_EQ (rowCount (file), expected.dataRows + 1) << expected.name;
        for (int r = 1; r <= expected.dataRows; ++r)
            EXPECT_EQ (row (file, r).size(), header.size()) << expected.name << " row " << r;
    }

    // Exact values.
    EXPECT_EQ (row (files["dry_spectrum_hz_db.csv"], 2), juce::StringArray ({ "440.100006", "-6.000000" }));
    EXPECT_EQ (row (files["dry_spectrum_hz_db.csv"], 3), juce::StringArray ({ "20000.000000", "-90.500000" }));
    // The last field is the nearHarmonic flag written as 1 or 0. The two peaks carry opposite
    // values, so a constant would fail one of the rows.
    EXPECT_EQ (row (files["dry_spectrum_peaks.csv"], 1),
               juce::StringArray ({ "440.100006", "-6.500000", "1", "440.000000", "0.390000", "1" }));
    EXPECT_EQ (row (files["dry_spectrum_peaks.csv"], 2),
               juce::StringArray ({ "880.299988", "-12.000000", "2", "880.000000", "-1.250000", "0" }));
    EXPECT_EQ (row (files["dry_group_delay_hz_ms.csv"], 2), juce::StringArray ({ "1000.000000", "-0.125000" }));
    EXPECT_EQ (row (files["dry_energy_decay_seconds_db.csv"], 2), juce::StringArray ({ "0.100000", "-60.000000" }));
    EXPECT_EQ (row (files["dry_spectrogram_summary.csv"], 1),
               juce::StringArray ({ "dry", "48000.000000", "1.000000", "320", "128", "0", "0", "64", "32" }));
    EXPECT_EQ (row (files["dry_spatial_heatmap_summary.csv"], 1),
               juce::StringArray ({ "dry", "1.000000", "0.250000", "1.000000", "2", "1", "2048", "512", "20.000000",
                                    "20000.000000", "-90.000000", "0.000000", "0.100000", "0.000000", "0.000000",
                                    "0.000000", "-120.000000", "-120.000000", "-0.500000" }));
    EXPECT_EQ (row (files["dry_spatial_heatmap_cells.csv"], 2),
               juce::StringArray ({ "0.500000", "1.000000", "0.500000", "1.000000", "0.450000", "1.000000", "20.000000",
                                    "200.000000", "-13.000000", "0.200000", "-28.000000", "0.500000", "0.950000" }));

    // The raw text of a whole small file, byte for byte.
    EXPECT_EQ (fileText (temp.folder.getChildFile ("dry_envelope_seconds_dbfs.csv")),
               "seconds,dBFS\r\n0.000000,-6.000000\r\n0.500000,-7.250000\r\n");
}

TEST (SourceDataFiles, StageMarkerRowsQuoteLabelsAndMeasureTheirSegments)
{
    TempFolder temp;
    const auto asset = makeKnownAsset();
    juce::Array<juce::var> dataFiles;
    // Called without an error string, which the writer accepts.
    ASSERT_TRUE (writeStageMarkersCsv (temp.folder, "wetA", &asset, dataFiles));
    ASSERT_EQ (dataFiles.size(), 1);

    // Labels are always quoted in the raw text, inner quotes doubled.
    const auto text = fileText (temp.folder.getChildFile ("wetA_stage_markers.csv"));
    // The leading \r\n ties the match to the start of a row, and the trailing comma shows that the
    // level columns follow. The levels themselves are checked on the parsed rows below.
    EXPECT_TRUE (text.contains ("\r\nwetA,\"Charge, \"\"hot\"\"\",0.000000,0.500000,"));
    EXPECT_TRUE (text.contains ("\r\nwetA,\"Shot\",0.500000,1.000000,"));

    const auto file = readBack (dataFiles)["wetA_stage_markers.csv"];
    ASSERT_EQ (rowCount (file), 6);

    // A whole-period segment of the 100 Hz sine: peak and RMS of the sine, the low band loudest.
    const auto charge = row (file, 1);
    EXPECT_EQ (charge[1], "Charge, \"hot\"");
    // Columns 4, 5 and 6 are peak, RMS and crest. The segment from 0 to 0.5 s holds 24000 samples,
    // or 50 whole periods, so the sine's textbook values apply: about -6.02 dB peak, -9.03 dB RMS
    // and a crest of 3.01 dB.
    EXPECT_NEAR (charge[4].getDoubleValue(), 20.0 * std::log10 (0.5), 1.0e-4);
    EXPECT_NEAR (charge[5].getDoubleValue(), 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 1.0e-3);
    EXPECT_NEAR (charge[6].getDoubleValue(), 20.0 * std::log10 (std::sqrt (2.0)), 1.0e-3);
    EXPECT_GT (charge[7].getDoubleValue(), charge[8].getDoubleValue() + 20.0);
    EXPECT_GT (charge[7].getDoubleValue(), charge[9].getDoubleValue() + 20.0);

    // End before start, and times beyond the audio: silence, stored times kept.
    EXPECT_EQ (row (file, 3),
               juce::StringArray ({ "wetA", "Backwards", "0.800000", "0.200000", "-120.000000", "-120.000000",
                                    "0.000000", "-120.000000", "-120.000000", "-120.000000" }));
    EXPECT_EQ (row (file, 4),
               juce::StringArray ({ "wetA", "Beyond", "2.000000", "3.000000", "-120.000000", "-120.000000", "0.000000",
                                    "-120.000000", "-120.000000", "-120.000000" }));

    // 480 samples (one period, 10 ms): levels of the segment, and the band energies the same samples read inside a
    // longer file (followed by a second of silence), the low band loudest.
    const auto shortRow = row (file, 5);
    // The expected peak is taken from the samples themselves, over 0.01 s x 48000 = 480 of them,
    // and must match the file's text exactly.
    float peak = 0.0f;
    for (int i = 0; i < 480; ++i)
        peak = std::max (peak, std::abs (asset.buffer.getSample (0, i)));
    EXPECT_EQ (shortRow[4], db (peak));
    juce::AudioBuffer<float> inLongerFile (asset.buffer.getNumChannels(), 480 + (int) rate);
    // A new AudioBuffer does not initialise its samples, so without this the part after the copied
    // 480 would hold arbitrary values and change the spectrum.
    inLongerFile.clear();
    for (int channel = 0; channel < inLongerFile.getNumChannels(); ++channel)
        inLongerFile.copyFrom (channel, 0, asset.buffer, channel, 0, 480);
    // Computes the reference energies with the engine's own functions, so this checks that a short
    // segment is measured as if silence followed it, not that the band formula itself is right.
    const auto bands = spectrumBandEnergies (mono::averageSpectrumBins (MonoSignal (inLongerFile), rate, 10));
    for (int b = 0; b < 3; ++b)
        EXPECT_NEAR (shortRow[7 + b].getDoubleValue(), bands[(size_t) b], 1.0e-6) << "band " << b;
    // The margin over the middle band is smaller here than for the half-second segment (10 dB
    // against 20), because a single period spreads its energy over a wider range of frequencies.
    EXPECT_GT (shortRow[7].getDoubleValue(), shortRow[8].getDoubleValue() + 10.0);
    EXPECT_GT (shortRow[7].getDoubleValue(), shortRow[9].getDoubleValue() + 40.0);
}

TEST (SourceDataFiles, OnlyFilesWithDataAreWrittenAndListed)
{
    TempFolder temp;

    auto asset = makeKnownAsset();
    asset.spectrumPeaks.clear();
    asset.stageMarkers.clear();
    asset.groupDelay.clear();
    asset.spatialHeatmap.valid = false;
    // Fills the slot that was empty, so the summary is now written from an asset with all three
    // images. Only the first one decides whether the file exists, as the next case shows by
    // clearing it while the others stay.
    asset.spectrograms[1] = juce::Image (juce::Image::ARGB, 10, 10, true);

    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeAssetCurveCsvs (temp.folder, "dryB", &asset, dataFiles));
    EXPECT_EQ (export_test::fileNamesOf (dataFiles),
               juce::StringArray ({ "dryB_spectrum_hz_db.csv", "dryB_envelope_seconds_dbfs.csv",
                                    "dryB_energy_decay_seconds_db.csv", "dryB_dynamics_rms_seconds_dbfs.csv",
                                    "dryB_spectrogram_summary.csv" }));
    // Counting what is on disk, folders included, catches a file that was written but never
    // listed, which the comparison of names cannot see.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 5);

    // A valid heatmap without cells gives its summary only; no blue image, no spectrogram summary.
    asset.spatialHeatmap.valid = true;
    asset.spatialHeatmap.cells.clear();
    asset.spectrograms[0] = {};
    dataFiles.clear();
    ASSERT_TRUE (writeAssetCurveCsvs (temp.folder, "dryC", &asset, dataFiles));
    EXPECT_TRUE (export_test::fileNamesOf (dataFiles).contains ("dryC_spatial_heatmap_summary.csv"));
    EXPECT_FALSE (export_test::fileNamesOf (dataFiles).contains ("dryC_spatial_heatmap_cells.csv"));
    EXPECT_FALSE (export_test::fileNamesOf (dataFiles).contains ("dryC_spectrogram_summary.csv"));

    // A null asset writes nothing and leaves the list alone.
    dataFiles.clear();
    // The four writers share one signature, so their addresses fit in one list. Default arguments
    // do not apply to a call through a function pointer, which is why the error argument is passed
    // explicitly.
    for (auto* write :
         { &writeAssetCurveCsvs, &writeSpectrogramSummaryCsv, &writeSpatialHeatmapCsvs, &writeStageMarkersCsv })
        EXPECT_TRUE (write (temp.folder, "wetC", nullptr, dataFiles, nullptr));
    EXPECT_TRUE (dataFiles.isEmpty());

    // An empty curve or peak list: no file.
    EXPECT_TRUE (writeCurveCsv (temp.folder, "x", "empty", "a,b", {}, dataFiles));
    EXPECT_TRUE (writeSpectrumPeaksCsv (temp.folder, "x", {}, dataFiles));
    EXPECT_TRUE (dataFiles.isEmpty());
    EXPECT_FALSE (temp.folder.getChildFile ("x_empty.csv").exists());
}

// The data hold finite numbers only: group-delay points that could not be measured (a WET that shows no
// delay of its DRY) are left out of the CSV and the JSON curve, while measured ones, however long, stay.
TEST (SourceDataFiles, GroupDelayPointsThatCouldNotBeMeasuredAreLeftOut)
{
    TempFolder temp;
    // The two noises differ only in the fifth argument, 7 against 8. That is enough to make them
    // unrelated signals, between which no delay can be found.
    const auto noise = generateNoise (false, rate, 2.0, -12.0, 7, false);
    auto unrelated = generateNoise (false, rate, 2.0, -12.0, 8, false);
    unrelated.groupDelay = computeGroupDelay (noise.buffer, unrelated.buffer, rate);
    // Guards the test's premise: the curve has points, but none was measured. With an empty curve
    // the missing file below would prove nothing about filtering.
    ASSERT_FALSE (unrelated.groupDelay.empty());
    ASSERT_FALSE (groupDelayWasMeasured (unrelated.groupDelay));

    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeAssetCurveCsvs (temp.folder, "wetA", &unrelated, dataFiles));
    EXPECT_FALSE (export_test::fileNamesOf (dataFiles).contains ("wetA_group_delay_hz_ms.csv"));
    EXPECT_FALSE (temp.folder.getChildFile ("wetA_group_delay_hz_ms.csv").exists());
    // The two outputs treat a fully filtered curve differently: the CSV is not created at all,
    // while the JSON keeps its key with an empty array.
    const auto curves = assetAnalysisToVar (&unrelated)["curves"];
    ASSERT_TRUE (curves["groupDelay"].isArray());
    EXPECT_EQ (curves["groupDelay"].size(), 0);
    EXPECT_FALSE ((bool) assetAnalysisToVar (&unrelated)["groupDelayMetrics"]["valid"]);

    // Points of a curve that are not numbers go; measured ones up to 10 s stay, in order.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    auto mixed = makeKnownAsset();
    // Covers a NaN value, an infinite value and a NaN frequency, so both coordinates have to be
    // finite for a point to stay. Two of the five points survive, one long and one negative.
    mixed.groupDelay = { { 100.0f, 9500.0f }, { 200.0f, nan }, { 300.0f, -inf }, { nan, 1.0f }, { 1000.0f, -480.5f } };
    dataFiles.clear();
    ASSERT_TRUE (writeCurveCsv (temp.folder, "wetB", "group_delay_hz_ms", "hz,ms", mixed.groupDelay, dataFiles));
    EXPECT_EQ (fileText (temp.folder.getChildFile ("wetB_group_delay_hz_ms.csv")),
               "hz,ms\r\n100.000000,9500.000000\r\n1000.000000,-480.500000\r\n");
    const auto json = curveToVar (mixed.groupDelay, 600);
    ASSERT_EQ (json.size(), 2);
    EXPECT_EQ ((double) json[1]["x"], 1000.0);
    EXPECT_EQ ((double) json[1]["y"], -480.5);
    EXPECT_EQ (curveToVar (unrelated.groupDelay, 600).size(), 0);
}

// A steady tone at the top of the range (20 kHz at -12 dBFS, sox, at 48 kHz) gets its row in the peaks file, at its
// frequency and level (+36 dB on the spectrum's scale).
TEST (SourceDataFiles, ATwentyKilohertzToneHasItsPeakRow)
{
    TempFolder temp;
    // The tone is rendered in a folder of its own, apart from the one that receives the data
    // files.
    engine_test::ScratchFolder scratch;
    const auto tone = engine_test::soxAsset (scratch, "tone.wav", { "-n", "-r", "48000", "-c", "1" },
                                             { "synth", "2", "sine", "20000", "vol", "-12dB" });
    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeSpectrumPeaksCsv (temp.folder, "dryA", tone.spectrumPeaks, dataFiles));
    ASSERT_EQ (dataFiles.size(), 1);
    const auto file = readBack (dataFiles)["dryA_spectrum_peaks.csv"];
    ASSERT_EQ (rowCount (file), 2); // the header and the tone's row
    const auto fields = row (file, 1);
    EXPECT_NEAR (fields[0].getDoubleValue(), 20000.0, 0.5);
    EXPECT_NEAR (fields[1].getDoubleValue(), 47.98 - 12.0, 0.3);
}

TEST (SourceDataFiles, ApparentAttenuationFile)
{
    TempFolder temp;
    Asset reference, target;
    reference.rmsEnvelope = { { 0.0f, -20.0f }, { 1.0f, -30.0f } };
    // The delta is target minus reference, taken at the target's own times. At 0.25 s that is -30
    // - (-22.5) = -7.5 dB. The reference ends at 1 s, so the point at 2 s has nothing to be
    // compared with and is dropped.
    target.rmsEnvelope = { { 0.25f, -30.0f }, { 0.5f, -25.0f }, { 2.0f, -10.0f } };

    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeApparentAttenuationCsv (temp.folder, "wetA_vs_render_reference", &reference, &target, dataFiles));
    ASSERT_EQ (export_test::fileNamesOf (dataFiles),
               juce::StringArray ({ "wetA_vs_render_reference_apparent_attenuation_seconds_delta_db.csv" }));

    // Reference interpolated: -22.5 dB at 0.25 s, -25 dB at 0.5 s; the point at 2 s lies outside.
    EXPECT_EQ (fileText (juce::File (dataFiles[0].toString())),
               "seconds,delta_dB\r\n0.250000,-7.500000\r\n0.500000,0.000000\r\n");

    // Missing partner, no shared time range, or everything at or below -78 dB: no file.
    Asset late, quiet, quietReference;
    // Its single point at 5 s lies after the reference's last point at 1 s, so the two share no
    // time range.
    late.rmsEnvelope = { { 5.0f, -10.0f } };
    quiet.rmsEnvelope = { { 0.5f, -90.0f } };
    // Interpolated at 0.5 s this gives -79 dB, and the quiet target has -90 dB there, so both
    // sides are below the limit at the only shared time.
    quietReference.rmsEnvelope = { { 0.0f, -80.0f }, { 1.0f, -78.0f } };

    dataFiles.clear();
    EXPECT_TRUE (writeApparentAttenuationCsv (temp.folder, "a", nullptr, &target, dataFiles));
    EXPECT_TRUE (writeApparentAttenuationCsv (temp.folder, "b", &reference, nullptr, dataFiles));
    EXPECT_TRUE (writeApparentAttenuationCsv (temp.folder, "c", &reference, &late, dataFiles));
    EXPECT_TRUE (writeApparentAttenuationCsv (temp.folder, "d", &quietReference, &quiet, dataFiles));
    EXPECT_TRUE (dataFiles.isEmpty());
    // The one file is the result of the first write above; none of the four calls that returned
    // true without data left anything behind.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // The same asset on both sides gives zero deltas.
    EXPECT_TRUE (writeApparentAttenuationCsv (temp.folder, "display2_vs_display1", &target, &target, dataFiles));
    // All three points appear, including the one at 2 s: a target time equal to the reference's
    // last time still counts as inside the range.
    EXPECT_EQ (fileText (juce::File (dataFiles[0].toString())),
               "seconds,delta_dB\r\n0.250000,0.000000\r\n0.500000,0.000000\r\n2.000000,0.000000\r\n");
}

TEST (SourceDataFiles, NamesKeepDotsReplaceFilesAndNeverLeaveTheFolder)
{
    TempFolder temp;
    const std::vector<CurvePoint> points { { 1.0f, 2.0f } };
    juce::Array<juce::var> dataFiles;

    // The dot in the prefix must not be taken for the start of a file extension, or ".final" and
    // what follows would be cut off when the name is built.
    ASSERT_TRUE (writeCurveCsv (temp.folder, "take.final", "spectrum_hz_db", "hz,dB", points, dataFiles));
    EXPECT_EQ (export_test::fileNamesOf (dataFiles), juce::StringArray ({ "take.final_spectrum_hz_db.csv" }));

    // Written again with other data: replaced, listed again.
    const std::vector<CurvePoint> other { { 3.0f, 4.0f } };
    ASSERT_TRUE (writeCurveCsv (temp.folder, "take.final", "spectrum_hz_db", "hz,dB", other, dataFiles));
    // The list records writes, not distinct files, so the same path appears twice although the
    // folder holds one file.
    EXPECT_EQ (dataFiles.size(), 2);
    EXPECT_EQ (fileText (temp.folder.getChildFile ("take.final_spectrum_hz_db.csv")), "hz,dB\r\n3.000000,4.000000\r\n");

    // Path separators in a caller's prefix stay inside the data folder.
    dataFiles.clear();
    ASSERT_TRUE (writeCurveCsv (temp.folder, "../up/../../escape", "x", "a,b", points, dataFiles));
    EXPECT_EQ (juce::File (dataFiles[0].toString()).getParentDirectory(), temp.folder);
    // Two files in total: the take.final one, replaced in place, and the one with the separators
    // in its prefix.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

TEST (SourceDataFiles, FailedWritesStillListThePathAndReportTheFirstFailure)
{
    TempFolder temp;
    // A path inside the temporary folder that is never created, so every write into it fails.
    const auto missing = temp.folder.getChildFile ("not_created");
    const auto asset = makeKnownAsset();

    juce::Array<juce::var> dataFiles;
    juce::String error;
    EXPECT_FALSE (writeAssetCurveCsvs (missing, "dry", &asset, dataFiles, &error));
    // All ten paths are listed even though none was written: a failure neither stops the later
    // files nor removes an entry. A caller has to look at the return value to know whether the
    // files exist.
    EXPECT_EQ (dataFiles.size(), 10);
    // Names the first file in the fixed order. The nine failures after it do not replace the text.
    EXPECT_EQ (error,
               "Could not write data file: " + missing.getChildFile ("dry_spectrum_hz_db.csv").getFullPathName());
    // The writer does not create a missing target folder.
    EXPECT_FALSE (missing.exists());

    // Only the file whose name is taken by a folder fails; the rest are written.
    const auto blocked = temp.folder.getChildFile ("wetB_stage_markers.csv");
    // A folder with the file's name makes just this write fail. The stage markers come last of the
    // ten, so the error must name the tenth file after nine successes.
    ASSERT_TRUE (blocked.createDirectory());
    dataFiles.clear();
    // Success leaves old text in place, so the string is emptied here to make sure the text
    // checked below comes from this call.
    error.clear();
    EXPECT_FALSE (writeAssetCurveCsvs (temp.folder, "wetB", &asset, dataFiles, &error));
    EXPECT_EQ (dataFiles.size(), 10);
    EXPECT_EQ (error, "Could not write data file: " + blocked.getFullPathName());
    EXPECT_TRUE (temp.folder.getChildFile ("wetB_spatial_heatmap_cells.csv").existsAsFile());

    // Success leaves an earlier error text alone.
    EXPECT_TRUE (writeAssetCurveCsvs (temp.folder, "wetC", &asset, dataFiles, &error));
    EXPECT_EQ (error, "Could not write data file: " + blocked.getFullPathName());
}

TEST (SourceDataFiles, GeneratedEventReadsBackCleanly)
{
    GeneratedSignalSpec spec;
    spec.type = "cst_event";
    spec.seconds = 1.5;
    const auto asset = generateSignal (spec);
    // Without markers the lookups in the marker file at the end would have nothing to read.
    ASSERT_FALSE (asset.stageMarkers.empty());

    TempFolder temp;
    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeAssetCurveCsvs (temp.folder, "display1", &asset, dataFiles));
    // A lower bound, because which files appear depends on what the generated signal contains.
    ASSERT_GE (dataFiles.size(), 7);

    const auto files = readBack (dataFiles);
    for (const auto& name : export_test::fileNamesOf (dataFiles))
    {
        const auto file = files[name.toRawUTF8()];
        ASSERT_TRUE (file.isObject()) << name;
        EXPECT_TRUE ((bool) file["crlf"]) << name;
        const int columns = row (file, 0).size();
        // A header and at least one data row: a file with only a header should not have been
        // written.
        ASSERT_GE (rowCount (file), 2) << name;
        // The reader reports the distinct field counts it met, so a single entry equal to the
        // header's size means that no row is ragged.
        ASSERT_EQ (file["fieldCounts"].size(), 1) << name;
        EXPECT_EQ ((int) file["fieldCounts"][0], columns) << name;
    }

    const auto markers = files["display1_stage_markers.csv"];
    ASSERT_EQ (rowCount (markers), (int) asset.stageMarkers.size() + 1);
    EXPECT_EQ (row (markers, 1)[1], asset.stageMarkers[0].label);
}

TEST (SourceDataFiles, StageMarkerSampleIndicesRoundHalvesAwayFromZero)
{
    // At 2 Hz a marker at 1.25 s starts at sample 2.5, which rounds to 3: the loud sample 2 is
    // outside the segment; at 1.0 s (sample 2) it is inside.
    auto asset = export_test::makeAsset (10, 2.0, [] (int, int i) { return i == 2 ? 1.0f : 0.25f; });
    // The end at 5.0 s is sample 10, the end of the buffer, so only the starts differ in effect.
    // The NaN start tests a time that has no sample index.
    asset.stageMarkers = { { "Half", 1.25, 5.0 }, { "Whole", 1.0, 5.0 }, { "NaN", std::nan (""), 2.0 } };

    TempFolder temp;
    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeStageMarkersCsv (temp.folder, "dry", &asset, dataFiles));
    const auto file = readBack (dataFiles)["dry_stage_markers.csv"];
    ASSERT_EQ (rowCount (file), 4);
    // Only 0.25 samples remain from sample 3 on, about -12.04 dB. Truncating 2.5, or rounding it
    // to the even neighbour, would give 2 and let in the loud sample, which reads 0 dB.
    EXPECT_NEAR (row (file, 1)[4].getDoubleValue(), 20.0 * std::log10 (0.25), 1.0e-5);
    EXPECT_EQ (row (file, 2)[4], "0.000000");
    EXPECT_EQ (row (file, 3)[2], "nan");      // stored time written as the C library spells it
    EXPECT_EQ (row (file, 3)[4], "0.000000"); // segment taken from sample 0
}
