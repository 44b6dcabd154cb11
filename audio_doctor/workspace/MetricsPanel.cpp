/*
 * Turns analysis results and plug-in details into rows of text, breaks them into lines that fit a
 * given width, and draws them with their swatches. The constructor builds the row texts once.
 * Measuring and painting then go through the same layout step, so the height asked for and the
 * lines drawn follow the same rules. The standalone plug-in legends build their rows on each call
 * but share the placing and drawing code.
 */
#include "audio_doctor/workspace/MetricsPanel.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <algorithm>
#include <iterator>

namespace veldranix::audio_doctor
{

namespace
{
    // Measuring and drawing both take their font from here. If they differed, the line breaks and
    // the reported widths would no longer match the text on screen.
    juce::Font rowFont() { return juce::Font (12.0f); }

    void drawRowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r)
    {
        g.setFont (rowFont());
        g.drawText (text, r, juce::Justification::centredLeft, true);
    }

    float rowTextWidth (const juce::String& text) { return rowFont().getStringWidthFloat (text); }

    // A row's text on the lines it needs in `width`, broken between items as the figures' strips break theirs.
    juce::StringArray wrapRowText (const juce::String& text, float width)
    {
        return FigureText::wrapItems (text, width, rowTextWidth);
    }

    constexpr float linePitch = 16.0f;
    constexpr float legendSwatchColumn = 14.0f; // the swatch and the gap after it
} // namespace

// Keep this in step with detailLine. A view listed here without a case there reserves a blank
// second line, and a case there without an entry here is not asked for by the constructor.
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
            // The reference is answered before its curve is looked at, so it gets its fixed text
            // even when the curve is empty. For other sources, an empty curve gives no text, while
            // a curve that holds no measurement says so.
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
    // The slot is clamped before its letter is looked up, so 5 reads as slot 2.
    return "Plugin " + pluginSlotLetter (juce::jlimit (0, 2, pluginSlot)) + " latency: " + juce::String (latencySamples)
           + " samples | rendered tail: " + formatFixed (tailSeconds, 2) + " s";
}

juce::String MetricsPanel::parameterSummary (const PluginFigureInfo& info) { return pluginParameterText (info); }

// Collects the output of one or more placeRows calls: lines and swatches are appended, and
// everyLineShown only goes from true to false. placeRows returns its height rather than storing
// it, because layOut combines two heights in different ways.
struct MetricsPanel::Layout
{
    struct Swatch
    {
        juce::Rectangle<float> box;
        juce::Colour colour;
        bool outlined = false;
    };

    std::vector<Swatch> swatches;
    std::vector<std::pair<Line, juce::Colour>> lines;
    float height = 0.0f; // what every line of every row needs, insets included
    bool everyLineShown = true;
};

MetricsPanel::MetricsPanel (AnalysisView view, const AnalysisChartInputs& inputs, AudioDoctorWorkspaceState& state,
                            const WorkspacePalette& palette)
    : twoLines (isTwoLineView (view))
{
    const auto frequencyView = inputs.zoom.getFrequencyView();

    for (int p = 0; p < 3; ++p)
    {
        Row row;
        row.kind = Row::Kind::source;
        row.swatch = palette.seriesColours[(size_t) p];
        row.firstColour = palette.metricsText;
        row.secondColour = palette.analysisSourceLine;

        if (const auto* asset = inputs.assets[(size_t) p])
        {
            const auto& label = inputs.labels[(size_t) p];
            row.first = sourceLine (*asset, label);
            if (twoLines)
                row.second = detailLine (view, *asset, label, inputs.assets[0], frequencyView);
        }
        else
        {
            // The row is still added, with empty texts, so the later sources keep their places on
            // screen.
            row.present = false;
        }

        left.push_back (row);
    }

    for (int s = 0; s < 3; ++s)
        if (state.rendered[(size_t) s])
        {
            Row row;
            row.kind = Row::Kind::render;
            row.first = renderLine (s, state.renderLatencySamples[(size_t) s], state.renderTailSeconds[(size_t) s]);
            row.firstColour = palette.analysisSourceLine;
            left.push_back (row);
        }

    for (int s = 0; s < 3; ++s)
        right.push_back (legendRow (state.getPluginFigureInfo (s), s, inputs, palette));
}

// Builds one plug-in's legend. A slot that is not loaded returns early with no texts and no
// swatch, and its row is marked as not present.
MetricsPanel::Row MetricsPanel::legendRow (const PluginFigureInfo& info, int slot, const AnalysisChartInputs& inputs,
                                           const WorkspacePalette& palette)
{
    Row row;
    row.kind = Row::Kind::legend;
    row.present = info.loaded;
    if (! info.loaded)
        return row;

    row.first = "Plugin " + pluginSlotLetter (slot) + " params";
    row.second = parameterSummary (info);
    row.firstColour = palette.metricsText;
    row.secondColour = palette.analysisSourceLine;

    // the colour of the slot's WET where a position shows it; a WET that is not shown has no curve, so its swatch is
    // an empty outline rather than the colour of some other source
    const auto position = displayPositionOfPlugin (inputs.assets, inputs.slots, slot);
    row.swatch = position >= 0 ? palette.seriesColours[(size_t) position] : palette.analysisSourceLine;
    row.outlinedSwatch = position < 0;

    return row;
}

// Takes each row's block from the top of `area`, which is the caller's rectangle, so a second call
// with the same rectangle continues below the first. Returns the height the rows need in full,
// even when the area is too short for them.
float MetricsPanel::placeRows (const std::vector<Row>& rows, juce::Rectangle<float>& area, bool twoLines,
                               Layout& layout)
{
    float needed = 0.0f;

    for (const auto& row : rows)
    {
        // where the row's lines start and how wide they are: a source's lines beside its swatch, a legend's
        // parameters beside its swatch and label (the label takes the width it needs, at least 82 px)
        const auto labelWidth =
            row.kind == Row::Kind::legend ? juce::jmax (82.0f, rowTextWidth (row.first) + 8.0f) : 0.0f;
        const auto indent = row.kind == Row::Kind::source   ? 16.0f
                            : row.kind == Row::Kind::legend ? legendSwatchColumn + labelWidth
                                                            : 0.0f;
        // Source and render lines keep 8 px free at the right; legends use the full width. A
        // source in a 400 px area therefore gets 400 - 16 - 8 = 376 px for its text.
        const auto textWidth =
            juce::jmax (0.0f, area.getWidth() - indent - (row.kind == Row::Kind::legend ? 0.0f : 8.0f));
        const auto gapAfter = row.kind == Row::Kind::source ? 4.0f : row.kind == Row::Kind::render ? 2.0f : 0.0f;

        std::vector<std::pair<juce::String, juce::Colour>> texts;
        if (row.present)
        {
            if (row.kind != Row::Kind::legend)
                for (const auto& line : wrapRowText (row.first, textWidth))
                    texts.emplace_back (line, row.firstColour);
            for (const auto& line : wrapRowText (row.second, textWidth))
                texts.emplace_back (line, row.secondColour);
        }

        // In a two-line view a source takes at least two lines, 2 * 16 + 4 = 36 px, even if it has
        // no detail text or no asset. Rows below it then do not move up.
        const auto least = row.kind == Row::Kind::source && twoLines ? 2 : 1;
        const auto lines = juce::jmax (least, (int) texts.size());
        const auto height = (float) lines * linePitch + gapAfter;
        needed += height;

        // the lines the area holds; the last of them takes the row's remaining items, cut
        const auto given = juce::jlimit (0, lines, (int) ((area.getHeight() - gapAfter + 0.5f) / linePitch));
        // Compared with the texts rather than with `lines`, so losing a reserved blank line does
        // not count as cut text. The half pixel in `given` absorbs rounding: 31.5 px left after
        // the gap still holds two lines.
        if (given < (int) texts.size())
            layout.everyLineShown = false;

        // The block is taken before the skip below, so a row that draws nothing still uses up its
        // space.
        const auto block = area.removeFromTop (juce::jmin (area.getHeight(), height));
        if (given == 0 || ! row.present)
            continue;

        if (row.swatch.has_value())
        {
            // A source's swatch spans its whole block less 4 px above and below, 28 px for a 36 px
            // block. A legend's is 9 px high and centred on the first line, however many lines its
            // parameters take.
            const auto swatch =
                row.kind == Row::Kind::source
                    ? juce::Rectangle<float> (block.getX(), block.getY() + 4.0f, juce::jmin (block.getWidth(), 8.0f),
                                              juce::jmax (0.0f, block.getHeight() - 8.0f))
                    : juce::Rectangle<float> (block.getX(), block.getY() + 3.5f, juce::jmin (block.getWidth(), 8.0f),
                                              linePitch - 7.0f);
            layout.swatches.push_back ({ swatch, *row.swatch, row.outlinedSwatch });
        }

        if (row.kind == Row::Kind::legend)
        {
            const auto labelBox = juce::Rectangle<float> (
                block.getX() + legendSwatchColumn, block.getY(),
                juce::jmin (labelWidth, juce::jmax (0.0f, block.getWidth() - legendSwatchColumn)), linePitch);
            layout.lines.push_back ({ { row.first, labelBox, rowTextWidth (row.first) }, row.firstColour });
        }

        // With three texts and room for two, the second line becomes the second and third joined
        // by " | ", in the second's colour. The stored width is that of the joined text, so it can
        // exceed the box.
        for (int k = 0; k < juce::jmin (given, (int) texts.size()); ++k)
        {
            auto text = texts[(size_t) k].first;
            if (k == given - 1)
                for (auto m = (size_t) given; m < texts.size(); ++m)
                    text << " | " << texts[m].first;

            const juce::Rectangle<float> box (block.getX() + indent, block.getY() + (float) k * linePitch, textWidth,
                                              linePitch);
            layout.lines.push_back ({ { text, box, rowTextWidth (text) }, texts[(size_t) k].second });
        }
    }

    return needed;
}

// The margins must match those in placeRows: 24 px is a source's 16 px indent plus 8 px at the
// right, and a render line has only the 8. Below those widths even an empty row fails, since zero
// is more than a negative width.
bool MetricsPanel::fitsOnOneLine (const std::vector<Row>& rows, float width)
{
    for (const auto& row : rows)
    {
        const auto textWidth = width - (row.kind == Row::Kind::source ? 24.0f : 8.0f);
        if (rowTextWidth (row.first) > textWidth || rowTextWidth (row.second) > textWidth)
            return false;
    }

    return true;
}

MetricsPanel::Layout MetricsPanel::layOut (juce::Rectangle<float> area) const
{
    Layout layout;
    area = area.withTrimmedTop (juce::jmin (8.0f, area.getHeight()))
               .withHeight (juce::jmax (0.0f, area.getHeight() - 16.0f));

    // At 1000 px the column takes 360 and the gap 16, leaving 624 for the rows. At 365 px the gap
    // shrinks to 5 and nothing is left, so the stacked layout is used.
    const auto columnWidth = juce::jmin (area.getWidth(), 360.0f);
    const auto gap = juce::jmin (area.getWidth() - columnWidth, 16.0f);
    auto leftArea = area.withWidth (area.getWidth() - columnWidth - gap);
    auto column = area.withTrimmedLeft (area.getWidth() - columnWidth);

    // the rows beside the plug-ins' column while each of their lines fits there on one line; else, as the figures'
    // strips do, the rows across the whole width, broken onto the lines they need, and the loaded plug-ins below them
    if (fitsOnOneLine (left, leftArea.getWidth()))
    {
        const auto leftNeeded = placeRows (left, leftArea, twoLines, layout);
        const auto rightNeeded = placeRows (right, column, false, layout);
        // Side by side, the taller column sets the height. The 16 px are the 8 px insets at top
        // and bottom.
        layout.height = 16.0f + juce::jmax (leftNeeded, rightNeeded);
        return layout;
    }

    // Slots that are not loaded are dropped here, as each would otherwise leave a blank line in
    // the stack.
    std::vector<Row> loaded;
    std::copy_if (right.begin(), right.end(), std::back_inserter (loaded), [] (const Row& row) { return row.present; });
    // Placed in a statement of its own because it shortens `area` for the plug-ins below. Inside
    // one sum, the order of the two calls would not be fixed.
    const auto rowsNeeded = placeRows (left, area, twoLines, layout);
    layout.height = 16.0f + rowsNeeded + placeRows (loaded, area, false, layout);
    return layout;
}

void MetricsPanel::draw (juce::Graphics& g, const Layout& layout)
{
    for (const auto& swatch : layout.swatches)
    {
        g.setColour (swatch.colour);
        if (swatch.outlined)
            g.drawRect (swatch.box, 1.0f);
        else
            g.fillRect (swatch.box);
    }

    for (const auto& [line, colour] : layout.lines)
    {
        g.setColour (colour);
        drawRowText (g, line.text, line.box);
    }
}

// The choice between the two layouts depends on width alone, so painting at this width and height
// uses the same one.
float MetricsPanel::neededHeight (float width) const
{
    // the lines are laid out in an area of unbounded height; only its width counts
    return layOut ({ 0.0f, 0.0f, width, 100000.0f }).height;
}

// Lays the rows out afresh for the area on each call, then returns the line boxes and widths as
// drawn, without the swatches.
MetricsPanel::Drawn MetricsPanel::paint (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto layout = layOut (area);
    draw (g, layout);

    Drawn drawn;
    drawn.everyLineShown = layout.everyLineShown;
    for (const auto& placed : layout.lines)
        drawn.lines.push_back (placed.first);
    return drawn;
}

// On return `column` holds what is left below the legends. Each slot that is not loaded still
// takes one 16 px line while there is room.
void MetricsPanel::paintPluginLegends (juce::Graphics& g, juce::Rectangle<float>& column,
                                       const std::array<PluginFigureInfo, 3>& plugins,
                                       const AnalysisChartInputs& inputs, const WorkspacePalette& palette)
{
    std::vector<Row> rows;
    for (int s = 0; s < 3; ++s)
        rows.push_back (legendRow (plugins[(size_t) s], s, inputs, palette));

    Layout layout;
    placeRows (rows, column, false, layout);
    draw (g, layout);
}

} // namespace veldranix::audio_doctor
