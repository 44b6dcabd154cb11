#pragma once

#include "audio_doctor/engine/GroupDelayMetrics.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** Metric detail modes of the source metric strips. */
enum MetricDetailMode : int
{
    metricDetailNone = 0,
    metricDetailGroupDelay = 1,
    metricDetailDynamics = 2
};

/** Number of loaded plug-in slots and of non-null display sources of a snapshot. */
int countLoadedPlugins (const FigureSnapshot& snapshot) noexcept;
int countDisplaySources (const FigureSnapshot& snapshot) noexcept;

/** Row heights of the strips: a source line, a source with its detail line, a plug-in legend row (with its gap). */
constexpr float sourceRowHeight = 38.0f;
constexpr float detailedSourceRowHeight = 60.0f;
constexpr float pluginLegendRowHeight = 40.0f;

/** The height of a source row with its detail line: detailedSourceRowHeight, or 44 for print, where both lines
    are set at the printable size and need no more (each line in 22, a usual leading for type of that size). */
float detailedRowHeight (bool print) noexcept;

/** The height the strip's rows need: the taller of the plug-in legend and the source rows, plus 14. */
float metricStripRowsHeight (const FigureSnapshot& snapshot, float sourceRowHeight) noexcept;

/** max(loaded slots x 108, sources x (66 detailed, else 38)) + 14, clamped to [138, 238]
    when detailed and to [98, 190] otherwise. */
float metricStripHeight (const FigureSnapshot& snapshot, bool detailed, bool print = false) noexcept;

/** For print: the height of a strip `width` wide with each row across the width, its items wrapped onto the lines
    they need (never broken inside an item), and the plug-in legend on one line below: every line when they take no
    more than roomForStrip, else the lines that room holds (a row given fewer than it needs sets its remaining items
    on its last line); `fallback` when the room does not hold a line a row and the legend's (a strip of that height
    keeps its rows beside the legend). The strips draw the full-width layout whenever their height holds a line a
    row and the legend's. `reverb` for the reverb strip. */
float printMetricStripHeight (const FigureSnapshot& snapshot, float width, float roomForStrip, int detailMode,
                              bool reverb, float fallback);

/** For print: the strip below a chart, in an area `width` wide whose chart and strip share `room`. */
struct PrintStripLayout
{
    float height = 0.0f;       // see printMetricStripHeight
    bool compactChart = false; // the chart gives way to the strip (see ScopedCompactCharts)
};

/** For print: the strip's height and whether its chart gives way to it: a compact chart only where the chart at its
    usual least height (chartLeastHeight) would leave the strip too little room for every line. */
PrintStripLayout printStripLayout (const FigureSnapshot& snapshot, float width, float room, int detailMode, bool reverb,
                                   float fallback);

/** On screen: the height of a strip `width` wide whose rows do not fit beside the plug-in legend (each of their lines
    on one line, set no smaller than four fifths of its size): the height of its rows across the width, their items
    wrapped onto the lines they need, and the legend on a line below them, within [usual, most]. `usual` where the
    rows fit beside the legend. The strips draw that layout wherever the rows do not fit beside the legend, set smaller
    in steps down to two thirds where their height holds fewer lines. */
float screenMetricStripHeight (const FigureSnapshot& snapshot, float width, float usual, float most, int detailMode,
                               bool reverb);

/** For print: the height of one line of a strip (the printable type with a little leading). */
float printLinePitch() noexcept;

/** For print: the widths of the loaded slots' entries on a legend line `width` wide, in slot order: where every entry
    fits whole with its long label, that; else, with the short labels, each entry's list from its first item, one more
    item to each in turn while one fits, so the line shows as many parameters as it holds; what is left over spread
    evenly. Even shares where the line does not hold an item of each. */
std::vector<float> pluginLegendLineShares (const FigureSnapshot& snapshot, float width);

/** For print: the plug-in legend on one line, each loaded slot its share of it (pluginLegendLineShares). */
void drawPluginLegendLine (juce::Graphics& g, juce::Rectangle<float> line, const FigureSnapshot& snapshot,
                           const FigureLook& look);

/** One row per display source (level statistics and the detail line) and the plug-in legend. */
void drawSourceMetricStrip (juce::Graphics& g, juce::Rectangle<float> strip, const FigureSnapshot& snapshot,
                            const FigureLook& look, int detailMode);

/** One row per display source with its reverb metrics, and the plug-in legend. */
void drawReverbMetricStrip (juce::Graphics& g, juce::Rectangle<float> strip, const FigureSnapshot& snapshot,
                            const FigureLook& look);

/** One row per loaded plug-in slot (A, B, C) with its changed parameters. */
void drawPluginLegend (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                       const FigureLook& look);

/** The display position (0..2) whose source is the WET of the plug-in slot (0..2), or -1 when none shows it. */
int displayPositionOfPlugin (const FigureSnapshot& snapshot, int pluginSlot) noexcept;

/** The same for display positions given as their assets (null: nothing shown) and source slots. */
int displayPositionOfPlugin (const std::array<const Asset*, 3>& assets, const std::array<int, 3>& slots,
                             int pluginSlot) noexcept;

/** True when the label marks the reference (dry) source: it starts with "dry" in any case. */
bool isReferenceLabel (const juce::String& label);

/** First line of a source row: label, rate, channels, duration, peak, RMS and crest. */
juce::String sourceMetricText (const Asset& asset, const juce::String& label);

/** Second line of a source row for a detail mode (empty for mode 0 or no asset). */
juce::String sourceMetricDetailText (const Asset* asset, const juce::String& label, int detailMode,
                                     const Asset* reference);

/** A group-delay curve of more than one point whose points all lie within this span (ms) of each other is flat: it
    has no peak. A hundredth
    of a millisecond is half a sample at 48 kHz and the finest step the rows print. */
inline constexpr float groupDelayFlatSpanMs = 0.01f;

/** "GD avg ... | abs avg ... | peak ... at ... | reliable ...-... | L/M/H ... / ... / ... | span ...", or the
    sentence that says the gate left no point when the metrics are not valid. A flat curve (see
    groupDelayFlatSpanMs) reads "peak n/a (flat)": no frequency stands out. */
juce::String groupDelayMetricsText (const GroupDelayMetrics& metrics);

/** First line of a reverb row. */
juce::String reverbMetricText (const Asset& asset, const juce::String& label);

/** "T20 <time> | T30 <time>" as ISO 3382 reads them, each "n/a (<why>)" where its fit was not trusted, or
    "T20/T30 n/a (<why>)" when both were not for the same reason. */
juce::String isoDecayTimesText (const ReverbSpaceMetrics& r);

/** Second line of a reverb row; empty when the reverb metrics are not valid. */
juce::String reverbMetricDetailText (const Asset& asset);

/** The parameter text of one legend row. */
juce::String pluginParameterText (const PluginFigureInfo& info);

/** The reference the apparent attenuation of a figure's sources is measured against: the source at the first position
    when another source is shown beside it, else none. */
const Asset* attenuationReference (const FigureSnapshot& snapshot) noexcept;

/** "apparent attenuation max ... | mean delta ... | max lift ..."; empty when either asset is
    missing or the summary is not valid. */
juce::String apparentAttenuationSummaryText (const Asset* reference, const Asset* target);

} // namespace veldranix::audio_doctor
