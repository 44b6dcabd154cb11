/*
 * Paints the workspace's analysis charts for up to three display sources: curves over frequency,
 * curves over time, and stacked spectrogram panels. paintChart picks the chart; a chart that lacks
 * its data paints a message instead. A curve chart lays down background and grid, then the curves,
 * and last the legend, which needs the curves' screen points to find a corner they leave free.
 * Grid, curves and markers must use the same value range and the same zoom window, or the labels
 * would not match the lines. Sources keep their position 0 to 2 throughout, and it selects their
 * colour and label.
 */
#include "audio_doctor/workspace/AnalysisCharts.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureCurve.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/SpectrogramPanels.h"
#include "audio_doctor/workspace/LightSpectrogramImages.h"
#include "style/FontFallback.h"
#include "style/ThemeColours.h"

#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

namespace
{
    juce::Font plainFont (float height) { return juce::Font (height); }
    juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

    // The caller sets the colour beforehand. The font is chosen for the text itself, and text too
    // long for its box ends in an ellipsis.
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Font font,
                   juce::Justification justification)
    {
        g.setFont (fontWithCjkFallback (font, text));
        g.drawText (text, r, justification, true);
    }

    /** y of a value on a linear scale from yMin (bottom) to yMax (top); values clamped. */
    float scaleY (float value, juce::Rectangle<float> plot, float yMin, float yMax) noexcept
    {
        // A NaN or infinite value lands on the bottom edge instead of passing an unusable
        // coordinate to the drawing code.
        return valueToPlotY (std::isfinite (value) ? value : yMin, plot, yMin, yMax);
    }

    /** Inside the view, give or take the rounding of its log-computed bounds (20000 Hz stays in a view that
        ends at 19999.99 Hz). */
    bool insideView (float hz, const FrequencyView& view) noexcept
    {
        return hz >= view.minHz * 0.9999f && hz <= view.maxHz * 1.0001f;
    }

    /** True when the box overlaps none of the labels placed so far. */
    bool isFree (const std::vector<juce::Rectangle<float>>& placed, juce::Rectangle<float> box) noexcept
    {
        for (const auto& b : placed)
            if (b.intersects (box))
                return false;
        return true;
    }

    float sourceDuration (const Asset& asset) noexcept { return (float) asset.stats.durationSeconds; }

    float finishExtent (float largest, const std::array<const Asset*, 3>& assets)
    {
        // Leaves 8 % of room after the last interesting moment, but does not go past the longest
        // source. With a longest source of 10 s, activity up to 4 s gives 4.32 s, and activity up
        // to 9.8 s gives 10 s rather than 10.58 s. The floor of 0.001 s keeps the axis from having
        // no length.
        const auto t = 1.08f * largest;
        return t < 0.001f ? 0.001f : juce::jmin (t, AnalysisCharts::getLongestDisplayDuration (assets));
    }

    /** The dB range of a chart of that curve: the default range, widened (as the figures widen theirs) when a
        display source's curve goes beyond it, so no curve is flattened against an edge. */
    juce::Range<float> levelRange (const std::array<const Asset*, 3>& assets, FigureCurve curve, float yMin, float yMax)
    {
        // Grid and curve methods that call this with the same sources, curve and default limits
        // get the same range, which is what keeps them aligned.
        FigureSnapshot sources;
        sources.displayAssets = assets;
        return chartValueRange (sources, curve, yMin, yMax);
    }
} // namespace

//==============================================================================
AnalysisCharts::AnalysisCharts (const AnalysisChartInputs& inputs, LightSpectrogramImages* images)
    : in (inputs), view (inputs.zoom.getFrequencyView()), palette (WorkspacePalette::of (inputs.theme)),
      inks (palette.chart), lightImages (images)
{
}

// The position is clamped to 0 to 2, so an index outside that range takes the nearest series
// colour.
juce::Colour AnalysisCharts::seriesColour (int position) const noexcept
{
    return palette.seriesColours[(size_t) juce::jlimit (0, 2, position)];
}

// The spatial image and layer-fit views have no chart of their own here and show the spectrum, as
// does an unknown view value.
void AnalysisCharts::paintChart (juce::Graphics& g, AnalysisView v, juce::Rectangle<float> plot) const
{
    switch (v)
    {
        case AnalysisView::envelope:
            paintEnvelopeChart (g, plot);
            break;
        case AnalysisView::groupDelay:
            paintGroupDelayChart (g, plot);
            break;
        case AnalysisView::spectrogram:
            paintSpectrogramChart (g, plot);
            break;
        case AnalysisView::reverbSpace:
            paintReverbChart (g, plot);
            break;
        case AnalysisView::dynamics:
            paintDynamicsChart (g, plot);
            break;
        case AnalysisView::spectrum:
        case AnalysisView::spatialImage:
        case AnalysisView::layerFitFusion:
        default:
            paintSpectrumChart (g, plot);
            break;
    }
}

// Tells the user that an export ignores the zoom. The text is empty when a figure is on screen or
// when the view's axes are not zoomed in.
juce::String AnalysisCharts::exportRangeNote (AnalysisView v, bool figureOnScreen) const
{
    if (figureOnScreen)
        return {};

    // The reverb view counts on both axes, because it stacks a decay curve over time on
    // spectrogram panels over frequency. The note can then name two ranges.
    const bool frequencyAxis = v == AnalysisView::spectrum || v == AnalysisView::groupDelay
                               || v == AnalysisView::spectrogram || v == AnalysisView::reverbSpace;
    const bool timeAxis = v == AnalysisView::envelope || v == AnalysisView::dynamics || v == AnalysisView::reverbSpace;

    juce::StringArray shown, onScreen;
    if (frequencyAxis && ! in.zoom.showsFullFrequencyRange())
    {
        shown.add (formatFrequency (AnalysisViewZoom::lowestHz) + "-" + formatFrequency (AnalysisViewZoom::highestHz));
        onScreen.add (formatFrequency (view.minHz) + "-" + formatFrequency (view.maxHz));
    }

    if (timeAxis)
    {
        const auto extent =
            v == AnalysisView::reverbSpace ? getReverbTimeExtent (in.assets) : getEnvelopeTimeExtent (in.assets);
        const auto window = in.zoom.getTimeZoomRange (extent);
        // Half a millisecond of tolerance keeps rounding from passing as a zoom. With an extent of
        // 5 s, a window from 1 to 3 s is 2 s long, below 4.9995, and is reported; a window of
        // 4.9998 s is not.
        if (window.getLength() < extent - 0.0005f)
        {
            shown.add ("the whole length");
            onScreen.add (formatFixed (window.getStart(), 2) + "-" + formatFixed (window.getEnd(), 2) + " s");
        }
    }

    if (shown.isEmpty())
        return {};
    return "The exported figures show " + shown.joinIntoString (" and ") + ", not the zoom on screen ("
           + onScreen.joinIntoString (", ") + ").";
}

//==============================================================================
// Time extents.

float AnalysisCharts::getLongestDisplayDuration (const std::array<const Asset*, 3>& assets)
{
    // Starts at 0.001 s, so the result is positive even when no source is loaded or no duration is
    // finite.
    float longest = 0.001f;
    for (auto* a : assets)
        if (a != nullptr && std::isfinite (sourceDuration (*a)))
            longest = juce::jmax (longest, sourceDuration (*a));
    return longest;
}

// Ends the time axis where the sources fall quiet rather than at the end of the file. A 10 s
// source whose envelope last exceeds -78.5 dB at 3 s contributes 3 s, which finishExtent turns
// into 3.24 s. The latest source sets the extent for all.
float AnalysisCharts::getEnvelopeTimeExtent (const std::array<const Asset*, 3>& assets)
{
    float largest = 0.0f;
    for (auto* a : assets)
    {
        if (a == nullptr || a->peakEnvelope.empty())
            continue;

        // -1 stands for "no point above the threshold", so a last loud point at 0 s still counts
        // as found. A source that stays below the threshold contributes its whole duration.
        float last = -1.0f;
        for (const auto& p : a->peakEnvelope)
            if (p.y > -78.5f)
                last = juce::jmax (last, p.x);

        largest = juce::jmax (largest, last >= 0.0f ? last : sourceDuration (*a));
    }
    return finishExtent (largest, assets);
}

float AnalysisCharts::getReverbTimeExtent (const std::array<const Asset*, 3>& assets)
{
    float largest = 0.0f;
    for (auto* a : assets)
    {
        if (a == nullptr)
            continue;

        // Prefers the measured tail end, then the time of the last decay point, then the duration.
        // Reading the last point relies on the decay curve being in time order.
        if (a->reverbSpace.valid && a->reverbSpace.tailEndSeconds > 0.0f)
            largest = juce::jmax (largest, a->reverbSpace.tailEndSeconds);
        else if (! a->energyDecay.empty())
            largest = juce::jmax (largest, a->energyDecay.back().x);
        else
            largest = juce::jmax (largest, sourceDuration (*a));
    }
    return finishExtent (largest, assets);
}

//==============================================================================
// Axes and grids.

float AnalysisCharts::frequencyToScreenX (float hz, juce::Rectangle<float> plot) const noexcept
{
    return frequencyToPlotX (hz, plot, view.minHz, view.maxHz);
}

std::vector<float> AnalysisCharts::frequencyGridTicks (const FrequencyView& v)
{
    std::vector<float> ticks;
    for (auto f : chartFrequencyTicks)
        if (insideView (f, v))
            ticks.push_back (f);
    return ticks;
}

juce::String AnalysisCharts::frequencyGridLabel (float hz) { return formatFrequencyLabel (hz); }

// Labels for the inner grid lines only; the two ends get none. From 0 to 6 s there are six
// divisions and five labels at 1, 2, 3, 4 and 5 s with one decimal. From 0 to 2 s there are four
// divisions, at 0.5, 1 and 1.5 s, with two decimals. The inverted test also turns away a NaN
// bound.
juce::StringArray AnalysisCharts::timeGridLabels (float t0, float t1)
{
    juce::StringArray labels;
    if (! (t1 > t0))
        return labels;

    const auto span = t1 - t0;
    const int divisions = span > 4.0f ? 6 : 4;
    for (int i = 1; i < divisions; ++i)
        labels.add (formatFixed (t0 + span * (float) i / (float) divisions, span > 2.0f ? 1 : 2) + "s");
    return labels;
}

// Has to be the first drawing step of a chart, since it fills the whole plot. The axis names go
// outside the plot: one below it, one in the left margin.
void AnalysisCharts::drawPlotBackground (juce::Graphics& g, juce::Rectangle<float> plot, const juce::String& xName,
                                         const juce::String& yName) const
{
    g.setColour (inks.plotBackground);
    g.fillRoundedRectangle (plot, 12.0f);
    g.setColour (inks.plotBorder);
    g.drawRoundedRectangle (plot.reduced (0.5f), 12.0f, 1.0f);

    g.setColour (inks.axisName);
    drawText (g, xName, { plot.getX(), plot.getBottom() + 8.0f, plot.getWidth(), 24.0f }, plainFont (11.0f),
              juce::Justification::centred);

    // The value axis name reads upwards in the left margin.
    const juce::Point<float> pivot (plot.getX() - 36.0f, plot.getCentreY());
    // The saved state ends with this method and takes the rotation with it; without it everything
    // drawn afterwards would be turned as well. The text box is centred on the pivot, so it stays
    // in place when it turns.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, pivot.x, pivot.y));
    drawText (g, yName, juce::Rectangle<float> (250.0f, 24.0f).withCentre (pivot), plainFont (11.0f),
              juce::Justification::centred);
}

void AnalysisCharts::drawLevelLines (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> range) const
{
    // a line every 20 dB from the lowest multiple inside the range up to its top (-80 to 0 for -90..0 or -80..0);
    // every 40 or 80 dB when the plot is too low for labels 20 dB apart
    auto step = 20.0f;
    // Doubles the spacing until labels are at least 12 px apart. A plot 40 px high over 90 dB
    // gives 8.9 px at 20 dB, so it goes to 40 dB and 17.8 px. The first test avoids dividing by an
    // empty range, and the limit of 160 ends the loop for a plot without height.
    while (range.getLength() > 0.0f && plot.getHeight() * step / range.getLength() < 12.0f && step < 160.0f)
        step *= 2.0f;

    // Rounding up finds the first multiple inside the range: -90 / 20 = -4.5 becomes -4, hence
    // -80. The small allowance at the end keeps the top line when the range's end is slightly off
    // through rounding.
    for (auto v = step * std::ceil (range.getStart() / step); v <= range.getEnd() + 0.001f; v += step)
    {
        const auto y = scaleY (v, plot, range.getStart(), range.getEnd());
        g.setColour (inks.levelGrid);
        // The line is put on a whole pixel so that it stays one pixel thick and sharp; the label
        // keeps the exact position.
        g.fillRect (juce::Rectangle<float> (plot.getX(), (float) (int) y, plot.getWidth(), 1.0f));
        g.setColour (inks.tickLabel);
        drawText (g, juce::String ((int) v), { plot.getX() - 42.0f, y - 9.0f, 36.0f, 18.0f }, plainFont (9.0f),
                  juce::Justification::centredRight);
    }
}

void AnalysisCharts::drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    for (auto f : frequencyGridTicks (view))
    {
        const auto x = (float) (int) frequencyToScreenX (f, plot);
        const bool accent = f == 100.0f || f == 1000.0f || f == 10000.0f;
        // Picks the colour for 100, 1000 or 10000 Hz. Other ticks also get index 2 but never use
        // it, because they take the minor grid colours.
        const size_t decade = f == 100.0f ? 0 : f == 1000.0f ? 1 : 2;

        g.setColour (accent ? inks.decadeLines[decade] : inks.minorFrequencyGrid);
        g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));

        g.setColour (accent ? inks.decadeLabels[decade] : inks.tickLabel);
        drawText (g, frequencyGridLabel (f), { x - 24.0f, plot.getBottom() + 2.0f, 48.0f, 18.0f }, plainFont (9.0f),
                  juce::Justification::centred);
    }
}

void AnalysisCharts::drawTimeGrid (juce::Graphics& g, juce::Rectangle<float> plot, float t0, float t1,
                                   juce::Range<float> levels) const
{
    drawLevelLines (g, plot, levels);

    const auto labels = timeGridLabels (t0, t1);
    // Derived from the label count, since n inner lines make n + 1 divisions; five labels put the
    // first line at one sixth of the width. This keeps the lines where timeGridLabels computed
    // their times.
    const auto divisions = (float) (labels.size() + 1);

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto x = plot.getX() + plot.getWidth() * (float) (i + 1) / divisions;
        g.setColour (inks.timeGrid);
        g.fillRect (juce::Rectangle<float> ((float) (int) x, plot.getY(), 1.0f, plot.getHeight()));
        g.setColour (inks.timeTickLabel);
        drawText (g, labels[i], { x - 25.0f, plot.getBottom() + 2.0f, 50.0f, 18.0f }, plainFont (9.0f),
                  juce::Justification::centred);
    }
}

void AnalysisCharts::drawGroupDelayGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // -20 to 80 ms every 20 ms, or the range that the display sources' delays need with its own step
    const auto range = levelRange (in.assets, FigureCurve::groupDelay, -20.0f, 80.0f);
    // An unchanged default range keeps its fixed 20 ms step; a widened one gets a step that suits
    // its length and the plot's height.
    const auto step = range == juce::Range<float> (-20.0f, 80.0f)
                          ? 20.0f
                          : valueTickStep (range.getStart(), range.getEnd(), plot.getHeight());
    // Without a positive step the loop below could not advance. A NaN step is caught too.
    if (! (step > 0.0f))
        return;

    // The small subtraction keeps a first line that rounding has pushed just above its multiple. A
    // quotient of -0.9999999 would round up to 0 and lose the line at -20 ms; less 0.001 it rounds
    // up to -1.
    for (auto v = step * std::ceil (range.getStart() / step - 0.001f); v <= range.getEnd() + 0.001f; v += step)
    {
        const auto y = scaleY (v, plot, range.getStart(), range.getEnd());
        const bool zero = v == 0.0f;
        g.setColour (zero ? ThemeColours::green.withAlpha ((juce::uint8) 115) : inks.levelGrid);
        g.fillRect (juce::Rectangle<float> (plot.getX(), (float) (int) y, plot.getWidth(), 1.0f));
        g.setColour (zero ? ThemeColours::green.withAlpha ((juce::uint8) 230) : inks.tickLabel);
        drawText (g, juce::String ((int) v), { plot.getX() - 46.0f, y - 9.0f, 38.0f, 18.0f }, plainFont (9.0f),
                  juce::Justification::centredRight);
    }
}

// Fills the given area before writing, so it goes over a grid that was already drawn. The text may
// take three lines and is not squeezed horizontally.
void AnalysisCharts::drawChartMessage (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text) const
{
    g.setColour (inks.messageBody);
    g.fillRect (r);
    g.setColour (inks.messageText);
    const auto font = boldFont (13.0f);
    g.setFont (fontWithCjkFallback (font, text));
    g.drawFittedText (text, r.reduced (18.0f).toNearestInt(), juce::Justification::centred, 3, 1.0f);
}

// Separates nothing to show from wets that are ready but not on display. One name gives "is ready.
// Show it", several joined names give "are ready. Show one".
juce::String AnalysisCharts::groupDelayMessage (const juce::StringArray& undisplayedWets)
{
    if (undisplayedWets.isEmpty())
        return "Load matching Dry/Wet or render a plugin to show group delay.";

    const bool one = undisplayedWets.size() == 1;
    return undisplayedWets.joinIntoString (", ") + (one ? " is" : " are") + " ready. Show " + (one ? "it" : "one")
           + " at Display 2 or 3 (Bus button) to see its group delay.";
}

//==============================================================================
// Curves.

AnalysisCharts::Polyline AnalysisCharts::drawSpectrumCurve (juce::Graphics& g, juce::Rectangle<float> plot,
                                                            const std::vector<CurvePoint>& points,
                                                            juce::Range<float> levels, juce::Colour colour) const
{
    // Points outside the view or without a finite level are left out, so the line joins the
    // neighbours on either side of a gap. The screen points are returned because the legend is
    // placed by them.
    std::vector<juce::Point<float>> vertices;
    vertices.reserve (points.size());
    for (const auto& p : points)
        if (insideView (p.x, view) && std::isfinite (p.y))
            vertices.emplace_back (frequencyToScreenX (p.x, plot),
                                   scaleY (p.y, plot, levels.getStart(), levels.getEnd()));

    strokePolyline (g, vertices, colour, 2.0f);
    return vertices;
}

// Works out the same value range as drawGroupDelayGrid; the default limits in the two must stay
// equal. A wide, faint stroke goes under the narrow one as a glow, so their order matters.
AnalysisCharts::Polyline AnalysisCharts::drawGroupDelayCurve (juce::Graphics& g, juce::Rectangle<float> plot,
                                                              const std::vector<CurvePoint>& points,
                                                              juce::Colour colour) const
{
    const auto range = levelRange (in.assets, FigureCurve::groupDelay, -20.0f, 80.0f);
    std::vector<juce::Point<float>> vertices;
    vertices.reserve (points.size());
    for (const auto& p : points)
        if (insideView (p.x, view) && std::isfinite (p.y))
            vertices.emplace_back (frequencyToScreenX (p.x, plot),
                                   scaleY (p.y, plot, range.getStart(), range.getEnd()));

    strokePolyline (g, vertices, colour.withAlpha ((juce::uint8) 46), 5.0f);
    strokePolyline (g, vertices, colour, 2.2f);
    return vertices;
}

AnalysisCharts::Polyline AnalysisCharts::drawTimeCurve (juce::Graphics& g, juce::Rectangle<float> plot,
                                                        const std::vector<CurvePoint>& points,
                                                        juce::Range<float> window, juce::Range<float> levels,
                                                        juce::Colour colour) const
{
    const auto t0 = window.getStart(), t1 = window.getEnd();
    const auto yMin = levels.getStart(), yMax = levels.getEnd();
    // An empty curve or a window without length gives an empty polyline, which the legend
    // placement accepts.
    if (points.empty() || ! (t1 > t0))
        return {};

    std::vector<juce::Point<float>> vertices;
    vertices.reserve (points.size());
    for (const auto& p : points)
        if (p.x >= t0 && p.x <= t1 && std::isfinite (p.y))
            vertices.emplace_back (timeToPlotX (p.x, plot, t0, t1), scaleY (p.y, plot, yMin, yMax));

    strokePolyline (g, vertices, colour, 2.0f);
    return vertices;
}

// Draws the dry source's zero delay as a line in its series colour and returns the label's box, so
// that the legend can keep clear of it.
juce::Rectangle<float> AnalysisCharts::drawDryReferenceLine (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // at 0 ms on the axis the grid and the curves are drawn on, however far that axis widens to hold the delays
    const auto colour = seriesColour (0);
    const auto range = levelRange (in.assets, FigureCurve::groupDelay, -20.0f, 80.0f);
    constexpr float labelHeight = 18.0f;
    g.setColour (colour.withAlpha ((juce::uint8) 209));

    // an axis that does not reach 0 ms (every delay long) has no line to draw: the label says on which side it lies
    if (! (range.getStart() <= 0.0f && range.getEnd() >= 0.0f))
    {
        // A range of 100 to 400 ms starts above zero, so the reference lies below the axis and the
        // label sits at the bottom of the plot. A range that ends below zero puts it at the top.
        const auto below = range.getStart() > 0.0f;
        const juce::Rectangle<float> label { plot.getX() + 8.0f,
                                             below ? plot.getBottom() - labelHeight - 2.0f : plot.getY() + 2.0f, 220.0f,
                                             labelHeight };
        drawText (g, below ? "Dry reference 0 ms (below the axis)" : "Dry reference 0 ms (above the axis)", label,
                  boldFont (9.0f), juce::Justification::centredLeft);
        return label;
    }

    const auto y = scaleY (0.0f, plot, range.getStart(), range.getEnd());

    g.setColour (colour.withAlpha ((juce::uint8) 148));
    g.drawLine (plot.getX(), y, plot.getRight(), y, 1.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 209));
    g.drawLine (plot.getX(), y, plot.getRight(), y, 1.8f);

    // above the line, or below it where the line runs along the plot's top
    const auto top = y - 20.0f >= plot.getY() ? y - 20.0f : y + 2.0f;
    // With the line on the plot's top edge, y - 20 would leave the plot, so the label moves to y +
    // 2.
    const juce::Rectangle<float> label { plot.getX() + 8.0f, top, 150.0f, labelHeight };
    drawText (g, "Dry reference 0 ms", label, boldFont (9.0f), juce::Justification::centredLeft);
    return label;
}

// Corners count 0 top right, 1 top left, 2 bottom right, 3 bottom left. Three entries make a box
// of 145 by 66 px; with the plot's right edge at 800 its left edge is at 640 in a right-hand
// corner. drawDisplayLegend steps by the same 22 px per entry, so the two values must change
// together.
juce::Rectangle<float> AnalysisCharts::legendBox (juce::Rectangle<float> plot, int entries, int corner) noexcept
{
    constexpr float entryWidth = 145.0f, entryHeight = 22.0f, inset = 12.0f, rightInset = 15.0f;
    const auto height = entryHeight * (float) juce::jmax (0, entries);
    const bool right = corner == 0 || corner == 2;
    const bool top = corner == 0 || corner == 1;
    return { right ? plot.getRight() - rightInset - entryWidth : plot.getX() + rightInset,
             top ? plot.getY() + inset : plot.getBottom() - inset - height, entryWidth, height };
}

int AnalysisCharts::chooseLegendCorner (juce::Rectangle<float> plot, int entries,
                                        const std::vector<std::vector<juce::Point<float>>>& curves,
                                        const std::vector<juce::Rectangle<float>>& avoid)
{
    // A curve's crossing is measured by how much of its length lies inside the box (sampled every 2 px); a
    // rectangle to avoid weighs as much as a curve running right through the box.
    const auto coverage = [&] (juce::Rectangle<float> box)
    {
        // The box is tested with a margin of 4 px, so a curve passing close by counts as well.
        const auto area = box.expanded (4.0f);
        float inside = 0.0f;
        for (const auto& curve : curves)
        {
            // A single point has no length, so it is given a weight of one pixel.
            if (curve.size() == 1 && area.contains (curve.front()))
                inside += 1.0f;
            for (size_t i = 1; i < curve.size(); ++i)
            {
                const juce::Line<float> segment (curve[i - 1], curve[i]);
                // Segments that neither touch the area nor start in it are skipped before the
                // costlier sampling.
                if (! area.intersects (segment) && ! area.contains (segment.getStart()))
                    continue;
                // A segment of 7 px takes ceil(3.5) = 4 steps of 1.75 px, each counted when its
                // starting point is inside. The end point is left to the next segment, so shared
                // vertices are not counted twice. At least one step prevents a division by zero
                // for coinciding points.
                const auto steps = juce::jmax (1, (int) std::ceil (segment.getLength() / 2.0f));
                const auto stepLength = segment.getLength() / (float) steps;
                for (int k = 0; k < steps; ++k)
                    if (area.contains (segment.getPointAlongLineProportionally ((float) k / (float) steps)))
                        inside += stepLength;
            }
        }
        for (const auto& r : avoid)
            if (r.intersects (area))
                inside += area.getWidth();
        return inside;
    };

    // A later corner must be better by more than half a pixel, so ties and rounding differences
    // stay with the earlier one. If all four are free, the legend goes to the top right.
    int best = 0;
    float bestCoverage = std::numeric_limits<float>::max();
    for (int corner = 0; corner < 4; ++corner)
        if (const auto c = coverage (legendBox (plot, entries, corner)); c < bestCoverage - 0.5f)
        {
            best = corner;
            bestCoverage = c;
        }
    return best;
}

// Comes after the curves and labels, whose screen positions it takes to choose its corner. The
// positions select colours and labels; the curves serve for placement alone, so they may include
// empty ones that have no entry.
void AnalysisCharts::drawDisplayLegend (juce::Graphics& g, juce::Rectangle<float> plot,
                                        const std::vector<int>& positions, const std::vector<Polyline>& curves,
                                        const std::vector<juce::Rectangle<float>>& avoid) const
{
    if (positions.empty())
        return;

    const auto count = (int) positions.size();
    const auto box = legendBox (plot, count, chooseLegendCorner (plot, count, curves, avoid));

    // The backing keeps every label readable where a curve runs under the box anyway (no corner was free).
    g.setColour (inks.plotBackground.withAlpha (0.86f));
    g.fillRoundedRectangle (box.expanded (2.0f, 2.0f), 6.0f);
    g.setColour (inks.plotBorder);
    g.drawRoundedRectangle (box.expanded (2.0f, 2.0f), 6.0f, 1.0f);

    auto entry = box.withHeight (22.0f);
    for (auto p : positions)
    {
        g.setColour (seriesColour (p));
        g.fillRect (juce::Rectangle<float> (entry.getX() + 10.0f, entry.getCentreY() - 2.0f, 36.0f, 4.0f));

        g.setColour (inks.ink);
        // The text begins after a 10 px inset, the 36 px swatch and an 8 px gap, which with 10 px
        // on the right leaves 81 of the 145 px.
        const auto text = entry.withTrimmedLeft (10.0f + 36.0f + 8.0f).reduced (0.0f, 4.0f).withTrimmedRight (10.0f);
        drawText (g, in.labels[(size_t) juce::jlimit (0, 2, p)], text, plainFont (10.0f),
                  juce::Justification::centredLeft);

        entry.translate (0.0f, entry.getHeight());
    }
}

// Concentric discs go from the largest to the smallest; in another order the larger ones would
// cover the centre.
void AnalysisCharts::drawPeakMarker (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour) const
{
    const auto circle = [&] (float diameter, juce::Colour c)
    {
        g.setColour (c);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    };

    circle (15.0f, colour.withAlpha (inks.peakHaloAlpha));
    circle (9.0f, colour.withAlpha (inks.peakRingAlpha));
    circle (5.0f, colour);
    circle (2.0f, inks.peakCentre);
}

// Guides are drawn before the peaks, so their labels claim space first. The boxes of all printed
// labels are returned for the legend to avoid.
std::vector<juce::Rectangle<float>> AnalysisCharts::drawHarmonicOverlay (juce::Graphics& g, juce::Rectangle<float> plot,
                                                                         juce::Range<float> levels) const
{
    // A label that would print over one already drawn is left out; its line or marker stays.
    std::vector<juce::Rectangle<float>> placed;

    // One source supplies the guide lines, since three sets would lie almost on top of each other.
    // The second display position is tried first, then the third, then the first, and the first of
    // them with any harmonic peaks is used.
    for (auto p : { 1, 2, 0 })
        if (auto* a = in.assets[(size_t) p]; a != nullptr && ! a->harmonicPeaks.empty())
        {
            drawHarmonicGuides (g, plot, *a, placed);
            break;
        }

    for (int p = 0; p < 3; ++p)
        if (auto* a = in.assets[(size_t) p])
            drawHarmonicPeaks (g, plot, levels, p, *a, placed);
    return placed;
}

void AnalysisCharts::drawHarmonicGuides (juce::Graphics& g, juce::Rectangle<float> plot, const Asset& guide,
                                         std::vector<juce::Rectangle<float>>& placed) const
{
    const auto guideColour = inks.ink;
    int drawn = 0;
    for (const auto& peak : guide.harmonicPeaks)
    {
        // At most 14 lines are drawn. A line counts even when its label is left out; peaks off the
        // harmonic series or outside the view do not.
        if (drawn >= 14)
            break;
        if (! peak.nearHarmonic || ! insideView (peak.expectedHz, view))
            continue;

        const auto x = frequencyToScreenX (peak.expectedHz, plot);
        g.setColour (guideColour.withAlpha (inks.harmonicGuideAlpha));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, plot.getY(), 1.0f, plot.getHeight()));
        const auto text = "H" + juce::String (peak.harmonicNumber);
        // The collision box follows the width of the printed text, not the 36 px area it is
        // centred in, so neighbours exclude each other only when their letters would meet.
        const auto textWidth = boldFont (9.0f).getStringWidthFloat (text) + 4.0f;
        if (const juce::Rectangle<float> inked (x - textWidth / 2.0f, plot.getY() + 8.0f, textWidth, 12.0f);
            isFree (placed, inked))
        {
            placed.push_back (inked);
            g.setColour (guideColour.withAlpha ((juce::uint8) 173));
            drawText (g, text, { x - 18.0f, plot.getY() + 5.0f, 36.0f, 18.0f }, boldFont (9.0f),
                      juce::Justification::centred);
        }
        ++drawn;
    }
}

void AnalysisCharts::drawHarmonicPeaks (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> levels,
                                        int position, const Asset& source,
                                        std::vector<juce::Rectangle<float>>& placed) const
{
    const auto colour = inks.peakMarkers[(size_t) position];
    int labelled = 0;
    for (const auto& peak : source.harmonicPeaks)
    {
        if (! peak.nearHarmonic || ! insideView (peak.frequencyHz, view))
            continue;

        // The marker sits at the measured frequency while the guide line sits at the expected one,
        // so the distance between them shows how far the partial deviates.
        const juce::Point<float> at (frequencyToScreenX (peak.frequencyHz, plot),
                                     scaleY (peak.dB, plot, levels.getStart(), levels.getEnd()));
        drawPeakMarker (g, at, colour);

        if (labelled < 4)
        {
            // Counted before the overlap test, so a label dropped for lack of room still uses up
            // one of the source's four. Markers are drawn for the later peaks too.
            ++labelled;
            // above the peak, or below it when that would leave the plot (and print over the header)
            auto box = juce::Rectangle<float> (at.x + 7.0f, at.y - 18.0f - 13.0f * (float) position, 48.0f, 13.0f);
            if (box.getY() < plot.getY() + 2.0f)
                box.setY (at.y + 6.0f + 13.0f * (float) position);
            if (! isFree (placed, box))
                continue;

            // Boxes are staggered by 13 px per display position: 18, 31 and 44 px above the peak
            // for positions 0, 1 and 2. Sources that peak at the same place can then all be
            // labelled.
            placed.push_back (box);
            g.setColour (inks.peakLabelBody);
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (colour);
            drawText (g, "H" + juce::String (peak.harmonicNumber) + " " + formatFrequencyLabel (peak.frequencyHz),
                      { at.x + 10.0f, box.getY(), 42.0f, 13.0f }, boldFont (9.0f), juce::Justification::centredLeft);
        }
    }
}

void AnalysisCharts::drawFundamentalMarkers (juce::Graphics& g, juce::Rectangle<float> plot, float f0) const
{
    const auto ink = inks.ink;
    // Stops at the twelfth multiple or at 20 kHz, whichever comes first: for 100 Hz it runs from
    // 100 to 1200 Hz. The first line is stronger than the rest.
    for (int i = 1; i <= 12 && (float) i * f0 <= 20000.0f; ++i)
    {
        const auto f = (float) i * f0;
        if (! insideView (f, view))
            continue;

        const auto x = frequencyToScreenX (f, plot);
        g.setColour (ink.withAlpha (i == 1 ? 0.45f : 0.25f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, plot.getY(), 1.0f, plot.getHeight()));
        g.setColour (ink.withAlpha ((juce::uint8) 0xEB));
        drawText (g, i == 1 ? juce::String ("f0") : juce::String (i) + "f",
                  { x - 18.0f, plot.getY() + 6.0f, 36.0f, 18.0f }, plainFont (9.0f), juce::Justification::centred);
    }
}

//==============================================================================
// Spectrogram panels.

std::vector<AnalysisCharts::SpectrogramPanel> AnalysisCharts::collectPanels (const juce::String& labelSuffix) const
{
    // Each source is asked for the image stored under its own display position. A source without a
    // valid one is skipped, and the panel records its position so that colours and labels do not
    // shift when that happens.
    std::vector<SpectrogramPanel> panels;
    for (int p = 0; p < 3; ++p)
        if (auto* a = in.assets[(size_t) p]; a != nullptr && a->spectrograms[(size_t) p].isValid())
            panels.push_back ({ p, a->spectrograms[(size_t) p], a->sampleRate, a->stats.durationSeconds,
                                in.labels[(size_t) p] + labelSuffix });
    return panels;
}

std::vector<juce::Rectangle<float>> AnalysisCharts::stackPanels (juce::Rectangle<float> area, float gap, size_t count)
{
    std::vector<juce::Rectangle<float>> rects;
    if (count == 0)
        return rects;

    const auto n = (float) count;
    const auto gaps = count > 1 ? gap * (n - 1.0f) : 0.0f;
    // An area 300 px high with a gap of 12 holds three panels of (300 - 24) / 3 = 92 px, starting
    // at 0, 104 and 208. An area too low for its gaps gives panels of zero height, not negative
    // ones.
    const auto height = juce::jmax (0.0f, (area.getHeight() - gaps) / n);
    for (size_t i = 0; i < count; ++i)
        rects.push_back ({ area.getX(), area.getY() + (float) i * (height + gap), area.getWidth(), height });
    return rects;
}

// Keeps 7 px free above and below the image unless less than 24 px would remain: a 40 px panel
// keeps 26, a 37 px panel uses its full height. Drawing and zoomAnchor both use this, so the
// pointer reads the frequency that is drawn under it.
juce::Rectangle<float> AnalysisCharts::panelImageArea (juce::Rectangle<float> panel)
{
    const auto inner = panel.withTrimmedTop (7.0f).withTrimmedBottom (7.0f);
    return inner.getHeight() < 24.0f ? panel : inner;
}

bool AnalysisCharts::panelsShareTimeAxis (const std::vector<SpectrogramPanel>& panels)
{
    double longest = 0.0, shortest = std::numeric_limits<double>::max();
    for (const auto& panel : panels)
    {
        longest = juce::jmax (longest, panel.duration);
        shortest = juce::jmin (shortest, juce::jmax (0.0, panel.duration));
    }
    // Compared as a product, so a source without duration needs no division. A single panel, or
    // none, counts as sharing.
    return panels.size() < 2 || shortest * (double) maxSharedAxisRatio >= longest;
}

// Fewer decimals for longer spans: 2.5 s reads "0-2.50 s", 42 s reads "0-42.0 s" and an hour reads
// "0-3600 s". A negative duration is shown as zero.
juce::String AnalysisCharts::panelSpanText (double seconds)
{
    const auto s = juce::jmax (0.0, seconds);
    return "0-"
           + (s < 10.0    ? juce::String (s, 2)
              : s < 100.0 ? juce::String (s, 1)
                          : juce::String (juce::roundToInt (s)))
           + " s";
}

void AnalysisCharts::drawSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, float gap,
                                            const std::vector<SpectrogramPanel>& panels) const
{
    // The panels share one time axis from the left edge, each as wide as its share of the longest; a source
    // far shorter than another (2 s beside an hour) would be a sliver on it, so then each panel spans its own
    // length across the whole width and says which.
    const bool shared = panelsShareTimeAxis (panels);
    double longest = 0.0;
    for (const auto& panel : panels)
        longest = juce::jmax (longest, panel.duration);

    const auto rects = stackPanels (area, gap, panels.size());
    for (size_t i = 0; i < panels.size(); ++i)
    {
        if (shared)
        {
            drawSpectrogramPanel (g, rects[i], panels[i], longest);
            continue;
        }
        // The span is added to a copy, since the caller's panels are constant. Passing the panel's
        // own duration as the longest makes it fill the whole width.
        auto own = panels[i];
        own.label << "  " << panelSpanText (own.duration);
        drawSpectrogramPanel (g, rects[i], own, own.duration);
    }
}

// Gives the pointer's place along the zoomed axis as 0 to 1: from the left for the curve charts,
// from the bottom for the spectrogram. A pointer outside the plot is clamped to the nearer end,
// and a plot too narrow to measure gives the middle.
float AnalysisCharts::zoomAnchor (AnalysisView v, juce::Rectangle<float> plot, juce::Point<float> p) const
{
    const auto across = [&]
    { return plot.getWidth() > 1.0f ? juce::jlimit (0.0f, 1.0f, (p.x - plot.getX()) / plot.getWidth()) : 0.5f; };
    const auto upwards = [&] { return juce::jlimit (0.0f, 1.0f, (plot.getBottom() - p.y) / plot.getHeight()); };

    switch (v)
    {
        case AnalysisView::envelope:
        case AnalysisView::reverbSpace:
        case AnalysisView::dynamics:
        case AnalysisView::spectrum:
        case AnalysisView::groupDelay:
            return across();

        case AnalysisView::spectrogram:
        {
            // The panels are linear in frequency: the frequency under the pointer is read in the panel it is
            // over and given as its place on the log frequency view.
            const auto panels = collectPanels ({});
            // The gap must equal the one paintSpectrogramChart uses, or the pointer would be
            // matched to the wrong panel.
            for (const auto& rect : stackPanels (plot, 12.0f, panels.size()))
            {
                const auto image = panelImageArea (rect);
                if (image.getHeight() > 1.0f && p.y >= rect.getY() && p.y <= rect.getBottom())
                {
                    const auto e = juce::jlimit (0.0f, 1.0f, (image.getBottom() - p.y) / image.getHeight());
                    // In a view from 20 to 20000 Hz, a pointer halfway up the image is at 10010
                    // Hz. Its place on the log axis is log10(500.5) / log10(1000), about 0.90, not
                    // 0.5. The lower limit keeps the logarithm from going negative.
                    const auto hz = juce::jmax (view.minHz, view.minHz + e * (view.maxHz - view.minHz));
                    return juce::jlimit (0.0f, 1.0f,
                                         std::log10 (hz / view.minHz) / std::log10 (view.maxHz / view.minHz));
                }
            }
            // Between two panels, or with no panel at all, the height in the whole plot is used.
            return plot.getHeight() > 1.0f ? upwards() : across();
        }

        case AnalysisView::spatialImage:
        case AnalysisView::layerFitFusion:
        default:
            return plot.getHeight() > 1.0f ? upwards() : across();
    }
}

void AnalysisCharts::drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel,
                                           const SpectrogramPanel& source, double longestDuration) const
{
    const auto colour = seriesColour (source.position);
    g.setColour (inks.spectrogramPanel);
    g.fillRect (panel);

    const auto imageArea = panelImageArea (panel);

    // An unknown sample rate is treated as 48 kHz. The floor of 1 Hz protects the division by this
    // value below.
    const auto nyquist = juce::jmax (1.0, source.sampleRate > 0.0 ? source.sampleRate / 2.0 : 24000.0);

    if (source.image.isValid())
    {
        // Pale themes tint the image with the series colour, the others use the coloured one.
        // Without a LightSpectrogramImages object a pale image is made again on each paint.
        const auto image = inks.paleSpectrograms
                               ? (lightImages != nullptr ? lightImages->get (source.image, colour)
                                                         : makeLightSpectrogramImage (source.image, colour))
                               : (lightImages != nullptr ? lightImages->coloured (source.image) : source.image);
        // On a shared axis, 2 s beside a longest source of 8 s takes a quarter of the width. At
        // least one pixel is drawn, however short the source is.
        const auto proportion = juce::jlimit (0.0, 1.0, source.duration / juce::jmax (longestDuration, 0.001));
        const auto drawnWidth = juce::jmax (1.0, (double) imageArea.getWidth() * proportion);

        const int h = image.getHeight();
        // Row 0 is the highest frequency. With 512 rows and a Nyquist of 24000 Hz, 12000 Hz lies
        // at row 256 and 0 Hz at 512. The zoom thus picks a band of rows, which is stretched over
        // the panel.
        const auto rowOf = [&] (double hz)
        { return (int) std::round (h * (1.0 - juce::jlimit (0.0, 1.0, hz / nyquist))); };
        const int top = juce::jlimit (0, juce::jmax (0, h - 1), rowOf (view.maxHz));
        // At least one row is kept, so a very narrow zoom still has something to draw.
        const int bottom = juce::jmax (top + 1, juce::jmin (h, rowOf (view.minHz)));

        // Limits the changed resampling quality to the image; labels and lines below are drawn in
        // the earlier state.
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (image, (int) imageArea.getX(), (int) imageArea.getY(), (int) drawnWidth,
                     (int) imageArea.getHeight(), 0, top, image.getWidth(), bottom - top);
    }

    const auto labelColour = inks.spectrogramLabels[(size_t) juce::jlimit (0, 2, source.position)];
    const auto labelArea = panel.reduced (8.0f, 5.0f);
    {
        // a backing in the panel's own colour keeps the label legible over a strong spectrogram
        const auto width =
            juce::jmin (labelArea.getWidth(), boldFont (11.0f).getStringWidthFloat (source.label) + 8.0f);
        g.setColour (inks.spectrogramLabelBacking);
        g.fillRoundedRectangle (
            labelArea.withSize (width, juce::jmin (labelArea.getHeight(), 15.0f)).translated (-4.0f, -1.0f), 3.0f);
    }
    g.setColour (labelColour);
    drawText (g, source.label, labelArea, boldFont (11.0f), juce::Justification::topLeft);

    // On the linear frequency axis the low ticks crowd together at the bottom: a label closer than a text line
    // to the one below it is left out (its line stays).
    float lastLabelY = std::numeric_limits<float>::max();
    for (auto f : { 100.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        if ((double) f > nyquist || ! insideView (f, view))
            continue;

        const auto e = juce::jlimit (0.0f, 1.0f, (f - view.minHz) / juce::jmax (view.maxHz - view.minHz, 1.0f));
        const auto y = imageArea.getBottom() - imageArea.getHeight() * e;
        g.setColour (inks.spectrogramLine);
        g.fillRect (juce::Rectangle<float> (imageArea.getX(), (float) (int) y, imageArea.getWidth(), 1.0f));
        // In a 300 px image showing 20 to 20000 Hz, 100 Hz lies 1.2 px and 500 Hz 7.2 px above the
        // bottom, so 500 Hz loses its label. 1000 Hz at 14.7 px is 13.5 px above the last printed
        // label and gets one. This needs the ticks in ascending order.
        if (lastLabelY - y < 11.0f)
            continue;
        lastLabelY = y;
        g.setColour (inks.spectrogramTickLabel);
        drawText (g, formatFrequencyTick (f), { imageArea.getRight() - 38.0f, y - 7.0f, 32.0f, 14.0f },
                  plainFont (9.0f), juce::Justification::centredRight);
    }
}

//==============================================================================
// The six charts.

void AnalysisCharts::paintSpectrumChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    drawPlotBackground (g, plot, juce::CharPointer_UTF8 ("\xe9\xa2\x91\xe7\x8e\x87 (Hz)"),
                        juce::String (juce::CharPointer_UTF8 ("\xe5\xb9\x85\xe5\xba\xa6 ")) + spectrumAxisName());
    // One range serves the level lines, the curves and the harmonic markers, so a peak marker sits
    // on its curve.
    const auto levels = levelRange (in.assets, FigureCurve::spectrum, -90.0f, 0.0f);
    drawFrequencyGrid (g, plot);
    drawLevelLines (g, plot, levels);

    std::vector<int> shown;
    std::vector<Polyline> curves;
    for (int p = 0; p < 3; ++p)
        if (auto* a = in.assets[(size_t) p])
        {
            // The polyline is stored even when the spectrum is empty, but the legend entry depends
            // on there being data.
            curves.push_back (drawSpectrumCurve (g, plot, a->spectrum, levels, seriesColour (p)));
            if (! a->spectrum.empty())
                shown.push_back (p);
        }

    const auto labels = drawHarmonicOverlay (g, plot, levels);

    // A first source without detected peaks whose name contains "100 Hz" gets plain multiples of
    // 100 Hz in place of measured harmonics.
    if (auto* first = in.assets[0]; first != nullptr && first->harmonicPeaks.empty() && first->name.contains ("100 Hz"))
        drawFundamentalMarkers (g, plot, 100.0f);

    drawDisplayLegend (g, plot, shown, curves, labels);
}

void AnalysisCharts::drawTimeChart (juce::Graphics& g, juce::Rectangle<float> plot, FigureCurve curve,
                                    const juce::String& yName, float timeExtent, int onlyPosition) const
{
    drawPlotBackground (g, plot, juce::CharPointer_UTF8 ("\xe6\x97\xb6\xe9\x97\xb4 (s)"), yName);
    const auto window = in.zoom.getTimeZoomRange (timeExtent);
    // Taken over all display sources even when a single position is drawn, so decay charts side by
    // side keep one level scale and can be compared by height. A negative onlyPosition draws every
    // source.
    const auto levels = levelRange (in.assets, curve, -80.0f, 0.0f);
    drawTimeGrid (g, plot, window.getStart(), window.getEnd(), levels);

    std::vector<int> shown;
    std::vector<Polyline> curves;
    for (int p = 0; p < 3; ++p)
        if (auto* a = in.assets[(size_t) p]; a != nullptr && (onlyPosition < 0 || p == onlyPosition))
        {
            const auto& points = figureCurveOf (*a, curve);
            curves.push_back (drawTimeCurve (g, plot, points, window, levels, seriesColour (p)));
            if (! points.empty())
                shown.push_back (p);
        }

    drawDisplayLegend (g, plot, shown, curves);
}

void AnalysisCharts::paintEnvelopeChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    drawTimeChart (g, plot, FigureCurve::peakEnvelope,
                   juce::CharPointer_UTF8 ("\xe5\xb3\xb0\xe5\x80\xbc\xe5\x8c\x85\xe7\xbb\x9c (dB)"),
                   getEnvelopeTimeExtent (in.assets));
}

void AnalysisCharts::paintGroupDelayChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    drawPlotBackground (g, plot, juce::CharPointer_UTF8 ("\xe9\xa2\x91\xe7\x8e\x87 (Hz)"), "Group delay (ms)");
    // Only the group-delay scale is labelled on this chart's value axis: dB lines and labels of the spectrum
    // would print over its millisecond labels.
    drawFrequencyGrid (g, plot);
    drawGroupDelayGrid (g, plot);

    const auto hasCurve = [] (const Asset* a) { return a != nullptr && ! a->groupDelay.empty(); };
    // Two cases end in a message: neither wet position has a curve, or there are curves but none
    // was measured. The first names wets that could be shown instead. One measured source is
    // enough to go on to the curves.
    if (! hasCurve (in.assets[1]) && ! hasCurve (in.assets[2]))
    {
        drawChartMessage (g, plot, groupDelayMessage (in.undisplayedGroupDelayWets));
        return;
    }

    const auto measured = [] (const Asset* a) { return a != nullptr && groupDelayWasMeasured (a->groupDelay); };
    if (! measured (in.assets[1]) && ! measured (in.assets[2]))
    {
        drawChartMessage (g, plot, groupDelayNotMeasuredText);
        return;
    }

    const auto referenceLabel = drawDryReferenceLine (g, plot);
    // Display position 1 is the reference and never has a curve here: the legend lists the curves drawn.
    std::vector<int> shown;
    std::vector<Polyline> curves;
    for (int p = 1; p < 3; ++p)
        if (hasCurve (in.assets[(size_t) p]))
        {
            curves.push_back (drawGroupDelayCurve (g, plot, in.assets[(size_t) p]->groupDelay, seriesColour (p)));
            shown.push_back (p);
        }

    drawDisplayLegend (g, plot, shown, curves, { referenceLabel });
}

void AnalysisCharts::paintSpectrogramChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    // The first display position decides: without its image the chart shows the message, whatever
    // the other two hold.
    if (in.assets[0] == nullptr || ! in.assets[0]->spectrograms[0].isValid())
    {
        drawChartMessage (g, plot, "No spectrogram data.");
        return;
    }

    drawSpectrogramPanels (g, plot, 12.0f, collectPanels ({}));
}

void AnalysisCharts::paintReverbChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (in.assets[0] == nullptr || in.assets[0]->energyDecay.empty())
    {
        drawChartMessage (g, plot, "No reverb or decay data.");
        return;
    }

    const auto panels = collectPanels (" tail");
    // More panels leave less height to the decay chart. With three panels in a plot 400 px high,
    // the decay gets 160 px, its labels 34 px, and the panels the remaining 206 px.
    const auto share = panels.size() == 1 ? 0.48f : panels.size() == 3 ? 0.40f : 0.44f;

    auto rest = plot;
    const auto decay = rest.removeFromTop (plot.getHeight() * share);
    // The decay chart's time labels and axis name sit under it: the panels start below them.
    rest.removeFromTop (juce::jmin (rest.getHeight(), 34.0f));

    // Curves of similar extent go into one chart. Otherwise each gets a chart with its own time
    // axis, so a short tail is not pressed against the left edge.
    if (decayCurvesShareTimeAxis (in.assets))
        drawTimeChart (g, decay, FigureCurve::energyDecay, "EDC / decay (dB)", getReverbTimeExtent (in.assets));
    else
        drawDecayChartsSideBySide (g, decay, decayCurvePositions (in.assets));

    // Below 40 px the panels are left out, as they would be too low to read.
    if (rest.getHeight() >= 40.0f)
        drawSpectrogramPanels (g, rest, 8.0f, panels);
}

std::vector<int> AnalysisCharts::decayCurvePositions (const std::array<const Asset*, 3>& assets)
{
    std::vector<int> positions;
    for (int p = 0; p < 3; ++p)
        if (assets[(size_t) p] != nullptr && ! assets[(size_t) p]->energyDecay.empty())
            positions.push_back (p);
    return positions;
}

bool AnalysisCharts::decayCurvesShareTimeAxis (const std::array<const Asset*, 3>& assets)
{
    float longest = 0.0f, shortest = std::numeric_limits<float>::max();
    for (const auto p : decayCurvePositions (assets))
    {
        // Each source is measured alone, so its extent is capped by its own duration rather than
        // by the longest one. The comparison is thus between tails, not file lengths. With no
        // decay curve at all the loop changes nothing and the axis counts as shared.
        std::array<const Asset*, 3> alone {};
        alone[(size_t) p] = assets[(size_t) p];
        const auto extent = getReverbTimeExtent (alone);
        longest = juce::jmax (longest, extent);
        shortest = juce::jmin (shortest, extent);
    }
    return longest <= shortest * maxSharedAxisRatio;
}

void AnalysisCharts::drawDecayChartsSideBySide (juce::Graphics& g, juce::Rectangle<float> area,
                                                const std::vector<int>& positions) const
{
    // Each chart after the first keeps a margin for its level labels; the value axis is named once, at the left.
    constexpr float gap = 52.0f;
    const auto n = (float) positions.size();
    // Divides by the number of charts, so the list must not be empty. Two charts in 600 px are
    // (600 - 52) / 2 = 274 px wide, and the second begins at 326.
    const auto width = juce::jmax (0.0f, (area.getWidth() - gap * (n - 1.0f)) / n);
    auto x = area.getX();
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const auto p = positions[i];
        std::array<const Asset*, 3> alone {};
        alone[(size_t) p] = in.assets[(size_t) p];
        // The position is passed along with the extent because drawTimeChart walks over all
        // sources and would otherwise put every decay curve in every chart.
        drawTimeChart (g, { x, area.getY(), width, area.getHeight() }, FigureCurve::energyDecay,
                       i == 0 ? juce::String ("EDC / decay (dB)") : juce::String(), getReverbTimeExtent (alone), p);
        x += width + gap;
    }
}

void AnalysisCharts::paintDynamicsChart (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    if (in.assets[0] == nullptr || in.assets[0]->rmsEnvelope.empty())
    {
        drawChartMessage (g, plot, "No dynamics data.");
        return;
    }

    // The time extent comes from the peak envelope, not the RMS curve, so this chart and the
    // envelope chart cover the same time under the same zoom. exportRangeNote relies on the same
    // extent for both.
    drawTimeChart (g, plot, FigureCurve::rmsEnvelope, "RMS response (dB)", getEnvelopeTimeExtent (in.assets));
}

} // namespace veldranix::audio_doctor
