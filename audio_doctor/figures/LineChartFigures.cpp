/*
 * Draws line-chart figures over frequency or time for up to three display assets, each with a
 * strip of figures or rows beneath the chart. Every figure first settles the strip's height,
 * splits its area, and only then works out the value range, since the room for harmonic markers
 * depends on the height of the plot that remains. That one range then goes to the frame, the
 * curves and any guides, which would otherwise disagree about where a dB value lies. The layering
 * figure sizes and fills its strip itself, while the others share the strip helpers.
 */
#include "audio_doctor/figures/LineChartFigures.h"

#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/MetricStrips.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float curveThickness = 4.0f;

    // With logFrequency set, callers pass 0 for maxTime, as there is no time axis. yMin and yMax
    // must be the values given to the chart frame, or the curves no longer match its scale.
    void drawSourceCurves (juce::Graphics& g, juce::Rectangle<float> plot, const FigureSnapshot& snapshot,
                           FigureCurve curve, bool logFrequency, float maxTime, float yMin, float yMax,
                           const FigureLook& look)
    {
        const auto& palette = look.palette();

        // Colour follows the slot and not the count of curves drawn, so an empty slot 0 leaves
        // slot 1 in its own colour. Later slots are painted over earlier ones.
        for (int i = 0; i < 3; ++i)
            if (auto* asset = snapshot.displayAssets[(size_t) i])
                drawCurve (g, plot, figureCurveOf (*asset, curve), palette.series[(size_t) i], logFrequency, maxTime,
                           yMin, yMax, curveThickness);
    }

    // The strip below a single chart: for print the height that shows every item where the chart keeps its least
    // height above it, the chart giving way (compact) where it needs to; on screen its usual height, or the height
    // its rows need across the width where they do not fit beside the legend and the chart keeps its least height.
    PrintStripLayout stripOf (juce::Rectangle<float> area, const FigureSnapshot& snapshot, int detailMode, bool reverb,
                              float usual, const FigureLook& look)
    {
        if (look.print)
            return printStripLayout (snapshot, area.getWidth(), area.getHeight(), detailMode, reverb, usual);

        // The third argument is the most the strip may take while the chart keeps its least
        // height. On screen the chart is never made compact, hence the two false values.
        return { screenMetricStripHeight (snapshot, area.getWidth(), usual, area.getHeight() - chartLeastHeight (false),
                                          detailMode, reverb),
                 false };
    }

    // For charts with the ordinary metric strip: the usual height comes from the detail mode, and
    // the reverb flag stays off.
    PrintStripLayout stripOf (juce::Rectangle<float> area, const FigureSnapshot& snapshot, int detailMode,
                              const FigureLook& look)
    {
        return stripOf (area, snapshot, detailMode, false,
                        metricStripHeight (snapshot, detailMode != metricDetailNone, look.print), look);
    }

    // Splits the figure area into the chart on top and the strip of height min(h, stripHeight) below.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> splitChartAndStrip (juce::Rectangle<float> area,
                                                                                  float stripHeight)
    {
        // The cap keeps the chart's height from going negative. An area 100 high with a strip of
        // 138 gives a strip of 100 and a chart of height 0; an area of 500 gives 138 and 362.
        const auto s = juce::jmin (area.getHeight(), stripHeight);
        return { area.withHeight (area.getHeight() - s),
                 juce::Rectangle<float> (area.getX(), area.getBottom() - s, area.getWidth(), s) };
    }
} // namespace

void drawFrequencyChart (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                         const juce::String& title, const juce::String& xName, const juce::String& yName,
                         FigureCurve curve, float yMin, float yMax, const FigureLook& look, int detailMode)
{
    const auto stripLayout = stripOf (area, snapshot, detailMode, look);
    // Has to be a named local created before the chart is measured or drawn: it then lasts until
    // the function returns, so the plot area, frame and curves are all worked out under the same
    // compact setting.
    const ScopedCompactCharts compact (stripLayout.compactChart);
    const auto [chart, strip] = splitChartAndStrip (area, stripLayout.height);
    auto range = chartValueRange (snapshot, curve, yMin, yMax);

    // Only the spectrum gets harmonic guides below, so only its range is widened for their
    // markers. This must happen before yMin and yMax are taken from the range.
    if (curve == FigureCurve::spectrum)
        range = withHarmonicMarkerHeadroom (snapshot, range, chartPlotArea (chart).getHeight());

    yMin = range.getStart();
    yMax = range.getEnd();

    drawChartFrame (g, chart, title, xName, yName, look, true, 0.0f, yMin, yMax);
    const auto plot = chartPlotArea (chart);
    drawSourceCurves (g, plot, snapshot, curve, true, 0.0f, yMin, yMax, look);

    if (curve == FigureCurve::spectrum)
        drawHarmonicGuides (g, plot, snapshot, look, yMin, yMax);

    if (curve == FigureCurve::groupDelay)
        drawMissingGroupDelayMessage (g, plot, snapshot, look);

    drawSourceMetricStrip (g, strip, snapshot, look, detailMode);
}

void drawTimeChart (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                    const juce::String& title, const juce::String& xName, const juce::String& yName, FigureCurve curve,
                    float yMin, float yMax, const FigureLook& look, int detailMode)
{
    const auto stripLayout = stripOf (area, snapshot, detailMode, look);
    const ScopedCompactCharts compact (stripLayout.compactChart);
    const auto [chart, strip] = splitChartAndStrip (area, stripLayout.height);
    const auto range = chartValueRange (snapshot, curve, yMin, yMax);
    yMin = range.getStart();
    yMax = range.getEnd();
    // The longest time among the curves sets one axis for all of them, so a shorter curve is not
    // stretched to the full width.
    const auto maxTime = maxCurveTime (snapshot, curve);

    drawChartFrame (g, chart, title, xName, yName, look, false, maxTime, yMin, yMax);
    drawSourceCurves (g, chartPlotArea (chart), snapshot, curve, false, maxTime, yMin, yMax, look);
    drawSourceMetricStrip (g, strip, snapshot, look, detailMode);
}

juce::String decayAxisName (float plotHeight)
{
    // The name is measured at height 20 in bold against the plot's height, the length available
    // along the value axis. A name exactly as long as the plot still keeps its long form.
    const juce::String name ("EDC / decay (dB)");
    return FigureText::width (name, 20.0f, true) > plotHeight ? juce::String ("EDC (dB)") : name;
}

void drawReverbSpaceFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                            const FigureLook& look)
{
    const auto maxTime = maxCurveTime (snapshot, FigureCurve::energyDecay);
    // The usual height is the height of the rows held between 138 and 238: rows needing 100 give
    // 138, rows needing 300 give 238. stripOf may still change it to suit the area.
    const auto stripLayout =
        stripOf (area, snapshot, metricDetailNone, true,
                 juce::jlimit (138.0f, 238.0f, metricStripRowsHeight (snapshot, detailedRowHeight (look.print))), look);
    const ScopedCompactCharts compact (stripLayout.compactChart);
    const auto [chart, strip] = splitChartAndStrip (area, stripLayout.height);

    const auto range = chartValueRange (snapshot, FigureCurve::energyDecay, -80.0f, 0.0f);

    // The axis name depends on the plot's height, so it can only be chosen after the split and
    // with the compact setting in force.
    drawChartFrame (g, chart, "Reverb / Space", "seconds", decayAxisName (chartPlotArea (chart).getHeight()), look,
                    false, maxTime, range.getStart(), range.getEnd());
    drawSourceCurves (g, chartPlotArea (chart), snapshot, FigureCurve::energyDecay, false, maxTime, range.getStart(),
                      range.getEnd(), look);
    drawReverbMetricStrip (g, strip, snapshot, look);
}

// The fixed labels rely on the order of spectrumBandsDb: entry 0 low, 1 mid, 2 high. The array
// needs at least these three entries.
juce::String layeringBandText (const Asset& asset, const juce::String& label)
{
    const auto& bands = asset.spectrumBandsDb;
    return label + " | low 20-250 " + formatFixed (bands[0], 1) + " dB" + " | mid 250-2k " + formatFixed (bands[1], 1)
           + " dB" + " | high 2k-20k " + formatFixed (bands[2], 1) + " dB";
}

void drawLayeringSpectrumFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                                 const FigureLook& look)
{
    const auto& palette = look.palette();
    // for print the rows take the strip's width, each on a line of its own, and the legend a line below them
    const auto printRowsHeight = 30.0f + 36.0f * (float) countDisplaySources (snapshot)
                                 + (countLoadedPlugins (snapshot) > 0 ? printLinePitch() : 0.0f);
    // The 30 added here is the heading row above the source rows. On screen, rows of 60 make 90
    // and are raised to 98, while rows of 108 give 138.
    const auto stripHeight =
        look.print ? printRowsHeight
                   : juce::jlimit (98.0f, 190.0f, metricStripRowsHeight (snapshot, sourceRowHeight) + 30.0f);
    const auto [chart, strip] = splitChartAndStrip (area, stripHeight);

    const auto range = withHarmonicMarkerHeadroom (
        snapshot, chartValueRange (snapshot, FigureCurve::spectrum, -90.0f, 0.0f), chartPlotArea (chart).getHeight());

    drawChartFrame (g, chart, "Layering Spectrum", "Hz", "dB", look, true, 0.0f, range.getStart(), range.getEnd());
    const auto plot = chartPlotArea (chart);
    drawSourceCurves (g, plot, snapshot, FigureCurve::spectrum, true, 0.0f, range.getStart(), range.getEnd(), look);
    drawHarmonicGuides (g, plot, snapshot, look, range.getStart(), range.getEnd());

    // the chart's plot can be too short for the scale beside its value axis: the heading names it for both, above the
    // rows, or above the rows and the legend where the rows' share of the width is too narrow for it
    const auto heading =
        juce::String ("Band energy (average spectrum; dB here and in the chart: ") + spectrumScaleText + ")";
    const auto rowShare = 0.58f * strip.getWidth();
    // Tests the heading at 17.6, that is 80% of its full height of 22, with 1 unit of tolerance.
    // If it is still too wide for the rows' share, it gets a line across the whole strip instead
    // of being shrunk further.
    const auto headingAcross = ! look.print && FigureText::width (heading, 22.0f * 0.8f, true) > rowShare + 1.0f;
    auto rest = strip;
    const auto headingRow =
        headingAcross ? rest.removeFromTop (juce::jmin (rest.getHeight(), 30.0f)) : juce::Rectangle<float>();
    // The removals from rest run in order: heading line, rows, gap, and what is left is the
    // legend. A strip 1000 wide gives rows of 580, a gap of 40 and a legend of 380; each jmin
    // stops a narrow strip from being overdrawn.
    auto rows = look.print ? rest : rest.removeFromLeft (juce::jmin (rest.getWidth(), rowShare));
    rest.removeFromLeft (juce::jmin (rest.getWidth(), 40.0f));
    // For print this is measured from the strip's bottom edge, the line that printRowsHeight adds
    // when plugins are loaded.
    const auto legend =
        look.print ? strip.withTop (strip.getBottom() - juce::jmin (strip.getHeight(), printLinePitch())) : rest;

    const auto headingArea = headingAcross ? headingRow : rows.removeFromTop (juce::jmin (rows.getHeight(), 30.0f));
    g.setColour (palette.ink);
    FigureText::draw (g, heading, headingArea,
                      FigureText::heightToFit (heading, 22.0f, headingArea.getWidth(), true, 12.5f), true,
                      juce::Justification::centredLeft);

    for (int i = 0; i < 3; ++i)
    {
        auto* asset = snapshot.displayAssets[(size_t) i];

        // Skipping before a row is taken leaves no gap: with slot 0 empty, slot 1 gets the first
        // row.
        if (asset == nullptr)
            continue;

        auto row = rows.removeFromTop (juce::jmin (rows.getHeight(), 36.0f));
        const auto swatchWidth = juce::jmin (row.getWidth(), 14.0f);

        g.setColour (palette.series[(size_t) i]);
        // The swatch is inset by 5 above and below, so a full row of 36 shows 26. Rows cut to less
        // than 10 by a short strip would give a negative height, which jmax turns into 0.
        g.fillRect (juce::Rectangle<float> (row.getX(), row.getY() + 5.0f, swatchWidth,
                                            juce::jmax (0.0f, row.getHeight() - 10.0f)));

        auto text = row;
        text.removeFromLeft (swatchWidth);
        text.removeFromLeft (juce::jmin (text.getWidth(), 10.0f));

        g.setColour (palette.ink);
        FigureText::draw (g, layeringBandText (*asset, snapshot.displayLabels[(size_t) i]), text, 20.0f, true,
                          juce::Justification::centredLeft);
    }

    if (look.print)
        drawPluginLegendLine (g, legend, snapshot, look);
    else
        drawPluginLegend (g, legend, snapshot, look);
}

} // namespace veldranix::audio_doctor
