#pragma once

#include "audio_doctor/engine/AnalysisView.h"
#include "audio_doctor/figures/FigureCurve.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "audio_doctor/workspace/state/AnalysisChartInputs.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

class LightSpectrogramImages;

/** The six charts the workspace draws itself (Spectrum, Envelope, Group Delay, Spectrogram A/B/C, Reverb /
    Space and Dynamics) into the plot rectangle of the analysis area: the three display sources over each other
    in their series colours, on the workspace's zoomable frequency view and visible time window, in the
    palette of the inputs' theme. Axis mapping and curve stroking come from the figures' chart kit; the
    margins, the inks (the palette's chart entries) and 9 to 13 px text are the workspace's own. Message
    thread only. */
class AnalysisCharts
{
public:
    /** The inputs are copied; `lightImages` (may be null) keeps the light-theme spectrogram remaps between
        paints and must outlive this object. */
    explicit AnalysisCharts (const AnalysisChartInputs& inputs, LightSpectrogramImages* lightImages = nullptr);

    /** The chart of a view: Envelope, Group Delay, Spectrogram, Reverb and Dynamics to their painters, every
        other id to the spectrum chart. */
    void paintChart (juce::Graphics& g, AnalysisView view, juce::Rectangle<float> plot) const;

    void paintSpectrumChart (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintEnvelopeChart (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintGroupDelayChart (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintSpectrogramChart (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintReverbChart (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintDynamicsChart (juce::Graphics& g, juce::Rectangle<float> plot) const;

    //==============================================================================
    /** x of a frequency on the log axis of the frequency view (clamped to the view). */
    float frequencyToScreenX (float hz, juce::Rectangle<float> plot) const noexcept;

    /** The tick frequencies of the frequency grid that lie inside the view, and their labels. */
    static std::vector<float> frequencyGridTicks (const FrequencyView& view);
    static juce::String frequencyGridLabel (float hz);

    /** The time labels of a time grid over [t0, t1]: six divisions beyond 4 s, else four; one decimal beyond
        2 s, else two; empty when t1 <= t0. */
    static juce::StringArray timeGridLabels (float t0, float t1);

    /** The end of the time axis of the Envelope and Dynamics charts, of the Reverb chart, and the longest
        display source (at least 0.001 s). */
    static float getEnvelopeTimeExtent (const std::array<const Asset*, 3>& assets);
    static float getReverbTimeExtent (const std::array<const Asset*, 3>& assets);
    static float getLongestDisplayDuration (const std::array<const Asset*, 3>& assets);

    /** Spectrogram panels share one time axis (each as wide as its share of the longest) while the longest is
        at most this many times the shortest; beyond it each panel spans its own length across the whole width. */
    static constexpr float maxSharedAxisRatio = maxSharedTimeAxisRatio;

    /** The display positions whose decay curves the Reverb chart draws, and whether they share one time axis: while
        the longest of their time extents (getReverbTimeExtent of each alone) is at most maxSharedAxisRatio times the
        shortest; beyond it each curve is drawn beside the others on a chart of its own length. */
    static std::vector<int> decayCurvePositions (const std::array<const Asset*, 3>& assets);
    static bool decayCurvesShareTimeAxis (const std::array<const Asset*, 3>& assets);

    /** The time span a panel of its own axis names after its label: "0-2.00 s", "0-45.5 s", "0-3600 s". */
    static juce::String panelSpanText (double seconds);

    /** Where the pointer is on the axis the view zooms, as a fraction 0..1 of it (clamped): across the time
        window of the Envelope, Reverb and Dynamics charts, across the log frequency view of the Spectrum and
        Group Delay charts, up it in the other views; in the Spectrogram chart the frequency is read on the
        panel under the pointer. `plot` is the rectangle the view is drawn into. */
    float zoomAnchor (AnalysisView view, juce::Rectangle<float> plot, juce::Point<float> position) const;

    /** What an exported figure of the view leaves out of what the chart shows on screen: the figures always span
        20 Hz to 20 kHz and the whole length, so a zoomed chart gets a note that says so, for example "The
        exported figures show 20.0 Hz-20.0 kHz, not the zoom on screen (200 Hz-2.00 kHz)."; empty when the chart
        shows its whole range. Views drawn as figures on screen (2.5D, spatial, layer fit) show what is
        exported: figureOnScreen gives an empty note. */
    juce::String exportRangeNote (AnalysisView view, bool figureOnScreen) const;

    /** Fills the rectangle in the message body (dark in either theme) and centres the message in it, on up to
        three lines. */
    void drawChartMessage (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text) const;

    /** The Group Delay chart's message when no display position 2 or 3 has a group-delay curve: which WET is
        ready to be shown and how, when one is, else how to get one. */
    static juce::String groupDelayMessage (const juce::StringArray& undisplayedWets);

    /** Where the legend of `entries` entries goes in a plot: its box at one of the plot's corners (0 top right,
        1 top left, 2 bottom right, 3 bottom left). */
    static juce::Rectangle<float> legendBox (juce::Rectangle<float> plot, int entries, int corner) noexcept;

    /** The corner (as legendBox numbers them) whose legend box the curves and the rectangles to avoid cross
        least; the earlier corner on a tie, so an empty plot keeps its legend at the top right. */
    static int chooseLegendCorner (juce::Rectangle<float> plot, int entries,
                                   const std::vector<std::vector<juce::Point<float>>>& curves,
                                   const std::vector<juce::Rectangle<float>>& avoid);

private:
    struct SpectrogramPanel
    {
        int position;
        juce::Image image;
        double sampleRate;
        double duration;
        juce::String label;
    };

    /** The palette's series colour of display position 0..2. */
    juce::Colour seriesColour (int position) const noexcept;

    void drawPlotBackground (juce::Graphics& g, juce::Rectangle<float> plot, const juce::String& xName,
                             const juce::String& yName) const;
    void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void drawTimeGrid (juce::Graphics& g, juce::Rectangle<float> plot, float t0, float t1,
                       juce::Range<float> levels) const;
    void drawGroupDelayGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void drawLevelLines (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> range) const;
    /** The curve drawers return the screen points they stroked, for the legend to keep clear of. */
    using Polyline = std::vector<juce::Point<float>>;
    Polyline drawSpectrumCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                                juce::Range<float> levels, juce::Colour colour) const;
    Polyline drawGroupDelayCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                                  juce::Colour colour) const;
    Polyline drawTimeCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                            juce::Range<float> window, juce::Range<float> levels, juce::Colour colour) const;
    /** Plot background, time grid, the curve of every display source (or only that of `onlyPosition`) over the
        visible time window of a chart of that length, and the legend. */
    void drawTimeChart (juce::Graphics& g, juce::Rectangle<float> plot, FigureCurve curve, const juce::String& yName,
                        float timeExtent, int onlyPosition = -1) const;
    /** The decay curves side by side, each on a chart of its own length (for lengths too far apart to share one). */
    void drawDecayChartsSideBySide (juce::Graphics& g, juce::Rectangle<float> area,
                                    const std::vector<int>& positions) const;
    /** The 0 ms line of the reference and its label; returns the label's box. */
    juce::Rectangle<float> drawDryReferenceLine (juce::Graphics& g, juce::Rectangle<float> plot) const;
    /** One entry per display position that has a curve in the chart (`positions`, in order), on a backing of
        the plot's colour, at the corner the curves and the `avoid` rectangles cross least (chooseLegendCorner):
        no curve runs through a label. */
    void drawDisplayLegend (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<int>& positions,
                            const std::vector<Polyline>& curves,
                            const std::vector<juce::Rectangle<float>>& avoid = {}) const;
    /** The harmonic guides of the first display source with harmonic peaks (positions 2, 3, 1 in that order),
        then the harmonic peak markers of every display source; a label that would print over one already
        drawn is left out. */
    std::vector<juce::Rectangle<float>> drawHarmonicOverlay (juce::Graphics& g, juce::Rectangle<float> plot,
                                                             juce::Range<float> levels) const;
    void drawHarmonicGuides (juce::Graphics& g, juce::Rectangle<float> plot, const Asset& guide,
                             std::vector<juce::Rectangle<float>>& placed) const;
    void drawHarmonicPeaks (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> levels, int position,
                            const Asset& source, std::vector<juce::Rectangle<float>>& placed) const;
    void drawPeakMarker (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour) const;
    void drawFundamentalMarkers (juce::Graphics& g, juce::Rectangle<float> plot, float f0) const;
    static std::vector<juce::Rectangle<float>> stackPanels (juce::Rectangle<float> area, float gap, size_t count);
    static juce::Rectangle<float> panelImageArea (juce::Rectangle<float> panel);
    std::vector<SpectrogramPanel> collectPanels (const juce::String& labelSuffix) const;
    /** True when the panels are drawn on one time axis (see maxSharedAxisRatio). */
    static bool panelsShareTimeAxis (const std::vector<SpectrogramPanel>& panels);
    void drawSpectrogramPanels (juce::Graphics& g, juce::Rectangle<float> area, float gap,
                                const std::vector<SpectrogramPanel>& panels) const;
    void drawSpectrogramPanel (juce::Graphics& g, juce::Rectangle<float> panel, const SpectrogramPanel& source,
                               double longestDuration) const;

    AnalysisChartInputs in;
    FrequencyView view;
    const WorkspacePalette& palette;
    const WorkspacePalette::Chart& inks;
    LightSpectrogramImages* lightImages;
};

} // namespace veldranix::audio_doctor
