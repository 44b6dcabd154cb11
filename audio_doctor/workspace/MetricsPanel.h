#pragma once

#include "audio_doctor/engine/AnalysisView.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/figures/PluginFigureInfo.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "audio_doctor/workspace/state/AnalysisChartInputs.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veldranix::audio_doctor
{

class AudioDoctorWorkspaceState;

/** The measured values under the workspace's charts: one block per display position in its series colour
    (a second, view-specific line in the Group Delay, Reverb / Space and Dynamics views), one line per rendered
    plug-in slot, and on the right the changed parameters of each loaded plug-in. The line texts are pure
    functions built with the same formatters the figures and the job runner use, so the numbers read the same
    everywhere. Message thread only. */
class MetricsPanel
{
public:
    /** Group Delay, Reverb / Space and Dynamics show two lines per source. */
    static bool isTwoLineView (AnalysisView view) noexcept;

    /** "DRY A | 48000 Hz | 2 ch | 2.00 s | peak -6.0 dB | rms -9.0 dB | crest 3.0 dB". */
    static juce::String sourceLine (const Asset& asset, const juce::String& label);

    /** The second line of a source in a two-line view; empty when there is none. `reference` is the asset of
        display position 1 (the dynamics line compares against it). */
    static juce::String detailLine (AnalysisView view, const Asset& asset, const juce::String& label,
                                    const Asset* reference, const FrequencyView& frequencyView);

    /** The group-delay summary of the curve over the frequency view, gated by the spectrum. */
    static GroupDelayMetrics groupDelayMetricsInView (const std::vector<CurvePoint>& curve,
                                                      const FrequencyView& frequencyView,
                                                      const std::vector<CurvePoint>& spectrum);

    /** "EDC tail 1.20 s | T20 1.35 s | T30 n/a | RT60 est. 1.35 s | DRR 3.1 dB | early/late 2.0 dB | corr
        0.85 | S/M -12.0 dB"; empty when the reverb metrics are not valid. */
    static juce::String reverbLine (const Asset& asset);

    /** "Plugin A latency: 64 samples | rendered tail: 1.50 s". */
    static juce::String renderLine (int pluginSlot, int latencySamples, double tailSeconds);

    /** The changed parameters of a plug-in slot: "default/no changed parameter", or up to eight entries
        joined by " | " and " | +N" for the rest. */
    static juce::String parameterSummary (const PluginFigureInfo& info);

    /** Draws the panel into the rectangle, which is consumed from the top as rows are taken. Refreshes the
        plug-ins' changed-parameter lists first. Series and texts take the palette's inks. */
    static void paint (juce::Graphics& g, juce::Rectangle<float>& area, AnalysisView view,
                       const AnalysisChartInputs& inputs, AudioDoctorWorkspaceState& state,
                       const WorkspacePalette& palette);

    /** One row per loaded plug-in slot, taken from the top of the column: a swatch in the colour of the slot's
        WET where a display position shows it, else an empty outline, the label and the changed parameters. */
    static void paintPluginLegends (juce::Graphics& g, juce::Rectangle<float>& column,
                                    const std::array<PluginFigureInfo, 3>& plugins, const AnalysisChartInputs& inputs,
                                    const WorkspacePalette& palette);

private:
    // The parts of paint: each takes its rows from the top of its rectangle.
    static void paintSourceBlocks (juce::Graphics& g, juce::Rectangle<float>& left, AnalysisView view,
                                   const AnalysisChartInputs& inputs, const WorkspacePalette& palette);
    static void paintRenderLines (juce::Graphics& g, juce::Rectangle<float>& left,
                                  const AudioDoctorWorkspaceState& state, const WorkspacePalette& palette);
};

} // namespace veldranix::audio_doctor
