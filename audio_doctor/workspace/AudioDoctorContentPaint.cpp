// The painting of the Audio Doctor workspace: the window body, its panels and the analysis area.

#include "audio_doctor/workspace/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/LightTheme.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "style/FontFallback.h"

namespace veldranix::audio_doctor
{

void AudioDoctorContent::paint (juce::Graphics& g)
{
    lightThemeActive = state.isLightTheme();
    storeThemeProperty();
    const bool light = lightThemeActive;

    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (juce::Colour (light ? 0xFFF1F3F6u : 0xFF07080Bu));
    g.fillRoundedRectangle (bounds.reduced (0.5f), 24.0f);

    drawCornerArcs (g, { 5.5f, 5.5f, (float) getWidth() - 11.0f, (float) getHeight() - 11.0f }, light);

    g.setColour (juce::Colour (light ? 0x1F1B2430u : 0x1AE7EEF7u));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 24.0f, 1.1f);

    if (g.clipRegionIntersects (layout.topPanel))
        drawWorkspacePanel (g, layout.topPanel.toFloat(), 0.24f);
    if (g.clipRegionIntersects (layout.statusPanel))
        drawWorkspacePanel (g, layout.statusPanel.toFloat(), 0.18f);
    if (! layout.analysisPanel.isEmpty() && g.clipRegionIntersects (layout.analysisPanel))
        drawWorkspacePanel (g, layout.analysisPanel.toFloat(), 0.30f);

    if (! layout.analysisArea.isEmpty() && g.clipRegionIntersects (layout.analysisArea))
        paintAnalysisArea (g, layout.analysisArea.toFloat());
}

void AudioDoctorContent::drawWorkspacePanel (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    const bool light = lightThemeActive;

    g.setColour (light ? juce::Colour (0x299AA5B4u) : juce::Colours::black.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 18.0f);

    const auto bodyAlpha = (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, alpha));
    g.setColour (light ? juce::Colours::white.withAlpha ((juce::uint8) 0xE0)
                       : juce::Colour (0xFF0B1017u).withAlpha (bodyAlpha));
    g.fillRoundedRectangle (r, 18.0f);

    g.setColour (juce::Colour (light ? 0x1F1B2430u : 0x1FF6EEE3u));
    g.drawRoundedRectangle (r.reduced (0.5f), 18.0f, 1.0f);
}

void AudioDoctorContent::drawCornerArcs (juce::Graphics& g, juce::Rectangle<float> r, bool light)
{
    const auto centre = r.getBottomRight().translated (-2.0f, -2.0f);
    const float radii[] = { 30.0f, 21.0f, 12.0f };
    const float thicknesses[] = { 2.2f, 2.0f, 1.8f };

    g.setColour (juce::Colour (light ? 0x80667085u : 0x94E7EEF7u));
    for (size_t i = 0; i < 3; ++i)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radii[i], radii[i], 0.0f, juce::MathConstants<float>::pi,
                           juce::MathConstants<float>::pi * 1.5f, true);
        g.strokePath (
            arc, juce::PathStrokeType (thicknesses[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
void AudioDoctorContent::paintAnalysisArea (juce::Graphics& g, juce::Rectangle<float> area)
{
    const bool light = lightThemeActive;

    if (state.drawsFigureInAnalysisArea())
    {
        const int width = juce::jmax (900, juce::roundToInt (2.0f * area.getWidth()));
        const int height = juce::jmax (520, juce::roundToInt (2.0f * area.getHeight()));

        auto snapshot = state.buildFigureSnapshot();
        const auto image = figureCache.get (snapshot, state.getSourceAssets(), width, height, light);

        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    const auto view = state.getView();
    const auto parts = AnalysisAreaLayout::compute (area, view);
    paintAnalysisHeader (g, parts.header);

    if (! state.anySourceLoaded())
    {
        g.setColour (juce::Colour (light ? 0xFF6A7078u : 0x9EF3EEE4u));
        g.setFont (juce::Font (18.0f));
        g.drawText ("Audio Doctor", parts.chart, juce::Justification::centred, true);
        return;
    }

    const auto inputs = AnalysisChartInputs::fromState (state, viewZoom, light);
    AnalysisCharts (inputs, &lightSpectrograms).paintChart (g, view, parts.plot);

    auto metrics = parts.metrics;
    MetricsPanel::paint (g, metrics, view, inputs, state);
}

void AudioDoctorContent::paintAnalysisHeader (juce::Graphics& g, juce::Rectangle<float> header)
{
    const bool light = lightThemeActive;

    const auto titleArea = header.withHeight (juce::jmin (28.0f, header.getHeight()));
    const auto title = AudioDoctorWorkspaceState::analysisTitle (state.viewId);
    g.setColour (juce::Colour (light ? 0xFF161A21u : 0xFFF3EEE4u));
    g.setFont (fontWithCjkFallback (juce::Font (20.0f, juce::Font::bold), title));
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    const auto lineArea = header.withTrimmedTop (titleArea.getHeight());
    const auto line = state.analysisSourceLine();
    g.setColour (juce::Colour (light ? 0xFF4F5865u : 0xD6EAF0F8u));
    g.setFont (fontWithCjkFallback (juce::Font (13.0f), line));
    g.drawText (line, lineArea, juce::Justification::centredLeft, true);
}

} // namespace veldranix::audio_doctor
