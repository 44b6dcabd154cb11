#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/SpectrumPeak.h"
#include "audio_doctor/export/CsvRowBlocks.h"
#include "audio_doctor/export/CsvTextBuilder.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veldranix::audio_doctor
{

/*  CSV data files of one analysed source.

    Every file lies directly in dataFolder (never created here) and is named
    prefix + "_" + suffix + ".csv"; a file of that name is replaced. Reals have exactly six
    decimals, counts and flags are integers, lines end with CR LF, the text is UTF-8 without
    byte-order mark. A file that would have no data rows is not written and not listed.

    After each write attempt the file's full path is appended to dataFiles, whether or not the
    write succeeded (the list names what the export meant to write). Each writer returns true
    when every file it attempted was written (also when it had nothing to write) and false
    when at least one failed; then *error, when given, receives
    "Could not write data file: " + the path of the first file of this call that failed. */

/** A two-column curve file with the given header (no line end): x then y of every finite point
    (finiteCurvePoints), in curve order. Nothing when no point is finite. */
bool writeCurveCsv (const juce::File& dataFolder, const juce::String& prefix, const juce::String& suffix,
                    const juce::String& header, const std::vector<CurvePoint>& points,
                    juce::Array<juce::var>& dataFiles, juce::String* error = nullptr);

/** prefix_spectrum_peaks.csv: one row per peak in list order. Nothing when the list is empty. */
bool writeSpectrumPeaksCsv (const juce::File& dataFolder, const juce::String& prefix,
                            const std::vector<SpectrumPeak>& peaks, juce::Array<juce::var>& dataFiles,
                            juce::String* error = nullptr);

/** prefix_spectrogram_summary.csv (one row), written when the blue spectrogram exists (its image, else
    the size an analysis that made no images found). */
bool writeSpectrogramSummaryCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                                 juce::Array<juce::var>& dataFiles, juce::String* error = nullptr);

/** prefix_spatial_heatmap_summary.csv (one row) when the heatmap is valid, then
    prefix_spatial_heatmap_cells.csv when it also has cells. */
bool writeSpatialHeatmapCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                              juce::Array<juce::var>& dataFiles, juce::String* error = nullptr);

/** prefix_stage_markers.csv: one row per marker with the levels of its segment of the audio. */
bool writeStageMarkersCsv (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                           juce::Array<juce::var>& dataFiles, juce::String* error = nullptr);

/** All files of one source in this order: spectrum, spectrum peaks, peak envelope, group delay,
    energy decay, RMS envelope, spectrogram summary, heatmap summary and cells, stage markers.
    Nothing when asset is null. */
bool writeAssetCurveCsvs (const juce::File& dataFolder, const juce::String& prefix, const Asset* asset,
                          juce::Array<juce::var>& dataFiles, juce::String* error = nullptr);

/** name_apparent_attenuation_seconds_delta_db.csv ("seconds,delta_dB"): the apparent-attenuation
    series of the target's RMS envelope against the reference's (floor -78 dB). Nothing unless
    both assets are given and the series has points. */
bool writeApparentAttenuationCsv (const juce::File& dataFolder, const juce::String& name, const Asset* reference,
                                  const Asset* target, juce::Array<juce::var>& dataFiles,
                                  juce::String* error = nullptr);

/** Writes one CSV data file built with a CsvTextBuilder (written with CR LF line ends),
    appends its full path to dataFiles and reports failure as the writers above do. Shared with
    the layer-fit files. */
bool writeDataCsvFile (const juce::File& dataFolder, const juce::String& fileName, const CsvTextBuilder& table,
                       juce::Array<juce::var>& dataFiles, juce::String* error);

/** Writes one CSV data file of numItems items row by row: addRows adds the rows of a range of
    items (see CsvRowBlocks), blocks of them are formatted side by side on a job's worker threads
    and streamed to the file in order (with CR LF line ends), so a table of any size is never held
    whole. Appends the full path to dataFiles and reports failure as writeDataCsvFile does. */
bool writeStreamedCsvFile (const juce::File& dataFolder, const juce::String& fileName, const char* header,
                           size_t numItems, const CsvRowBlocks::AddRows& addRows, juce::Array<juce::var>& dataFiles,
                           juce::String* error);

} // namespace veldranix::audio_doctor
