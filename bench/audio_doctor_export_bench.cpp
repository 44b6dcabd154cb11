// Data writers of the Audio Doctor export: the CSV files of one analysed source (a job writes
// them for up to ten prefixes), the layer-fit files of a dodecahedron figure, the JSON object of
// one source, the CSV number form per value and a large table streamed in row blocks on one
// thread and on a pool sized to the machine.
#include <benchmark/benchmark.h>

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/WorkPool.h"
#include "audio_doctor/export/CsvFormat.h"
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
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veldranix_export_bench", "", false);
};
} // namespace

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

static void BM_ExportCsvReal (benchmark::State& state)
{
    // Values of the kinds the tables hold: levels, frequencies and times, most widened from float.
    std::vector<double> values;
    juce::Random random (26);
    for (int i = 0; i < 4096; ++i)
        values.push_back ((double) (random.nextFloat() * 24120.0f - 120.0f));

    char text[maxCsvRealChars];
    size_t index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (writeCsvReal (values[index], text));
        index = (index + 1) % values.size();
    }
}
BENCHMARK (BM_ExportCsvReal);

/** range(0): 1 for one thread (no pool), 0 for a pool sized to the machine. A table of 200000
    rows of 28 reals, about 60 MB, like the Layer Fit cells of a long file. */
static void BM_ExportStreamedTable (benchmark::State& state)
{
    BenchFolder temp;
    WorkPool pool ((int) state.range (0));
    const WorkPool::ActiveScope scope (state.range (0) == 1 ? nullptr : &pool);

    const auto addRows = [] (CsvTextBuilder& table, size_t first, size_t end)
    {
        for (auto i = first; i < end; ++i)
        {
            for (int column = 0; column < 28; ++column)
                table.real ((double) (float) ((double) i * 0.01 - (double) column * 3.7));
            table.endRow();
        }
    };

    for (auto _ : state)
    {
        juce::Array<juce::var> dataFiles;
        benchmark::DoNotOptimize (
            writeStreamedCsvFile (temp.folder, "table.csv", "columns", 200000, addRows, dataFiles, nullptr));
    }
    state.counters["threads"] = state.range (0) == 1 ? 1.0 : (double) pool.getNumThreads();
}
BENCHMARK (BM_ExportStreamedTable)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime();
