#include "audio_doctor/workspace/MetricsPanel.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

namespace veldranix::audio_doctor
{

namespace
{
    void drawRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r)
    {
        g.setFont (juce::Font (12.0f));
        g.drawText (text, r, juce::Justification::centredLeft, true);
    }
} // namespace

bool MetricsPanel::isTwoLineView (AnalysisView view) noexcept
{
    return view == AnalysisView::groupDelay || view == AnalysisView::reverbSpace || view == AnalysisView::dynamics;
}

juce::String MetricsPanel::sourceLine (const Asset& asset, const juce::String& label)
{
    return sourceMetricText (asset, label);
}

GroupDelayMetrics MetricsPanel::groupDelayMetricsInView (const std::vector<CurvePoint>& curve,
                                                         const FrequencyView& frequencyView,
                                                         const std::vector<CurvePoint>& spectrum)
{
    return computeGroupDelayMetrics (curve, frequencyView.minHz, frequencyView.maxHz, spectrum);
}

juce::String MetricsPanel::reverbLine (const Asset& asset)
{
    const auto& r = asset.reverbSpace;
    if (! r.valid)
        return {};

    return "EDC tail " + formatFixed (r.tailEndSeconds, 2) + " s" + " | " + isoDecayTimesText (r) + " | RT60 est. "
           + formatDecaySeconds (r.rt60Seconds) + " | DRR " + formatBoundedDb (r.drrDb, -60.0, 60.0) + " | early/late "
           + formatBoundedDb (r.earlyLateDb, -60.0, 60.0) + " | corr " + formatFixed (r.stereoCorrelation, 2)
           + " | S/M " + formatBoundedDb (r.sideToMidDb, -60.0, 60.0);
}

juce::String MetricsPanel::detailLine (AnalysisView view, const Asset& asset, const juce::String& label,
                                       const Asset* reference, const FrequencyView& frequencyView)
{
    switch (view)
    {
        case AnalysisView::groupDelay:
            if (isReferenceLabel (label))
                return "GD reference 0.00 ms";
            if (asset.groupDelay.empty())
                return {};
            if (! groupDelayWasMeasured (asset.groupDelay))
                return groupDelayNotMeasuredText;
            return groupDelayMetricsText (groupDelayMetricsInView (asset.groupDelay, frequencyView, asset.spectrum));

        case AnalysisView::reverbSpace:
            return reverbLine (asset);

        case AnalysisView::dynamics:
            return sourceMetricDetailText (&asset, label, metricDetailDynamics, reference);

        case AnalysisView::spectrum:
        case AnalysisView::envelope:
        case AnalysisView::spectrogram:
        case AnalysisView::spatialImage:
        case AnalysisView::layerFitFusion:
        default:
            return {};
    }
}

juce::String MetricsPanel::renderLine (int pluginSlot, int latencySamples, double tailSeconds)
{
    return "Plugin " + pluginSlotLetter (juce::jlimit (0, 2, pluginSlot)) + " latency: " + juce::String (latencySamples)
           + " samples | rendered tail: " + formatFixed (tailSeconds, 2) + " s";
}

juce::String MetricsPanel::parameterSummary (const PluginFigureInfo& info) { return pluginParameterText (info); }

void MetricsPanel::paint (juce::Graphics& g, juce::Rectangle<float>& area, AnalysisView view,
                          const AnalysisChartInputs& inputs, AudioDoctorWorkspaceState& state,
                          const WorkspacePalette& palette)
{
    std::array<PluginFigureInfo, 3> plugins;
    for (int s = 0; s < 3; ++s)
        plugins[(size_t) s] = state.getPluginFigureInfo (s);

    area = area.withTrimmedTop (juce::jmin (8.0f, area.getHeight()))
               .withHeight (juce::jmax (0.0f, area.getHeight() - 16.0f));

    const auto columnWidth = juce::jmin (area.getWidth(), 360.0f);
    const auto gap = juce::jmin (area.getWidth() - columnWidth, 16.0f);
    auto left = area.withWidth (area.getWidth() - columnWidth - gap);
    auto column = area.withTrimmedLeft (area.getWidth() - columnWidth);

    paintSourceBlocks (g, left, view, inputs, palette);
    paintRenderLines (g, left, state, palette);
    paintPluginLegends (g, column, plugins, inputs, palette);

    area = left;
}

void MetricsPanel::paintSourceBlocks (juce::Graphics& g, juce::Rectangle<float>& left, AnalysisView view,
                                      const AnalysisChartInputs& inputs, const WorkspacePalette& palette)
{
    const bool twoLines = isTwoLineView (view);
    const auto blockHeight = twoLines ? 34.0f : 20.0f;
    const auto frequencyView = inputs.zoom.getFrequencyView();

    for (int p = 0; p < 3; ++p)
    {
        const auto block = left.removeFromTop (juce::jmin (blockHeight, left.getHeight()));
        const auto* asset = inputs.assets[(size_t) p];
        if (asset == nullptr)
            continue;

        const auto& label = inputs.labels[(size_t) p];
        g.setColour (palette.seriesColours[(size_t) p]);
        g.fillRect (juce::Rectangle<float> (block.getX(), block.getY() + 4.0f, juce::jmin (block.getWidth(), 8.0f),
                                            juce::jmax (0.0f, block.getHeight() - 8.0f)));

        auto text = block.withTrimmedLeft (juce::jmin (block.getWidth(), 16.0f)).withTrimmedRight (8.0f);
        if (text.getWidth() < 0.0f)
            text.setWidth (0.0f);

        const auto first = twoLines ? text.removeFromTop (juce::jmin (text.getHeight(), 17.0f)) : text;
        g.setColour (palette.metricsText);
        drawRowText (g, sourceLine (*asset, label), first);

        if (twoLines)
            if (const auto second = detailLine (view, *asset, label, inputs.assets[0], frequencyView);
                second.isNotEmpty())
            {
                g.setColour (palette.analysisSourceLine);
                drawRowText (g, second, text);
            }
    }
}

void MetricsPanel::paintRenderLines (juce::Graphics& g, juce::Rectangle<float>& left,
                                     const AudioDoctorWorkspaceState& state, const WorkspacePalette& palette)
{
    for (int s = 0; s < 3; ++s)
    {
        if (! state.rendered[(size_t) s])
            continue;

        const auto row = left.removeFromTop (juce::jmin (18.0f, left.getHeight()));
        g.setColour (palette.analysisSourceLine);
        drawRowText (g, renderLine (s, state.renderLatencySamples[(size_t) s], state.renderTailSeconds[(size_t) s]),
                     row);
    }
}

void MetricsPanel::paintPluginLegends (juce::Graphics& g, juce::Rectangle<float>& column,
                                       const std::array<PluginFigureInfo, 3>& plugins,
                                       const AnalysisChartInputs& inputs, const WorkspacePalette& palette)
{
    for (int s = 0; s < 3; ++s)
    {
        auto row = column.removeFromTop (juce::jmin (16.0f, column.getHeight()));
        const auto& info = plugins[(size_t) s];
        if (! info.loaded)
            continue;

        // the colour of the slot's WET where a position shows it; a WET that is not shown has no curve, so its
        // swatch is an empty outline rather than the colour of some other source
        const juce::Rectangle<float> swatch (row.getX(), row.getY() + 3.5f, juce::jmin (row.getWidth(), 8.0f),
                                             juce::jmax (0.0f, row.getHeight() - 7.0f));
        if (const auto position = displayPositionOfPlugin (inputs.assets, inputs.slots, s); position >= 0)
        {
            g.setColour (palette.seriesColours[(size_t) position]);
            g.fillRect (swatch);
        }
        else
        {
            g.setColour (palette.analysisSourceLine);
            g.drawRect (swatch, 1.0f);
        }
        row.removeFromLeft (juce::jmin (row.getWidth(), 8.0f));

        // the label takes the width it needs (at least 82 px) so that it is never cut
        const auto label = "Plugin " + pluginSlotLetter ((int) s) + " params";
        row.removeFromLeft (juce::jmin (row.getWidth(), 6.0f));
        const auto labelWidth = juce::jmax (82.0f, juce::Font (12.0f).getStringWidthFloat (label) + 8.0f);
        g.setColour (palette.metricsText);
        drawRowText (g, label, row.removeFromLeft (juce::jmin (row.getWidth(), labelWidth)));
        g.setColour (palette.analysisSourceLine);
        drawRowText (g, parameterSummary (info), row);
    }
}

} // namespace veldranix::audio_doctor
