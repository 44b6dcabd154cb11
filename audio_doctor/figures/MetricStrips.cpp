#include "audio_doctor/figures/MetricStrips.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/engine/GroupDelayMetrics.h"

#include <cmath>
#include <optional>
#include <vector>

namespace veldranix::audio_doctor
{

int countLoadedPlugins (const FigureSnapshot& snapshot) noexcept
{
    int n = 0;

    for (const auto& p : snapshot.pluginInfo)
        if (p.loaded)
            ++n;

    return n;
}

int countDisplaySources (const FigureSnapshot& snapshot) noexcept
{
    int n = 0;

    for (auto* a : snapshot.displayAssets)
        if (a != nullptr)
            ++n;

    return n;
}

float metricStripRowsHeight (const FigureSnapshot& snapshot, float sourceRowHeight) noexcept
{
    return juce::jmax ((float) countLoadedPlugins (snapshot) * pluginLegendRowHeight,
                       (float) countDisplaySources (snapshot) * sourceRowHeight)
           + 14.0f;
}

float detailedRowHeight (bool print) noexcept { return print ? 44.0f : detailedSourceRowHeight; }

float metricStripHeight (const FigureSnapshot& snapshot, bool detailed, bool print) noexcept
{
    const auto rows = metricStripRowsHeight (snapshot, detailed ? detailedRowHeight (print) : sourceRowHeight);
    return detailed ? juce::jlimit (138.0f, 238.0f, rows) : juce::jlimit (98.0f, 190.0f, rows);
}

int displayPositionOfPlugin (const FigureSnapshot& snapshot, int pluginSlot) noexcept
{
    return displayPositionOfPlugin (snapshot.displayAssets, snapshot.displaySlots, pluginSlot);
}

int displayPositionOfPlugin (const std::array<const Asset*, 3>& assets, const std::array<int, 3>& slots,
                             int pluginSlot) noexcept
{
    if (pluginSlot < pluginA || pluginSlot > pluginC)
        return -1;

    for (int i = 0; i < 3; ++i)
        if (assets[(size_t) i] != nullptr && slots[(size_t) i] == wetSlotOf ((PluginSlot) pluginSlot))
            return i;

    return -1;
}

bool isReferenceLabel (const juce::String& label) { return label.startsWithIgnoreCase ("dry"); }

juce::String sourceMetricText (const Asset& asset, const juce::String& label)
{
    const auto& s = asset.stats;
    return label + " | " + formatGeneral (s.sampleRate) + " Hz | " + juce::String (s.channels) + " ch | "
           + formatFixed (s.durationSeconds, 2) + " s | peak " + formatFixed (s.peakDb, 1) + " dB | rms "
           + formatFixed (s.rmsDb, 1) + " dB | crest " + formatFixed (s.crestDb, 1) + " dB";
}

const Asset* attenuationReference (const FigureSnapshot& snapshot) noexcept
{
    // the source at the first position, when another source is shown beside it
    const auto& assets = snapshot.displayAssets;
    return assets[1] != nullptr || assets[2] != nullptr ? assets[0] : nullptr;
}

juce::String apparentAttenuationSummaryText (const Asset* reference, const Asset* target)
{
    // a source not analysed has no envelope to compare
    if (reference == nullptr || target == nullptr || reference->rmsEnvelope.empty() || target->rmsEnvelope.empty())
        return {};

    const auto s = summariseApparentAttenuation (*reference, *target);

    // no point where either is silent: a ratio against silence is no attenuation
    if (! s.valid)
        return "apparent attenuation n/a (" + juce::String (s.reason) + ")";

    // where no point lies below (above) the reference there is no reduction (lift), not one of 0 dB
    const auto reduction = s.maxReductionDb > 0.0f ? "apparent attenuation max " + formatFixed (s.maxReductionDb, 1)
                                                         + " dB at " + formatFixed (s.peakReductionSeconds, 2) + " s"
                                                   : juce::String ("no apparent attenuation");
    const auto lift =
        s.maxExpansionDb > 0.0f ? "max lift " + formatFixed (s.maxExpansionDb, 1) + " dB" : juce::String ("no lift");
    return reduction + " | mean delta " + (s.meanDeltaDb > 0.0f ? "+" : "") + formatFixed (s.meanDeltaDb, 1) + " dB | "
           + lift;
}

juce::String groupDelayMetricsText (const GroupDelayMetrics& m)
{
    if (! m.valid)
        return "GD metrics unavailable: selected band is below the spectrum reliability gate";

    // a band the gate left without points has no mean: "n/a", not the 0 the data keeps; the span is that of the
    // points, so an empty band takes no part in it
    const auto bandMean = [] (int points, float ms)
    { return points > 0 ? formatMilliseconds (ms) : juce::String ("n/a"); };

    // a curve that is flat (a gain, a pure delay: its points all within a hundredth of a millisecond of each other)
    // has no peak, and no frequency it stands at: which point's noise is largest says nothing about the plug-in
    const auto flat = m.pointCount > 1 && m.maxMs - m.minMs < groupDelayFlatSpanMs;
    const auto peak = flat                 ? juce::String ("n/a (flat)")
                      : m.peakAbsMs > 0.0f ? formatMilliseconds (m.peakAbsMs) + " at " + formatFrequency (m.peakHz)
                                           : juce::String ("n/a");

    return "GD avg " + formatMilliseconds (m.meanMs) + " | abs avg " + formatMilliseconds (m.meanAbsMs) + " | peak "
           + peak + " | reliable " + formatFrequency (m.minHz) + "-" + formatFrequency (m.maxHz) + " | L/M/H "
           + bandMean (m.lowPoints, m.lowMeanMs) + " / " + bandMean (m.midPoints, m.midMeanMs) + " / "
           + bandMean (m.highPoints, m.highMeanMs) + " | span " + formatMilliseconds (m.maxMs - m.minMs);
}

juce::String sourceMetricDetailText (const Asset* asset, const juce::String& label, int detailMode,
                                     const Asset* reference)
{
    if (asset == nullptr)
        return {};

    const auto isReference = isReferenceLabel (label);

    if (detailMode == metricDetailGroupDelay)
    {
        if (isReference)
            return "GD reference 0.00 ms";

        // a source without a curve (no render against a reference) has nothing the gate could have removed
        if (asset->groupDelay.empty())
            return "GD n/a: no group-delay curve for this source";

        if (! groupDelayWasMeasured (asset->groupDelay))
            return groupDelayNotMeasuredText;

        return groupDelayMetricsText (computeGroupDelayMetrics (asset->groupDelay, 20.0f, 20000.0f, asset->spectrum));
    }

    if (detailMode == metricDetailDynamics)
    {
        const auto& d = asset->dynamics;

        if (! d.valid)
            return {};

        auto text = "RMS P10/P50/P90 " + formatFixed (d.rmsP10Db, 1) + " / " + formatFixed (d.rmsP50Db, 1) + " / "
                    + formatFixed (d.rmsP90Db, 1) + " dB" + " | range " + formatFixed (d.rmsRangeDb, 1) + " dB"
                    + " | transient/sustain "
                    + (d.sustainSilent ? "n/a (" + juce::String (d.transientToSustainReason) + ")"
                                       : formatFixed (d.transientToSustainDb, 1) + " dB");

        if (! isReference)
        {
            // the first position is the reference of the others and is not measured against itself; a source with
            // no reference (alone in the figure) says so
            if (reference == asset)
                return text;

            if (reference == nullptr)
                return text + " | apparent attenuation n/a: no reference source";

            const auto attenuation = apparentAttenuationSummaryText (reference, asset);

            if (attenuation.isNotEmpty())
                text << " | " << attenuation;
        }

        return text;
    }

    return {};
}

juce::String reverbMetricText (const Asset& asset, const juce::String& label)
{
    const auto& s = asset.stats;
    return label + " | " + formatGeneral (s.sampleRate) + " Hz | " + formatFixed (s.durationSeconds, 2) + " s | peak "
           + formatFixed (s.peakDb, 1) + " dB | rms " + formatFixed (s.rmsDb, 1) + " dB | crest "
           + formatFixed (s.crestDb, 1) + " dB";
}

juce::String isoDecayTimesText (const ReverbSpaceMetrics& r)
{
    const auto one = [] (const char* name, float seconds, DecayFitProblem problem)
    {
        return juce::String (name) + " "
               + (problem == DecayFitProblem::none ? formatDecaySeconds (seconds)
                                                   : "n/a (" + juce::String (decayFitProblemText (problem)) + ")");
    };

    const juce::String reason20 (decayFitProblemText (r.rt20Problem));
    if (r.rt20Problem != DecayFitProblem::none && reason20 == decayFitProblemText (r.rt30Problem))
        return "T20/T30 n/a (" + reason20 + ")";

    return one ("T20", isoT20Seconds (r), r.rt20Problem) + " | " + one ("T30", isoT30Seconds (r), r.rt30Problem);
}

juce::String reverbMetricDetailText (const Asset& asset)
{
    const auto& r = asset.reverbSpace;

    if (! r.valid)
        return {};

    // an estimate names the time it comes from; without one there is no estimate, and the row says only "n/a"
    const juce::String derivedFrom (rt60EstimatedFrom (r));
    const auto estimate =
        derivedFrom.isEmpty() ? juce::String ("n/a") : formatDecaySeconds (r.rt60Seconds) + " from " + derivedFrom;

    // T20 and T30 as ISO 3382 reads them (extrapolated to 60 dB), not the stored times of the 20 and 30 dB falls
    return "EDC tail " + formatFixed (r.tailEndSeconds, 2) + " s" + " | " + isoDecayTimesText (r) + " | est. RT60 "
           + estimate + " | DRR " + formatBoundedDb (r.drrDb, -60.0, 60.0) + " | Early/Late "
           + formatBoundedDb (r.earlyLateDb, -60.0, 60.0) + " | Corr " + formatFixed (r.stereoCorrelation, 2)
           + " | S/M " + formatBoundedDb (r.sideToMidDb, -60.0, 60.0);
}

namespace
{
    // Parameters some plug-ins expose that only mirror the host's settings; they say nothing about the sound.
    bool mirrorsHostSetting (const juce::String& name)
    {
        const auto key = name.removeCharacters (" _-").toLowerCase();
        return key == "samplerate" || key == "buffersize" || key == "blocksize" || key == "maxblocksize";
    }

    // A display text that is a bare number with five or more decimals, float noise ("60.000004"), is shown with
    // at most two decimals and no trailing zeros; any other text stands as the plug-in wrote it.
    juce::String tidyValueText (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (! trimmed.containsOnly ("-+.0123456789") || trimmed.indexOfChar ('.') < 0
            || trimmed.length() - trimmed.indexOfChar ('.') - 1 < 5)
            return text;

        auto tidy = formatFixed (std::round (trimmed.getDoubleValue() * 100.0) / 100.0, 2);

        while (tidy.endsWithChar ('0'))
            tidy = tidy.dropLastCharacters (1);

        if (tidy.endsWithChar ('.'))
            tidy = tidy.dropLastCharacters (1);

        return tidy == "-0" ? juce::String ("0") : tidy;
    }
} // namespace

namespace
{
    // The parameter list of a legend row in its width: every item when it fits (set down to 85 % of its
    // height), else the leading items that fit followed by " | +N" for the N left out, else the number of changed
    // parameters alone ("N changed"); a slot without changes says "default" where the sentence does not fit. Never a
    // text cut short.
    // The "name value" items of a slot's changed parameters, in order.
    juce::StringArray parameterItems (const PluginFigureInfo& info)
    {
        juce::StringArray items;

        for (const auto& p : info.parameters)
            if (! mirrorsHostSetting (p.name))
                items.add (p.name + " " + tidyValueText (p.valueText));

        return items;
    }

    // The list of the first `kept` items followed by " | +N" for the N left out (all of them: the full list; none:
    // "N changed").
    juce::String leadingItemsText (const juce::StringArray& items, int kept)
    {
        if (kept >= items.size())
            return items.joinIntoString (" | ");

        if (kept <= 0)
            return juce::String (items.size()) + " changed";

        juce::StringArray shown (items);
        shown.removeRange (kept, items.size() - kept);
        return shown.joinIntoString (" | ") + " | +" + juce::String (items.size() - kept);
    }

    juce::String fittedParameterText (const PluginFigureInfo& info, float width, float height)
    {
        const auto full = pluginParameterText (info);
        const auto smallest = height * 0.85f;

        if (FigureText::width (full, smallest, false) <= width)
            return full;

        const auto items = parameterItems (info);

        if (items.isEmpty())
            return "default";

        for (auto kept = items.size() - 1; kept >= 1; --kept)
            if (const auto text = leadingItemsText (items, kept); FigureText::width (text, smallest, false) <= width)
                return text;

        return leadingItemsText (items, 0);
    }
} // namespace

juce::String pluginParameterText (const PluginFigureInfo& info)
{
    std::vector<const PluginFigureInfo::Parameter*> shown;

    for (const auto& p : info.parameters)
        if (! mirrorsHostSetting (p.name))
            shown.push_back (&p);

    const auto n = (int) shown.size();

    if (n == 0)
        return "default/no changed parameter";

    juce::StringArray items;

    for (int i = 0; i < juce::jmin (n, 8); ++i)
        items.add (shown[(size_t) i]->name + " " + tidyValueText (shown[(size_t) i]->valueText));

    auto text = items.joinIntoString (" | ");

    if (n > 8)
        text << " | +" << juce::String (n - 8);

    return text;
}

namespace
{
    struct LegendSlot
    {
        int index;
        const char* label;
    };
    constexpr LegendSlot legendSlots[] = { { pluginA, "Plugin A" }, { pluginB, "Plugin B" }, { pluginC, "Plugin C" } };

    // One slot of the legend in its row: the swatch in its WET's colour, the label and the parameters that fit. On a
    // legend line (`onLine`) the label is the short one wherever the longer one would cost the list an item.
    void drawLegendEntry (juce::Graphics& g, juce::Rectangle<float> row, const LegendSlot& slot,
                          const FigureSnapshot& snapshot, const FigureLook& look, bool onLine = false)
    {
        const auto& palette = look.palette();
        const auto& info = snapshot.pluginInfo[(size_t) slot.index];
        const juce::Rectangle<float> swatch (row.getX() + (juce::jmin (row.getWidth(), 16.0f) - 16.0f) / 2.0f,
                                             row.getY() + (row.getHeight() - 22.0f) / 2.0f, 16.0f, 22.0f);

        // the colour of the curve of the slot's WET; a WET that is not displayed has no curve, so its swatch is
        // an empty outline rather than the colour of some other curve
        if (const auto position = displayPositionOfPlugin (snapshot, slot.index); position >= 0)
        {
            g.setColour (palette.series[(size_t) position]);
            g.fillRect (swatch);
        }
        else
        {
            g.setColour (palette.secondaryText);
            g.drawRect (swatch.reduced (1.0f), 1.5f);
        }

        auto rest = row;
        rest.removeFromLeft (juce::jmin (rest.getWidth(), 16.0f));
        rest.removeFromLeft (juce::jmin (rest.getWidth(), 5.0f));

        // "Plugin A params", or "Plugin A" where the longer label would be cut
        auto label = juce::String (slot.label) + " params";

        if (FigureText::width (label, 21.0f, true) + 10.0f > 0.5f * rest.getWidth()
            || (onLine
                && FigureText::width (label, 21.0f, true) + 10.0f
                           + FigureText::width (pluginParameterText (info), 19.0f, false)
                       > rest.getWidth()))
            label = slot.label;

        // on a line the entry's share holds its label whole: the list takes the rest
        const auto labelWidth = juce::jmin (rest.getWidth(), onLine ? rest.getWidth() : 0.5f * rest.getWidth(),
                                            FigureText::width (label, 21.0f, true) + 10.0f);
        const auto labelArea = rest.removeFromLeft (labelWidth);

        g.setColour (palette.ink);
        FigureText::draw (g, label, labelArea, 21.0f, true, juce::Justification::centredLeft);

        // a list of items is set smaller to fit as it is drawn; a sentence ("default/no changed parameter") is set so
        const auto parameters = fittedParameterText (info, rest.getWidth(), 19.0f);
        const auto height = FigureText::itemSeparator (parameters).isEmpty()
                                ? FigureText::heightToFit (parameters, 19.0f, rest.getWidth(), false, 19.0f * 0.85f)
                                : 19.0f;
        g.setColour (palette.secondaryText);
        FigureText::draw (g, parameters, rest, height, false, juce::Justification::centredLeft);
    }
} // namespace

void drawPluginLegend (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                       const FigureLook& look)
{
    auto remaining = area;

    for (const auto& slot : legendSlots)
    {
        if (! snapshot.pluginInfo[(size_t) slot.index].loaded)
            continue;

        drawLegendEntry (g, remaining.removeFromTop (juce::jmin (remaining.getHeight(), pluginLegendRowHeight - 6.0f)),
                         slot, snapshot, look);
        remaining.removeFromTop (juce::jmin (remaining.getHeight(), 6.0f));
    }
}

namespace
{
    // A strip can show every item of its rows: each row across the strip's width, its items wrapped onto as many
    // lines as they need (never broken inside an item), and the plug-in legend on one line below them. Print lays its
    // strips out so whenever their height holds a line a row and the legend's; the screen where the rows do not fit
    // beside the legend (see rowsFitBesideLegend).

    constexpr float printSwatchColumn = 24.0f;

    /** The sizes of a strip's lines across its width: a row's first line, its detail lines, the pitch of every line
        and the gap above the first. */
    struct StripType
    {
        float first = 22.0f, detail = 19.0f, pitch = 25.0f, top = 0.0f;

        /** The height of `lines` lines. */
        float height (int lines) const noexcept { return top + (float) lines * pitch; }
    };

    // for print the lines are set at the printable size, which lifts both sizes to it, one pitch a line
    StripType printType() noexcept { return { 22.0f, 19.0f, printLinePitch(), 0.0f }; }

    // on screen the lines keep their sizes beside the legend, with a little leading and a gap that keeps the first
    // clear of the chart's frame; `scale` sets them all smaller
    StripType screenType (float scale) noexcept
    {
        return { 22.0f * scale, 19.0f * scale, 25.0f * scale, 8.0f * scale };
    }

    struct PrintRow
    {
        int position = 0;
        juce::StringArray first, detail;
    };

    /** The two texts of a display source's row: its first line and its detail line (empty without one). */
    struct RowTexts
    {
        int position = 0;
        juce::String first, detail;
    };

    /** The rows of the display sources in order, their texts made once for a strip (a group-delay line measures
        the source's curve). */
    std::vector<RowTexts> stripTexts (const FigureSnapshot& snapshot, int detailMode, bool reverb)
    {
        std::vector<RowTexts> rows;

        for (int i = 0; i < 3; ++i)
        {
            const auto* asset = snapshot.displayAssets[(size_t) i];

            if (asset == nullptr)
                continue;

            const auto& label = snapshot.displayLabels[(size_t) i];

            if (reverb)
                rows.push_back ({ i, reverbMetricText (*asset, label), reverbMetricDetailText (*asset) });
            else
                rows.push_back ({ i, sourceMetricText (*asset, label),
                                  sourceMetricDetailText (asset, label, detailMode, attenuationReference (snapshot)) });
        }

        return rows;
    }

    std::vector<PrintRow> printRows (const std::vector<RowTexts>& texts, float width,
                                     const StripType& type = printType())
    {
        std::vector<PrintRow> rows;
        // every row, the reverb rows too, has its swatch: the key of its source's curve
        const auto textWidth = juce::jmax (0.0f, width - printSwatchColumn);

        for (const auto& source : texts)
        {
            PrintRow row;
            row.position = source.position;
            row.first = FigureText::wrapItems (source.first, textWidth, type.first, true);
            row.detail = FigureText::wrapItems (source.detail, textWidth, type.detail, false);
            rows.push_back (std::move (row));
        }

        return rows;
    }

    int legendLines (const FigureSnapshot& snapshot) noexcept { return countLoadedPlugins (snapshot) > 0 ? 1 : 0; }

    // The lines each row is given out of `lines`: every row one, then one more to each row that needs it, in turn,
    // until every row has its lines or none is left.
    std::vector<int> linesOfRows (const std::vector<PrintRow>& rows, int lines)
    {
        std::vector<int> given (rows.size(), 1);
        auto left = lines - (int) rows.size();

        for (auto more = true; more && left > 0;)
        {
            more = false;

            for (size_t i = 0; i < rows.size() && left > 0; ++i)
                if (given[i] < rows[i].first.size() + rows[i].detail.size())
                {
                    ++given[i];
                    --left;
                    more = true;
                }
        }

        return given;
    }

    // The lines the strip needs for every item; the least it can be drawn with is a line a row and the legend's.
    int fullWidthLines (const std::vector<PrintRow>& rows, const FigureSnapshot& snapshot)
    {
        auto lines = legendLines (snapshot);

        for (const auto& row : rows)
            lines += row.first.size() + row.detail.size();

        return lines;
    }

    bool fitsFullWidth (const FigureSnapshot& snapshot, const std::vector<PrintRow>& rows, float height)
    {
        return height + 0.5f >= (float) ((int) rows.size() + legendLines (snapshot)) * printLinePitch();
    }

    // Rows across the strip's width, in as many lines as the strip holds (a row given fewer than it needs sets its
    // remaining items on its last line, which leaves out what does not fit with " | ..."), and the legend on one
    // line below them, each loaded slot an equal share of it.
    void drawFullWidthStrip (juce::Graphics& g, juce::Rectangle<float> strip, const FigureSnapshot& snapshot,
                             const FigureLook& look, const std::vector<PrintRow>& rows,
                             const StripType& type = printType())
    {
        const auto& palette = look.palette();
        const auto pitch = type.pitch;
        auto rest = strip;
        rest.removeFromTop (juce::jmin (rest.getHeight(), type.top));
        const auto available = (int) ((rest.getHeight() + 0.5f) / pitch) - legendLines (snapshot);
        const auto given = linesOfRows (rows, available);

        for (size_t r = 0; r < rows.size(); ++r)
        {
            const auto& row = rows[r];
            juce::StringArray lines (row.first);
            lines.addArray (row.detail);
            const auto shown = juce::jmin (given[r], lines.size());
            auto area = rest.removeFromTop (juce::jmin (rest.getHeight(), (float) shown * pitch));

            g.setColour (palette.series[(size_t) row.position]);
            g.fillRect (area.withWidth (juce::jmin (area.getWidth(), 14.0f)).reduced (0.0f, 4.0f));
            area.removeFromLeft (juce::jmin (area.getWidth(), printSwatchColumn));

            for (int k = 0; k < shown; ++k)
            {
                const auto first = k < row.first.size();
                auto text = lines[k];

                if (k == shown - 1)
                    for (int m = k + 1; m < lines.size(); ++m)
                        text << " | " << lines[m];

                g.setColour (first ? palette.ink : palette.secondaryText);
                FigureText::draw (g, text, area.removeFromTop (juce::jmin (area.getHeight(), pitch)),
                                  first ? type.first : type.detail, first, juce::Justification::centredLeft);
            }
        }

        drawPluginLegendLine (g, rest.removeFromTop (juce::jmin (rest.getHeight(), pitch)), snapshot, look);
    }

    // On screen the rows stand beside the plug-in legend, in this share of the strip's width (the reverb rows, of one
    // line each and a detail line, take a little more)...
    float rowShareBesideLegend (bool reverb) noexcept { return reverb ? 0.66f : 0.62f; }

    // ... where each of their lines fits its row on one line set no smaller than this share of its size: a line set
    // smaller than that would stand out from its neighbours as hard to read, and takes more lines across the width.
    constexpr float leastShareBesideLegend = 0.8f;

    bool rowsFitBesideLegend (const std::vector<RowTexts>& texts, float stripWidth, bool reverb)
    {
        const auto rowWidth = juce::jmin (stripWidth, rowShareBesideLegend (reverb) * stripWidth);
        const auto textWidth = juce::jmax (0.0f, rowWidth - juce::jmin (rowWidth, 14.0f) - 20.0f);

        for (const auto& row : texts)
            if (FigureText::width (row.first, 22.0f * leastShareBesideLegend, true) > textWidth + 1.0f
                || FigureText::width (row.detail, 19.0f * leastShareBesideLegend, false) > textWidth + 1.0f)
                return false;

        return true;
    }

    struct RowsAcross
    {
        StripType type;
        std::vector<PrintRow> rows;
    };

    // On screen, rows that do not fit beside the legend take the strip's width, at their sizes or set smaller in steps
    // down to two thirds, the largest with which every line fits the strip's height; none where even the smallest
    // does not.
    std::optional<RowsAcross> screenRowsAcross (const std::vector<RowTexts>& texts, const FigureSnapshot& snapshot,
                                                juce::Rectangle<float> strip)
    {
        for (const auto scale : { 1.0f, 0.9f, 0.8f, 0.72f, 2.0f / 3.0f })
        {
            const auto type = screenType (scale);
            auto rows = printRows (texts, strip.getWidth(), type);

            if (type.height (fullWidthLines (rows, snapshot)) <= strip.getHeight() + 0.5f)
                return RowsAcross { type, std::move (rows) };
        }

        return std::nullopt;
    }
} // namespace

float printLinePitch() noexcept { return FigureText::minimumHeight() + 1.0f; }

std::vector<float> pluginLegendLineShares (const FigureSnapshot& snapshot, float width)
{
    constexpr auto gap = 24.0f, swatch = 16.0f + 5.0f + 10.0f + 4.0f;

    struct Entry
    {
        juce::StringArray items;
        float full = 0.0f, shortLabel = 0.0f;
        int kept = 0;
        float width (int k) const
        {
            return shortLabel
                   + FigureText::width (items.isEmpty() ? juce::String ("default") : leadingItemsText (items, k), 19.0f,
                                        false);
        }
    };

    std::vector<Entry> entries;

    for (const auto& slot : legendSlots)
    {
        const auto& info = snapshot.pluginInfo[(size_t) slot.index];

        if (! info.loaded)
            continue;

        Entry e;
        e.items = parameterItems (info);
        e.full = swatch + FigureText::width (juce::String (slot.label) + " params", 21.0f, true)
                 + FigureText::width (pluginParameterText (info), 19.0f, false);
        e.shortLabel = swatch + FigureText::width (slot.label, 21.0f, true);
        entries.push_back (std::move (e));
    }

    std::vector<float> shares;

    if (entries.empty())
        return shares;

    const auto room = juce::jmax (0.0f, width - gap * (float) (entries.size() - 1));
    auto total = 0.0f;

    // every entry whole with its long label where they all fit so
    for (const auto& e : entries)
        total += e.full;

    if (total <= room)
    {
        for (const auto& e : entries)
            shares.push_back (e.full + (room - total) / (float) entries.size());

        return shares;
    }

    // else with the short labels, each list from its first item, one more item to each in turn while one fits: as many
    // parameters as the line holds, none of its room left to an entry that cannot use it
    total = 0.0f;

    for (auto& e : entries)
    {
        e.kept = juce::jmin (1, e.items.size());
        total += e.width (e.kept);
    }

    // a line too short for an item of each: even shares, each entry what it can show in its own
    if (total > room)
        return std::vector<float> (entries.size(), room / (float) entries.size());

    for (auto added = true; added;)
    {
        added = false;

        for (auto& e : entries)
        {
            if (e.kept >= e.items.size())
                continue;

            if (const auto more = e.width (e.kept + 1) - e.width (e.kept); total + more <= room)
            {
                total += more;
                ++e.kept;
                added = true;
            }
        }
    }

    // what the entries leave over is spread evenly, so they stand across the line
    for (const auto& e : entries)
        shares.push_back (e.width (e.kept) + juce::jmax (0.0f, room - total) / (float) entries.size());

    return shares;
}

void drawPluginLegendLine (juce::Graphics& g, juce::Rectangle<float> line, const FigureSnapshot& snapshot,
                           const FigureLook& look)
{
    constexpr auto gap = 24.0f;
    const auto shares = pluginLegendLineShares (snapshot, line.getWidth());
    size_t entry = 0;

    for (const auto& slot : legendSlots)
    {
        if (! snapshot.pluginInfo[(size_t) slot.index].loaded || entry >= shares.size())
            continue;

        drawLegendEntry (g, line.removeFromLeft (juce::jmin (line.getWidth(), shares[entry++])), slot, snapshot, look,
                         true);
        line.removeFromLeft (juce::jmin (line.getWidth(), gap));
    }
}

namespace
{
    // The height of a strip of these rows in roomForStrip (see printMetricStripHeight).
    float stripHeightOfRows (const std::vector<PrintRow>& rows, const FigureSnapshot& snapshot, float roomForStrip,
                             float fallback)
    {
        const auto pitch = printLinePitch();
        const auto lines =
            juce::jmin (fullWidthLines (rows, snapshot), (int) (juce::jmax (0.0f, roomForStrip) / pitch));
        const auto height = (float) lines * pitch;
        return fitsFullWidth (snapshot, rows, height) ? height : fallback;
    }
} // namespace

float printMetricStripHeight (const FigureSnapshot& snapshot, float width, float roomForStrip, int detailMode,
                              bool reverb, float fallback)
{
    return stripHeightOfRows (printRows (stripTexts (snapshot, detailMode, reverb), width), snapshot, roomForStrip,
                              fallback);
}

PrintStripLayout printStripLayout (const FigureSnapshot& snapshot, float width, float room, int detailMode, bool reverb,
                                   float fallback)
{
    const auto rows = printRows (stripTexts (snapshot, detailMode, reverb), width);
    const auto usual = (int) (juce::jmax (0.0f, room - chartLeastHeight (false)) / printLinePitch());
    const auto compact = usual < fullWidthLines (rows, snapshot);
    return { stripHeightOfRows (rows, snapshot, room - chartLeastHeight (compact), fallback), compact };
}

float screenMetricStripHeight (const FigureSnapshot& snapshot, float width, float usual, float most, int detailMode,
                               bool reverb)
{
    const auto texts = stripTexts (snapshot, detailMode, reverb);

    if (rowsFitBesideLegend (texts, width, reverb))
        return usual;

    const auto type = screenType (1.0f);
    const auto needed = type.height (fullWidthLines (printRows (texts, width, type), snapshot));
    return juce::jmax (usual, juce::jmin (needed, most));
}

void drawSourceMetricStrip (juce::Graphics& g, juce::Rectangle<float> strip, const FigureSnapshot& snapshot,
                            const FigureLook& look, int detailMode)
{
    const auto& palette = look.palette();
    const auto detailed = detailMode != metricDetailNone;
    const auto texts = stripTexts (snapshot, detailMode, false);

    if (look.print)
    {
        if (const auto printed = printRows (texts, strip.getWidth());
            fitsFullWidth (snapshot, printed, strip.getHeight()))
        {
            drawFullWidthStrip (g, strip, snapshot, look, printed);
            return;
        }
    }
    else if (! rowsFitBesideLegend (texts, strip.getWidth(), false))
    {
        if (const auto across = screenRowsAcross (texts, snapshot, strip))
        {
            drawFullWidthStrip (g, strip, snapshot, look, across->rows, across->type);
            return;
        }
    }

    // for print a strip without a plug-in legend gives its rows the whole width, where they keep more of their items
    auto rest = strip;
    const auto rowShare = look.print && countLoadedPlugins (snapshot) == 0 ? 1.0f : rowShareBesideLegend (false);
    auto rows = rest.removeFromLeft (juce::jmin (strip.getWidth(), rowShare * strip.getWidth()));
    rest.removeFromLeft (juce::jmin (rest.getWidth(), 42.0f));
    const auto legend = rest;

    for (const auto& rowTexts : texts)
    {
        const auto colour = palette.series[(size_t) rowTexts.position];
        auto row = rows.removeFromTop (
            juce::jmin (rows.getHeight(), detailed ? detailedRowHeight (look.print) : sourceRowHeight));

        const auto p = detailed ? 8.0f : 5.0f;
        const auto swatchWidth = juce::jmin (row.getWidth(), 14.0f);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (row.getX(), row.getY() + p, swatchWidth,
                                            juce::jmax (0.0f, row.getHeight() - 2.0f * p)));

        const auto textX = row.getX() + swatchWidth + 10.0f;
        const auto textWidth = juce::jmax (0.0f, row.getWidth() - swatchWidth - 20.0f);
        const auto firstHeight = juce::jmin (row.getHeight(), detailed ? (look.print ? 22.0f : 32.0f) : 38.0f);

        g.setColour (palette.ink);
        FigureText::draw (g, rowTexts.first, juce::Rectangle<float> (textX, row.getY(), textWidth, firstHeight), 22.0f,
                          true, juce::Justification::centredLeft);

        if (detailed)
        {
            const auto& detail = rowTexts.detail;

            if (detail.isNotEmpty())
            {
                g.setColour (palette.secondaryText);
                FigureText::draw (
                    g, detail,
                    juce::Rectangle<float> (textX, row.getY() + firstHeight, textWidth,
                                            juce::jmin (row.getHeight() - firstHeight, look.print ? 22.0f : 28.0f)),
                    19.0f, false, juce::Justification::centredLeft);
            }
        }
    }

    drawPluginLegend (g, legend, snapshot, look);
}

void drawReverbMetricStrip (juce::Graphics& g, juce::Rectangle<float> strip, const FigureSnapshot& snapshot,
                            const FigureLook& look)
{
    const auto& palette = look.palette();
    const auto texts = stripTexts (snapshot, metricDetailNone, true);

    if (look.print)
    {
        if (const auto printed = printRows (texts, strip.getWidth());
            fitsFullWidth (snapshot, printed, strip.getHeight()))
        {
            drawFullWidthStrip (g, strip, snapshot, look, printed);
            return;
        }
    }
    else if (! rowsFitBesideLegend (texts, strip.getWidth(), true))
    {
        if (const auto across = screenRowsAcross (texts, snapshot, strip))
        {
            drawFullWidthStrip (g, strip, snapshot, look, across->rows, across->type);
            return;
        }
    }

    auto rest = strip;
    const auto rowShare = look.print && countLoadedPlugins (snapshot) == 0 ? 1.0f : rowShareBesideLegend (true);
    auto rows = rest.removeFromLeft (juce::jmin (strip.getWidth(), rowShare * strip.getWidth()));
    rest.removeFromLeft (juce::jmin (rest.getWidth(), 42.0f));
    const auto legend = rest;

    for (const auto& rowTexts : texts)
    {
        auto row = rows.removeFromTop (juce::jmin (rows.getHeight(), detailedRowHeight (look.print)));
        const auto firstHeight = juce::jmin (row.getHeight(), look.print ? 22.0f : 31.0f);

        // the swatch names the source's curve, as in every strip
        const auto swatchWidth = juce::jmin (row.getWidth(), 14.0f);
        g.setColour (palette.series[(size_t) rowTexts.position]);
        g.fillRect (juce::Rectangle<float> (row.getX(), row.getY() + 8.0f, swatchWidth,
                                            juce::jmax (0.0f, row.getHeight() - 16.0f)));
        row = row.withTrimmedLeft (juce::jmin (row.getWidth(), swatchWidth + 10.0f)).withTrimmedRight (10.0f);

        g.setColour (palette.ink);
        FigureText::draw (g, rowTexts.first, row.withHeight (firstHeight), 22.0f, true,
                          juce::Justification::centredLeft);

        const auto& detail = rowTexts.detail;

        if (detail.isNotEmpty())
        {
            g.setColour (palette.secondaryText);
            FigureText::draw (
                g, detail,
                juce::Rectangle<float> (row.getX(), row.getY() + firstHeight, row.getWidth(),
                                        juce::jmin (row.getHeight() - firstHeight, look.print ? 22.0f : 28.0f)),
                19.0f, false, juce::Justification::centredLeft);
        }
    }

    drawPluginLegend (g, legend, snapshot, look);
}

} // namespace veldranix::audio_doctor
