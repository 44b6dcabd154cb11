#include "audio_doctor/figures/ChartKit.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    /** Labels placed so far in one plot; a label that would print over one of them is moved or left out. */
    struct PlacedLabels
    {
        std::vector<juce::Rectangle<float>> boxes;

        bool isFree (juce::Rectangle<float> box) const
        {
            for (const auto& b : boxes)
                if (b.intersects (box))
                    return false;

            return true;
        }
    };

    PlacedLabels& placedLabels()
    {
        // the guides and the markers of one chart are drawn one after the other on one thread
        thread_local PlacedLabels labels;
        return labels;
    }
} // namespace

namespace
{
    bool& compactCharts() noexcept
    {
        thread_local bool compact = false;
        return compact;
    }

    // The insets of a chart's plot above and below it: the title row and the rows of the horizontal axis.
    float topInset (bool compact) noexcept { return compact ? 36.0f : 52.0f; }
    float bottomInset (bool compact) noexcept { return compact ? 30.0f : 56.0f; }
} // namespace

ScopedCompactCharts::ScopedCompactCharts (bool compact) noexcept : previous (compactCharts())
{
    compactCharts() = compact;
}

ScopedCompactCharts::~ScopedCompactCharts() { compactCharts() = previous; }

bool chartsAreCompact() noexcept { return compactCharts(); }

float chartLeastHeight (bool compact) noexcept
{
    return chartLeastPlotHeight + topInset (compact) + bottomInset (compact);
}

juce::Rectangle<float> chartPlotArea (juce::Rectangle<float> chartArea) noexcept
{
    const auto compact = chartsAreCompact();
    const auto w = juce::jmax (0.0f, juce::jmax (0.0f, chartArea.getWidth() - 104.0f) - 28.0f);
    const auto h =
        juce::jmax (0.0f, juce::jmax (0.0f, chartArea.getHeight() - topInset (compact)) - bottomInset (compact));
    return { chartArea.getX() + 104.0f, chartArea.getY() + topInset (compact), w, h };
}

float frequencyToPlotX (float hz, juce::Rectangle<float> plot) noexcept
{
    return frequencyToPlotX (hz, plot, 20.0f, 20000.0f);
}

float frequencyToPlotX (float hz, juce::Rectangle<float> plot, float minHz, float maxHz) noexcept
{
    if (! (minHz > 0.0f) || ! (maxHz > minHz))
        return plot.getX();

    const auto lo = std::log10 (minHz);
    const auto hi = std::log10 (maxHz);
    const auto f = juce::jlimit (0.0f, 1.0f, (std::log10 (juce::jlimit (minHz, maxHz, hz)) - lo) / (hi - lo));
    return plot.getX() + plot.getWidth() * f;
}

float timeToPlotX (float seconds, juce::Rectangle<float> plot, float t0, float t1) noexcept
{
    if (! (t1 > t0))
        return plot.getX();

    return plot.getX() + plot.getWidth() * (seconds - t0) / (t1 - t0);
}

float timeToPlotX (float seconds, juce::Rectangle<float> plot, float maxTimeSeconds) noexcept
{
    const auto t = juce::jmax (maxTimeSeconds, 0.001f);
    return plot.getX() + plot.getWidth() * juce::jlimit (0.0f, 1.0f, seconds / t);
}

float valueToPlotY (float value, juce::Rectangle<float> plot, float yMin, float yMax) noexcept
{
    const auto range = yMax - yMin;
    const auto v = juce::jlimit (juce::jmin (yMin, yMax), juce::jmax (yMin, yMax), value);
    const auto fraction = range != 0.0f ? (v - yMin) / range : 0.0f;
    return plot.getY() + plot.getHeight() - plot.getHeight() * fraction;
}

float valueTickStep (float yMin, float yMax, float plotHeight) noexcept
{
    const auto span = std::abs (yMax - yMin);

    if (! (span > 0.0f) || ! (plotHeight > 0.0f))
        return 0.0f;

    // at most six intervals, and at least 30 units between labels
    const auto intervals = juce::jlimit (1.0f, 6.0f, std::floor (plotHeight / 30.0f));
    const auto raw = span / intervals;
    const auto magnitude = std::pow (10.0f, std::floor (std::log10 (raw)));
    const float steps[] = { 0.5f * magnitude, magnitude,        2.0f * magnitude,
                            2.5f * magnitude, 5.0f * magnitude, 10.0f * magnitude };

    size_t chosen = std::size (steps) - 1;
    for (size_t i = 1; i < std::size (steps); ++i)
        if (steps[i] >= raw * 0.999f)
        {
            chosen = i;
            break;
        }

    // rounding the step up can leave a tall enough plot with one or two labels: a smaller step then gives three,
    // while they stay 20 units apart
    const auto lo = juce::jmin (yMin, yMax), hi = juce::jmax (yMin, yMax);
    const auto labels = [lo, hi] (float step)
    { return (int) (std::floor (hi / step + 0.001f) - std::ceil (lo / step - 0.001f)) + 1; };
    while (chosen > 0 && labels (steps[chosen]) < 3 && plotHeight * steps[chosen - 1] / span >= 20.0f)
        --chosen;

    return steps[chosen];
}

juce::Range<float> groupDelayValueRange (float low, float high, float yMin, float yMax) noexcept
{
    // A delay is drawn where it is, however long: the default range when every point lies inside it, else a range
    // of at least the default's span around all the points, with a margin, rounded out to a tick.
    if (low >= yMin && high <= yMax)
        return { yMin, yMax };

    const auto span = yMax - yMin;
    const auto margin = 0.05f * juce::jmax (span, high - low);
    auto bottom = low - margin, top = high + margin;

    if (top - bottom < span)
    {
        const auto centre = 0.5f * (bottom + top);
        bottom = centre - 0.5f * span;
        top = centre + 0.5f * span;
    }

    const auto step = valueTickStep (bottom, top, 150.0f);
    return { step * std::floor (bottom / step), step * std::ceil (top / step) };
}

juce::Range<float> chartValueRange (const FigureSnapshot& snapshot, FigureCurve curve, float yMin, float yMax) noexcept
{
    auto low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();

    for (auto* asset : snapshot.displayAssets)
        if (asset != nullptr)
            for (const auto& p : figureCurveOf (*asset, curve))
                if (std::isfinite (p.y))
                {
                    low = juce::jmin (low, p.y);
                    high = juce::jmax (high, p.y);
                }

    if (low > high)
        return { yMin, yMax };

    if (curve == FigureCurve::groupDelay)
        return groupDelayValueRange (low, high, yMin, yMax);

    const auto span = yMax - yMin;
    const auto grid = span >= 50.0f ? 10.0f : 5.0f;
    const auto top = juce::jmax (yMax, grid * std::ceil (high / grid));
    const auto bottom = juce::jmax (juce::jmin (yMin, grid * std::floor (low / grid)), top - 1.5f * span);
    return { juce::jmin (bottom, top - span), top };
}

juce::String spectrumAxisName()
{
    return "dB (FS sine = 48)"; // spectrumScaleText, short enough for the value axis of the smallest figure
}

juce::String formatValueTick (float value)
{
    const auto whole = std::round (value);

    if (std::abs (value - whole) < 0.001f)
        return formatFixed (whole, 0);

    auto text = formatFixed (value, 2);

    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    return text;
}

float timeTickStep (float maxTimeSeconds, int maxIntervals) noexcept
{
    const auto t = juce::jmax (maxTimeSeconds, 0.001f);
    const auto raw = t / (float) juce::jmax (1, maxIntervals);
    const auto magnitude = std::pow (10.0f, std::floor (std::log10 (raw)));

    for (auto m : { 1.0f, 2.0f, 5.0f })
        if (m * magnitude >= raw * 0.999f)
            return juce::jmax (0.001f, m * magnitude);

    return juce::jmax (0.001f, 10.0f * magnitude);
}

std::vector<float> timeTicks (float maxTimeSeconds, int maxIntervals)
{
    const auto t = juce::jmax (maxTimeSeconds, 0.001f);
    const auto step = timeTickStep (t, maxIntervals);
    std::vector<float> ticks;

    for (int k = 0; (float) k * step <= t * 1.0001f && k <= 1000; ++k)
        ticks.push_back ((float) k * step);

    return ticks;
}

juce::String formatTimeTick (float seconds, float step)
{
    const auto decimals = juce::jlimit (0, 3, (int) -std::floor (std::log10 (juce::jmax (step, 0.001f)) + 0.0001f));
    return formatFixed (seconds, decimals) + "s";
}

namespace
{
    /** A chart's title row and the height its title is set at: a title too long for a narrow chart is set smaller,
        down to the printable size for print and to 24 on screen, before it is cut. */
    std::pair<juce::Rectangle<float>, float> chartTitleBox (juce::Rectangle<float> area, const juce::String& title,
                                                            const FigureLook& look)
    {
        const auto compact = chartsAreCompact();
        const juce::Rectangle<float> titleBox (area.getX() + 12.0f, area.getY(),
                                               juce::jmax (0.0f, area.getWidth() - 24.0f),
                                               juce::jmin (area.getHeight(), compact ? 32.0f : 42.0f));
        const auto titleHeight = FigureText::heightToFit (title, compact ? 26.0f : 34.0f, titleBox.getWidth(), true,
                                                          look.print ? FigureText::minimumHeight() : 24.0f);
        return { titleBox, titleHeight };
    }

    /** A compact chart's time axis has no name under its tick labels, which carry the unit; a name that says more
        than the unit ("seconds from file start": where the time is counted from) is set on the title row, right of
        the title, whole where it fits there, else as a time ("time from file start"), set smaller where the row is
        short. */
    void drawCompactTimeAxisNote (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                                  const juce::String& xName, const FigureLook& look)
    {
        const juce::String unit ("seconds ");

        if (! xName.startsWith (unit))
            return;

        const auto [titleBox, titleHeight] = chartTitleBox (area, title, look);
        const auto left = titleBox.getX() + FigureText::width (title, titleHeight, true) + 16.0f;
        const juce::Rectangle<float> row (left, titleBox.getY(), juce::jmax (0.0f, titleBox.getRight() - left),
                                          titleBox.getHeight());
        // the name whole where it fits, else "time ..." for the unit the tick labels carry, else what it says beyond
        // the unit alone, set smaller as far as the row needs
        constexpr float noteHeight = 19.0f;
        const auto smallest = look.print ? FigureText::minimumHeight() : 12.0f;
        const auto rest = xName.substring (unit.length()).trim();
        auto note = FigureText::width (xName, noteHeight, false) <= row.getWidth() ? xName : "time " + rest;

        if (FigureText::width (note, smallest, false) > row.getWidth())
            note = rest;

        const auto height = FigureText::heightToFit (note, noteHeight, row.getWidth(), false, smallest);

        g.setColour (look.palette().secondaryText);
        FigureText::draw (g, note, row, height, false, juce::Justification::centredRight);
    }
} // namespace

void drawChartTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const FigureLook& look)
{
    const auto [titleBox, titleHeight] = chartTitleBox (area, title, look);
    g.setColour (look.palette().ink);
    FigureText::draw (g, title, titleBox, titleHeight, true, juce::Justification::centredLeft);
}

juce::Rectangle<float> valuePlotArea (juce::Rectangle<float> chartArea, float labelBand) noexcept
{
    const auto plot = chartPlotArea (chartArea);
    return plot.withTrimmedTop (juce::jlimit (0.0f, plot.getHeight(), labelBand));
}

void drawChartFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                     const juce::String& xName, const juce::String& yName, const FigureLook& look, bool logFrequency,
                     float maxTimeSeconds, float yMin, float yMax, float labelBand)
{
    const auto& palette = look.palette();
    const auto kit = ChartKitColours::current (look);

    g.setColour (palette.panelFill);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (palette.panelOutline);
    g.drawRoundedRectangle (area, 12.0f, 1.2f);

    const auto plot = chartPlotArea (area);
    g.setColour (palette.plotFill);
    g.fillRect (plot);
    FigureTextLog::notePlot (plot);

    if (plot.getWidth() > 0.0f)
    {
        // the plot's top and bottom edges; the value grid follows the ticks
        g.setColour (kit.frameGrid);
        g.drawHorizontalLine ((int) plot.getY(), plot.getX(), plot.getRight());
        g.drawHorizontalLine ((int) plot.getBottom(), plot.getX(), plot.getRight());
    }

    drawChartTitle (g, area, title, look);

    const auto valuePlot = valuePlotArea (area, labelBand);
    drawChartAxes (g, valuePlot, look, logFrequency, maxTimeSeconds, yMin, yMax);

    g.setColour (palette.ink);

    if (! chartsAreCompact())
        FigureText::draw (g, xName,
                          juce::Rectangle<float> (plot.getX(), plot.getBottom() + 28.0f, plot.getWidth(), 26.0f), 23.0f,
                          true, juce::Justification::centred);
    else if (logFrequency)
        // in the row of the tick labels, left of the plot, clear of the first tick label and the value axis's last
        FigureText::draw (g, xName,
                          juce::Rectangle<float> (area.getX() + 8.0f, plot.getBottom() + 8.0f,
                                                  juce::jmax (0.0f, plot.getX() - 30.0f - area.getX() - 8.0f), 22.0f),
                          19.0f, true, juce::Justification::centredRight);
    else
        drawCompactTimeAxisNote (g, area, title, xName, look);

    // The value axis name reads upwards in the margin left of the tick labels.
    FigureText::drawUpwards (g, yName, { area.getX() + 24.0f, valuePlot.getCentreY() }, valuePlot.getHeight(), 20.0f,
                             true);
}

void drawChartAxes (juce::Graphics& g, juce::Rectangle<float> plot, const FigureLook& look, bool logFrequency,
                    float maxTimeSeconds, float yMin, float yMax)
{
    const auto kit = ChartKitColours::current (look);
    constexpr float tickHeight = 19.0f;

    const auto step = valueTickStep (yMin, yMax, plot.getHeight());

    if (step > 0.0f)
    {
        const auto first = std::ceil (juce::jmin (yMin, yMax) / step - 0.001f);
        const auto last = std::floor (juce::jmax (yMin, yMax) / step + 0.001f);

        for (auto k = first; k <= last; k += 1.0f)
        {
            const auto v = k * step;
            const auto t = valueToPlotY (v, plot, yMin, yMax);

            if (plot.getWidth() > 0.0f)
            {
                g.setColour (kit.axisGrid);
                g.drawHorizontalLine ((int) t, plot.getX(), plot.getRight());
            }

            g.setColour (kit.tickLabel);
            FigureText::draw (g, formatValueTick (v),
                              juce::Rectangle<int> ((int) (plot.getX() - 64.0f), (int) (t - 11.0f), 54, 22), tickHeight,
                              false, juce::Justification::centredRight);
        }
    }

    float lastLabelRight = -1.0e9f;

    const auto drawXTick = [&] (float x, const juce::String& label)
    {
        if (plot.getHeight() > 0.0f)
        {
            g.setColour (kit.axisGrid);
            g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
        }

        // a label that would touch the previous one is left out (its grid line stays)
        const auto labelWidth = FigureText::width (label, tickHeight, false);

        if (x - labelWidth / 2.0f < lastLabelRight + 8.0f)
            return;

        lastLabelRight = x + labelWidth / 2.0f;
        g.setColour (kit.tickLabel);
        FigureText::draw (g, label, juce::Rectangle<int> ((int) (x - 31.0f), (int) (plot.getBottom() + 6.0f), 62, 22),
                          tickHeight, false, juce::Justification::centred);
    };

    if (logFrequency)
    {
        for (auto f : chartFrequencyTicks)
            drawXTick (frequencyToPlotX (f, plot), formatFrequencyTick (f));
    }
    else
    {
        const auto step = timeTickStep (maxTimeSeconds, 6);
        FigureTextLog::noteTimeAxis (plot, juce::jmax (maxTimeSeconds, 0.001f));

        for (const auto value : timeTicks (maxTimeSeconds, 6))
            drawXTick (timeToPlotX (value, plot, maxTimeSeconds), formatTimeTick (value, step));
    }
}

void drawCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& curve,
                juce::Colour colour, bool logFrequency, float maxTimeSeconds, float yMin, float yMax, float thickness)
{
    if (curve.empty())
        return;

    std::vector<juce::Point<float>> vertices;
    vertices.reserve (curve.size());

    for (const auto& p : curve)
    {
        const auto x = logFrequency ? frequencyToPlotX (p.x, plot) : timeToPlotX (p.x, plot, maxTimeSeconds);
        const auto y = valueToPlotY (p.y, plot, yMin, yMax);

        if (std::isfinite (x) && std::isfinite (y))
            vertices.emplace_back (x, y);
    }

    strokePolyline (g, vertices, colour, thickness);
}

void strokePolyline (juce::Graphics& g, const std::vector<juce::Point<float>>& vertices, juce::Colour colour,
                     float thickness)
{
    if (vertices.empty())
        return;

    g.setColour (colour);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // A long, dense polyline stroked as one path makes the rasteriser's edge table grow over and
    // over; it is stroked in pieces of at most 48 segments instead. Neighbouring pieces share one
    // segment, so every joint is still mitred.
    constexpr size_t piece = 48;
    size_t start = 0;

    do
    {
        const auto end = std::min (vertices.size() - 1, start + piece);
        juce::Path path;
        path.preallocateSpace ((int) (end - start + 1) * 3 + 4);
        path.startNewSubPath (vertices[start]);

        for (auto i = start + 1; i <= end; ++i)
            path.lineTo (vertices[i]);

        g.strokePath (path, stroke);
        start = end - 1;

        if (end + 1 >= vertices.size())
            break;
    } while (true);
}

float maxCurveTime (const FigureSnapshot& snapshot, FigureCurve curve) noexcept
{
    float t = 0.001f;

    for (auto* asset : snapshot.displayAssets)
        if (asset != nullptr)
            for (const auto& p : figureCurveOf (*asset, curve))
                if (p.x > t)
                    t = p.x;

    return t;
}

namespace
{
    bool isMarkedPeak (const SpectrumPeak& peak) noexcept
    {
        return peak.nearHarmonic && peak.frequencyHz >= 20.0f && peak.frequencyHz <= 20000.0f;
    }

    constexpr float markerCoreDiameter = 15.0f;

    /** The curve's level at a frequency, interpolated on the log-frequency grid; NaN outside the curve. */
    float curveLevelAt (const std::vector<CurvePoint>& curve, float hz) noexcept
    {
        const auto above =
            std::lower_bound (curve.begin(), curve.end(), hz, [] (const CurvePoint& p, float f) { return p.x < f; });

        if (above == curve.end() || (above == curve.begin() && above->x > hz))
            return std::numeric_limits<float>::quiet_NaN();

        if (above == curve.begin() || above->x <= hz)
            return above->y;

        const auto below = std::prev (above);
        const auto span = std::log (above->x / below->x);
        const auto t = span > 0.0f ? std::log (hz / below->x) / span : 0.0f;
        return below->y + (above->y - below->y) * t;
    }

    juce::Point<float> markerCentre (const SpectrumPeak& peak, juce::Rectangle<float> plot, float yMin,
                                     float yMax) noexcept
    {
        return { frequencyToPlotX (peak.frequencyHz, plot), valueToPlotY (peak.dB, plot, yMin, yMax) };
    }

    void drawMarkerDots (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax, const FigureLook& look,
                         const Asset& source, int sourceIndex)
    {
        const auto light = ! look.isDark();
        const auto c = look.palette().series[(size_t) juce::jlimit (0, 2, sourceIndex)];
        auto& placed = placedLabels();

        for (const auto& peak : source.harmonicPeaks)
        {
            if (! isMarkedPeak (peak))
                continue;

            const auto centre = markerCentre (peak, plot, yMin, yMax);

            // The curve is smoothed over neighbouring bins, so a narrow tone's measured level stands above it
            // (far above at high frequencies). A stem from the curve's level up to the marker ties the marker
            // to the curve while the marker itself stays at the level it labels.
            const auto curveLevel = curveLevelAt (source.spectrum, peak.frequencyHz);

            if (std::isfinite (curveLevel))
            {
                const auto curveY = valueToPlotY (curveLevel, plot, yMin, yMax);

                if (curveY - centre.y > 4.0f)
                {
                    g.setColour (withFigureAlpha (c, 0.8f));
                    g.fillRect (juce::Rectangle<float> (centre.x - 0.75f, centre.y, 1.5f, curveY - centre.y));
                }
            }

            const auto circle = [&] (float diameter, juce::Colour colour)
            {
                g.setColour (colour);
                g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
            };

            circle (25.0f, withFigureAlpha (c, light ? 0.11f : 0.15f));
            circle (markerCoreDiameter, withFigureAlpha (c, light ? 0.25f : 0.34f));
            circle (8.0f, c);
            circle (3.0f, withFigureAlpha (juce::Colour (light ? 0xFFFFFBF0 : 0xFFFFFFFF), 0.86f));

            // labels keep clear of every marker's ring (the faint halo around it may lie under them)
            const auto core = juce::Rectangle<float> (markerCoreDiameter, markerCoreDiameter).withCentre (centre);
            placed.boxes.push_back (core);
            FigureTextLog::noteMark (core);
        }
    }

    void drawMarkerLabels (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax,
                           const FigureLook& look, const Asset& source, int sourceIndex)
    {
        const auto light = ! look.isDark();
        const auto& palette = look.palette();
        const auto s = juce::jlimit (0, 2, sourceIndex);
        const auto c = palette.series[(size_t) s];
        auto& placed = placedLabels();
        int drawn = 0;

        for (const auto& peak : source.harmonicPeaks)
        {
            if (! isMarkedPeak (peak))
                continue;

            if (drawn++ >= 6)
                break;

            // right of its marker, left of it, then above or below it on either side, always touching it; a label
            // that finds no free place there is left out rather than drawn where it would name another marker
            const auto centre = markerCentre (peak, plot, yMin, yMax);
            const auto labelText =
                "H" + juce::String (peak.harmonicNumber) + " " + formatFrequencyTick (peak.frequencyHz);
            const auto boxWidth = FigureText::width (labelText, 15.0f, true) + 10.0f;
            const auto right = centre.x + 10.0f, left = centre.x - 10.0f - boxWidth;
            const auto aboveRight = centre.x - 4.0f, aboveLeft = centre.x + 4.0f - boxWidth;
            const juce::Point<float> candidates[] = {
                { right, centre.y - 10.0f },     { left, centre.y - 10.0f },       { aboveRight, centre.y - 30.0f },
                { aboveLeft, centre.y - 30.0f }, { aboveRight, centre.y + 10.0f }, { aboveLeft, centre.y + 10.0f }
            };
            juce::Rectangle<float> box;
            auto found = false;

            for (const auto& at : candidates)
            {
                const juce::Rectangle<float> candidate (at.x, at.y, boxWidth, 20.0f);

                if (placed.isFree (candidate) && plot.reduced (0.0f, 1.0f).contains (candidate))
                {
                    box = candidate;
                    found = true;
                    break;
                }
            }

            if (! found)
                continue;

            placed.boxes.push_back (box);
            // opaque on paper: a curve passing under a see-through box takes the series ink below legibility
            g.setColour (light ? juce::Colour (0xFFFFFFFF) : withFigureAlpha (palette.panelFill, 0.74f));
            g.fillRoundedRectangle (box, 5.0f);

            g.setColour (c);
            FigureText::draw (g, labelText, box.withTrimmedLeft (4.0f), 15.0f, true, juce::Justification::centredLeft);
        }
    }
} // namespace

void drawHarmonicMarkers (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax,
                          const FigureLook& look, const Asset& source, int sourceIndex)
{
    drawMarkerDots (g, plot, yMin, yMax, look, source, sourceIndex);
    drawMarkerLabels (g, plot, yMin, yMax, look, source, sourceIndex);
}

void drawMissingGroupDelayMessage (juce::Graphics& g, juce::Rectangle<float> plot, const FigureSnapshot& snapshot,
                                   const FigureLook& look)
{
    auto anyCurve = false;

    for (auto* asset : snapshot.displayAssets)
        if (asset != nullptr && ! figureCurveOf (*asset, FigureCurve::groupDelay).empty())
        {
            if (groupDelayWasMeasured (asset->groupDelay))
                return;

            anyCurve = true;
        }

    g.setColour (look.palette().secondaryText);
    FigureText::draw (
        g,
        anyCurve
            ? juce::String (groupDelayNotMeasuredText)
            : juce::String ("No group-delay curve: group delay is measured from a render against its dry reference"),
        plot.reduced (12.0f), 20.0f, false, juce::Justification::centred);
}

juce::Range<float> withHarmonicMarkerHeadroom (const FigureSnapshot& snapshot, juce::Range<float> range,
                                               float plotHeight) noexcept
{
    auto highest = std::numeric_limits<float>::lowest();

    for (auto* asset : snapshot.displayAssets)
        if (asset != nullptr)
            for (const auto& peak : asset->harmonicPeaks)
                if (isMarkedPeak (peak) && std::isfinite (peak.dB))
                    highest = juce::jmax (highest, peak.dB);

    // the markers stay below the row of guide tags along the plot's top
    if (highest == std::numeric_limits<float>::lowest())
        return range;

    return withTopHeadroom (range, highest, harmonicTagRowHeight, plotHeight);
}

juce::Range<float> withTopHeadroom (juce::Range<float> range, float highest, float reservedHeight,
                                    float plotHeight) noexcept
{
    const auto k = plotHeight > 0.0f ? juce::jmin (0.5f, reservedHeight / plotHeight) : 0.0f;
    const auto bottom = range.getStart();

    if (! std::isfinite (highest) || range.getEnd() - highest >= k * range.getLength())
        return range;

    const auto needed = (highest - k * bottom) / (1.0f - k);
    const auto grid = range.getLength() >= 50.0f ? 10.0f : 5.0f;
    return { bottom, grid * std::ceil (needed / grid) };
}

void drawHarmonicGuides (juce::Graphics& g, juce::Rectangle<float> plot, const FigureSnapshot& snapshot,
                         const FigureLook& look, float yMin, float yMax)
{
    const auto kit = ChartKitColours::current (look);
    const auto light = ! look.isDark();
    auto& placed = placedLabels();
    placed.boxes.clear();

    const Asset* guide = nullptr;

    for (auto index : { 1, 0, 2 })
    {
        auto* a = snapshot.displayAssets[(size_t) index];

        if (a != nullptr && ! a->harmonicPeaks.empty())
        {
            guide = a;
            break;
        }
    }

    std::vector<const SpectrumPeak*> guides;

    if (guide != nullptr)
        for (const auto& peak : guide->harmonicPeaks)
            if (guides.size() < 14 && peak.nearHarmonic && peak.expectedHz >= 20.0f && peak.expectedHz <= 20000.0f)
                guides.push_back (&peak);

    if (plot.getHeight() > 0.0f)
    {
        g.setColour (withFigureAlpha (kit.guideBase, light ? 0.2f : 0.16f));

        for (const auto* peak : guides)
            g.drawVerticalLine ((int) frequencyToPlotX (peak->expectedHz, plot), plot.getY(), plot.getBottom());
    }

    // every marker first, then the tags and labels, which keep clear of them and of each other
    for (int i = 0; i < 3; ++i)
        if (auto* a = snapshot.displayAssets[(size_t) i])
            drawMarkerDots (g, plot, yMin, yMax, look, *a, i);

    for (const auto* peak : guides)
    {
        const auto x = frequencyToPlotX (peak->expectedHz, plot);
        const auto label = "H" + juce::String (peak->harmonicNumber);
        const auto labelWidth = FigureText::width (label, 15.0f, true) + 6.0f;
        const juce::Rectangle<float> box (x - labelWidth / 2.0f, plot.getY() + 4.0f, labelWidth, 20.0f);

        if (placed.isFree (box) && box.getX() >= plot.getX() && box.getRight() <= plot.getRight())
        {
            placed.boxes.push_back (box);
            g.setColour (withFigureAlpha (kit.guideBase, 0.62f));
            FigureText::draw (g, label, box, 15.0f, true, juce::Justification::centred);
        }
    }

    for (int i = 0; i < 3; ++i)
        if (auto* a = snapshot.displayAssets[(size_t) i])
            drawMarkerLabels (g, plot, yMin, yMax, look, *a, i);

    placed.boxes.clear();
}

} // namespace veldranix::audio_doctor
