// Figure rendering: every chart, combo and spectrogram figure kind at the export size
// 1800 x 1100, dark and light, with three analysed 10 s display sources and two loaded
// plug-in slots. The workspace redraws figures on the message thread, so each should stay
// well under 100 ms.
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace veldranix::audio_doctor;

struct BenchAssets
{
    Asset dry, wetA, wetB;
};

Asset processedCopy (const Asset& dry, int delaySamples, float gain, float echo)
{
    Asset wet;
    wet.sampleRate = dry.sampleRate;
    wet.buffer.makeCopyOf (dry.buffer);
    const auto n = wet.buffer.getNumSamples();

    for (int ch = 0; ch < wet.buffer.getNumChannels(); ++ch)
    {
        auto* d = wet.buffer.getWritePointer (ch);

        for (int i = n - 1; i >= 0; --i)
            d[i] = i >= delaySamples ? d[i - delaySamples] * gain : 0.0f;

        for (int i = 2399; i < n; ++i)
            d[i] += echo * d[i - 2399];
    }

    wet.analyse();
    wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
    return wet;
}

const BenchAssets& benchAssets()
{
    static const BenchAssets assets = []
    {
        BenchAssets a;
        GeneratedSignalSpec spec;
        spec.type = "cst_event";
        spec.seconds = 10.0;
        a.dry = generateSignal (spec);
        a.wetA = processedCopy (a.dry, 480, 0.5f, 0.0f);
        a.wetB = processedCopy (a.dry, 0, 0.8f, 0.4f);
        return a;
    }();

    return assets;
}

FigureSnapshot benchSnapshot (int kind)
{
    const auto& a = benchAssets();
    FigureSnapshot s;
    s.kind = kind;
    s.title = "Bench";
    s.displayAssets = { &a.dry, &a.wetA, &a.wetB };
    s.pluginInfo[0].loaded = true;
    s.pluginInfo[0].parameters = { { "Time", "10 ms", 0.1f }, { "Mix", "50%", 0.5f } };
    s.pluginInfo[1].loaded = true;
    return s;
}

void BM_RenderFigure (benchmark::State& state)
{
    // style 0 light, 1 dark, 2 academic (laid out for print)
    const auto kind = (int) state.range (0);
    const auto style = state.range (1) == 1   ? FigureStyle::uiDark
                       : state.range (1) == 2 ? FigureStyle::academic
                                              : FigureStyle::light;
    const auto snapshot = benchSnapshot (kind);
    juce::Image image;

    for (auto _ : state)
    {
        renderFigureImage (image, snapshot, style, 1800, 1100);
        benchmark::DoNotOptimize (image.getPixelAt (900, 550));
    }
}

void BM_RenderFigureSmall (benchmark::State& state)
{
    // the sizes where the charts give way: 1800 x 900 laid out for print (academic), whose measurement rows need more
    // room than a chart of the usual least height leaves them, and the workspace's smallest figure, 900 x 520 (light),
    // where the combined charts stand side by side
    const auto kind = (int) state.range (0);
    const auto print = state.range (1) == 2;
    const auto snapshot = benchSnapshot (kind);
    juce::Image image;

    for (auto _ : state)
    {
        renderFigureImage (image, snapshot, print ? FigureStyle::academic : FigureStyle::light, print ? 1800 : 900,
                           print ? 900 : 520);
        benchmark::DoNotOptimize (image.getPixelAt (450, 260));
    }
}
} // namespace

BENCHMARK (BM_RenderFigureSmall)
    ->ArgNames ({ "kind", "style" })
    ->ArgsProduct ({ { 2, 4, 5, 7, 9, 10, 11 }, { 0, 2 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_RenderFigure)
    ->ArgNames ({ "kind", "style" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, { 1, 0, 2 } })
    ->Unit (benchmark::kMillisecond);
