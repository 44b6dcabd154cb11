#pragma once

#include "audio_doctor/engine/AnalysisView.h"

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** Where the header path of the analysis area draws: the two-line header, the chart rectangle, the plot the
    chart draws into (its axis labels sit in the margins around it) and the metrics panel. Pure geometry; the
    painter and the mouse handling read the same rectangles, so the pointer maps onto the plot that is drawn. */
struct AnalysisAreaLayout
{
    juce::Rectangle<float> header, chart, plot, metrics;

    /** `metricsNeeded`: the height the metrics panel needs for every line of its rows. The panel takes its view's
        usual height, or more where its rows need it, as long as the chart keeps chartLeastHeight. */
    static AnalysisAreaLayout compute (juce::Rectangle<float> area, AnalysisView view, float metricsNeeded = 0.0f);

    static constexpr float chartLeastHeight = 150.0f;
};

} // namespace veldranix::audio_doctor
