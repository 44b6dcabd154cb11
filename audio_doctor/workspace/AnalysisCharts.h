#pragma once

#include "audio_doctor/engine/AnalysisView.h"
#include "audio_doctor/figures/FigureCurve.h"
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

    /** Where the pointer is on the axis the view zooms, as a fraction 0..1 of it (clamped): across the time
        window of the Envelope, Reverb and Dynamics charts, across the log frequency view of the Spectrum and
        Group Delay charts, up it in the other views; in the Spectrogram chart the frequency is read on the
        panel under the pointer. `plot` is the rectangle the view is drawn into. */
    float zoomAnchor (AnalysisView view, juce::Rectangle<float> plot, juce::Point<float> position) const;

    /** Fills the rectangle in the message body (dark in either theme) and centres the message in it. */
    void drawChartMessage (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text) const;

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
    void drawSpectrumCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                            juce::Range<float> levels, juce::Colour colour) const;
    void drawGroupDelayCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                              juce::Colour colour) const;
    void drawTimeCurve (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<CurvePoint>& points,
                        juce::Range<float> window, juce::Range<float> levels, juce::Colour colour) const;
    /** Plot background, time grid, the curve of every display source over the visible time window of a chart
        of that length, and the legend. */
    void drawTimeChart (juce::Graphics& g, juce::Rectangle<float> plot, FigureCurve curve, const juce::String& yName,
                        float timeExtent) const;
    void drawDryReferenceLine (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void drawDisplayLegend (juce::Graphics& g, juce::Rectangle<float> plot) const;
    /** The harmonic guides of the first display source with harmonic peaks (positions 2, 3, 1 in that order),
        then the harmonic peak markers of every display source; a label that would print over one already
        drawn is left out. */
    void drawHarmonicOverlay (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> levels) const;
    void drawHarmonicGuides (juce::Graphics& g, juce::Rectangle<float> plot, const Asset& guide,
                             std::vector<juce::Rectangle<float>>& placed) const;
    void drawHarmonicPeaks (juce::Graphics& g, juce::Rectangle<float> plot, juce::Range<float> levels, int position,
                            const Asset& source, std::vector<juce::Rectangle<float>>& placed) const;
    void drawPeakMarker (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour) const;
    void drawFundamentalMarkers (juce::Graphics& g, juce::Rectangle<float> plot, float f0) const;
    static std::vector<juce::Rectangle<float>> stackPanels (juce::Rectangle<float> area, float gap, size_t count);
    static juce::Rectangle<float> panelImageArea (juce::Rectangle<float> panel);
    std::vector<SpectrogramPanel> collectPanels (const juce::String& labelSuffix) const;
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
