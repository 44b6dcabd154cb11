// The painting of the Audio Doctor workspace: the window body, its panels and the analysis area.

#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/FontFallback.h"

#include <cmath>

namespace veldranix::audio_doctor
{

// Paints the workspace from the back forward and skips panels outside the clip region. The
// analysis area takes one of two paths: charts are drawn directly, while figures are looked up in
// figureCache and, on a miss, requested from figureDrawing. A finished figure returns through the
// onDrawn callback, which caches it and asks for another paint. Painting also records what it
// showed in metricsShown and figureShown, and keeps metricsNeededHeight for the pointer code.
void AudioDoctorContent::paint (juce::Graphics& g)
{
    const auto& palette = themePalette();
    WorkspacePalette::show (palette);
    storeThemeProperty();

    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (palette.windowBody);
    g.fillRoundedRectangle (bounds.reduced (0.5f), 24.0f);

    drawCornerArcs (g, { 5.5f, 5.5f, (float) getWidth() - 11.0f, (float) getHeight() - 11.0f }, palette);

    g.setColour (palette.windowOutline);
    g.drawRoundedRectangle (bounds.reduced (1.0f), 24.0f, 1.1f);

    if (g.clipRegionIntersects (layout.topPanel))
        drawWorkspacePanel (g, layout.topPanel.toFloat(), 0.24f, palette);
    if (g.clipRegionIntersects (layout.statusPanel))
        drawWorkspacePanel (g, layout.statusPanel.toFloat(), 0.18f, palette);
    if (! layout.analysisPanel.isEmpty() && g.clipRegionIntersects (layout.analysisPanel))
        drawWorkspacePanel (g, layout.analysisPanel.toFloat(), 0.30f, palette);

    if (! layout.analysisArea.isEmpty() && g.clipRegionIntersects (layout.analysisArea))
        paintAnalysisArea (g, layout.analysisArea.toFloat());
}

void AudioDoctorContent::drawWorkspacePanel (juce::Graphics& g, juce::Rectangle<float> r, float alpha,
                                             const WorkspacePalette& palette)
{
    // The shadow is the same shape two pixels lower and goes first, so that the body lies over it.
    // The outline comes last, inset by half its width to stay inside r.
    g.setColour (palette.panelShadow);
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 18.0f);

    g.setColour (palette.panelBodyAt (alpha));
    g.fillRoundedRectangle (r, 18.0f);

    g.setColour (palette.panelOutline);
    g.drawRoundedRectangle (r.reduced (0.5f), 18.0f, 1.0f);
}

void AudioDoctorContent::drawCornerArcs (juce::Graphics& g, juce::Rectangle<float> r, const WorkspacePalette& palette)
{
    // All three arcs share this centre. In a window of 800 x 600, r ends at (794.5, 594.5), which
    // puts the centre at (792.5, 592.5).
    const auto centre = r.getBottomRight().translated (-2.0f, -2.0f);
    const float radii[] = { 30.0f, 21.0f, 12.0f };
    const float thicknesses[] = { 2.2f, 2.0f, 1.8f };

    g.setColour (palette.cornerArcs);
    for (size_t i = 0; i < 3; ++i)
    {
        juce::Path arc;
        // JUCE measures these angles clockwise from twelve o'clock, so the arc runs from six to
        // nine. Each radius gets a fresh path, so no line joins one arc to the next.
        arc.addCentredArc (centre.x, centre.y, radii[i], radii[i], 0.0f, juce::MathConstants<float>::pi,
                           juce::MathConstants<float>::pi * 1.5f, true);
        g.strokePath (
            arc, juce::PathStrokeType (thicknesses[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
void AudioDoctorContent::paintAnalysisArea (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (state.drawsFigureInAnalysisArea())
    {
        // No metrics are drawn beside a figure, so what an earlier chart view showed must be
        // cleared.
        metricsShown = {};
        paintFigure (g, area);
        return;
    }

    // a chart view draws as it paints: a figure still being drawn for an earlier view is not needed any more
    figureDrawing.drop();
    figureShown = FigureShown::none;
    const auto view = state.getView();

    if (! state.anySourceLoaded())
    {
        const auto parts = AnalysisAreaLayout::compute (area, view);
        paintAnalysisHeader (g, parts.header);
        g.setColour (themePalette().placeholderText);
        g.setFont (juce::Font (18.0f));
        g.drawText ("Audio Doctor", parts.chart, juce::Justification::centred, true);
        metricsShown = {};
        return;
    }

    // the metrics panel takes the height its rows need, and the chart (and the pointer's plot) what is left
    const auto inputs = AnalysisChartInputs::fromState (state, viewZoom);
    const MetricsPanel metrics (view, inputs, state, themePalette());
    // The height must be known before the layout is computed, because it decides how much is left
    // for the plot. It is kept in a member so that getChartPlotArea computes the same split
    // between paints.
    metricsNeededHeight = metrics.neededHeight (area.getWidth());
    const auto parts = AnalysisAreaLayout::compute (area, view, metricsNeededHeight);
    paintAnalysisHeader (g, parts.header);
    AnalysisCharts (inputs, &lightSpectrograms).paintChart (g, view, parts.plot);
    metricsShown = metrics.paint (g, parts.metrics);
}

void AudioDoctorContent::paintFigure (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Figures are drawn at twice the area's size, with a minimum: an area of 600 x 300 gives 1200
    // x 600, and one of 400 x 200 gives 900 x 520. The image is then stretched to the area.
    const int width = juce::jmax (900, juce::roundToInt (2.0f * area.getWidth()));
    const int height = juce::jmax (520, juce::roundToInt (2.0f * area.getHeight()));

    auto snapshot = state.buildFigureSnapshot();
    const auto fingerprint = AnalysisFigureCache::sourcesFingerprint (state.getSourceAssets());
    const auto theme = state.getTheme();
    // The key stands for this exact image; the family is shared by the same figure at other
    // playhead times and serves the fallback lookup below.
    const auto key = AnalysisFigureCache::viewStateKey (snapshot, fingerprint, width, height, theme);
    const auto family = AnalysisFigureCache::figureFamilyKey (snapshot, fingerprint, width, height, theme);
    // Copied now, because the snapshot is moved into the drawing job while the time is still
    // needed afterwards.
    const auto timeSeconds = snapshot.timePositionSeconds;
    auto image = figureCache.find (key);

    // A figure not kept yet is drawn on the worker; one drawn quickly shows at once, a slow one when it is done.
    const bool cancelled = ! image.isValid() && figureDrawing.wasCancelled (key);
    // A paint must not ask again for a drawing that was cancelled or is under way, or every
    // repaint would start it anew.
    if (! image.isValid() && ! cancelled && ! figureDrawing.isDrawing (key))
    {
        // onDrawn delivers only a key and an image, so the cache is told the family and time
        // before the drawing can finish.
        figureCache.describe (key, family, timeSeconds);
        const auto started = figureDrawing.request (
            key, figureCache.drawingOf (std::move (snapshot), fingerprint, width, height, theme, sharedState), family,
            playback.isPlaying());
        // The image may arrive through onDrawn during the short wait below. The flag keeps that
        // callback from asking for a repaint, since this paint fetches the image itself. It is
        // restored when the scope ends.
        const juce::ScopedValueSetter<bool> painting (paintingFigure, true);
        if (started && figureDrawing.finishWithin (key, figureWaitMs))
            image = figureCache.find (key);
    }

    figureShown = FigureShown::figure;
    if (! image.isValid() && ! cancelled)
    {
        // The same figure at another time of the playhead shows until this time is drawn.
        const auto earlier = figureCache.findEarlier (family);
        if (earlier.image.isValid())
        {
            figureShown = FigureShown::earlierTime;
            paintFigureImage (g, area, earlier.image);
            // Half of the last digit the note shows: 1.200 against 1.203 s gets no note, while
            // 1.20 against 1.25 s does.
            if (std::abs (earlier.timeSeconds - timeSeconds) >= 0.005f)
                paintEarlierTimeNote (g, area, earlier.timeSeconds, timeSeconds);
            return;
        }
    }

    // Reached without an image in two cases: the drawing was cancelled, which skips the
    // earlier-time lookup, or that lookup found nothing.
    if (! image.isValid())
    {
        figureShown = FigureShown::placeholder;
        paintFigurePlaceholder (g, area, cancelled);
        return;
    }

    paintFigureImage (g, area, image);
}

void AudioDoctorContent::paintFigureImage (juce::Graphics& g, juce::Rectangle<float> area, const juce::Image& image)
{
    juce::Graphics::ScopedSaveState saved (g);
    // drawImage uses the context's current opacity, so a translucent colour set earlier would fade
    // the figure. The saved state puts the old value back.
    g.setOpacity (1.0f);
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

void AudioDoctorContent::paintEarlierTimeNote (juce::Graphics& g, juce::Rectangle<float> area, float shownSeconds,
                                               float playheadSeconds)
{
    // Says which time the figure shows while the playhead has moved on and its own time is being drawn.
    const auto& palette = themePalette();
    const auto text =
        "Figure at " + juce::String (shownSeconds, 2) + " s, drawing " + juce::String (playheadSeconds, 2) + " s ...";
    const juce::Font font (13.0f);
    const auto textWidth = (float) font.getStringWidth (text) + 16.0f;
    // Sits 10 pixels in from the right edge: with the area ending at 700 and text 200 wide, the
    // box is 216 wide and starts at 474.
    const auto box = juce::Rectangle<float> (area.getRight() - textWidth - 10.0f, area.getY() + 8.0f, textWidth, 22.0f);
    g.setColour (palette.windowBody.withAlpha (0.82f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (palette.analysisSourceLine);
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, false);
}

void AudioDoctorContent::paintFigurePlaceholder (juce::Graphics& g, juce::Rectangle<float> area, bool cancelled)
{
    const auto& palette = themePalette();
    const auto title = figureDisplayTitle (state.getViewToken()); // as the figure's own title names it
    const auto line = cancelled ? juce::String ("Drawing cancelled. Choose the view again to draw it.")
                                : "Drawing the figure ... "
                                      + juce::String (juce::roundToInt (100.0f * figureDrawing.getProgress())) + " %";

    // The centred band of 56 is split in two: removeFromTop takes 28 for the title and leaves the
    // lower 28 in middle for the second line.
    auto middle = area.withSizeKeepingCentre (area.getWidth(), 56.0f);
    g.setColour (palette.analysisTitle);
    g.setFont (fontWithCjkFallback (juce::Font (20.0f, juce::Font::bold), title));
    g.drawText (title, middle.removeFromTop (28.0f), juce::Justification::centred, true);
    g.setColour (palette.analysisSourceLine);
    g.setFont (fontWithCjkFallback (juce::Font (14.0f), line));
    g.drawText (line, middle, juce::Justification::centred, true);
}

void AudioDoctorContent::wireFigureDrawing()
{
    figureDrawing.onDrawn = [this] (juce::uint64 key, const juce::Image& image)
    {
        // An invalid image is not cached, so a later lookup can't take it for a finished figure.
        if (image.isValid())
            figureCache.store (key, image);
        if (! paintingFigure)
            repaint (getFigureRepaintArea());
    };

    // Told inside a paint too: the progress row follows after it, and only when it is to show or go.
    figureDrawing.onStateChanged = [this]
    {
        // The posted call may run after the component is deleted, hence the SafePointer in place
        // of a plain this.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this)]
            {
            if (safeThis != nullptr
                && safeThis->workProgress.isVisible() != (safeThis->isWorking() || safeThis->isDrawingFigure()))
                safeThis->workStateChanged();
        });
    };

    // The drawing job shares the workspace state, so it has to stop reading before the renderer
    // changes the sources.
    renderer.beforeSourcesChange = [this] { figureDrawing.stopReading(); };
}

void AudioDoctorContent::paintAnalysisHeader (juce::Graphics& g, juce::Rectangle<float> header)
{
    const auto& palette = themePalette();

    // The title is served first: a header 40 high leaves 12 for the source line, and one of 28 or
    // less leaves nothing.
    const auto titleArea = header.withHeight (juce::jmin (28.0f, header.getHeight()));
    const auto title = AudioDoctorWorkspaceState::analysisTitle (state.viewId);
    g.setColour (palette.analysisTitle);
    g.setFont (fontWithCjkFallback (juce::Font (20.0f, juce::Font::bold), title));
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    const auto lineArea = header.withTrimmedTop (titleArea.getHeight());
    const auto line = state.analysisSourceLine();
    g.setColour (palette.analysisSourceLine);
    g.setFont (fontWithCjkFallback (juce::Font (13.0f), line));
    g.drawText (line, lineArea, juce::Justification::centredLeft, true);
}

} // namespace veldranix::audio_doctor
