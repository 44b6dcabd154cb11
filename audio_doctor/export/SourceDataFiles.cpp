/*
 * Formats the analysis of an asset as CSV tables and writes them to the data folder. The table
 * writers build rows and pass them to writeDataCsvFile, or to writeStreamedCsvFile for the heatmap
 * cells, and both end in noteDataFile, which records the path and the outcome. Missing data counts
 * as success: no file is written and nothing is listed. The writers that make several files go on
 * after a failure and report the first one. State is limited to the arguments, so calls with
 * separate lists, messages and prefixes can run side by side.
 */
#include "audio_doctor/export/SourceDataFiles.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/export/CrLfFileWriter.h"
#include "audio_doctor/export/CsvFormat.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    /** A file name never leaves the data folder: path separators in the caller's prefix or
        name become underscores. */
    juce::String safeFileName (const juce::String& fileName) { return fileName.replaceCharacters ("/\\", "__"); }

    /** Rounds seconds x rate to a sample index (halves away from zero) and clamps it to
        [lower, upper]; a value that is not a number counts as lower. */
    int clampedSampleIndex (double seconds, double sampleRate, int lower, int upper)
    {
        // At 44100 Hz, 0.5 seconds gives 22050. The comparisons are made in double, before the
        // cast, because converting a NaN or an out-of-range double to int is undefined; an
        // infinite position ends up at one of the limits.
        const double position = std::round (seconds * sampleRate);
        if (std::isnan (position) || position <= (double) lower)
            return lower;
        if (position >= (double) upper)
            return upper;
        return (int) position;
    }

    // Measures one marker's stretch of the asset's audio afresh and adds it as a row. The stretch
    // is copied to a buffer of its own so that the level and spectrum analysis see nothing outside
    // it.
    void addStageMarkerRow (CsvTextBuilder& table, const juce::String& prefix, const Asset& asset,
                            const StageMarker& marker)
    {
        const auto& source = asset.buffer;
        const int numSamples = source.getNumSamples();
        const int numChannels = source.getNumChannels();

        const int start = clampedSampleIndex (marker.startSec, asset.sampleRate, 0, numSamples);
        // Using start as the lower limit keeps the length from going negative: a marker from 2.0
        // to 1.0 seconds gives end equal to start, and so a length of 0.
        const int end = clampedSampleIndex (marker.endSec, asset.sampleRate, start, numSamples);
        const int length = end - start;

        // Holds at least one sample, so an empty marker is analysed as silence instead of as a
        // buffer with no samples. The clear is needed because a new AudioBuffer does not
        // initialise its samples.
        juce::AudioBuffer<float> segment (numChannels, std::max (length, 1));
        segment.clear();

        // A source flagged as cleared holds only zeros, which the segment already has, so the copy
        // can be skipped.
        if (length > 0 && ! source.hasBeenCleared())
            for (int channel = 0; channel < numChannels; ++channel)
                segment.copyFrom (channel, 0, source, channel, start, length);

        const auto stats = computeAudioStats (segment, asset.sampleRate);
        const auto bands =
            spectrumBandEnergies (mono::averageSpectrumBins (MonoSignal (segment), asset.sampleRate, 10));

        // The order must match the header in writeStageMarkersCsv, where the three bands are low,
        // mid and high. The times are the marker's own, not the clamped ones, so they may reach
        // beyond the audio that was measured. The label is quoted because a comma in it would
        // otherwise shift the columns.
        table.text (prefix)
            .text (csvQuoted (marker.label))
            .real (marker.startSec)
            .real (marker.endSec)
            .real (stats.peakDb)
            .real (stats.rmsDb)
            .real (stats.crestDb)
            .real (bands[0])
            .real (bands[1])
            .real (bands[2])
            .endRow();
    }

    // The 13 values follow the cell header in writeSpatialHeatmapCsvs one for one; a column added
    // here has to be added there at the same position.
    void addHeatmapCellRow (CsvTextBuilder& table, const SpatialHeatmapCell& c)
    {
        table.real (c.timeStartSeconds)
            .real (c.timeEndSeconds)
            .real (c.displayTimeStartSeconds)
            .real (c.displayTimeEndSeconds)
            .real (c.analysisWindowStartSeconds)
            .real (c.analysisWindowEndSeconds)
            .real (c.frequencyLowHz)
            .real (c.frequencyHighHz)
            .real (c.energyDb)
            .real (c.widthIndex)
            .real (c.sideToMidDb)
            .real (c.lrBalanceDb)
            .real (c.correlation);
        table.endRow();
    }

    /** A palette's spectrogram size: its image's, else the size the analysis found when it made no
        images (for work that showed none). */
    juce::Point<int> spectrogramSizeOf (const Asset& asset, size_t palette)
    {
        // The fallback size is one per asset, so without images each palette reports the same
        // width and height.
        const auto& image = asset.spectrograms[palette];
        return image.isValid() ? juce::Point<int> (image.getWidth(), image.getHeight()) : asset.spectrogramSize;
    }

    /** Keeps the first failure of a sequence of writes. */
    struct FirstFailure
    {
        void note (bool written, const juce::String& message)
        {
            // Once ok is false, later calls change nothing, so neither a later success nor a
            // second failure can replace the first message.
            if (! written && ok)
            {
                ok = false;
                error = message;
            }
        }

        bool report (juce::String* out) const
        {
            // The caller's string is touched only on failure; after a success it keeps whatever it
            // held.
            if (! ok && out != nullptr)
                *out = error;
            return ok;
        }

        bool ok = true;
        juce::String error;
    };

    /** Lists a data file after its write attempt and reports a failed one, with the system's reason. */
    bool noteDataFile (const CrLfFileWriter& writer, bool written, juce::Array<juce::var>& dataFiles,
                       juce::String* error)
    {
        // The path is added before the outcome is looked at, so the list names the files that were
        // attempted, including one that could not be written.
        dataFiles.add (juce::var (writer.getTarget().getFullPathName()));

        if (! written && error != nullptr)
            *error = writer.describeFailure ("Could not write data file: ");

        return written;
    }
} // namespace

// For tables small enough to hold as one text in memory; the heatmap cells go through
// writeStreamedCsvFile.
bool writeDataCsvFile (const juce::File& dataFolder, const juce::String& fileName, const CsvTextBuilder& table,
                       juce::Array<juce::var>& dataFiles, juce::String* error)
{
    const auto& text = table.getText();
    CrLfFileWriter writer (dataFolder.getChildFile (safeFileName (fileName)));
    writer.write (text.data(), text.size());
    const bool written = writer.commit();
    return noteDataFile (writer, written, dataFiles, error);
}

bool writeStreamedCsvFile (const juce::File& dataFolder, const juce::String& fileName, const char* header,
                           size_t numItems, const CsvRowBlocks::AddRows& addRows, juce::Array<juce::var>& dataFiles,
                           juce::String* error)
{
    CrLfFileWriter writer (dataFolder.getChildFile (safeFileName (fileName)));
    // The && chain fixes the order: no rows are produced for a writer that did not open properly,
    // and commit is reached only after all row blocks were written. A failure part way therefore
    // leaves the file uncommitted.
    const bool written = writer.isOk() && CsvRowBlocks().write (writer, header, numItems, addRows) && writer.commit();
    return noteDataFile (writer, written, dataFiles, error);
}

// The prefix and suffix form the name: "dryA" with "spectrum_hz_db" gives
// "dryA_spectrum_hz_db.csv". The header has to name two columns, x first.
bool writeCurveCsv (const juce::File& dataFolder, const juce::String& prefix, const juce::String& suffix,
                    const juce::String& header, const std::vector<CurvePoint>& points,
                    juce::Array<juce::var>& dataFiles, juce::String* error)
{
    // Only finite numbers: a point that could not be measured is left out.
    const auto finite = finiteCurvePoints (points);
    // Tested after the filter, so a curve whose points are all non-finite makes no file, just like
    // an empty one.
    if (finite.empty())
        return true;

    CsvTextBuilder table (header.toRawUTF8());
    for (const auto& point : finite)
    {
        table.real (point.x).real (point.y);
        table.endRow();
    }

    return writeDataCsvFile (dataFolder, prefix + "_" + suffix + ".csv", table, dataFiles, error);
}

bool writeSpectrumPeaksCsv (const juce::File& dataFolder, const juce::String& prefix,
                            const std::vector<SpectrumPeak>& peaks, juce::Array<juce::var>& dataFiles,
                            juce::String* error)
{
    if (peaks.empty())
        return true;

    CsvTextBuilder table ("frequencyHz,dB,harmonicNumber,expectedHz,deltaCents,nearHarmonic");
    for (const auto& peak : peaks)
    {
        table.real (peak.frequencyHz)
            .real (peak.dB)
            .integer (peak.harmonicNumber)
            .real (peak.expectedHz)
            .real (peak.deltaCents)
            .flag (peak.nearHarmonic);
        table.endRow();
    }

    return writeDataCsvFile (dataFolder, prefix + "_spectrum_peaks.csv", table, dataFiles, error);
}

bool writeSpectrogramSummaryCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                                 juce::Array<juce::var>& dataFiles, juce::String* error)
{
    // The size of palette 0 decides for all of them: 0 x 0 means there is neither an image nor a
    // recorded size, so there is nothing to summarise.
    if (asset == nullptr || spectrogramSizeOf (*asset, 0).isOrigin())
        return true;

    CsvTextBuilder table (
        "role,sampleRate,durationSeconds,blueWidth,blueHeight,yellowWidth,yellowHeight,pinkWidth,pinkHeight");
    table.text (prefix).real (asset->sampleRate).real (asset->stats.durationSeconds);
    // The header has fixed width and height columns for blue, yellow and pink, so the array must
    // hold three palettes in that order for the values to land under their names.
    for (size_t palette = 0; palette < asset->spectrograms.size(); ++palette)
    {
        const auto size = spectrogramSizeOf (*asset, palette);
        table.integer (size.x).integer (size.y);
    }
    table.endRow();

    return writeDataCsvFile (dataFolder, prefix + "_spectrogram_summary.csv", table, dataFiles, error);
}

bool writeSpatialHeatmapCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                              juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr || ! asset->spatialHeatmap.valid)
        return true;

    const auto& h = asset->spatialHeatmap;
    FirstFailure failure;
    juce::String message;

    CsvTextBuilder summary (
        "role,durationSeconds,tailStartSeconds,tailEndSeconds,timeBins,frequencyBins,fftSize,hopSize,"
        "minFrequencyHz,maxFrequencyHz,floorDb,ceilingDb,stereoCorrelationMean,stereoCorrelationMin,"
        "sideToMidDbMean,sideToMidDbTail,leftRmsDb,rightRmsDb,lrRmsDiffDb");
    summary.text (prefix)
        .real (h.durationSeconds)
        .real (h.tailStartSeconds)
        .real (h.tailEndSeconds)
        .integer (h.timeBins)
        .integer (h.frequencyBins)
        .integer (h.fftSize)
        .integer (h.hopSize)
        .real (h.minFrequencyHz)
        .real (h.maxFrequencyHz)
        .real (h.floorDb)
        .real (h.ceilingDb)
        .real (h.stereoCorrelationMean)
        .real (h.stereoCorrelationMin)
        .real (h.sideToMidDbMean)
        .real (h.sideToMidDbTail)
        .real (h.leftRmsDb)
        .real (h.rightRmsDb)
        .real (h.lrRmsDiffDb)
        .endRow();

    // note takes the message by reference and reads it after the write has returned, so it sees
    // the text this write has just set, even though both are arguments of one call. The string is
    // reused for the next write; leftover text does no harm, since note ignores it on success.
    failure.note (writeDataCsvFile (dataFolder, prefix + "_spatial_heatmap_summary.csv", summary, dataFiles, &message),
                  message);

    // Tried even when the summary failed. A heatmap without cells leaves just the summary file.
    if (! h.cells.empty())
    {
        // Adds the rows of the half-open range from first up to but not including end, so
        // adjoining blocks neither repeat nor skip a cell. Streaming in blocks avoids holding the
        // text of a large heatmap in memory at once.
        const auto addRows = [&h] (CsvTextBuilder& table, size_t first, size_t end)
        {
            for (auto i = first; i < end; ++i)
                addHeatmapCellRow (table, h.cells[i]);
        };

        failure.note (
            writeStreamedCsvFile (dataFolder, prefix + "_spatial_heatmap_cells.csv",
                                  "timeStartSeconds,timeEndSeconds,displayTimeStartSeconds,displayTimeEndSeconds,"
                                  "analysisWindowStartSeconds,analysisWindowEndSeconds,frequencyLowHz,frequencyHighHz,"
                                  "energyDb,widthIndex,sideToMidDb,lrBalanceDb,correlation",
                                  h.cells.size(), addRows, dataFiles, &message),
            message);
    }

    return failure.report (error);
}

bool writeStageMarkersCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                           juce::Array<juce::var>& dataFiles, juce::String* error)
{
    // The samples are read from the asset's buffer for each marker, so the buffer must still hold
    // the audio the marker times refer to.
    if (asset == nullptr || asset->stageMarkers.empty())
        return true;

    CsvTextBuilder table ("role,label,startSec,endSec,peakDb,rmsDb,crestDb,lowEnergyDb,midEnergyDb,highEnergyDb");
    for (const auto& marker : asset->stageMarkers)
        addStageMarkerRow (table, prefix, *asset, marker);

    return writeDataCsvFile (dataFolder, prefix + "_stage_markers.csv", table, dataFiles, error);
}

bool writeAssetCurveCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                          juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr)
        return true;

    // Nine writers run in turn, each regardless of how the ones before it ended. Their order sets
    // the order of the paths in dataFiles and which failure is reported, so moving one changes
    // both.
    FirstFailure failure;
    juce::String e;
    // The curves are written with all their finite points, unlike the thinned ones in the
    // manifest.
    failure.note (writeCurveCsv (dataFolder, prefix, "spectrum_hz_db", "hz,dB", asset->spectrum, dataFiles, &e), e);
    failure.note (writeSpectrumPeaksCsv (dataFolder, prefix, asset->spectrumPeaks, dataFiles, &e), e);
    failure.note (
        writeCurveCsv (dataFolder, prefix, "envelope_seconds_dbfs", "seconds,dBFS", asset->peakEnvelope, dataFiles, &e),
        e);
    failure.note (writeCurveCsv (dataFolder, prefix, "group_delay_hz_ms", "hz,ms", asset->groupDelay, dataFiles, &e),
                  e);
    failure.note (
        writeCurveCsv (dataFolder, prefix, "energy_decay_seconds_db", "seconds,dB", asset->energyDecay, dataFiles, &e),
        e);
    failure.note (writeCurveCsv (dataFolder, prefix, "dynamics_rms_seconds_dbfs", "seconds,dBFS", asset->rmsEnvelope,
                                 dataFiles, &e),
                  e);
    failure.note (writeSpectrogramSummaryCsv (dataFolder, prefix, asset, dataFiles, &e), e);
    failure.note (writeSpatialHeatmapCsvs (dataFolder, prefix, asset, dataFiles, &e), e);
    failure.note (writeStageMarkersCsv (dataFolder, prefix, asset, dataFiles, &e), e);
    return failure.report (error);
}

bool writeApparentAttenuationCsv (const juce::File& dataFolder, const juce::String& name, const Asset* reference,
                                  const Asset* target, juce::Array<juce::var>& dataFiles, juce::String* error)
{
    // A comparison needs both sides, so an empty slot on either one skips the file without an
    // error.
    if (reference == nullptr || target == nullptr)
        return true;

    const auto series = apparentAttenuationSeries (*reference, *target, apparentAttenuationFloorDb);

    // An empty series makes no file, by the rule of writeCurveCsv. For the name
    // "display2_vs_display1" the file is
    // "display2_vs_display1_apparent_attenuation_seconds_delta_db.csv".
    return writeCurveCsv (dataFolder, name, "apparent_attenuation_seconds_delta_db", "seconds,delta_dB", series,
                          dataFiles, error);
}

} // namespace veldranix::audio_doctor
