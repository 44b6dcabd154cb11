// Data writers of the Audio Doctor export: the CSV files of one analysed source (a job writes
// them for up to ten prefixes), the layer-fit files of a dodecahedron figure and the JSON
// object of one source.
#include <benchmark/benchmark.h>

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/LayerFitDataFiles.h"
#include "audio_doctor/export/SourceAnalysisObject.h"
#include "audio_doctor/export/SourceDataFiles.h"

using namespace veldranix::audio_doctor;

namespace
{
    const Asset& eventAsset()
    {
        static const Asset asset = []
        {
            GeneratedSignalSpec spec;
            spec.type = "cst_event";
            spec.seconds = 2.0;
            return generateSignal (spec);
        }();
        return asset;
    }

    struct BenchFolder
    {
        BenchFolder()  { folder.createDirectory(); }
        ~BenchFolder() { folder.deleteRecursively(); }
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("veldranix_export_bench", "", false);
    };
}

static void BM_ExportSourceCsvs2s (benchmark::State& state)
{
    BenchFolder temp;
    const auto& asset = eventAsset();
    for (auto _ : state)
    {
        juce::Array<juce::var> dataFiles;
        benchmark::DoNotOptimize (writeAssetCurveCsvs (temp.folder, "dryA", &asset, dataFiles));
    }
    state.counters["heatmapCells"] = (double) asset.spatialHeatmap.cells.size();
}
BENCHMARK (BM_ExportSourceCsvs2s)->Unit (benchmark::kMillisecond);

static void BM_ExportLayerFitDodecahedronCsvs (benchmark::State& state)
{
    BenchFolder temp;
    static const Asset low = generateSine (180.0, 48000.0, 2.0, -6.0, 0.0, false);
    static const Asset high = generateSine (3000.0, 48000.0, 2.0, -10.0, 0.0, false);
    LayerFitSettings settings;
    settings.figureType = "dodecahedron_crystal";
    for (auto _ : state)
    {
        juce::Array<juce::var> dataFiles;
        benchmark::DoNotOptimize (writeLayerFitFusionCsvs (temp.folder, "layer_fit_fusion", { &low, &high, nullptr },
                                                           nullptr, settings, dataFiles));
    }
}
BENCHMARK (BM_ExportLayerFitDodecahedronCsvs)->Unit (benchmark::kMillisecond);

static void BM_ExportSourceAnalysisJson (benchmark::State& state)
{
    const auto& asset = eventAsset();
    for (auto _ : state)
        benchmark::DoNotOptimize (JsonTextWriter::toText (assetAnalysisToVar (&asset)).length());
}
BENCHMARK (BM_ExportSourceAnalysisJson)->Unit (benchmark::kMillisecond);
