#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/figures/LineChartFigures.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include "FigureLegibility.h"
#include "FigureTestAssets.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/FigureKind.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (MetricStrips, StripHeights)
{
    Asset a;
    FigureSnapshot s;
    s.displayAssets = { &a, nullptr, nullptr };

    EXPECT_FLOAT_EQ (metricStripHeight (s, false), 98.0f);
    EXPECT_FLOAT_EQ (metricStripHeight (s, true), 138.0f);

    s.displayAssets = { &a, &a, &a };

    for (auto& p : s.pluginInfo)
        p.loaded = true;

    // a plug-in legend row is 40 high, a source row 38, a detailed source row 60
    EXPECT_FLOAT_EQ (metricStripHeight (s, false), 3 * 40.0f + 14.0f);
    EXPECT_FLOAT_EQ (metricStripHeight (s, true), 3 * 60.0f + 14.0f);

    s.pluginInfo[1].loaded = s.pluginInfo[2].loaded = false;
    EXPECT_FLOAT_EQ (metricStripHeight (s, true), 194.0f);
    EXPECT_FLOAT_EQ (metricStripHeight (s, false), 128.0f);

    for (int i = 0; i < 3; ++i)
        s.pluginInfo[(size_t) i].loaded = true;

    s.displayAssets = { &a, nullptr, nullptr }; // three legend rows beat one source row
    EXPECT_FLOAT_EQ (metricStripHeight (s, false), 134.0f);
}

TEST (MetricStrips, SourceRowText)
{
    Asset a;
    a.stats.sampleRate = 48000.0;
    a.stats.channels = 2;
    a.stats.durationSeconds = 2.0;
    a.stats.peakDb = -6.0f;
    a.stats.rmsDb = -18.4f;
    a.stats.crestDb = 12.4f;

    EXPECT_EQ (sourceMetricText (a, "Dry").toStdString(),
               "Dry | 48000 Hz | 2 ch | 2.00 s | peak -6.0 dB | rms -18.4 dB | crest 12.4 dB");
    EXPECT_EQ (reverbMetricText (a, "Dry").toStdString(),
               "Dry | 48000 Hz | 2.00 s | peak -6.0 dB | rms -18.4 dB | crest 12.4 dB");
}

TEST (MetricStrips, ReverbDetailLine)
{
    Asset a;
    EXPECT_TRUE (reverbMetricDetailText (a).isEmpty());

    auto& r = a.reverbSpace;
    r.valid = true;
    r.tailEndSeconds = 1.234f;
    r.rt20Seconds = 0.8f;
    r.rt30Seconds = 0.0f;
    r.rt60Seconds = 2.4f;
    r.drrDb = 3.25f;
    r.earlyLateDb = -1.0f;
    r.stereoCorrelation = 0.876f;
    r.sideToMidDb = -12.0f;

    EXPECT_EQ (reverbMetricDetailText (a).toStdString(),
               "EDC tail 1.23 s | T20 2.40 s | T30 n/a | est. RT60 2.40 s from T20 | DRR 3.2 dB"
               " | Early/Late -1.0 dB | Corr 0.88 | S/M -12.0 dB");

    // no time to estimate from: the estimate reads "n/a" and names nothing it would come from
    r.rt20Seconds = 0.0f;
    r.rt60Seconds = 0.0f;
    r.rt20Problem = r.rt30Problem = DecayFitProblem::sourceSounds;
    EXPECT_EQ (reverbMetricDetailText (a).toStdString(),
               "EDC tail 1.23 s | T20/T30 n/a (no free decay: the source sounds through the fit range) | est. RT60 n/a"
               " | DRR 3.2 dB | Early/Late -1.0 dB | Corr 0.88 | S/M -12.0 dB");

    // the same reason for both fit ranges is said once
    r.rt20Problem = DecayFitProblem::sourceSounds;
    EXPECT_EQ (reverbMetricDetailText (a).toStdString(),
               "EDC tail 1.23 s | T20/T30 n/a (no free decay: the source sounds through the fit range) | est. RT60 n/a"
               " | DRR 3.2 dB | Early/Late -1.0 dB | Corr 0.88 | S/M -12.0 dB");

    // nothing to fit (an impulse alone): a reason of its own beside the other's
    r.rt20Problem = DecayFitProblem::tooFewPoints;
    EXPECT_EQ (reverbMetricDetailText (a).toStdString(),
               "EDC tail 1.23 s | T20 n/a (no decay to fit) | T30 n/a (no free decay: the source sounds through the fit"
               " range) | est. RT60 n/a | DRR 3.2 dB | Early/Late -1.0 dB | Corr 0.88 | S/M -12.0 dB");
}

// The reverb line shows T20 and T30 as ISO 3382 defines them: a noise decaying exponentially by 60 dB in 1.5 s
// reads T20 and T30 of 1.50 s (and est. RT60 1.50 s from T30), not the 0.50 s and 0.75 s its decay takes to fall
// 20 and 30 dB.
TEST (MetricStrips, ReverbTimesReadAsIsoDefinesThem)
{
    Asset a;
    a.sampleRate = 48000.0;
    a.buffer.setSize (2, 3 * 48000);
    juce::Random random (3);
    for (int i = 0; i < a.buffer.getNumSamples(); ++i)
    {
        const auto envelope = std::pow (10.0, -3.0 * i / (1.5 * 48000.0)); // -60 dB at 1.5 s
        const auto v = (float) (0.5 * envelope * (random.nextDouble() * 2.0 - 1.0));
        a.buffer.setSample (0, i, v);
        a.buffer.setSample (1, i, v);
    }
    a.analyse();
    ASSERT_TRUE (a.reverbSpace.valid);
    const auto text = reverbMetricDetailText (a);
    const auto secondsAfter = [&text] (const char* key) {
        return text.fromFirstOccurrenceOf (key, false, false)
            .upToFirstOccurrenceOf (" s", false, false)
            .getDoubleValue();
    };
    EXPECT_NEAR (secondsAfter ("| T20 "), 1.5, 0.05) << text;
    EXPECT_NEAR (secondsAfter ("| T30 "), 1.5, 0.05) << text;
    EXPECT_NEAR (secondsAfter ("est. RT60 "), 1.5, 0.05) << text;
    EXPECT_TRUE (text.contains ("from T30")) << text;
    EXPECT_FALSE (text.contains ("RT20") || text.contains ("RT30")) << text;
}

TEST (MetricStrips, ReferenceLabelsAndDetailModes)
{
    const auto& assets = test::FigureTestAssets::get();

    for (auto* label : { "DRY A", "dry", "Dry take" })
    {
        EXPECT_EQ (sourceMetricDetailText (&assets.wetA, label, 1, &assets.dry).toStdString(), "GD reference 0.00 ms");
        EXPECT_FALSE (sourceMetricDetailText (&assets.wetA, label, 2, &assets.dry).contains ("apparent"));
    }

    EXPECT_TRUE (sourceMetricDetailText (&assets.wetA, "WET A", 0, &assets.dry).isEmpty());
    EXPECT_TRUE (sourceMetricDetailText (nullptr, "WET A", 1, &assets.dry).isEmpty());

    // the wet copy lags by 10 ms at every frequency
    const auto gd = sourceMetricDetailText (&assets.wetA, "WET A", 1, &assets.dry);
    EXPECT_TRUE (gd.startsWith ("GD avg 10.0 ms | abs avg 10.0 ms")) << gd;

    // it is 6 dB quieter (plus the low-pass): the attenuation summary follows the dynamics line
    const auto dyn = sourceMetricDetailText (&assets.wetA, "WET A", 2, &assets.dry);
    EXPECT_TRUE (dyn.startsWith ("RMS P10/P50/P90 ")) << dyn;
    EXPECT_TRUE (dyn.contains (" | apparent attenuation max ")) << dyn;
}

TEST (MetricStrips, ApparentAttenuationSummarySigns)
{
    Asset ref, quiet, louder, same;
    for (int i = 0; i < 10; ++i)
    {
        const auto t = (float) i * 0.1f;
        ref.rmsEnvelope.push_back ({ t, -20.0f });
        quiet.rmsEnvelope.push_back ({ t, -26.0f });
        louder.rmsEnvelope.push_back ({ t, -17.5f });
        same.rmsEnvelope.push_back ({ t, -20.0f });
    }

    EXPECT_EQ (apparentAttenuationSummaryText (&ref, &quiet).toStdString(),
               "apparent attenuation max 6.0 dB at 0.00 s | mean delta -6.0 dB | no lift");
    EXPECT_EQ (apparentAttenuationSummaryText (&ref, &louder).toStdString(),
               "no apparent attenuation | mean delta +2.5 dB | max lift 2.5 dB");
    EXPECT_EQ (apparentAttenuationSummaryText (&ref, &same).toStdString(),
               "no apparent attenuation | mean delta 0.0 dB | no lift");
    EXPECT_TRUE (apparentAttenuationSummaryText (&ref, nullptr).isEmpty());
    const Asset empty;
    EXPECT_TRUE (apparentAttenuationSummaryText (&ref, &empty).isEmpty());
}

TEST (MetricStrips, PluginParameterText)
{
    PluginFigureInfo info;
    info.loaded = true;
    EXPECT_EQ (pluginParameterText (info).toStdString(), "default/no changed parameter");

    for (int i = 1; i <= 10; ++i)
        info.parameters.push_back ({ "P" + juce::String (i), juce::String (i), 0.5f });

    EXPECT_EQ (pluginParameterText (info).toStdString(), "P1 1 | P2 2 | P3 3 | P4 4 | P5 5 | P6 6 | P7 7 | P8 8 | +2");

    info.parameters.resize (2);
    EXPECT_EQ (pluginParameterText (info).toStdString(), "P1 1 | P2 2");

    // parameters that mirror the host's settings are left out, so they cannot push the user's out of the
    // legend; bare numbers with float noise are rounded, other texts stand as the plug-in wrote them
    info.parameters = { { "Buffer Size", "1024", 0.1f },    { "Sample Rate", "44100.000000", 0.5f },
                        { "Wet / Dry", "60.000004", 0.6f }, { "Time", "10.5 ms", 0.2f },
                        { "Gain", "-0.000001", 0.5f },      { "Q", "0.707", 0.3f } };
    EXPECT_EQ (pluginParameterText (info).toStdString(), "Wet / Dry 60 | Time 10.5 ms | Gain 0 | Q 0.707");

    info.parameters.resize (2);
    EXPECT_EQ (pluginParameterText (info).toStdString(), "default/no changed parameter");
}

TEST (GroupDelayMetricsTest, GateBandsAndPeak)
{
    std::vector<CurvePoint> spectrum {
        { 20.0f, -30.0f }, { 1000.0f, -10.0f }, { 5000.0f, -80.0f }, { 20000.0f, -90.0f }
    };
    std::vector<CurvePoint> gd {
        { 100.0f, 2.0f }, { 500.0f, -4.0f }, { 1500.0f, 4.0f }, { 3000.0f, 1.0f }, { 8000.0f, 50.0f }
    };

    const auto m = computeGroupDelayMetrics (gd, 20.0f, 20000.0f, spectrum);
    EXPECT_FLOAT_EQ (m.gateDb, -55.0f);
    ASSERT_TRUE (m.valid);
    // 3000 Hz lies at -45 dB (kept); 8000 Hz at -82 dB (gated out)
    EXPECT_EQ (m.pointCount, 4);
    EXPECT_FLOAT_EQ (m.meanMs, 0.75f);
    EXPECT_FLOAT_EQ (m.meanAbsMs, 2.75f);
    EXPECT_FLOAT_EQ (m.minMs, -4.0f);
    EXPECT_FLOAT_EQ (m.maxMs, 4.0f);
    EXPECT_FLOAT_EQ (m.peakAbsMs, 4.0f);
    EXPECT_FLOAT_EQ (m.peakHz, 500.0f); // the first of equal peaks wins
    EXPECT_FLOAT_EQ (m.lowMeanMs, 2.0f);
    EXPECT_FLOAT_EQ (m.midMeanMs, 0.0f);
    EXPECT_FLOAT_EQ (m.highMeanMs, 1.0f);
    EXPECT_FLOAT_EQ (m.minHz, 100.0f);
    EXPECT_FLOAT_EQ (m.maxHz, 3000.0f);
}

TEST (GroupDelayMetricsTest, UngatedWhenSpectrumIsEmptyOrSilent)
{
    std::vector<CurvePoint> gd { { 100.0f, 2.0f }, { 30000.0f, 9.0f } };

    const auto noSpectrum = computeGroupDelayMetrics (gd, 20.0f, 20000.0f, {});
    EXPECT_TRUE (noSpectrum.valid);
    EXPECT_EQ (noSpectrum.pointCount, 1);
    EXPECT_FLOAT_EQ (noSpectrum.gateDb, -120.0f);

    const auto silent = computeGroupDelayMetrics (gd, 20.0f, 20000.0f, { { 20.0f, -120.0f }, { 20000.0f, -119.5f } });
    EXPECT_TRUE (silent.valid);
    EXPECT_FLOAT_EQ (silent.gateDb, -120.0f);
}

TEST (GroupDelayMetricsTest, AllPointsGatedOut)
{
    std::vector<CurvePoint> spectrum { { 1000.0f, 0.0f }, { 2000.0f, -60.0f }, { 20000.0f, -60.0f } };
    std::vector<CurvePoint> gd { { 5000.0f, 3.0f }, { 10.0f, 1.0f } };

    const auto m = computeGroupDelayMetrics (gd, 20.0f, 20000.0f, spectrum);
    EXPECT_FALSE (m.valid);
    EXPECT_EQ (m.pointCount, 0);
    EXPECT_FLOAT_EQ (m.gateDb, -45.0f);
    EXPECT_FLOAT_EQ (m.meanMs, 0.0f);

    Asset wet;
    wet.spectrum = spectrum;
    wet.groupDelay = gd;
    EXPECT_EQ (sourceMetricDetailText (&wet, "WET A", 1, nullptr).toStdString(),
               "GD metrics unavailable: selected band is below the spectrum reliability gate");

    // without any curve the gate is not to blame
    wet.groupDelay.clear();
    EXPECT_EQ (sourceMetricDetailText (&wet, "WET A", 1, nullptr).toStdString(),
               "GD n/a: no group-delay curve for this source");
}

// A band the gate leaves without points has no mean: the group-delay line reads it "n/a" (the data keeps 0), and the
// span is that of the points, the empty band taking no part in it.
TEST (GroupDelayMetricsTest, ABandWithoutPointsReadsNotAvailable)
{
    struct Case
    {
        std::vector<CurvePoint> groupDelay;
        const char* bands;
    };
    const Case cases[] = {
        { { { 500.0f, 20.0f }, { 5000.0f, 20.0f } }, "L/M/H n/a / 20.0 ms / 20.0 ms | span 0.00 ms" },
        { { { 100.0f, 2.0f }, { 3000.0f, 1.0f } }, "L/M/H 2.00 ms / n/a / 1.00 ms | span 1.00 ms" },
        { { { 100.0f, -3.0f }, { 500.0f, 4.0f } }, "L/M/H -3.00 ms / 4.00 ms / n/a | span 7.00 ms" },
        { { { 500.0f, 4.0f } }, "L/M/H n/a / 4.00 ms / n/a | span 0.00 ms" },
        { { { 100.0f, 0.0f }, { 500.0f, 0.0f }, { 5000.0f, 0.0f } },
          "L/M/H 0.00 ms / 0.00 ms / 0.00 ms | span 0.00 ms" },
    };

    for (const auto& c : cases)
    {
        const auto m = computeGroupDelayMetrics (c.groupDelay, 20.0f, 20000.0f, {});
        ASSERT_TRUE (m.valid);
        EXPECT_TRUE (groupDelayMetricsText (m).endsWith (c.bands)) << groupDelayMetricsText (m);
    }

    // a 20 ms delay (sox) of white noise high-passed at 1 kHz (sox), as a delay plug-in renders it: nothing below
    // 200 Hz passes the gate, the other bands read the delay
    engine_test::ScratchFolder scratch;
    auto dry = engine_test::soxAsset (scratch, "dry.wav", { "-n", "-r", "48000", "-c", "2" },
                                      { "synth", "2", "whitenoise", "vol", "0.5", "sinc", "1000" });
    auto wet = engine_test::soxAsset (scratch, "wet.wav", { scratch.file ("dry.wav").getFullPathName() },
                                      { "delay", "0.02", "0.02" });
    wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
    const auto m = computeGroupDelayMetrics (wet.groupDelay, 20.0f, 20000.0f, wet.spectrum);
    ASSERT_TRUE (m.valid);
    EXPECT_EQ (m.lowPoints, 0);
    EXPECT_FLOAT_EQ (m.lowMeanMs, 0.0f);
    EXPECT_NEAR (m.midMeanMs, 20.0f, 0.05f);
    EXPECT_NEAR (m.highMeanMs, 20.0f, 0.05f);

    const auto text = sourceMetricDetailText (&wet, "WET A", metricDetailGroupDelay, &dry);
    EXPECT_TRUE (text.contains ("| L/M/H n/a / 20.0 ms / 20.0 ms | span ")) << text;

    // the figure prints it so, whole
    FigureSnapshot s;
    s.kind = groupDelay;
    s.displayAssets = { &dry, &wet, nullptr };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String() };
    const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
    const auto* line = test::findText (printed, [] (const juce::String& t) { return t.contains ("L/M/H "); });
    ASSERT_NE (line, nullptr);
    EXPECT_TRUE (line->shown.contains ("L/M/H n/a / 20.0 ms / 20.0 ms")) << line->shown;
}

TEST (LayeringBandText, NamesTheBandEnergiesOfTheSource)
{
    Asset a;
    a.spectrumBandsDb = { 35.96f, -120.0f, 26.44f };
    EXPECT_EQ (layeringBandText (a, "Dry").toStdString(),
               "Dry | low 20-250 36.0 dB | mid 250-2k -120.0 dB | high 2k-20k 26.4 dB");
}

TEST (MetricStrips, LegendRowsInSlotOrderWithoutGaps)
{
    const auto look = FigureLook { FigureStyle::dark };
    const auto& palette = look.palette();

    FigureSnapshot s;
    s.pluginInfo[2].loaded = true; // only C

    const auto legendImage = [&]
    {
        juce::Image image (juce::Image::RGB, 600, 120, true);
        juce::Graphics g (image);
        drawPluginLegend (g, { 0.0f, 0.0f, 600.0f, 120.0f }, s, look);
        return image;
    };

    // the displays show DRY A, WET A and WET B: C's WET has no curve
    const auto& assets = test::FigureTestAssets::get();
    s.displayAssets = { &assets.dry, &assets.wetA, &assets.wetB };

    // C alone takes the first row: its swatch at (0..16, 6..28) is an empty outline, not the dry source's colour
    auto image = legendImage();
    EXPECT_EQ (image.getPixelAt (1, 17), palette.secondaryText);
    EXPECT_EQ (image.getPixelAt (8, 17), juce::Colour (0xFF000000));
    EXPECT_NE (image.getPixelAt (8, 17), palette.series[0]);

    // A, B and C: rows of 34 px and 6 px gaps, A and B in the colours of the curves of WET A and WET B
    s.pluginInfo[0].loaded = s.pluginInfo[1].loaded = true;
    image = legendImage();
    EXPECT_EQ (image.getPixelAt (8, 17), palette.series[1]);
    EXPECT_EQ (image.getPixelAt (8, 17 + 40), palette.series[2]);
    EXPECT_EQ (image.getPixelAt (1, 17 + 80), palette.secondaryText);

    // WET B shown first and WET A third: A's row takes the third colour, B's the first
    s.displayAssets = { &assets.wetB, &assets.dry, &assets.wetA };
    s.displaySlots = { wetB, dryA, wetA };
    image = legendImage();
    EXPECT_EQ (image.getPixelAt (8, 17), palette.series[2]);
    EXPECT_EQ (image.getPixelAt (8, 17 + 40), palette.series[0]);
}

TEST (MetricStrips, ChartsGiveUpTheirHeightToTheStripInSmallAreas)
{
    const auto look = FigureLook { FigureStyle::light };
    const auto& assets = test::FigureTestAssets::get();
    const auto& palette = look.palette();

    FigureSnapshot s;
    s.displayAssets = { &assets.dry, &assets.wetA, &assets.wetB };

    for (auto& p : s.pluginInfo)
        p.loaded = true;

    // strip 134 > 120: the chart has no height, the strip starts at the top of the area
    juce::Image image (juce::Image::RGB, 900, 140, true);
    {
        juce::Graphics g (image);
        g.fillAll (palette.background);
        drawFrequencyChart (g, { 10.0f, 10.0f, 880.0f, 120.0f }, s, "Spectrum Overlay", "Hz", "dB",
                            FigureCurve::spectrum, -90.0f, 0.0f, look, metricDetailNone);
    }

    // the first row's swatch at the top of the area, the second's below it: the rows, too wide for their share beside
    // the legend, take the strip's width, set smaller to fit its height
    const auto firstRow = [&] (juce::Colour colour)
    {
        for (int y = 10; y < 10 + 60; ++y)
            if (image.getPixelAt (17, y) == colour)
                return y;

        return -1;
    };

    EXPECT_GE (firstRow (palette.series[0]), 10);
    EXPECT_LE (firstRow (palette.series[0]), 10 + 12);
    EXPECT_GT (firstRow (palette.series[1]), firstRow (palette.series[0]));
}

// For print a strip gives its rows the whole width, with the plug-in legend on a line below them: the first line of a
// source keeps every item, with or without a legend, where a strip too short for the legend's line keeps the rows
// beside it and drops their last items; on screen the rows keep their share where they fit there, else they take the
// whole width too, wrapped between their items.
TEST (MetricStrips, ForPrintAStripWithoutALegendGivesItsRowsTheWholeWidth)
{
    const auto& assets = test::FigureTestAssets::get();
    FigureSnapshot s;
    s.displayAssets = { &assets.dry, nullptr, nullptr };

    const auto firstLine = [&] (bool print, bool withPlugin, float height = 60.0f, float width = 944.0f)
    {
        auto look = FigureLook { FigureStyle::academic };
        look.print = print;
        s.pluginInfo[0].loaded = withPlugin;
        const FigureText::ScopedMinimumHeight printable (print ? 20.5f : 0.0f);
        juce::Image image (juce::Image::RGB, 1000, 200, true);
        juce::Graphics g (image);
        FigureTextLog log;
        drawSourceMetricStrip (g, { 0.0f, 0.0f, width, height }, s, look, metricDetailNone);
        return log.texts.front();
    };

    const auto full = sourceMetricText (assets.dry, s.displayLabels[0]);
    const auto wide = firstLine (true, false);
    EXPECT_EQ (wide.shown, full);
    EXPECT_GT (wide.box.getRight(), 0.62f * 944.0f);

    const auto withLegend = firstLine (true, true);
    EXPECT_EQ (withLegend.shown, full);
    EXPECT_GT (withLegend.box.getRight(), 0.62f * 944.0f);

    const auto beside = firstLine (true, true, 30.0f);
    EXPECT_TRUE (beside.elided);
    EXPECT_LE (beside.box.getRight(), 0.62f * 944.0f + 1.0f);

    EXPECT_LE (firstLine (false, false, 60.0f, 2000.0f).box.getRight(), 0.62f * 2000.0f + 1.0f);

    const auto across = firstLine (false, false);
    EXPECT_FALSE (across.elided) << across.shown;
    EXPECT_TRUE (full.startsWith (across.shown)) << across.shown;
    EXPECT_GT (across.box.getRight(), 0.62f * 944.0f);
}
