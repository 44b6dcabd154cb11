#pragma once

#include "audio_doctor/engine/AnalysisView.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/figures/PluginFigureInfo.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "audio_doctor/workspace/state/AnalysisChartInputs.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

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

    /** The texts of the panel's rows for a view, made once (a group-delay line measures its curve). Refreshes the
        plug-ins' changed-parameter lists first. Series and texts take the palette's inks. */
    MetricsPanel (AnalysisView view, const AnalysisChartInputs& inputs, AudioDoctorWorkspaceState& state,
                  const WorkspacePalette& palette);

    /** One line of text as the panel lays it out: the text, the box it is drawn in and the width it needs. */
    struct Line
    {
        juce::String text;
        juce::Rectangle<float> box;
        float width = 0.0f;
    };

    /** The lines the panel drew, and whether every row had room for all of its lines. */
    struct Drawn
    {
        std::vector<Line> lines;
        bool everyLineShown = true;
    };

    /** The height the panel needs in an area `width` wide to show every row whole: each row's texts broken between
        their items onto the lines they need (as the figures' metric strips break theirs), never inside an item. */
    float neededHeight (float width) const;

    /** Draws the panel into the area: the source rows and the render lines on the left, the plug-ins' changed
        parameters in a column on the right. A row given fewer lines than it needs sets the rest of its items on its
        last line, cut. */
    Drawn paint (juce::Graphics& g, juce::Rectangle<float> area) const;

    /** One row per plug-in slot, taken from the top of the column (a slot that is not loaded leaves its line
        empty): a swatch in the colour of the slot's WET where a display position shows it, else an empty outline,
        the label and the changed parameters, on as many lines as they need. */
    static void paintPluginLegends (juce::Graphics& g, juce::Rectangle<float>& column,
                                    const std::array<PluginFigureInfo, 3>& plugins, const AnalysisChartInputs& inputs,
                                    const WorkspacePalette& palette);

    /** One row of the panel: a source, a render line or a plug-in's legend. */
    struct Row
    {
        enum class Kind
        {
            source,
            render,
            legend
        };

        Kind kind = Kind::source;
        juce::String first, second; // a source's line and detail line; a render line; a legend's label and parameters
        juce::Colour firstColour, secondColour;
        std::optional<juce::Colour> swatch; // a swatch in this colour
        bool outlinedSwatch = false;        // an empty outline, not filled
        bool present = true;                // an empty display position or slot keeps its lines empty
    };

private:
    struct Layout;
    Layout layOut (juce::Rectangle<float> area) const;
    static bool fitsOnOneLine (const std::vector<Row>& rows, float width);
    static float placeRows (const std::vector<Row>& rows, juce::Rectangle<float>& area, bool twoLines, Layout& layout);
    static void draw (juce::Graphics& g, const Layout& layout);
    static Row legendRow (const PluginFigureInfo& info, int slot, const AnalysisChartInputs& inputs,
                          const WorkspacePalette& palette);

    std::vector<Row> left, right;
    bool twoLines = false;
};

} // namespace veldranix::audio_doctor
