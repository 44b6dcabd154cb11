// The metric lines under the workspace's charts: pure texts checked against worked values.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

#include <utility>

using namespace veldranix::audio_doctor;

namespace
{
Asset statsAsset (double rate, int channels, double seconds, float peak, float rms)
{
    Asset a;
    a.stats.sampleRate = rate;
    a.stats.channels = channels;
    a.stats.durationSeconds = seconds;
    a.stats.peakDb = peak;
    a.stats.rmsDb = rms;
    a.stats.crestDb = peak - rms;
    return a;
}

FrequencyView fullView() { return AnalysisViewZoom().getFrequencyView(); }

/** One second of pink noise, and the same 18 dB quieter. */
std::pair<Asset, Asset> pinkNoiseAndQuieter()
{
    GeneratedSignalSpec spec;
    spec.type = "pink_noise";
    spec.seconds = 1.0;
    auto loud = generateSignal (spec);
    spec.levelDb = -18.0;
    return { std::move (loud), generateSignal (spec) };
}
} // namespace

TEST (MetricsPanel, SourceLines)
{
    struct Case
    {
        Asset asset;
        const char* label;
        const char* expected;
    };
    const Case cases[] = {
        { statsAsset (48000.0, 2, 2.0, -6.02f, -9.03f), "DRY A",
          "DRY A | 48000 Hz | 2 ch | 2.00 s | peak -6.0 dB | rms -9.0 dB | crest 3.0 dB" },
        { statsAsset (44100.0, 1, 0.5, -0.5f, -20.0f), "WET B",
          "WET B | 44100 Hz | 1 ch | 0.50 s | peak -0.5 dB | rms -20.0 dB | crest 19.5 dB" },
        { statsAsset (96000.0, 2, 12.345, -120.0f, -120.0f), "WET C",
          "WET C | 96000 Hz | 2 ch | 12.35 s | peak -120.0 dB | rms -120.0 dB | crest 0.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MetricsPanel::sourceLine (c.asset, c.label), c.expected);
}

TEST (MetricsPanel, SecondLinesByView)
{
    Asset wet;
    wet.groupDelay = { { 100.0f, 2.0f }, { 1000.0f, 4.0f }, { 5000.0f, 6.0f } };
    wet.spectrum = { { 20.0f, -10.0f }, { 20000.0f, -10.0f } };

    Asset reverb;
    reverb.reverbSpace.valid = true;
    reverb.reverbSpace.tailEndSeconds = 1.234f;
    reverb.reverbSpace.rt20Seconds = 0.456f;
    reverb.reverbSpace.rt30Seconds = 0.0f; // not measured
    reverb.reverbSpace.rt60Seconds = 1.37f;
    reverb.reverbSpace.drrDb = 3.14f;
    reverb.reverbSpace.earlyLateDb = -2.0f;
    reverb.reverbSpace.stereoCorrelation = 0.853f;
    reverb.reverbSpace.sideToMidDb = -12.04f;

    Asset dynamics;
    dynamics.dynamics.valid = true;
    dynamics.dynamics.rmsP10Db = -30.0f;
    dynamics.dynamics.rmsP50Db = -20.0f;
    dynamics.dynamics.rmsP90Db = -10.0f;
    dynamics.dynamics.rmsRangeDb = 20.0f;
    dynamics.dynamics.transientToSustainDb = 6.25f;

    const auto full = fullView();
    AnalysisViewZoom band;
    band.setFrequencyView (500.0f, 2000.0f);

    struct Case
    {
        AnalysisView view;
        const Asset* asset;
        const char* label;
        FrequencyView frequencyView;
        juce::String expected;
    };
    const Case cases[] = {
        { AnalysisView::groupDelay, &wet, "DRY A", full, "GD reference 0.00 ms" },
        { AnalysisView::groupDelay, &wet, "dry b", full, "GD reference 0.00 ms" },
        { AnalysisView::groupDelay, &reverb, "WET A", full, "" }, // no curve: no second line
        { AnalysisView::groupDelay, &wet, "WET A", full,
          "GD avg 4.00 ms | abs avg 4.00 ms | peak 6.00 ms at 5.00 kHz | reliable 100 Hz-5.00 kHz"
          " | L/M/H 2.00 ms / 4.00 ms / 6.00 ms | span 4.00 ms" },
        // only the 1 kHz point lies in a 500 Hz - 2 kHz view: the low and high bands have no points
        { AnalysisView::groupDelay, &wet, "WET A", band.getFrequencyView(),
          "GD avg 4.00 ms | abs avg 4.00 ms | peak 4.00 ms at 1.00 kHz | reliable 1.00 kHz-1.00 kHz"
          " | L/M/H n/a / 4.00 ms / n/a | span 0.00 ms" },
        { AnalysisView::reverbSpace, &reverb, "WET A", full,
          "EDC tail 1.23 s | T20 1.37 s | T30 n/a | RT60 est. 1.37 s | DRR 3.1 dB | early/late -2.0 dB"
          " | corr 0.85 | S/M -12.0 dB" },
        { AnalysisView::reverbSpace, &wet, "WET A", full, "" }, // metrics not valid
        { AnalysisView::dynamics, &dynamics, "DRY A", full,
          "RMS P10/P50/P90 -30.0 / -20.0 / -10.0 dB | range 20.0 dB | transient/sustain 6.2 dB" },
        { AnalysisView::dynamics, &wet, "WET A", full, "" },
        { AnalysisView::spectrum, &reverb, "WET A", full, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        EXPECT_EQ (MetricsPanel::detailLine (c.view, *c.asset, c.label, nullptr, c.frequencyView), c.expected);
    }
}

TEST (MetricsPanel, GroupDelayGatedOutSaysSo)
{
    Asset wet;
    wet.groupDelay = { { 100.0f, 2.0f }, { 1000.0f, 4.0f } };
    // The spectrum peak is far above both points' levels: the reliability gate removes them all.
    wet.spectrum = { { 20.0f, -100.0f }, { 5000.0f, -100.0f }, { 8000.0f, 0.0f }, { 20000.0f, -100.0f } };
    EXPECT_EQ (MetricsPanel::detailLine (AnalysisView::groupDelay, wet, "WET A", nullptr, fullView()),
               "GD metrics unavailable: selected band is below the spectrum reliability gate");
}

TEST (MetricsPanel, DynamicsComparesWetsWithThePositionOneSource)
{
    const auto [dry, quieter] = pinkNoiseAndQuieter();

    const auto dryLine = MetricsPanel::detailLine (AnalysisView::dynamics, dry, "DRY A", &dry, fullView());
    const auto wetLine = MetricsPanel::detailLine (AnalysisView::dynamics, quieter, "WET A", &dry, fullView());
    EXPECT_TRUE (dryLine.startsWith ("RMS P10/P50/P90 "));
    EXPECT_FALSE (dryLine.contains ("apparent attenuation"));
    EXPECT_TRUE (wetLine.contains (" | apparent attenuation max 12.0 dB")) << wetLine;
}

TEST (MetricsPanel, RenderAndParameterRows)
{
    EXPECT_EQ (MetricsPanel::renderLine (0, 64, 1.5), "Plugin A latency: 64 samples | rendered tail: 1.50 s");
    EXPECT_EQ (MetricsPanel::renderLine (2, 0, 0.0), "Plugin C latency: 0 samples | rendered tail: 0.00 s");

    PluginFigureInfo info;
    info.loaded = true;
    EXPECT_EQ (MetricsPanel::parameterSummary (info), "default/no changed parameter");

    for (int i = 1; i <= 11; ++i)
        info.parameters.push_back ({ "P" + juce::String (i), juce::String (i * 10) + " %", 0.5f });
    EXPECT_EQ (MetricsPanel::parameterSummary (info),
               "P1 10 % | P2 20 % | P3 30 % | P4 40 % | P5 50 % | P6 60 % | P7 70 % | P8 80 % | +3");
}

namespace
{
// The colour at the middle of the swatch of the legend row of plug-in slot 0..2, painted on black.
juce::Colour legendSwatchCentre (const AnalysisChartInputs& inputs, int pluginSlot, const WorkspacePalette& palette)
{
    std::array<PluginFigureInfo, 3> plugins;
    plugins[(size_t) pluginSlot].loaded = true;

    juce::Image image (juce::Image::RGB, 360, 48, true);
    juce::Graphics g (image);
    auto column = image.getBounds().toFloat();
    MetricsPanel::paintPluginLegends (g, column, plugins, inputs, palette);
    return image.getPixelAt (4, 16 * pluginSlot + 8);
}
} // namespace

// A plug-in's legend row takes the colour of its WET's curve where a display position shows that WET; with DRY A, B
// and C displayed (no WET shown) every row has an empty outline, not the colour of some DRY.
TEST (MetricsPanel, PluginLegendSwatchesFollowTheDisplayedWets)
{
    Asset dryA, dryB, dryC, wetA;
    const auto& palette = WorkspacePalette::dark();

    AnalysisChartInputs drys;
    drys.assets = { &dryA, &dryB, &dryC };
    drys.slots = { veldranix::audio_doctor::dryA, veldranix::audio_doctor::dryB, veldranix::audio_doctor::dryC };

    AnalysisChartInputs withWetA;
    withWetA.assets = { &dryA, &wetA, nullptr };
    withWetA.slots = { veldranix::audio_doctor::dryA, veldranix::audio_doctor::wetA, veldranix::audio_doctor::wetB };

    for (int slot = 0; slot < 3; ++slot)
        for (const auto& colour : palette.seriesColours)
            EXPECT_NE (legendSwatchCentre (drys, slot, palette), colour) << "plug-in slot " << slot;

    EXPECT_EQ (legendSwatchCentre (withWetA, 0, palette), palette.seriesColours[1]);
    EXPECT_EQ (legendSwatchCentre (withWetA, 1, palette), juce::Colours::black); // WET B is not shown
}

// A panel narrower than its rows breaks them between their items onto the lines they need (each line no wider than
// its box, no item cut), asks for the height of those lines, and given less sets what does not fit on the last line
// it has, cut, and says so.
TEST (MetricsPanel, NarrowRowsBreakBetweenItemsAndAskForTheirHeight)
{
    const auto [dry, wet] = pinkNoiseAndQuieter();

    AudioDoctorWorkspaceState state;
    AnalysisChartInputs inputs;
    inputs.assets = { &dry, &wet, nullptr };
    inputs.labels = { "DRY A", "WET A", "WET B" };
    inputs.slots = { dryA, wetA, wetB };
    const MetricsPanel panel (AnalysisView::dynamics, inputs, state, WorkspacePalette::dark());

    const auto wetDetail = MetricsPanel::detailLine (AnalysisView::dynamics, wet, "WET A", &dry, fullView());
    ASSERT_TRUE (wetDetail.contains ("apparent attenuation")) << wetDetail;

    for (const float width : { 1400.0f, 700.0f, 520.0f })
    {
        SCOPED_TRACE (width);
        const auto needed = panel.neededHeight (width);
        juce::Image image (juce::Image::ARGB, (int) width, (int) needed, true);
        juce::Graphics g (image);
        const auto drawn = panel.paint (g, image.getBounds().toFloat());
        EXPECT_TRUE (drawn.everyLineShown);

        juce::StringArray texts;
        for (const auto& line : drawn.lines)
        {
            EXPECT_LE (line.width, line.box.getWidth()) << line.text;
            EXPECT_LE (line.box.getBottom(), needed) << line.text;
            texts.add (line.text);
        }
        // every item stands whole on one of the lines
        for (const auto& item : juce::StringArray::fromTokens (wetDetail, "|", ""))
            EXPECT_TRUE (texts.joinIntoString (" | ").contains (item.trim())) << item;

        // two sources of two lines each (the slots have no plug-in); narrower, more lines
        if (width < 1000.0f)
            EXPECT_GT (drawn.lines.size(), 4u);
        else
            EXPECT_EQ (drawn.lines.size(), 4u);
    }

    // Given one line less than its rows need (the empty third position keeps its two lines' room), the last row sets
    // its remaining items on its last line and says it is cut.
    const auto needed = panel.neededHeight (520.0f);
    juce::Image image (juce::Image::ARGB, 520, (int) needed - 36 - 16, true);
    juce::Graphics g (image);
    const auto drawn = panel.paint (g, image.getBounds().toFloat());
    EXPECT_FALSE (drawn.everyLineShown);
    ASSERT_FALSE (drawn.lines.empty());
    EXPECT_TRUE (drawn.lines.back().text.endsWith (wetDetail.fromLastOccurrenceOf (" | ", false, false)))
        << drawn.lines.back().text;
}
