#include "audio_doctor/export/SourceDataFiles.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/export/CsvFormat.h"
#include "audio_doctor/export/TextFileOutput.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float apparentAttenuationFloorDb = -78.0f;

    juce::String real (double value)      { return formatCsvReal (value); }
    juce::String integer (juce::int64 v)  { return formatCsvInt (v); }

    /** Joins already formatted fields with commas. */
    juce::String joinFields (std::initializer_list<juce::String> fields)
    {
        juce::String row;
        bool first = true;
        for (const auto& field : fields)
        {
            if (! first)
                row << ',';
            row << field;
            first = false;
        }
        return row;
    }

    /** A file name never leaves the data folder: path separators in the caller's prefix or
        name become underscores. */
    juce::String safeFileName (const juce::String& fileName)
    {
        return fileName.replaceCharacters ("/\\", "__");
    }

    /** Rounds seconds x rate to a sample index (halves away from zero) and clamps it to
        [lower, upper]; a value that is not a number counts as lower. */
    int clampedSampleIndex (double seconds, double sampleRate, int lower, int upper)
    {
        const double position = std::round (seconds * sampleRate);
        if (std::isnan (position) || position <= (double) lower)
            return lower;
        if (position >= (double) upper)
            return upper;
        return (int) position;
    }

    /** Level of the band [lowHz, highHz) of a spectrum: RMS of the amplitudes of its points
        (points at or below -100 dB count as 0), at least -120 dB. */
    double bandLevelDb (const std::vector<CurvePoint>& spectrum, double lowHz, double highHz)
    {
        double sumSquares = 0.0;
        int count = 0;

        for (const auto& point : spectrum)
        {
            const double hz = point.x;
            if (hz < lowHz || hz >= highHz)
                continue;

            ++count;
            if ((double) point.y > -100.0)
            {
                const double amplitude = std::pow (10.0, (double) point.y / 20.0);
                sumSquares += amplitude * amplitude;
            }
        }

        if (count == 0)
            return -120.0;

        const double root = std::sqrt (sumSquares / count);
        if (! (root > 0.0))
            return -120.0;

        return std::max (-120.0, 20.0 * std::log10 (root));
    }

    juce::String stageMarkerRow (const juce::String& prefix, const Asset& asset, const StageMarker& marker)
    {
        const auto& source = asset.buffer;
        const int numSamples = source.getNumSamples();
        const int numChannels = source.getNumChannels();

        const int start = clampedSampleIndex (marker.startSec, asset.sampleRate, 0, numSamples);
        const int end = clampedSampleIndex (marker.endSec, asset.sampleRate, start, numSamples);
        const int length = end - start;

        juce::AudioBuffer<float> segment (numChannels, std::max (length, 1));
        segment.clear();

        if (length > 0 && ! source.hasBeenCleared())
            for (int channel = 0; channel < numChannels; ++channel)
                segment.copyFrom (channel, 0, source, channel, start, length);

        const auto stats = computeAudioStats (segment, asset.sampleRate);
        const auto spectrum = computeAverageSpectrum (segment, asset.sampleRate, 10);

        return joinFields ({ prefix,
                             csvQuoted (marker.label),
                             real (marker.startSec),
                             real (marker.endSec),
                             real (stats.peakDb),
                             real (stats.rmsDb),
                             real (stats.crestDb),
                             real (bandLevelDb (spectrum, 20.0, 250.0)),
                             real (bandLevelDb (spectrum, 250.0, 2000.0)),
                             real (bandLevelDb (spectrum, 2000.0, 20000.0)) });
    }

    std::pair<int, int> imageSize (const juce::Image& image)
    {
        return image.isValid() ? std::pair<int, int> { image.getWidth(), image.getHeight() }
                               : std::pair<int, int> { 0, 0 };
    }
}

bool writeDataCsvFile (const juce::File& dataFolder, const juce::String& fileName, const juce::String& header,
                       const juce::StringArray& rows, juce::Array<juce::var>& dataFiles, juce::String* error)
{
    const auto file = dataFolder.getChildFile (safeFileName (fileName));

    // Built in a stream: appending to one juce::String reallocates on every row.
    juce::MemoryOutputStream text;
    text.preallocate ((size_t) (header.length() + 2 + rows.size() * 64));
    text << header << '\n';
    for (const auto& row : rows)
        text << row << '\n';

    const bool written = writeTextFileCrLf (file, text.toUTF8());

    dataFiles.add (juce::var (file.getFullPathName()));

    if (! written && error != nullptr)
        *error = "Could not write data file: " + file.getFullPathName();

    return written;
}

bool writeCurveCsv (const juce::File& dataFolder, const juce::String& prefix, const juce::String& suffix,
                    const juce::String& header, const std::vector<CurvePoint>& points,
                    juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (points.empty())
        return true;

    juce::StringArray rows;
    rows.ensureStorageAllocated ((int) points.size());
    for (const auto& point : points)
        rows.add (real (point.x) + "," + real (point.y));

    return writeDataCsvFile (dataFolder, prefix + "_" + suffix + ".csv", header, rows, dataFiles, error);
}

bool writeSpectrumPeaksCsv (const juce::File& dataFolder, const juce::String& prefix,
                            const std::vector<SpectrumPeak>& peaks,
                            juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (peaks.empty())
        return true;

    juce::StringArray rows;
    for (const auto& peak : peaks)
        rows.add (joinFields ({ real (peak.frequencyHz), real (peak.dB), integer (peak.harmonicNumber),
                                real (peak.expectedHz), real (peak.deltaCents), formatCsvFlag (peak.nearHarmonic) }));

    return writeDataCsvFile (dataFolder, prefix + "_spectrum_peaks.csv",
                             "frequencyHz,dB,harmonicNumber,expectedHz,deltaCents,nearHarmonic",
                             rows, dataFiles, error);
}

bool writeSpectrogramSummaryCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                                 juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr || ! asset->spectrograms[0].isValid())
        return true;

    const auto blue = imageSize (asset->spectrograms[0]);
    const auto yellow = imageSize (asset->spectrograms[1]);
    const auto pink = imageSize (asset->spectrograms[2]);

    const auto row = joinFields ({ prefix, real (asset->sampleRate), real (asset->stats.durationSeconds),
                                   integer (blue.first), integer (blue.second),
                                   integer (yellow.first), integer (yellow.second),
                                   integer (pink.first), integer (pink.second) });

    return writeDataCsvFile (dataFolder, prefix + "_spectrogram_summary.csv",
                             "role,sampleRate,durationSeconds,blueWidth,blueHeight,yellowWidth,yellowHeight,pinkWidth,pinkHeight",
                             juce::StringArray (row), dataFiles, error);
}

bool writeSpatialHeatmapCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                              juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr || ! asset->spatialHeatmap.valid)
        return true;

    const auto& h = asset->spatialHeatmap;

    const auto summary = joinFields ({ prefix,
                                       real (h.durationSeconds), real (h.tailStartSeconds), real (h.tailEndSeconds),
                                       integer (h.timeBins), integer (h.frequencyBins),
                                       integer (h.fftSize), integer (h.hopSize),
                                       real (h.minFrequencyHz), real (h.maxFrequencyHz),
                                       real (h.floorDb), real (h.ceilingDb),
                                       real (h.stereoCorrelationMean), real (h.stereoCorrelationMin),
                                       real (h.sideToMidDbMean), real (h.sideToMidDbTail),
                                       real (h.leftRmsDb), real (h.rightRmsDb), real (h.lrRmsDiffDb) });

    bool ok = writeDataCsvFile (dataFolder, prefix + "_spatial_heatmap_summary.csv",
                                "role,durationSeconds,tailStartSeconds,tailEndSeconds,timeBins,frequencyBins,fftSize,hopSize,"
                                "minFrequencyHz,maxFrequencyHz,floorDb,ceilingDb,stereoCorrelationMean,stereoCorrelationMin,"
                                "sideToMidDbMean,sideToMidDbTail,leftRmsDb,rightRmsDb,lrRmsDiffDb",
                                juce::StringArray (summary), dataFiles, error);

    if (h.cells.empty())
        return ok;

    juce::StringArray rows;
    rows.ensureStorageAllocated ((int) h.cells.size());
    for (const auto& c : h.cells)
        rows.add (joinFields ({ real (c.timeStartSeconds), real (c.timeEndSeconds),
                                real (c.displayTimeStartSeconds), real (c.displayTimeEndSeconds),
                                real (c.analysisWindowStartSeconds), real (c.analysisWindowEndSeconds),
                                real (c.frequencyLowHz), real (c.frequencyHighHz),
                                real (c.energyDb), real (c.widthIndex), real (c.sideToMidDb),
                                real (c.lrBalanceDb), real (c.correlation) }));

    juce::String cellsError;
    if (! writeDataCsvFile (dataFolder, prefix + "_spatial_heatmap_cells.csv",
                            "timeStartSeconds,timeEndSeconds,displayTimeStartSeconds,displayTimeEndSeconds,"
                            "analysisWindowStartSeconds,analysisWindowEndSeconds,frequencyLowHz,frequencyHighHz,"
                            "energyDb,widthIndex,sideToMidDb,lrBalanceDb,correlation",
                            rows, dataFiles, &cellsError))
    {
        if (ok && error != nullptr)
            *error = cellsError;
        ok = false;
    }

    return ok;
}

bool writeStageMarkersCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                           juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr || asset->stageMarkers.empty())
        return true;

    juce::StringArray rows;
    for (const auto& marker : asset->stageMarkers)
        rows.add (stageMarkerRow (prefix, *asset, marker));

    return writeDataCsvFile (dataFolder, prefix + "_stage_markers.csv",
                             "role,label,startSec,endSec,peakDb,rmsDb,crestDb,lowEnergyDb,midEnergyDb,highEnergyDb",
                             rows, dataFiles, error);
}

bool writeAssetCurveCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                          juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (asset == nullptr)
        return true;

    bool ok = true;
    juce::String firstError;

    auto step = [&] (bool written, const juce::String& stepError)
    {
        if (! written && ok)
        {
            firstError = stepError;
            ok = false;
        }
    };

    juce::String e;
    step (writeCurveCsv (dataFolder, prefix, "spectrum_hz_db", "hz,dB", asset->spectrum, dataFiles, &e), e);
    step (writeSpectrumPeaksCsv (dataFolder, prefix, asset->spectrumPeaks, dataFiles, &e), e);
    step (writeCurveCsv (dataFolder, prefix, "envelope_seconds_dbfs", "seconds,dBFS", asset->peakEnvelope, dataFiles, &e), e);
    step (writeCurveCsv (dataFolder, prefix, "group_delay_hz_ms", "hz,ms", asset->groupDelay, dataFiles, &e), e);
    step (writeCurveCsv (dataFolder, prefix, "energy_decay_seconds_db", "seconds,dB", asset->energyDecay, dataFiles, &e), e);
    step (writeCurveCsv (dataFolder, prefix, "dynamics_rms_seconds_dbfs", "seconds,dBFS", asset->rmsEnvelope, dataFiles, &e), e);
    step (writeSpectrogramSummaryCsv (dataFolder, prefix, asset, dataFiles, &e), e);
    step (writeSpatialHeatmapCsvs (dataFolder, prefix, asset, dataFiles, &e), e);
    step (writeStageMarkersCsv (dataFolder, prefix, asset, dataFiles, &e), e);

    if (! ok && error != nullptr)
        *error = firstError;

    return ok;
}

bool writeApparentAttenuationCsv (const juce::File& dataFolder, const juce::String& name,
                                  const Asset* reference, const Asset* target,
                                  juce::Array<juce::var>& dataFiles, juce::String* error)
{
    if (reference == nullptr || target == nullptr)
        return true;

    const auto series = apparentAttenuationSeries (reference->rmsEnvelope, target->rmsEnvelope,
                                                   apparentAttenuationFloorDb);

    return writeCurveCsv (dataFolder, name, "apparent_attenuation_seconds_delta_db", "seconds,delta_dB",
                          series, dataFiles, error);
}

} // namespace veldranix::audio_doctor
