#include "audio_doctor/figures/ComboFigures.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/LineChartFigures.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/SpectrogramPanels.h"

#include <array>
#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float curveThickness = 4.0f;

    // envelopes end at -120 dBFS, so no delta of two of them lies beyond this
    constexpr float maximumDeltaDb = 150.0f;
    constexpr float defaultDeltaDb = 30.0f;

    // The half range of a symmetric value axis holding +/-largest, rounded up to a multiple of its tick step.
    float symmetricAxisLimit (float largest, float plotHeight) noexcept
    {
        if (largest <= defaultDeltaDb)
            return defaultDeltaDb;

        auto limit = largest;

        for (int pass = 0; pass < 2; ++pass)
            if (const auto step = valueTickStep (-limit, limit, plotHeight); step > 0.0f)
                limit = juce::jmax (largest, step * std::ceil (largest / step - 0.001f));

        return limit;
    }

    float comboStripValue (const FigureSnapshot& snapshot, float rowHeight, float lo, float hi)
    {
        return juce::jlimit (lo, hi, metricStripRowsHeight (snapshot, rowHeight));
    }

    // On screen: the strip's usual height, or the height its rows need across the width where they do not fit beside
    // the legend, as far as the views side by side (with the note below them) keep a chart's least height above it.
    float screenStripValue (juce::Rectangle<float> area, const FigureSnapshot& snapshot, float usual, int detailMode,
                            bool reverb, float noteHeight = 0.0f)
    {
        constexpr auto headerHeight = 38.0f, gapAboveStrip = 14.0f;
        const auto region = area.getHeight() - 44.0f - headerHeight - gapAboveStrip;
        const auto views = chartLeastHeight (false) + (noteHeight > 0.0f ? noteHeight + 4.0f : 0.0f);
        return screenMetricStripHeight (snapshot, juce::jmax (0.0f, area.getWidth() - 88.0f), usual, region - views,
                                        detailMode, reverb);
    }

    // For print the views stand side by side, as the single charts do on the figure's background, above the strip:
    // the rows of the strip with no spare height, so that the plots keep theirs in a wide image.
    // The strip shows every item of its rows where the views keep their least height above it.
    ComboLayout printLayout (juce::Rectangle<float> area, const FigureSnapshot& snapshot, float rowHeight,
                             int detailMode, bool reverb, float noteHeight = 0.0f, float sideShare = 0.5f)
    {
        const auto rows = juce::jmax ((float) countLoadedPlugins (snapshot) * pluginLegendRowHeight,
                                      (float) countDisplaySources (snapshot) * rowHeight);
        const auto room = area.getHeight() - 4.0f - (noteHeight > 0.0f ? noteHeight + 4.0f : 0.0f);
        const auto strip = printStripLayout (snapshot, area.getWidth(), room, detailMode, reverb, rows + 2.0f);
        // a compact chart keeps 44 % of the width at least: its title row carries the name of its time axis
        auto layout = ComboLayout::computeForPrint (area, strip.height, noteHeight,
                                                    strip.compactChart ? juce::jmax (sideShare, 0.44f) : sideShare);
        layout.compactViews = strip.compactChart;
        return layout;
    }

    // On screen the views stand one above the other; where that leaves a plot shorter than a chart's plot keeps (a
    // small window), they stand side by side as for print, with the note, if any, on a line below them.
    ComboLayout screenLayout (juce::Rectangle<float> area, float headerHeight, float stripValue, float q, float share,
                              float noteHeight = 0.0f, float sideShare = 0.5f)
    {
        const auto stacked = ComboLayout::compute (area, headerHeight, stripValue, q, share);

        if (juce::jmin (chartPlotArea (stacked.upper).getHeight(), chartPlotArea (stacked.lower).getHeight())
            >= chartLeastPlotHeight)
            return stacked;

        return stacked.withViewsSideBySide (noteHeight, sideShare);
    }

    /** The strip of a combo figure: its rows (`detailMode`'s, or the reverb rows) and the limits of its usual height
        on screen. */
    struct ComboStrip
    {
        int detailMode = metricDetailNone;
        bool reverb = false;
        float least = 98.0f, most = 190.0f;
        float sideShare = 0.5f; // the upper view's share of the width where the views stand side by side
    };

    // The layout of a combo figure with a header row of 38 and the upper view's share of the views: for print see
    // printLayout; on screen a strip of the rows' usual height within the strip's limits, or of the height they need
    // across the width (see screenStripValue), and a line of `noteHeight` below views that stand side by side.
    ComboLayout comboLayout (juce::Rectangle<float> area, const FigureSnapshot& snapshot, const FigureLook& look,
                             const ComboStrip& strip, float share, float noteHeight = 0.0f)
    {
        const auto detailed = strip.detailMode != metricDetailNone || strip.reverb;

        if (look.print)
            return printLayout (area, snapshot, detailed ? detailedRowHeight (true) : sourceRowHeight, strip.detailMode,
                                strip.reverb, noteHeight, strip.sideShare);

        const auto usual =
            comboStripValue (snapshot, detailed ? detailedSourceRowHeight : sourceRowHeight, strip.least, strip.most);
        return screenLayout (area, 38.0f,
                             screenStripValue (area, snapshot, usual, strip.detailMode, strip.reverb, noteHeight),
                             14.0f, share, noteHeight, strip.sideShare);
    }

    void drawComboPanel (juce::Graphics& g, juce::Rectangle<float> area, const ComboLayout& layout,
                         const juce::String& header, float headerTextHeight, const FigureLook& look)
    {
        // for print there is no panel around the views: each view is a chart panel of its own
        if (look.print)
            return;

        const auto& palette = look.palette();
        g.setColour (palette.panelFill);
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (palette.panelOutline);
        g.drawRoundedRectangle (area, 12.0f, 1.2f);

        g.setColour (palette.ink);
        FigureText::draw (g, header, layout.header, headerTextHeight, true, juce::Justification::centredLeft);
    }

    // For print, and in a window too small to stack them under the chart, the spectrograms stand beside the chart, in a
    // panel of their own, on the chart's time scale (a moment stands at the same share of the width in both), with log
    // frequency axes as every other spectrogram, and the time axis below them. Titled, they stand over the height of
    // the chart's plot; untitled (their names head them), they take the panel's whole height down to their time axis.
    void drawSideSpectrogramView (juce::Graphics& g, juce::Rectangle<float> view, juce::Rectangle<float> chartPlot,
                                  const FigureSnapshot& snapshot, const FigureLook& look, float spanSeconds,
                                  bool titled = true)
    {
        const auto& palette = look.palette();
        g.setColour (palette.panelFill);
        g.fillRoundedRectangle (view, 12.0f);
        g.setColour (palette.panelOutline);
        g.drawRoundedRectangle (view, 12.0f, 1.2f);

        auto rows = chartPlot.getVerticalRange();

        if (titled)
        {
            drawChartTitle (g, view, "Spectrograms", look);
        }
        else
        {
            // below the pictures: the tick labels, and the axis's name where the charts name theirs
            const auto below = spectrogramTimeTicksHeight + (chartsAreCompact() ? 0.0f : 26.0f) + 8.0f;
            rows = { view.getY() + 12.0f, juce::jmax (view.getY() + 12.0f, view.getBottom() - below) };
        }

        const auto labels = spectrogramLabelColumnWidth();
        const juce::Rectangle<float> panels (view.getX() + 16.0f + labels, rows.getStart(),
                                             juce::jmax (0.0f, view.getWidth() - 32.0f - labels), rows.getLength());
        drawKeyedSpectrogramPanels (g, panels, snapshot, look, { spanSeconds, false, true, true });
    }

    // On screen the spectrograms stand under the chart over its plot's width, on its time axis, with their keys in a
    // column at their right (the chart above leaves that column free) and their time ticks below them.
    void drawScreenSpectrogramStack (juce::Graphics& g, juce::Rectangle<float> lower, juce::Rectangle<float> chartPlot,
                                     const FigureSnapshot& snapshot, const FigureLook& look, float spanSeconds)
    {
        const juce::Rectangle<float> panels (chartPlot.getX(), lower.getY(),
                                             chartPlot.getWidth() + spectrogramKeyWidth(),
                                             juce::jmax (0.0f, lower.getHeight() - spectrogramTimeTicksHeight));
        drawKeyedSpectrogramPanels (g, panels, snapshot, look, { spanSeconds, true, false, true });
    }

    // The time axis a chart and the spectrograms under it share: the longest of the sources and of the curve.
    float sharedTimeSpan (const FigureSnapshot& snapshot, float curveSpan) noexcept
    {
        auto span = juce::jmax (0.001f, curveSpan);

        for (auto* asset : snapshot.displayAssets)
            if (asset != nullptr)
                span = juce::jmax (span, (float) asset->stats.durationSeconds);

        return span;
    }

    // A chart view: the frame and the listed curve of the display sources (its range widened to hold them, unless
    // the caller has done so); returns the plot area of its value axis (below a band of labels, if any).
    juce::Rectangle<float> drawChartView (juce::Graphics& g, juce::Rectangle<float> view,
                                          const FigureSnapshot& snapshot, const juce::String& title,
                                          const juce::String& xName, const juce::String& yName, FigureCurve curve,
                                          bool logFrequency, float maxTime, float yMin, float yMax,
                                          const FigureLook& look, bool widenToCurves = true, float labelBand = 0.0f)
    {
        if (widenToCurves)
        {
            const auto range = chartValueRange (snapshot, curve, yMin, yMax);
            yMin = range.getStart();
            yMax = range.getEnd();
        }

        drawChartFrame (g, view, title, xName, yName, look, logFrequency, maxTime, yMin, yMax, labelBand);
        const auto plot = valuePlotArea (view, labelBand);
        const auto& palette = look.palette();

        for (int i = 0; i < 3; ++i)
            if (auto* asset = snapshot.displayAssets[(size_t) i])
                drawCurve (g, plot, figureCurveOf (*asset, curve), palette.series[(size_t) i], logFrequency, maxTime,
                           yMin, yMax, curveThickness);

        return plot;
    }
} // namespace

void drawGroupDelayCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                          const FigureLook& look)
{
    const auto layout =
        comboLayout (area, snapshot, look, { metricDetailGroupDelay, false, 150.0f, 196.0f, 0.5f }, 0.5f);
    drawComboPanel (g, area, layout, "Group Delay Combo", 32.0f, look);
    const ScopedCompactCharts compact (layout.compactViews);

    const auto maxTime = maxCurveTime (snapshot, FigureCurve::peakEnvelope);
    drawChartView (g, layout.upper, snapshot, "Transient Envelope", "seconds", "dBFS", FigureCurve::peakEnvelope, false,
                   maxTime, -80.0f, 0.0f, look);
    const auto delayPlot = drawChartView (g, layout.lower, snapshot, "Frequency-dependent Delay", "Hz", "ms",
                                          FigureCurve::groupDelay, true, 0.0f, -20.0f, 80.0f, look);
    drawMissingGroupDelayMessage (g, delayPlot, snapshot, look);
    drawSourceMetricStrip (g, layout.strip, snapshot, look, metricDetailGroupDelay);
}

void drawDynamicsApparentDucking (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                  const FigureLook& look)
{
    constexpr auto note = "Negative delta = apparent attenuation, not plugin-internal gain reduction.";
    const auto layout =
        comboLayout (area, snapshot, look, { metricDetailDynamics, false, 138.0f, 238.0f, 0.5f }, 0.5f, 24.0f);
    drawComboPanel (g, area, layout, "Dynamics Apparent Ducking", 32.0f, look);
    const ScopedCompactCharts compact (layout.compactViews);

    const auto& palette = look.palette();
    const auto light = ! look.isDark();
    const auto maxTime = maxCurveTime (snapshot, FigureCurve::rmsEnvelope);

    drawChartView (g, layout.upper, snapshot, "RMS Dynamics", "seconds", "dBFS", FigureCurve::rmsEnvelope, false,
                   maxTime, -80.0f, 0.0f, look);

    // the deltas first: the axis is symmetric about 0 and takes their range, at least +/-30 dB, rounded out to a
    // tick, so a large delta is drawn where it is rather than as a flat line along the plot's edge
    auto* reference = snapshot.displayAssets[0];
    std::array<std::vector<CurvePoint>, 3> deltas;
    auto largest = defaultDeltaDb;

    for (int i = 1; i < 3; ++i)
    {
        auto* target = snapshot.displayAssets[(size_t) i];

        if (reference == nullptr || target == nullptr)
            continue;

        deltas[(size_t) i] = apparentAttenuationSeries (*reference, *target, apparentAttenuationFloorDb);

        for (const auto& p : deltas[(size_t) i])
            if (std::isfinite (p.y))
                largest = juce::jmax (largest, std::abs (p.y));
    }

    const auto plot = chartPlotArea (layout.lower);
    const auto limit = symmetricAxisLimit (juce::jmin (largest, maximumDeltaDb), plot.getHeight());

    drawChartFrame (g, layout.lower, "Apparent Attenuation Delta", "seconds", "delta dB", look, false, maxTime, -limit,
                    limit);

    if (plot.getWidth() > 0.0f)
    {
        g.setColour (juce::Colour (light ? 0x471F2937u : 0x52FFFFFFu));
        g.drawHorizontalLine ((int) (plot.getY() + plot.getHeight() / 2.0f), plot.getX(), plot.getRight());
    }

    for (int i = 1; i < 3; ++i)
        drawCurve (g, plot, deltas[(size_t) i], palette.series[(size_t) i], false, maxTime, -limit, limit,
                   curveThickness);

    // on the delta chart's title row; where the charts stand side by side, each half as wide, on a line of its own
    // below them
    g.setColour (palette.secondaryText);

    if (layout.viewsSideBySide)
        FigureText::draw (g, note, layout.note, 18.0f, false, juce::Justification::centredRight);
    else
    {
        // right of the chart's title, never over it: set smaller where the row is short, then on two lines
        const auto titleRight = layout.lower.getX() + 12.0f
                                + FigureText::width ("Apparent Attenuation Delta", FigureText::setHeight (34.0f), true)
                                + 16.0f;
        const auto left = juce::jmax (layout.lower.getX() + 86.0f, titleRight);
        const juce::Rectangle<float> row (left, layout.lower.getY() + 2.0f,
                                          juce::jmax (0.0f, layout.lower.getRight() - 12.0f - left),
                                          juce::jmin (juce::jmax (0.0f, layout.lower.getHeight() - 4.0f), 40.0f));
        const auto smallest = FigureText::minimumHeight();
        const auto height = FigureText::heightToFit (note, 18.0f, row.getWidth(), false, smallest);

        if (FigureText::width (note, height, false) <= row.getWidth() + 0.5f)
        {
            FigureText::draw (g, note, row, height, false, juce::Justification::centredRight);
        }
        else
        {
            const juce::String first ("Negative delta = apparent attenuation,"),
                second ("not plugin-internal gain reduction.");
            const auto lineHeight = FigureText::heightToFit (first, 18.0f, row.getWidth(), false, smallest);
            FigureText::draw (g, first, row.withHeight (row.getHeight() / 2.0f), lineHeight, false,
                              juce::Justification::centredRight);
            FigureText::draw (g, second, row.withTrimmedTop (row.getHeight() / 2.0f), lineHeight, false,
                              juce::Justification::centredRight);
        }
    }

    drawSourceMetricStrip (g, layout.strip, snapshot, look, metricDetailDynamics);
}

void drawReverbSpaceCombo (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                           const FigureLook& look)
{
    // beside the decay chart, the three spectrograms take the larger share of the width and their panel's whole
    // height: each stands in a column of its own there, with its frequency axis and time axis, where the one curve of
    // the chart needs less (its time axis keeps the room for its name, "time from file start")
    const auto layout = comboLayout (area, snapshot, look, { metricDetailNone, true, 138.0f, 238.0f, 0.38f }, 0.5f);
    drawComboPanel (g, area, layout, "Reverb Space Combo", 32.0f, look);
    const ScopedCompactCharts compact (layout.compactViews);

    // The decay curves start at each source's onset; they are drawn at the onset on the file's time, over
    // the longest file like the spectrograms below, so the stacked views share one time axis. Stacked, the chart
    // leaves the column of the spectrograms' keys free at its right.
    const auto span = sharedTimeSpan (snapshot, 0.0f);
    const auto chart = layout.viewsSideBySide ? layout.upper : layout.upper.withTrimmedRight (spectrogramKeyWidth());

    const auto range = chartValueRange (snapshot, FigureCurve::energyDecay, -80.0f, 0.0f);
    const auto plot = chartPlotArea (chart);
    // the time axis's name whole, shorter where the chart beside the spectrograms is too narrow for it (a compact
    // chart sets it on its title row, shortened there as it needs)
    juce::String timeName ("seconds from file start");

    for (const auto* shorter : { "time from file start", "from file start" })
        if (! chartsAreCompact() && FigureText::width (timeName, 23.0f, true) > plot.getWidth())
            timeName = shorter;
    drawChartFrame (g, chart, "Energy Decay Curve", timeName, decayAxisName (plot.getHeight()), look, false, span,
                    range.getStart(), range.getEnd());

    for (int i = 0; i < 3; ++i)
    {
        auto* asset = snapshot.displayAssets[(size_t) i];

        if (asset == nullptr)
            continue;

        const auto onset = asset->reverbSpace.valid ? asset->reverbSpace.onsetSeconds : 0.0f;
        auto curve = asset->energyDecay;

        for (auto& p : curve)
            p.x += onset;

        drawCurve (g, plot, curve, look.palette().series[(size_t) i], false, span, range.getStart(), range.getEnd(),
                   curveThickness);
    }

    // the spectrograms span the plot's width, so a moment stands at one x in both views; for print, and in a window too
    // small for that, they stand beside it
    if (layout.viewsSideBySide)
        drawSideSpectrogramView (g, layout.lower, plot, snapshot, look, span, false);
    else
        drawScreenSpectrogramStack (g, layout.lower, plot, snapshot, look, span);
    drawReverbMetricStrip (g, layout.strip, snapshot, look);
}

void drawCstSpectrogram (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const FigureLook& look)
{
    const auto layout = comboLayout (area, snapshot, look, { metricDetailNone, false, 98.0f, 190.0f, 0.5f }, 0.45f);
    drawComboPanel (g, area, layout, "CST Spectrogram", 32.0f, look);
    const ScopedCompactCharts compact (layout.compactViews);

    // the envelope and the spectrograms share one time scale (the longest source's), under it or beside it; stacked,
    // the chart leaves the column of the spectrograms' keys free at its right
    const auto maxTime = sharedTimeSpan (snapshot, maxCurveTime (snapshot, FigureCurve::rmsEnvelope));
    const auto chart = layout.viewsSideBySide ? layout.upper : layout.upper.withTrimmedRight (spectrogramKeyWidth());

    // the stage labels have a band of their own along the plot's top, and the value axis follows the data below it
    // (0 dBFS at most on top)
    const auto range = chartValueRange (snapshot, FigureCurve::rmsEnvelope, -80.0f, 0.0f);
    const auto upperPlot = chartPlotArea (chart);
    auto labelBand = 0.0f;

    for (const auto& box : stageLabelBoxes (upperPlot, snapshot.displayAssets[0], maxTime))
        if (! box.isEmpty())
            labelBand = juce::jmax (labelBand, box.getBottom() - upperPlot.getY() + 4.0f);

    const auto plot = drawChartView (g, chart, snapshot, "RMS Envelope with Stage Markers", "seconds", "dBFS",
                                     FigureCurve::rmsEnvelope, false, maxTime, range.getStart(), range.getEnd(), look,
                                     false, labelBand);
    drawStageMarkers (g, plot.withTop (upperPlot.getY()), snapshot.displayAssets[0], look, maxTime,
                      look.palette().series[0], true);

    if (layout.viewsSideBySide)
        drawSideSpectrogramView (g, layout.lower, upperPlot, snapshot, look, maxTime);
    else
        drawScreenSpectrogramStack (g, layout.lower, upperPlot, snapshot, look, maxTime);

    drawSourceMetricStrip (g, layout.strip, snapshot, look, metricDetailNone);
}

void drawSpectrogramAbc (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const FigureLook& look)
{
    const auto layout =
        look.print ? printLayout (area, snapshot, sourceRowHeight, metricDetailNone, false)
                   : ComboLayout::compute (area, 40.0f, comboStripValue (snapshot, sourceRowHeight, 112.0f, 150.0f),
                                           8.0f, 1.0f);
    drawComboPanel (g, area, layout, "Spectrogram A/B/C", 34.0f, look);

    drawSpectrogramAbcPanels (g, layout.chartRegion, snapshot, look);
    drawSourceMetricStrip (g, layout.strip, snapshot, look, metricDetailNone);
}

} // namespace veldranix::audio_doctor
