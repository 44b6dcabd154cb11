/*
 * Exports one Layer Fit analysis as CSV tables. writeLayerFitFusionCsvs obtains the analysis,
 * returns early when it holds no cells, and otherwise passes one LayerFitCsvWriter from table to
 * table, so that the file list and the first error collect in one place. The summary is built in
 * memory as a single row, while the tables made from cells are streamed through callbacks that
 * read a range of cells and add their rows. Headers and row functions are separate and match by
 * position alone, so a column has to be added, moved or removed in both.
 */
#include "audio_doctor/export/LayerFitDataFiles.h"

#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/export/CsvFormat.h"
#include "audio_doctor/export/SourceDataFiles.h"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    // Adds the one row that goes under the header in writeSummaryTable, taking measured values
    // from the summary and parameters from the settings stored in the result.
    void addSummaryRow (CsvTextBuilder& table, const LayerFitResult& result, const std::array<const Asset*, 3>& stems)
    {
        const auto& s = result.summary;
        const auto& settings = result.settings;

        table.text ("critical_band_layer_fit_fusion").integer (3).text ("bark_24_proxy").integer (s.sourceCount);

        // An unselected stem still gets an empty field; skipping it would shift each later value
        // one column to the left.
        for (const auto* stem : stems)
            table.field (stem != nullptr ? stem->name : juce::String());

        table.text (s.bounceSourceMode)
            .text (s.bounceLengthPolicy)
            .real (s.bounceDurationSeconds)
            .text (s.sampleRatePolicy)
            .real (s.analysisSampleRate)
            .real (s.source1SampleRate)
            .real (s.source2SampleRate)
            .real (s.source3SampleRate)
            .real (s.bounceSampleRate)
            .flag (s.resampledSources)
            .flag (s.resampledBounce)
            .field (s.warning)
            .text (settings.figureType)
            .text (settings.criticalBandScale)
            .text (settings.criticalBandMode)
            .text (resolveBandScale (settings.criticalBandScale, settings.figureType))
            .text (settings.maskingModel)
            .integer (resolveBandCount (settings))
            .real (settings.integrationTimeMs)
            .real (settings.dominanceThresholdDb)
            .real (settings.gateDbBelowPeak)
            .flag (settings.upwardSpread)
            .real (settings.upwardSpreadWeight)
            .real (settings.upwardSlopeDbPerBark)
            .real (settings.downwardSlopeDbPerBark)
            .flag (settings.estimatedMaskedThreshold)
            .real (s.riskAreaPercent)
            .real (s.strongestRiskFrequencyHz)
            .real (s.strongestRiskTimeSeconds)
            .integer (s.strongestRiskBandIndex)
            .real (s.meanOverlapDb)
            .real (s.meanMixGainDb)
            .real (s.meanMixLossDb)
            .endRow();
    }

    // Adds a row for the header in streamCellTable. The source count belongs to the whole result,
    // so it is passed in and repeats in each row. bandIndex is written as stored, while the
    // crystal and face tables add one to it.
    void addCellRow (CsvTextBuilder& table, const LayerFitCell& c, int sourceCount)
    {
        table.real (c.timeStartSeconds)
            .real (c.timeEndSeconds)
            .real (c.frequencyLowHz)
            .real (c.frequencyHighHz)
            .real (c.barkLow)
            .real (c.barkHigh)
            .integer (c.bandIndex)
            .text (c.bandScale)
            .integer (sourceCount)
            .real (c.energyDensityStem1Db)
            .real (c.energyDensityStem2Db)
            .real (c.energyDensityStem3Db)
            .real (c.totalEnergyStem1Db)
            .real (c.totalEnergyStem2Db)
            .real (c.totalEnergyStem3Db)
            .real (c.mixDensityDb)
            .real (c.mixTotalDb)
            .real (c.overlapDb)
            .real (c.dominanceDb)
            .real (c.maskingRiskIndex)
            .real (c.crossBandRiskIndex)
            .field (c.dominantSource)
            .field (c.maskedCandidate)
            .field (c.targetSource)
            .real (c.targetEnergyDb)
            .real (c.maskingThresholdProxyDb)
            .real (c.maskingMarginDb)
            .field (c.dominantMasker)
            .integer (c.dominantMaskerBandIndex)
            .real (c.mixGainDb)
            .real (c.mixLossDb)
            .real (c.fusionTendency)
            .real (c.estimatedMaskedThresholdDb)
            .endRow();
    }

    float midTime (const LayerFitCell& c) { return (c.timeStartSeconds + c.timeEndSeconds) * 0.5f; }

    // Adds a row for the header in streamCrystalTable, led by the middle of the cell's time
    // window. The band number is the stored index plus one, so band 0 reads as 1; widening to
    // int64 first keeps that addition from overflowing at the largest int.
    void addCrystalRow (CsvTextBuilder& table, const LayerFitCell& c)
    {
        table.real (midTime (c))
            .real (c.timeStartSeconds)
            .real (c.timeEndSeconds)
            .integer ((juce::int64) c.bandIndex + 1)
            .real (c.frequencyLowHz)
            .real (c.frequencyHighHz)
            .real (c.barkLow)
            .real (c.barkHigh)
            .real (c.energyDensityStem1Db)
            .real (c.energyDensityStem2Db)
            .real (c.energyDensityStem3Db)
            .real (c.mixDensityDb)
            .real (c.totalEnergyStem1Db)
            .real (c.totalEnergyStem2Db)
            .real (c.totalEnergyStem3Db)
            .real (c.mixTotalDb)
            .field (c.dominantSource)
            .field (c.maskedCandidate)
            .field (c.targetSource)
            .field (c.dominantMasker)
            .integer (c.dominantMaskerBandIndex)
            .real (c.fusionTendency)
            .real (c.maskingRiskIndex)
            .real (c.crossBandRiskIndex)
            .real (c.mixGainDb)
            .real (c.mixLossDb)
            .endRow();
    }

    /** Finds for each cell its dodecahedron partner: the first cell in cell order one band
        higher whose start and end times each differ by less than 0.0001 s; the cell itself
        when there is none. The cells' times are grouped by band first so long results stay fast. */
    class FacePartners
    {
    public:
        explicit FacePartners (const LayerFitCells& cellsToSearch)
        {
            // The index counts cells in iteration order and has to agree with the index the
            // readers take in at. Appending in that order leaves each band's list sorted by cell
            // index.
            size_t index = 0;
            for (const auto& cell : cellsToSearch)
                byBand[cell.bandIndex].push_back ({ index++, cell.timeStartSeconds, cell.timeEndSeconds });
        }

        /** The index of the partner of the cell at index; index itself when it has none. */
        size_t partnerOf (size_t index, const LayerFitCell& cell) const
        {
            // There is no band above the largest int, and adding one to it would overflow.
            if (cell.bandIndex == std::numeric_limits<int>::max())
                return index;

            // The topmost band has no entry above it, so its cells become their own partners.
            const auto band = byBand.find (cell.bandIndex + 1);
            if (band == byBand.end())
                return index;

            // The list is in cell order, so the first hit is the lowest matching index. Start and
            // end must both agree: for a band 4 cell spanning 1.00 to 1.05 s, a band 5 cell
            // spanning 1.00 to 1.10 s is passed over. The tolerance absorbs small float
            // differences between the times.
            for (const auto& other : band->second)
                if (std::abs (other.startSeconds - cell.timeStartSeconds) < 0.0001f
                    && std::abs (other.endSeconds - cell.timeEndSeconds) < 0.0001f)
                    return other.index;

            return index;
        }

    private:
        struct Span
        {
            size_t index;
            float startSeconds, endSeconds;
        };

        std::map<int, std::vector<Span>> byBand;
    };

    // Compares sizes but returns the signed value: own 2 and partner -5 give -5. Equal sizes keep
    // own.
    float largerMagnitude (float own, float partner) { return std::abs (partner) > std::abs (own) ? partner : own; }

    // Joins two cells into one face row, a from an even band and b as its partner. Levels are
    // summed as power, risk and fusion take the larger value, and gain and loss take whichever
    // lies further from zero. When a has no partner, both parameters are the same cell and the B
    // columns repeat A's. The face index halves the even band, so bands 0, 2 and 22 give faces 1,
    // 2 and 12.
    void addFaceRow (CsvTextBuilder& table, const LayerFitCell& a, const LayerFitCell& b)
    {
        // The dominant source and masked candidate come from one cell, the one with the higher
        // masking risk; on a tie that is a.
        const auto& leading = b.maskingRiskIndex > a.maskingRiskIndex ? b : a;

        table.real (midTime (a))
            .real (a.timeStartSeconds)
            .real (a.timeEndSeconds)
            .integer (a.bandIndex / 2 + 1)
            .integer ((juce::int64) a.bandIndex + 1)
            .real (a.frequencyLowHz)
            .real (a.frequencyHighHz)
            .real (a.energyDensityStem1Db)
            .integer ((juce::int64) b.bandIndex + 1)
            .real (b.frequencyLowHz)
            .real (b.frequencyHighHz)
            .real (b.energyDensityStem1Db)
            .real (powerSumDb (a.energyDensityStem1Db, b.energyDensityStem1Db))
            .real (powerSumDb (a.energyDensityStem2Db, b.energyDensityStem2Db))
            .real (powerSumDb (a.energyDensityStem3Db, b.energyDensityStem3Db))
            .real (powerSumDb (a.mixDensityDb, b.mixDensityDb))
            .field (leading.dominantSource)
            .field (leading.maskedCandidate)
            .real (std::max (a.fusionTendency, b.fusionTendency))
            .real (std::max (a.maskingRiskIndex, b.maskingRiskIndex))
            .real (largerMagnitude (a.mixGainDb, b.mixGainDb))
            .real (largerMagnitude (a.mixLossDb, b.mixLossDb))
            .endRow();
    }

    /** Writes the tables of one Layer Fit result beside each other as <base>_<suffix>.csv, listing each file
        written; the first failure is kept and the later tables are still written. */
    class LayerFitCsvWriter
    {
    public:
        // The folder and the list of files are kept by reference, so both must outlive the writer;
        // the base name and the cell count are copies.
        LayerFitCsvWriter (const juce::File& folder, const juce::String& baseName, size_t numCells,
                           juce::Array<juce::var>& filesWritten)
            : dataFolder (folder), base (baseName), cellCount (numCells), dataFiles (filesWritten)
        {
        }

        void write (const char* suffix, const CsvTextBuilder& table)
        {
            // e goes to note by reference, and the write has finished before note runs, so note
            // sees any message the write left in it.
            juce::String e;
            note (writeDataCsvFile (dataFolder, base + "_" + suffix + ".csv", table, dataFiles, &e), e);
        }

        /** A table with a row per cell, streamed to its file. */
        void stream (const char* suffix, const char* header, const CsvRowBlocks::AddRows& addRows)
        {
            juce::String e;
            const auto written = writeStreamedCsvFile (dataFolder, base + "_" + suffix + ".csv", header, cellCount,
                                                       addRows, dataFiles, &e);
            note (written, e);
        }

        // Stays true until a write fails; it is read together with firstError after the last
        // table.
        bool ok = true;
        juce::String firstError;

    private:
        void note (bool written, const juce::String& e)
        {
            // Testing ok as well stops a later failure from replacing the first message.
            if (! written && ok)
            {
                firstError = e;
                ok = false;
            }
        }

        const juce::File& dataFolder;
        const juce::String base;
        const size_t cellCount;
        juce::Array<juce::var>& dataFiles;
    };

    void writeSummaryTable (LayerFitCsvWriter& writer, const LayerFitResult& result,
                            const std::array<const Asset*, 3>& stems)
    {
        CsvTextBuilder summary ("algorithmName,algorithmVersion,psychoacousticMode,sourceCount,source1FileName,"
                                "source2FileName,source3FileName,bounceSourceMode,bounceLengthPolicy,"
                                "bounceDurationSeconds,sampleRatePolicy,analysisSampleRate,source1SampleRate,"
                                "source2SampleRate,source3SampleRate,bounceSampleRate,resampledSources,"
                                "resampledBounce,warning,figureType,bandScale,criticalBandMode,criticalBandScale,"
                                "maskingModel,preferredBandCount,integrationTimeMs,dominanceThresholdDb,"
                                "gateDbBelowPeak,upwardSpread,upwardSpreadWeight,upwardSlopeDbPerBark,"
                                "downwardSlopeDbPerBark,estimatedMaskedThreshold,riskAreaPercent,"
                                "strongestRiskFrequencyHz,strongestRiskTimeSeconds,strongestRiskBandIndex,"
                                "meanOverlapDb,meanMixGainDb,meanMixLossDb");
        addSummaryRow (summary, result, stems);
        writer.write ("summary", summary);
    }

    void streamCellTable (LayerFitCsvWriter& writer, const LayerFitResult& result)
    {
        const char* const header = "timeStartSeconds,timeEndSeconds,frequencyLowHz,frequencyHighHz,barkLow,barkHigh,"
                                   "bandIndex,bandScale,sourceCount,energyDensityStem1Db,energyDensityStem2Db,"
                                   "energyDensityStem3Db,totalEnergyStem1Db,totalEnergyStem2Db,totalEnergyStem3Db,"
                                   "mixDensityDb,mixTotalDb,overlapDb,dominanceDb,maskingRiskIndex,"
                                   "crossBandRiskIndex,dominantSource,maskedCandidate,targetSource,targetEnergyDb,"
                                   "maskingThresholdProxyDb,maskingMarginDb,dominantMasker,dominantMaskerBandIndex,"
                                   "mixGainDb,mixLossDb,fusionTendency,estimatedMaskedThresholdDb";
        // Covers the cells from first up to but not including end. Each call opens its own reader
        // and carries nothing over from another range. The result is captured by reference, so it
        // must live until stream returns.
        const auto addRows = [&result] (CsvTextBuilder& table, size_t first, size_t end)
        {
            LayerFitCells::Reader reader (result.cells);
            for (auto i = first; i < end; ++i)
                addCellRow (table, reader.at (i), result.summary.sourceCount);
        };
        writer.stream ("cells", header, addRows);
    }

    void streamCrystalTable (LayerFitCsvWriter& writer, const LayerFitCells& cells)
    {
        const char* const header = "timeSeconds,windowStartSeconds,windowEndSeconds,bandIndex,bandLowHz,bandHighHz,"
                                   "barkLow,barkHigh,stem1DensityDb,stem2DensityDb,stem3DensityDb,bounceDensityDb,"
                                   "stem1TotalDb,stem2TotalDb,stem3TotalDb,bounceTotalDb,dominantStem,"
                                   "maskedCandidate,targetSource,dominantMasker,dominantMaskerBandIndex,"
                                   "fusionTendency,maskingRisk,crossBandRisk,mixGainDb,mixLossDb";
        const auto addRows = [&cells] (CsvTextBuilder& table, size_t first, size_t end)
        {
            LayerFitCells::Reader reader (cells);
            for (auto i = first; i < end; ++i)
                addCrystalRow (table, reader.at (i));
        };
        writer.stream ("critical_band_crystal", header, addRows);
    }

    /** A row per dodecahedron face: each even band's cell with its partner one band higher. */
    void streamDodecahedronFaceTable (LayerFitCsvWriter& writer, const LayerFitCells& cells)
    {
        // Built from all cells before streaming starts, because the partner of a cell may lie
        // outside the range being written.
        const FacePartners partners (cells);
        const char* const header = "timeSeconds,windowStartSeconds,windowEndSeconds,faceIndex,bandAIndex,bandALowHz,"
                                   "bandAHighHz,bandADb,bandBIndex,bandBLowHz,bandBHighHz,bandBDb,stem1FaceDb,"
                                   "stem2FaceDb,stem3FaceDb,bounceFaceDb,dominantStem,maskedCandidate,fusionTendency,"
                                   "maskingRisk,mixGainDb,mixLossDb";
        const auto addRows = [&cells, &partners] (CsvTextBuilder& table, size_t first, size_t end)
        {
            // The partner comes through a second reader, since cell is still held as a reference
            // from the first one while addFaceRow needs both.
            LayerFitCells::Reader reader (cells), partnerReader (cells);
            for (auto i = first; i < end; ++i)
            {
                const auto& cell = reader.at (i);
                // Odd bands get no row of their own, as they serve as the B side of the even band
                // below. A range can therefore add fewer rows than it has cells.
                if (cell.bandIndex % 2 == 0)
                    addFaceRow (table, cell, partnerReader.at (partners.partnerOf (i, cell)));
            }
        };
        writer.stream ("dodecahedron_crystal_faces", header, addRows);
    }
} // namespace

juce::String layerFitFileBaseName (const juce::String& name)
{
    // A name that already has the ending is left alone, so a second pass changes nothing: kick
    // gives kick_layer_fit_fusion, which then stays as it is.
    if (name == "layer_fit_fusion" || name.endsWith ("_layer_fit_fusion"))
        return name;

    return name + "_layer_fit_fusion";
}

float powerSumDb (float a, float b)
{
    // A level at or below -119 dB counts as silence and adds nothing; when both are that low, b is
    // returned.
    if (a <= -119.0f)
        return b;
    if (b <= -119.0f)
        return a;

    // Taking out the larger level makes its power exactly 1 and the other at most 1. For -20 and
    // -30 dB the powers add up to 1.1, and 10 log10 of that is about 0.41, giving about -19.59 dB.
    // Two equal levels give about 3.01 dB more than one.
    const float m = std::max (a, b);
    return m + 10.0f * std::log10 (std::pow (10.0f, (a - m) / 10.0f) + std::pow (10.0f, (b - m) / 10.0f));
}

bool writeLayerFitFusionCsvs (const juce::File& dataFolder, const juce::String& name,
                              const std::array<const Asset*, 3>& stems, const Asset* bounce,
                              const LayerFitSettings& settings, juce::Array<juce::var>& dataFiles, juce::String* error,
                              LayerFitCache* cache)
{
    // result refers into the analysis, which therefore stays in scope until the last table is
    // written.
    const auto analysis = layerFitFor (cache, stems, bounce, settings);
    const auto& result = *analysis;

    // Having nothing to export is not a failure: this returns true before a writer exists and
    // leaves dataFiles and error untouched.
    if (! result.summary.valid || result.cells.empty())
        return true;

    LayerFitCsvWriter writer (dataFolder, layerFitFileBaseName (name), result.cells.size(), dataFiles);

    writeSummaryTable (writer, result, stems);
    streamCellTable (writer, result);

    // The type is read from the result's settings and not from the parameter, then normalised so
    // that case and surrounding blanks do not matter.
    const auto figureType = result.settings.figureType.trim().toLowerCase();

    if (figureType.contains ("crystal"))
    {
        streamCrystalTable (writer, result.cells);

        if (figureType.contains ("dodecahedron"))
            streamDodecahedronFaceTable (writer, result.cells);
    }

    // error is set only on failure, so after a success the caller's string keeps its earlier
    // content.
    if (! writer.ok && error != nullptr)
        *error = writer.firstError;

    return writer.ok;
}

} // namespace veldranix::audio_doctor
