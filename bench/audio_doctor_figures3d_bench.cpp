// 2.5D, spatial and Layer Fit figures at the export size 1800 x 1100 with three analysed 10 s
// stereo sources (a kick, a wide pad and right-panned hats): the Spatial Energy Terrain and the
// Spatial Impression for every camera preset, and the Layer Fit & Fusion figure for each of its
// sub-views. The Layer Fit figure runs its analysis on every draw; the analysis and the automatic
// bounce are also timed alone so that the drawing's own share can be read off.
#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/LayerFitSpatialViews.h"
#include "audio_doctor/figures/LayerFitSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace veldranix::audio_doctor;

constexpr double twoPi = 6.283185307179586;

Asset analysed (juce::AudioBuffer<float> buffer, const char* name)
{
    Asset asset;
    asset.name = name;
    asset.sampleRate = 48000.0;
    asset.buffer = std::move (buffer);
    asset.analyse();
    return asset;
}

struct Sources
{
    Asset kick, pad, hats;
};

const Sources& sources()
{
    static const Sources s = []
    {
        const int n = 480000;
        juce::AudioBuffer<float> kick (2, n), pad (2, n), hats (2, n);
        juce::Random random (44304);
        float lp1 = 0.0f, lp2 = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const auto t = i / 48000.0;
            const auto tk = std::fmod (t, 0.5);
            const auto k = (float) (0.8 * std::exp (-tk / 0.09) * std::sin (twoPi * 55.0 * tk));
            kick.setSample (0, i, k);
            kick.setSample (1, i, k);

            float l = 0.0f, r = 0.0f;
            for (auto f : { 220.0, 277.18, 329.63, 440.0 })
            {
                l += (float) (0.06 * std::sin (twoPi * f * t));
                r += (float) (0.06 * std::sin (twoPi * f * 1.004 * t + 0.7));
            }
            pad.setSample (0, i, l);
            pad.setSample (1, i, r);

            const auto raw = random.nextFloat() * 2.0f - 1.0f;
            lp1 += 0.45f * (raw - lp1);
            lp2 += 0.45f * ((raw - lp1) - lp2);
            const auto h = (float) (0.6 * std::exp (-std::fmod (t + 0.125, 0.25) / 0.03)) * (raw - lp1 - lp2);
            hats.setSample (0, i, 0.35f * h);
            hats.setSample (1, i, 0.9f * h);
        }

        return Sources { analysed (std::move (kick), "Kick"), analysed (std::move (pad), "Pad"),
                         analysed (std::move (hats), "Hats") };
    }();

    return s;
}

FigureSnapshot snapshotFor (int kind, int camera, const char* layerFitKey)
{
    const auto& s = sources();
    FigureSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.title = kind == layerFitFusion ? "LayerFitFusion" : "SpatialImage";
    snapshot.terrainCamera = camera;
    snapshot.displayAssets = { &s.kick, &s.pad, &s.hats };
    snapshot.stemAssets = { &s.kick, &s.pad, &s.hats };
    snapshot.layerFitFigure = layerFitKey;
    return snapshot;
}

void renderLoop (benchmark::State& state, const FigureSnapshot& snapshot)
{
    const auto dark = state.range (1) != 0;
    juce::Image image;

    for (auto _ : state)
    {
        renderFigureImage (image, snapshot, dark ? FigureStyle::uiDark : FigureStyle::light, 1800, 1100);
        benchmark::DoNotOptimize (image.getWidth());
    }
}

// range(0): camera preset 0..4, range(1): dark
void BM_SpatialEnergyTerrain (benchmark::State& state)
{
    renderLoop (state, snapshotFor (spatialEnergyTerrain, (int) state.range (0), ""));
}

void BM_SpatialImpression (benchmark::State& state)
{
    renderLoop (state, snapshotFor (spatialImpression, (int) state.range (0), ""));
}

const char* const layerFitKeys[] = { "critical_band_terrain", "terrain", "spatial_image", "critical_band_crystal",
                                     "dodecahedron_crystal" };

// range(0): sub-view (critical_band_terrain, terrain, spatial_image, critical_band_crystal,
// dodecahedron_crystal), range(1): dark. Includes analyseLayerFit on every draw.
void BM_LayerFitFigureWithAnalysis (benchmark::State& state)
{
    state.SetLabel (layerFitKeys[state.range (0)]);
    renderLoop (state, snapshotFor (layerFitFusion, diagonal, layerFitKeys[state.range (0)]));
}

// The same figures laid out for print (the academic style): range(0) is the spatial energy terrain, the spatial
// impression, then the Layer Fit sub-views in the order above.
void BM_Figure3dForPrint (benchmark::State& state)
{
    const auto which = (int) state.range (0);
    const auto snapshot = which == 0   ? snapshotFor (spatialEnergyTerrain, diagonal, "")
                          : which == 1 ? snapshotFor (spatialImpression, diagonal, "")
                                       : snapshotFor (layerFitFusion, diagonal, layerFitKeys[which - 2]);
    state.SetLabel (which == 0 ? "spatial_terrain" : which == 1 ? "spatial_impression" : layerFitKeys[which - 2]);
    juce::Image image;

    for (auto _ : state)
    {
        renderFigureImage (image, snapshot, FigureStyle::academic, 1800, 1100);
        benchmark::DoNotOptimize (image.getWidth());
    }
}

void BM_LayerFitAnalysisAlone (benchmark::State& state)
{
    const auto snapshot = snapshotFor (layerFitFusion, diagonal, "critical_band_terrain");

    for (auto _ : state)
        benchmark::DoNotOptimize (analyseLayerFit (snapshot.stemAssets, nullptr, snapshot.layerFit).cells.size());
}

void BM_AutoBounceAsset (benchmark::State& state)
{
    const auto snapshot = snapshotFor (layerFitFusion, diagonal, "terrain");
    const auto series = buildStemSeries (snapshot.stemAssets, snapshot.stemLabels, FigureLook { FigureStyle::dark });

    for (auto _ : state)
        benchmark::DoNotOptimize (buildAutoBounceAsset (series).get());
}
} // namespace

BENCHMARK (BM_SpatialEnergyTerrain)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SpatialImpression)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 0 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayerFitFigureWithAnalysis)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Figure3dForPrint)->DenseRange (0, 6)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayerFitAnalysisAlone)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AutoBounceAsset)->Unit (benchmark::kMillisecond);
