/*
 * Splits the analysis area from top to bottom into header, chart and metrics panel. The panel
 * height is settled before the chart, which takes what is left, and the plot is cut out of the
 * chart last.
 */
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"

namespace veldranix::audio_doctor
{

AnalysisAreaLayout AnalysisAreaLayout::compute (juce::Rectangle<float> area, AnalysisView view, float metricsNeeded)
{
    AnalysisAreaLayout layout;
    layout.header = area.withHeight (juce::jmin (56.0f, area.getHeight()));
    const auto remaining = area.getHeight() - layout.header.getHeight();

    // The view's usual panel height. It is the lower limit of the clamp below, so a smaller
    // metricsNeeded, such as the default 0, does not shrink the panel.
    const float metricsMax = view == AnalysisView::reverbSpace                                      ? 108.0f
                             : view == AnalysisView::spectrogram                                    ? 72.0f
                             : (view == AnalysisView::groupDelay || view == AnalysisView::dynamics) ? 126.0f
                                                                                                    : 104.0f;
    const float inset = (view == AnalysisView::reverbSpace || view == AnalysisView::spectrogram) ? 6.0f : 12.0f;
    // In a short area jmax keeps the upper limit from falling under the lower one, which jlimit
    // requires. At height 600 in the group delay view 544 remain and the limits are 126 and 370,
    // so a need of 200 gives 200 and leaves the chart 320.
    const auto metricsMost = juce::jmax (metricsMax, remaining - 2.0f * inset - chartLeastHeight);
    const auto metricsHeight = juce::jmin (remaining, juce::jlimit (metricsMax, metricsMost, metricsNeeded));

    layout.chart = { area.getX(), layout.header.getBottom() + inset, area.getWidth(),
                     juce::jmax (0.0f, remaining - metricsHeight - 2.0f * inset) };
    layout.metrics = area.withTrimmedTop (area.getHeight() - metricsHeight);

    auto plot = layout.chart;
    plot.removeFromLeft (juce::jmin (62.0f, plot.getWidth()));
    plot.removeFromRight (juce::jmin (14.0f, plot.getWidth()));
    plot.removeFromBottom (juce::jmin (30.0f, plot.getHeight()));
    plot.removeFromTop (juce::jmin (4.0f, plot.getHeight()));
    // With too little left between the margins, the plot gives them up and takes the chart less 8
    // on each side.
    if (plot.getWidth() < 120.0f || plot.getHeight() < 90.0f)
        plot = { layout.chart.getX() + 8.0f, layout.chart.getY() + 8.0f,
                 juce::jmax (0.0f, layout.chart.getWidth() - 16.0f),
                 juce::jmax (0.0f, layout.chart.getHeight() - 16.0f) };
    layout.plot = plot;
    return layout;
}

} // namespace veldranix::audio_doctor
