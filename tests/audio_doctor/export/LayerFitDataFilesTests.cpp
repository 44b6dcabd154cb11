/*
 * Runs writeLayerFitFusionCsvs on short generated stems and checks which CSV files appear, what
 * they are called and what they hold. The files go into a temporary folder, are read back through
 * a Python CSV reader, and are compared field by field with a separate call of analyseLayerFit on
 * the same stems and settings. That comparison depends on the analysis giving the same result each
 * time. Other tests cover the base name rule, the power sum used for faces, and what happens
 * without cells or without a writable folder. The stems are built once and shared read-only.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/CsvFormat.h"
#include "audio_doctor/export/LayerFitDataFiles.h"

#include <cmath>

using namespace veldranix::audio_doctor;
using export_test::TempFolder;

namespace
{
// Column order matters beyond the header check, because the tests pick fields by number:
// summaryRow[36] is strongestRiskBandIndex. Inserting a column shifts the indices after it, in
// this table and in the ones below.
const char* summaryHeader =
    "algorithmName,algorithmVersion,psychoacousticMode,sourceCount,source1FileName,source2FileName,source3FileName,"
    "bounceSourceMode,bounceLengthPolicy,bounceDurationSeconds,sampleRatePolicy,analysisSampleRate,source1SampleRate,"
    "source2SampleRate,source3SampleRate,bounceSampleRate,resampledSources,resampledBounce,warning,figureType,"
    "bandScale,criticalBandMode,criticalBandScale,maskingModel,preferredBandCount,integrationTimeMs,"
    "dominanceThresholdDb,gateDbBelowPeak,upwardSpread,upwardSpreadWeight,upwardSlopeDbPerBark,downwardSlopeDbPerBark,"
    "estimatedMaskedThreshold,riskAreaPercent,strongestRiskFrequencyHz,strongestRiskTimeSeconds,strongestRiskBandIndex,"
    "meanOverlapDb,meanMixGainDb,meanMixLossDb";
const char* cellsHeader =
    "timeStartSeconds,timeEndSeconds,frequencyLowHz,frequencyHighHz,barkLow,barkHigh,bandIndex,bandScale,sourceCount,"
    "energyDensityStem1Db,energyDensityStem2Db,energyDensityStem3Db,totalEnergyStem1Db,totalEnergyStem2Db,"
    "totalEnergyStem3Db,mixDensityDb,mixTotalDb,overlapDb,dominanceDb,maskingRiskIndex,crossBandRiskIndex,"
    "dominantSource,maskedCandidate,targetSource,targetEnergyDb,maskingThresholdProxyDb,maskingMarginDb,dominantMasker,"
    "dominantMaskerBandIndex,mixGainDb,mixLossDb,fusionTendency,estimatedMaskedThresholdDb";
const char* crystalHeader =
    "timeSeconds,windowStartSeconds,windowEndSeconds,bandIndex,bandLowHz,bandHighHz,barkLow,barkHigh,stem1DensityDb,"
    "stem2DensityDb,stem3DensityDb,bounceDensityDb,stem1TotalDb,stem2TotalDb,stem3TotalDb,bounceTotalDb,dominantStem,"
    "maskedCandidate,targetSource,dominantMasker,dominantMaskerBandIndex,fusionTendency,maskingRisk,crossBandRisk,"
    "mixGainDb,mixLossDb";
const char* facesHeader = "timeSeconds,windowStartSeconds,windowEndSeconds,faceIndex,bandAIndex,bandALowHz,bandAHighHz,"
                          "bandADb,bandBIndex,bandBLowHz,bandBHighHz,bandBDb,stem1FaceDb,stem2FaceDb,stem3FaceDb,"
                          "bounceFaceDb,dominantStem,maskedCandidate,fusionTendency,maskingRisk,mixGainDb,mixLossDb";

/** Three short stems: a low sine, a noise burst and a high sine, 0.6 s at 48 kHz. */
struct Stems
{
    Stems()
    {
        low = generateSine (180.0, 48000.0, 0.6, -6.0, 0.0, false);
        // The comma here and the double quotes in the next name force the CSV quoting that the
        // tests look for in the raw text. The third name needs none, so it shows that plain names
        // stay unquoted.
        low.name = "kick, hard.wav";
        noise = generateNoise (true, 48000.0, 0.6, -12.0, 3, false);
        noise.name = "room \"B\".wav";
        high = generateSine (3000.0, 48000.0, 0.6, -10.0, 0.0, false);
        high.name = "hat.wav";
    }

    Asset low, noise, high;
};

const Stems& stems()
{
    // Built on the first call and kept until the program ends, so the tests can hand out pointers
    // to its members without generating the signals again.
    static const Stems s;
    return s;
}

// Gives the fields of one row as text, with row 0 being the header. A missing file or a row past
// the end gives an empty array, and reading an index from that gives an empty string, so a missing
// row shows up as a failed comparison instead of a crash.
juce::StringArray fields (const juce::var& file, int row)
{
    juce::StringArray result;
    if (auto* rows = file["rows"].getArray(); rows != nullptr && row < rows->size())
        for (const auto& field : *(*rows)[row].getArray())
            result.add (field.toString());
    return result;
}

// Counts the header as a row. The -1 for a file that was not read keeps it apart from an empty one
// and makes the row loops run zero times.
int rowCount (const juce::var& file) { return file.hasProperty ("rowCount") ? (int) file["rowCount"] : -1; }

// The writer reports its files as vars holding full paths. The result is an object keyed by file
// name without the folder, and each entry carries the parsed rows as well as what was found about
// line endings and a byte order mark.
juce::var readBack (const juce::Array<juce::var>& dataFiles)
{
    juce::StringArray paths;
    for (const auto& path : dataFiles)
        paths.add (path.toString());
    return export_test::readCsvFilesWithPython (paths);
}

// Reference for the face sums, worked out in double: levels are turned into power, added and
// turned back, so -10 and -10 give 10 * log10 (0.2) = -6.99. A level at or below -119 counts as
// silence and the other is returned unchanged; if both are that low, the result is b.
double powerSumDouble (double a, double b)
{
    if (a <= -119.0)
        return b;
    if (b <= -119.0)
        return a;
    return 10.0 * std::log10 (std::pow (10.0, a / 10.0) + std::pow (10.0, b / 10.0));
}
} // namespace

TEST (LayerFitDataFiles, BaseNames)
{
    // A name that already ends in layer_fit_fusion is kept, as with take2_layer_fit_fusion;
    // otherwise the ending is added. Having the words at the start is not enough, the comparison
    // is case-sensitive, and an empty name leaves just the ending with its underscore.
    const std::pair<const char*, const char*> cases[] = {
        { "layer_fit_fusion", "layer_fit_fusion" },
        { "layer_fit_fusion_dodecahedron_crystal", "layer_fit_fusion_dodecahedron_crystal_layer_fit_fusion" },
        { "layer_fit_fusion_critical_band_terrain", "layer_fit_fusion_critical_band_terrain_layer_fit_fusion" },
        { "take2_layer_fit_fusion", "take2_layer_fit_fusion" },
        { "Layer_Fit_Fusion", "Layer_Fit_Fusion_layer_fit_fusion" },
        { "", "_layer_fit_fusion" },
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ (layerFitFileBaseName (name), juce::String (base)) << name;
}

TEST (LayerFitDataFiles, FacePowerSums)
{
    EXPECT_NEAR (powerSumDb (-10.0f, -10.0f), -6.9897f, 1.0e-4f);
    EXPECT_FLOAT_EQ (powerSumDb (-130.0f, -20.0f), -20.0f);
    EXPECT_FLOAT_EQ (powerSumDb (-20.0f, -130.0f), -20.0f);
    EXPECT_FLOAT_EQ (powerSumDb (-119.0f, -50.0f), -50.0f);
    // Equal levels gain 10 * log10 (2) = 3.0103 dB whatever the level; adding 40 leaves just that
    // gain.
    EXPECT_NEAR (powerSumDb (-40.0f, -40.0f) + 40.0f, 3.0103f, 1.0e-4f);
    EXPECT_NEAR (powerSumDb (0.0f, -10.0f), 0.4139f, 1.0e-4f);
}

TEST (LayerFitDataFiles, FigureTypeDecidesTheFiles)
{
    struct Case
    {
        const char* figureType;
        int bandCount;
        juce::StringArray suffixes;
    };
    // Summary and cells are written for each figure type here, a crystal adds its band table, and
    // the dodecahedron adds the faces on top. The last case has capitals and spaces around the
    // name, so the type must be recognised despite them.
    const Case cases[] = {
        { "critical_band_terrain", 0, { "summary", "cells" } },
        { "terrain", 0, { "summary", "cells" } },
        { "spatial_image", 0, { "summary", "cells" } },
        { "critical_band_crystal", 24, { "summary", "cells", "critical_band_crystal" } },
        { " Dodecahedron_Crystal ", 0, { "summary", "cells", "critical_band_crystal", "dodecahedron_crystal_faces" } },
    };

    const auto& s = stems();
    for (const auto& c : cases)
    {
        // A new folder for each case keeps the file count below from including the files of the
        // case before.
        TempFolder temp;
        LayerFitSettings settings;
        settings.figureType = c.figureType;
        settings.criticalBandCount = c.bandCount;
        const auto before = settings.figureType;

        juce::Array<juce::var> dataFiles;
        ASSERT_TRUE (writeLayerFitFusionCsvs (temp.folder, "layer_fit_fusion", { &s.low, &s.noise, &s.high }, nullptr,
                                              settings, dataFiles));
        // The writer has to resolve the figure type on its own copy; the caller's spelling, spaces
        // included, stays as it was.
        EXPECT_EQ (settings.figureType, before);

        juce::StringArray expected;
        for (const auto& suffix : c.suffixes)
            expected.add ("layer_fit_fusion_" + suffix + ".csv");
        EXPECT_EQ (export_test::fileNamesOf (dataFiles), expected) << c.figureType;
        // The comparison above covers the reported names and their order; this count catches a
        // file that was written but not reported.
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), expected.size());
    }
}

TEST (LayerFitDataFiles, DodecahedronFilesReadBackWithTheirValues)
{
    const auto& s = stems();
    TempFolder temp;

    LayerFitSettings settings;
    settings.figureType = "dodecahedron_crystal";
    settings.criticalBandScale = "erb_like"; // a crystal figure resolves to Bark anyway

    // The empty middle slot must stay in place: the third stem still fills the third name and
    // level columns, and nothing moves up to close the gap.
    const std::array<const Asset*, 3> stemPointers { &s.low, nullptr, &s.high };
    // The writer takes stems and settings, not a result, so the expected values come from this
    // separate call with the same arguments.
    const auto result = analyseLayerFit (stemPointers, nullptr, settings);
    ASSERT_TRUE (result.summary.valid);
    ASSERT_FALSE (result.cells.empty());

    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (writeLayerFitFusionCsvs (temp.folder, "layer_fit_fusion_dodecahedron_crystal", stemPointers, nullptr,
                                          settings, dataFiles));
    ASSERT_EQ (dataFiles.size(), 4);

    const auto files = readBack (dataFiles);
    const juce::String base = "layer_fit_fusion_dodecahedron_crystal_layer_fit_fusion_";
    const auto summary = files[(base + "summary.csv").toRawUTF8()];
    const auto cells = files[(base + "cells.csv").toRawUTF8()];
    const auto crystal = files[(base + "critical_band_crystal.csv").toRawUTF8()];
    const auto faces = files[(base + "dodecahedron_crystal_faces.csv").toRawUTF8()];

    for (const auto& file : { summary, cells, crystal, faces })
    {
        ASSERT_TRUE (file.isObject());
        EXPECT_TRUE ((bool) file["crlf"]);
        EXPECT_FALSE ((bool) file["bom"]);
    }

    // Headers and field counts.
    const std::pair<juce::var, const char*> headers[] = {
        { summary, summaryHeader }, { cells, cellsHeader }, { crystal, crystalHeader }, { faces, facesHeader }
    };
    for (const auto& [file, header] : headers)
    {
        const auto expected = juce::StringArray::fromTokens (header, ",", "");
        // The checks stop the test on failure, since the comparisons further down index into these
        // rows by column number.
        ASSERT_EQ (fields (file, 0), expected);
        for (int r = 1; r < rowCount (file); ++r)
            ASSERT_EQ (fields (file, r).size(), expected.size()) << header << " row " << r;
    }

    const int numCells = (int) result.cells.size();
    EXPECT_EQ (rowCount (summary), 2);
    EXPECT_EQ (rowCount (cells), numCells + 1);
    EXPECT_EQ (rowCount (crystal), numCells + 1);

    int evenCells = 0;
    // The faces file has one row for each cell with an even stored band index, so this count
    // predicts its length.
    for (const auto& cell : result.cells)
        evenCells += (cell.bandIndex % 2 == 0) ? 1 : 0;
    EXPECT_EQ (rowCount (faces), evenCells + 1);

    // Summary: fixed texts, stem names (quoted where needed, empty for the missing stem), resolved settings.
    const auto summaryRow = fields (summary, 1);
    EXPECT_EQ (summaryRow[0], "critical_band_layer_fit_fusion");
    EXPECT_EQ (summaryRow[1], "3");
    EXPECT_EQ (summaryRow[2], "bark_24_proxy");
    EXPECT_EQ (summaryRow[3], juce::String (result.summary.sourceCount));
    EXPECT_EQ (summaryRow[4], "kick, hard.wav");
    EXPECT_EQ (summaryRow[5], "");
    EXPECT_EQ (summaryRow[6], "hat.wav");
    EXPECT_EQ (summaryRow[7], result.summary.bounceSourceMode);
    EXPECT_EQ (summaryRow[11], formatCsvReal (result.summary.analysisSampleRate));
    EXPECT_EQ (summaryRow[13], "0.000000"); // no second stem
    EXPECT_EQ (summaryRow[15], "0.000000"); // automatic bounce
    EXPECT_EQ (summaryRow[19], result.settings.figureType);
    // The settings asked for erb_like, so this column and criticalBandScale show that the resolved
    // scale is written, not the requested one.
    EXPECT_EQ (summaryRow[20], "bark_24");
    EXPECT_EQ (summaryRow[22], "bark_24");
    EXPECT_EQ (summaryRow[24], "24");
    EXPECT_EQ (summaryRow[25], "50.000000");
    EXPECT_EQ (summaryRow[28], "1");
    EXPECT_EQ (summaryRow[29], "0.350000");
    EXPECT_EQ (summaryRow[32], "0");
    EXPECT_EQ (summaryRow[36], juce::String (result.summary.strongestRiskBandIndex));

    // Raw text: the stem name with a comma is quoted.
    EXPECT_TRUE (juce::File (dataFiles[0].toString()).loadFileAsString().contains (",\"kick, hard.wav\",,hat.wav,"));

    // Cells keep stored indices; the crystal table counts bands from 1 but keeps the masker index.
    for (int i = 0; i < numCells; ++i)
    {
        const auto& cell = result.cells[(size_t) i];
        const auto cellRow = fields (cells, i + 1);
        const auto crystalRow = fields (crystal, i + 1);
        ASSERT_EQ (cellRow[6], juce::String (cell.bandIndex));
        ASSERT_EQ (cellRow[7], cell.bandScale);
        ASSERT_EQ (cellRow[8], juce::String (result.summary.sourceCount));
        ASSERT_EQ (cellRow[21], cell.dominantSource);
        ASSERT_EQ (cellRow[28], juce::String (cell.dominantMaskerBandIndex));
        // The crystal table gives the middle of the window as its time. The comparison is on the
        // formatted text, so the expected value has to agree with the writer down to the last
        // printed decimal.
        ASSERT_EQ (crystalRow[0], formatCsvReal ((cell.timeStartSeconds + cell.timeEndSeconds) * 0.5f));
        ASSERT_EQ (crystalRow[3], juce::String (cell.bandIndex + 1));
        ASSERT_EQ (crystalRow[20], juce::String (cell.dominantMaskerBandIndex));
        ASSERT_EQ (crystalRow[22], formatCsvReal (cell.maskingRiskIndex));
    }

    // Faces: each even band paired with the next band of the same time slice.
    int faceRow = 1;
    for (const auto& a : result.cells)
    {
        if (a.bandIndex % 2 != 0)
            continue;

        // Starts as a copy of the band itself, so a band without a neighbour in its time slice
        // would be paired with itself. Times are matched within 0.0001 s instead of exactly.
        auto partner = a;
        for (const auto& other : result.cells)
            if (other.bandIndex == a.bandIndex + 1 && std::abs (other.timeStartSeconds - a.timeStartSeconds) < 0.0001f
                && std::abs (other.timeEndSeconds - a.timeEndSeconds) < 0.0001f)
            {
                partner = other;
                break;
            }

        const auto row = fields (faces, faceRow++);
        // Stored indices count from 0, the printed ones from 1: stored band 4 becomes face 4 / 2 +
        // 1 = 3, made of bands 5 and 6.
        ASSERT_EQ (row[3], juce::String (a.bandIndex / 2 + 1));
        ASSERT_EQ (row[4], juce::String (a.bandIndex + 1));
        ASSERT_EQ (row[8], juce::String (partner.bandIndex + 1));
        // The single level given for each band of a face is the first stem's density, not the mix.
        ASSERT_EQ (row[11], formatCsvReal (partner.energyDensityStem1Db));
        // Compared as numbers with a tolerance, because the field is rounded for printing and the
        // reference is computed separately in double.
        ASSERT_NEAR (row[12].getDoubleValue(), powerSumDouble (a.energyDensityStem1Db, partner.energyDensityStem1Db),
                     2.0e-4);
        ASSERT_NEAR (row[15].getDoubleValue(), powerSumDouble (a.mixDensityDb, partner.mixDensityDb), 2.0e-4);
        // The texts of a face come from the band with the higher masking risk. The comparison is
        // strict, so on a tie the even band decides.
        const auto& leading = partner.maskingRiskIndex > a.maskingRiskIndex ? partner : a;
        ASSERT_EQ (row[16], leading.dominantSource);
        ASSERT_EQ (row[19], formatCsvReal (std::max (a.maskingRiskIndex, partner.maskingRiskIndex)));
    }

    // A full Bark slice of 24 bands gives 12 faces.
    EXPECT_EQ (evenCells * 2, numCells);
}

// Unlike a crystal, a terrain keeps the requested scale, so the scale columns say erb_like and the
// band count is 40, while the mode column keeps its fixed text. The name job lacks the usual
// ending and gets it added.
TEST (LayerFitDataFiles, ErbScaleStillReportsTheBarkProxyMode)
{
    const auto& s = stems();
    TempFolder temp;
    LayerFitSettings settings;
    settings.figureType = "critical_band_terrain";
    settings.criticalBandScale = "erb_like";

    juce::Array<juce::var> dataFiles;
    ASSERT_TRUE (
        writeLayerFitFusionCsvs (temp.folder, "job", { &s.noise, &s.high, nullptr }, nullptr, settings, dataFiles));
    ASSERT_EQ (export_test::fileNamesOf (dataFiles),
               juce::StringArray ({ "job_layer_fit_fusion_summary.csv", "job_layer_fit_fusion_cells.csv" }));

    const auto files = readBack (dataFiles);
    const auto row = fields (files["job_layer_fit_fusion_summary.csv"], 1);
    EXPECT_EQ (row[2], "bark_24_proxy");
    EXPECT_EQ (row[4], "room \"B\".wav");
    EXPECT_EQ (row[20], "erb_like");
    EXPECT_EQ (row[22], "erb_like");
    EXPECT_EQ (row[24], "40");
    // Inside a quoted field each double quote is written twice. The two commas at the end enclose
    // the empty name of the third slot.
    EXPECT_TRUE (
        juce::File (dataFiles[0].toString()).loadFileAsString().contains (",\"room \"\"B\"\".wav\",hat.wav,,"));
}

TEST (LayerFitDataFiles, NothingForAnAnalysisWithoutCellsAndFailuresAreReported)
{
    TempFolder temp;
    juce::Array<juce::var> dataFiles;
    // An entry from before the calls shows that the writer appends to the list and leaves what is
    // already there.
    dataFiles.add ("kept");

    EXPECT_TRUE (writeLayerFitFusionCsvs (temp.folder, "layer_fit_fusion", { nullptr, nullptr, nullptr }, nullptr,
                                          LayerFitSettings(), dataFiles));
    Asset silentEmpty;
    // An asset without audio is treated like no stem at all: the call succeeds, writes no file and
    // adds no path.
    EXPECT_TRUE (writeLayerFitFusionCsvs (temp.folder, "layer_fit_fusion", { &silentEmpty, nullptr, nullptr }, nullptr,
                                          LayerFitSettings(), dataFiles));
    EXPECT_EQ (dataFiles.size(), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // This subfolder is never created, so the files can't be opened for writing; the writer
    // doesn't make the folder itself.
    const auto missing = temp.folder.getChildFile ("data");
    juce::String error;
    const auto& s = stems();
    EXPECT_FALSE (writeLayerFitFusionCsvs (missing, "layer_fit_fusion", { &s.low, &s.high, nullptr }, nullptr,
                                           LayerFitSettings(), dataFiles, &error));
    // Both paths are added although the write failed: the kept entry plus summary and cells makes
    // 3. A path in the list is therefore no proof that the file exists; the return value has to be
    // checked.
    EXPECT_EQ (dataFiles.size(), 3);
    // The error names the summary, the first file in the order of writing.
    EXPECT_EQ (error,
               "Could not write data file: " + missing.getChildFile ("layer_fit_fusion_summary.csv").getFullPathName());
}
