#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/LayerFitSettings.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** The base name of the layer-fit files: name itself when it equals "layer_fit_fusion" or ends
    with "_layer_fit_fusion", else name + "_layer_fit_fusion". */
juce::String layerFitFileBaseName (const juce::String& name);

/** Power sum of two levels in dB (single precision): b when a <= -119 dB, a when b <= -119 dB,
    else m + 10 log10 (10^((a - m)/10) + 10^((b - m)/10)) with m the larger. */
float powerSumDb (float a, float b);

/** Runs the Layer Fit / Fusion analysis on a copy of settings for the stems (null for an
    unselected one) and the bounce (null: automatic linear-sum bounce), then writes into
    dataFolder base_summary.csv and base_cells.csv and, when the resolved figure type (trimmed,
    lower-cased) contains "crystal", base_critical_band_crystal.csv, and when it also contains
    "dodecahedron", base_dodecahedron_crystal_faces.csv. An analysis without cells writes
    nothing. Files, paths and the return value follow the rules of the source data files
    (SourceDataFiles.h): each path is appended after its write attempt; false (and *error)
    when a file could not be written. With a cache the analysis comes from it (and is shared
    with the job's figures); the tables with a row per cell are written row by row. */
bool writeLayerFitFusionCsvs (const juce::File& dataFolder, const juce::String& name,
                              const std::array<const Asset*, 3>& stems, const Asset* bounce,
                              const LayerFitSettings& settings, juce::Array<juce::var>& dataFiles,
                              juce::String* error = nullptr, LayerFitCache* cache = nullptr);

} // namespace veldranix::audio_doctor
