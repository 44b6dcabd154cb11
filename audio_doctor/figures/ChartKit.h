#pragma once

#include "audio_doctor/figures/ChartKitColours.h"
#include "audio_doctor/figures/FigureCurve.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** The shared parts of every figure line chart: panel, title, plot area, grid, axis names,
    tick labels, curves and the harmonic guides and markers of spectrum charts. Colours come
    from the figure palette of the current thread's style flags and the caller's dark flag. */

/** The plot area inside a chart area: 104 units in from the left, 52 from the top, 28 from the
    right and 56 from the bottom (36 and 30 for a compact chart), sizes floored at 0. */
juce::Rectangle<float> chartPlotArea (juce::Rectangle<float> chartArea) noexcept;

/** The least height of a chart's plot in layout units: a curve and three value ticks read there. */
constexpr float chartLeastPlotHeight = 120.0f;

/** The least height of a chart: its least plot height and the insets above and below the plot, those of a compact
    chart when `compact`. */
float chartLeastHeight (bool compact) noexcept;

/** While one exists with `compact` true, the charts drawn on the calling thread are compact: for print, where a chart
    gives way to the measurement rows below it, its title row is 32 units high (the title set at 26, about 10 pt) and
    its horizontal axis takes the row of its tick labels only: a time axis has no name (its tick labels carry the
    unit; what the name says beyond the unit, "from file start", stands on the title row right of the title) and a
    frequency axis's name stands in that row left of the plot. Scopes nest; the newest one counts. */
class ScopedCompactCharts
{
public:
    explicit ScopedCompactCharts (bool compact) noexcept;
    ~ScopedCompactCharts();

    ScopedCompactCharts (const ScopedCompactCharts&) = delete;
    ScopedCompactCharts& operator= (const ScopedCompactCharts&) = delete;

private:
    bool previous;
};

/** True while the charts drawn on the calling thread are compact (see ScopedCompactCharts). */
bool chartsAreCompact() noexcept;

/** The frequencies of the log-frequency axis ticks, 20 Hz to 20 kHz. */
constexpr float chartFrequencyTicks[] = { 20.0f,   50.0f,   100.0f,  200.0f,   500.0f,
                                          1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };

/** Log frequency axis 20 Hz..20 kHz (frequencies clamped to it). */
float frequencyToPlotX (float hz, juce::Rectangle<float> plot) noexcept;

/** Log frequency axis minHz..maxHz (frequencies clamped to it); the left edge when the range is empty. */
float frequencyToPlotX (float hz, juce::Rectangle<float> plot, float minHz, float maxHz) noexcept;

/** Linear time axis 0..max(maxTimeSeconds, 0.001). */
float timeToPlotX (float seconds, juce::Rectangle<float> plot, float maxTimeSeconds) noexcept;

/** Linear time axis t0..t1 (not clamped); the left edge when t1 <= t0. */
float timeToPlotX (float seconds, juce::Rectangle<float> plot, float t0, float t1) noexcept;

/** Linear value axis, yMin at the bottom; values clamped to the range. */
float valueToPlotY (float value, juce::Rectangle<float> plot, float yMin, float yMax) noexcept;

/** Panel, title (bold 34), plot fill, six frame grid lines, axes and axis names. The plot area
    is chartPlotArea (area); a `labelBand` keeps that height at the plot's top for labels, and the value axis
    (yMax at its top) takes the rest of the plot (valuePlotArea). */
void drawChartFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                     const juce::String& xName, const juce::String& yName, const FigureLook& look, bool logFrequency,
                     float maxTimeSeconds, float yMin, float yMax, float labelBand = 0.0f);

/** The part of a chart's plot area the value axis spans below a band of labels `labelBand` high. */
juce::Rectangle<float> valuePlotArea (juce::Rectangle<float> chartArea, float labelBand) noexcept;

/** The title of a chart panel (bold 34) on its top row; a title too long for the row is set smaller, down to the
    printable size for print and to 24 on screen, before it is cut. */
void drawChartTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const FigureLook& look);

/** Grid lines and tick labels of both axes. */
void drawChartAxes (juce::Graphics& g, juce::Rectangle<float> plot, const FigureLook& look, bool logFrequency,
                    float maxTimeSeconds, float yMin, float yMax);

/** One curve as a stroked path (mitred joints, butt ends); nothing for an empty curve. */
void drawCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& curve,
                juce::Colour colour, bool logFrequency, float maxTimeSeconds, float yMin, float yMax, float thickness);

/** Strokes a polyline of plot points (mitred joints, butt ends) in the colour; nothing for no points. Long lines
    are stroked in overlapping pieces, which keeps the rasteriser fast and every joint mitred. */
void strokePolyline (juce::Graphics& g, const std::vector<juce::Point<float>>& vertices, juce::Colour colour,
                     float thickness);

/** The largest x of that curve over the non-null display sources, at least 0.001. */
float maxCurveTime (const FigureSnapshot& snapshot, FigureCurve curve) noexcept;

/** A message centred in the plot when no display source has a group-delay curve (a group delay is measured from a
    render against its dry reference), so an empty chart says why it is empty; nothing otherwise. */
void drawMissingGroupDelayMessage (juce::Graphics& g, juce::Rectangle<float> plot, const FigureSnapshot& snapshot,
                                   const FigureLook& look);

/** Height (in layout units) of the row of harmonic guide tags along a plot's top. */
constexpr float harmonicTagRowHeight = 44.0f;

/** The value range raised (to the next ten, or five) so that every harmonic marker of the display sources lies
    inside the plot, below the row of guide tags. */
juce::Range<float> withHarmonicMarkerHeadroom (const FigureSnapshot& snapshot, juce::Range<float> range,
                                               float plotHeight) noexcept;

/** The value range with its top raised (to the next ten, or five) so that a value `highest` lies at least
    reservedHeight below the plot's top (at most half the plot). */
juce::Range<float> withTopHeadroom (juce::Range<float> range, float highest, float reservedHeight,
                                    float plotHeight) noexcept;

/** Harmonic guide lines (at most 14) of one guide source, then the markers of all three sources, then the guide
    tags and the marker labels, placed clear of every marker and of each other. */
void drawHarmonicGuides (juce::Graphics& g, juce::Rectangle<float> plot, const FigureSnapshot& snapshot,
                         const FigureLook& look, float yMin, float yMax);

/** The harmonic peak markers of one display source (index 0..2); labels for the first six. */
void drawHarmonicMarkers (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax,
                          const FigureLook& look, const Asset& source, int sourceIndex);

/** The distance of labelled value ticks: a 1, 2, 2.5 or 5 step of ten that leaves at most six intervals and
    at least 30 units between labels, or a smaller one that gives at least three labels 20 units apart where the
    first gives fewer; 0 for an empty range or plot. */
float valueTickStep (float yMin, float yMax, float plotHeight) noexcept;

/** The value range of a chart of the curve: the default range widened to hold every display source's curve
    (rounded to tens, or fives for ranges under 50), the top first and the bottom at most half a range further. */
juce::Range<float> chartValueRange (const FigureSnapshot& snapshot, FigureCurve curve, float yMin, float yMax) noexcept;

/** The value range of a group-delay chart whose measured delays run from low to high: yMin..yMax when they lie
    inside it, else a range of at least that span around them with a margin, rounded out to a tick. */
juce::Range<float> groupDelayValueRange (float low, float high, float yMin, float yMax) noexcept;

/** Tick label of a value-axis tick: whole values without decimals ("0", "-18"), others with the decimals they
    need, at most two ("2.5"); never "-0". */
juce::String formatValueTick (float value);

/** The name of a spectrum chart's value axis: dB, with what a full-scale (0 dBFS) sine reads on it. */
juce::String spectrumAxisName();

/** The distance of time ticks: a 1, 2 or 5 step of ten that leaves at most maxIntervals intervals over
    0..maxTimeSeconds (0.5 s for 2 s); at least 0.001. */
float timeTickStep (float maxTimeSeconds, int maxIntervals) noexcept;

/** The times of the ticks of a time axis 0..maxTimeSeconds: 0 and every multiple of timeTickStep up to the end. */
std::vector<float> timeTicks (float maxTimeSeconds, int maxIntervals);

/** Tick label of a time-axis tick at a multiple of step: as many decimals as the step has, then "s"
    ("0.5s", "12s"). */
juce::String formatTimeTick (float seconds, float step);

} // namespace veldranix::audio_doctor
