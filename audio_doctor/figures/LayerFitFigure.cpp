/*
 * Draws the layer-fit figure: a card with title and note, one of five views in the middle and a
 * detail panel along the foot. drawLayerFitFusionFigure chooses the stems, gets the analysis
 * result, settles the layout and then picks the view, so the drawing after it shares one result
 * and one snapshot. The risk line, band lists and colour key filter the result's cells with the
 * same focus, which keeps their figures consistent with each other. Text widths are measured
 * before drawing, and the sizes used for measuring must match those used for drawing. Progress
 * runs through nested scopes, and a stop request ends the figure after the analysis or cuts a scan
 * of the cells short.
 */
#include "audio_doctor/figures/LayerFitFigure.h"

#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/figures/CriticalBandCrystal.h"
#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/DodecahedronCrystal.h"
#include "audio_doctor/figures/Figure3dSupport.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureProgress.h"
#include "audio_doctor/figures/LayerFitSpatialViews.h"
#include "audio_doctor/figures/LayerFitSupport.h"
#include "audio_doctor/figures/SpatialFigures.h"
#include "style/ColourContrast.h"

#include <algorithm>
#include <array>
#include <map>

namespace veldranix::audio_doctor
{

using namespace figure3d;

namespace
{
    /** True when the cell passes the time and band filters of the focus (arithmetic centre). */
    bool cellInFocus (const LayerFitCell& cell, const LayerFitFocus& focus, const BandHighlightSettings& bands) noexcept
    {
        // The cell's centre decides, with both window ends included. For a window of 0.46 to 0.54
        // s, a cell from 0.50 to 0.60 s has its centre at 0.55 s and is left out although it
        // overlaps.
        if (focus.timeFilter)
        {
            const auto centre = (cell.timeStartSeconds + cell.timeEndSeconds) / 2.0f;

            if (centre < focus.startSeconds || centre > focus.endSeconds)
                return false;
        }

        // A cell from 100 to 200 Hz is tested at 150 Hz; the highlight settings are consulted just
        // when a band is active.
        if (focus.bandFilter && ! isFrequencyInFocus (bands, (cell.frequencyLowHz + cell.frequencyHighHz) / 2.0f))
            return false;

        return true;
    }

    juce::Colour warningColour (const FigureLook& look) noexcept
    {
        // A light amber for dark looks and a dark one for light looks, so that the warning stands
        // out from the card in both.
        return argb (look.isDark() ? 0xFFFFD166 : 0xFFB45309);
    }

    // The series must carry an asset, since its stats are read directly. The items are joined by "
    // | ", the separator drawItemLines needs to wrap the row.
    juce::String stemRowText (const FigureSeries& s)
    {
        const auto& st = s.asset->stats;
        return s.label + " | " + formatFixed (st.sampleRate, 0) + " Hz | " + juce::String (st.channels) + " ch | "
               + formatFixed (st.durationSeconds, 2) + " s | peak " + formatFixed (st.peakDb, 1) + " dB | rms "
               + formatFixed (st.rmsDb, 1) + " dB | crest " + formatFixed (st.crestDb, 1) + " dB";
    }

    // the smallest height a detail's line is set at to fit its box before it is wrapped or loses items
    constexpr float smallestDetailHeight = 14.0f;

    /** A line of items ("Kick | 48000 Hz | ...") in its box: on one line where it fits at `height`, else wrapped
        between items onto the lines the box holds, each set as large as the box's share allows; a line that still does
        not fit is set smaller and loses whole items as any other. */
    void drawItemLines (juce::Graphics& g, const juce::String& line, juce::Rectangle<float> area, float height,
                        bool bold)
    {
        const auto separator = FigureText::itemSeparator (line);

        // Wrapping depends on the " | " separator, so a line with another one, or one that already
        // fits, goes out on a single line.
        if (separator != " | " || FigureText::width (line, height, bold) <= area.getWidth())
        {
            text (g, line, area, height, bold, juce::Justification::centredLeft);
            return;
        }

        // Two lines share the box: a box 34 high gives 17 each at a wanted height of 21, while one
        // 24 high gives 12, which is under smallestDetailHeight and stays on one line.
        const auto lineHeight = std::min (height, area.getHeight() / 2.0f);

        if (lineHeight < smallestDetailHeight)
        {
            text (g, line, area, height, bold, juce::Justification::centredLeft);
            return;
        }

        const auto lines = FigureText::wrapItems (line, area.getWidth(), lineHeight, bold);

        // The block below has room for exactly two rows, so any other count falls back to the
        // single line.
        if (lines.size() != 2)
        {
            text (g, line, area, height, bold, juce::Justification::centredLeft);
            return;
        }

        // Centres the pair in the box: two lines of 21 in a box 44 high leave 1 above and 1 below.
        auto rows = area.withSizeKeepingCentre (area.getWidth(), 2.0f * lineHeight);

        for (const auto& part : lines)
            text (g, part, rows.removeFromTop (lineHeight), lineHeight, bold, juce::Justification::centredLeft);
    }
} // namespace

// fittedBandList and drawColourKeyItem find the count again by searching for " and ", so this
// wording and their searches must change together.
juce::String moreBandsText (int count)
{
    // a count of bands, worded so that it cannot be read as a level ("+21" would read as +21 dB)
    return " and " + juce::String (count) + " more";
}

// Names the three known scale ids; another id is shown with its underscores as spaces, so
// "my_scale" reads "my scale bands".
juce::String bandScaleText (const juce::String& scale)
{
    if (scale == "bark_24")
        return "24 Bark bands";
    if (scale == "erb_like")
        return "ERB-spaced bands";
    if (scale == "log_like")
        return "log-spaced bands";
    return scale.replaceCharacter ('_', ' ') + " bands";
}

// The index counts from 0 and the label from 1, padded to two digits: 0 gives "B01" and 11 gives
// "B12". A negative index stands for no band.
juce::String bandLabel (int index)
{
    if (index < 0)
        return "band --";

    return "B" + juce::String (index + 1).paddedLeft ('0', 2);
}

// The order of the tests decides names that match several: "critical_band_crystal" gives 2, not 4,
// because "crystal" is tried before "critical". The numbers are the cases of the switch in
// drawLayerFitFusionFigure.
int layerFitSubView (const juce::String& figureType)
{
    const auto key = figureType.trim().toLowerCase();

    if (key.contains ("dodecahedron"))
        return 1;
    if (key.contains ("crystal"))
        return 2;
    if (key.contains ("spatial"))
        return 3;
    if (key.contains ("critical") || key.contains ("band"))
        return 4;
    return 5;
}

// Turns the snapshot's highlighted bands and time position into the filter that cellInFocus
// applies. Without a time position the start and end are not set here and must not be read.
LayerFitFocus layerFitFocus (const LayerFitResult& result, const FigureSnapshot& snapshot)
{
    LayerFitFocus focus;
    focus.bandFilter = snapshot.bandHighlight.hasActiveBand();
    // A negative position means that none is chosen; 0 is a real position at the start.
    focus.timeFilter = snapshot.timePositionSeconds >= 0.0f;
    focus.anyFilter = focus.bandFilter || focus.timeFilter;

    if (focus.timeFilter)
    {
        const auto d = layerFitDuration (result);
        // A position past the end is moved back to the end, so the window still covers the last
        // part of the sound.
        const auto t = std::min (d, snapshot.timePositionSeconds);
        // The window is 1.6 integration times wide but at least 0.08 s. With 200 ms it is 0.32 s,
        // so a position of 0.5 s covers 0.34 to 0.66 s; with 30 ms the 0.048 s is raised to 0.08
        // s.
        const auto half = std::max (1.6f * result.settings.integrationTimeMs / 1000.0f, 0.08f) / 2.0f;
        // Cutting at the ends narrows the window instead of shifting it: at 0 s with a half width
        // of 0.16 s it covers 0 to 0.16 s.
        focus.startSeconds = std::max (0.0f, t - half);
        focus.endSeconds = std::min (t + half, d);
    }

    return focus;
}

// Scans the cells in focus for the share at risk and the strongest one. The result's own summary
// supplies the starting percentage and, where nothing is filtered and no cell was counted, the
// strongest point too.
LayerFitFocusSummary summariseLayerFitFocus (const LayerFitResult& result, const FigureSnapshot& snapshot)
{
    const auto focus = layerFitFocus (result, snapshot);
    LayerFitFocusSummary s;
    s.filtered = focus.anyFilter;
    s.riskAreaPercent = result.summary.riskAreaPercent;

    int counted = 0, atRisk = 0;
    float best = 0.0f;
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        // The stop request is polled once in 4096 cells to keep the loop cheap. After a stop the
        // summary covers just the cells read so far.
        if (++read % 4096 == 0 && FigureProgress::stopRequested())
            break;

        if (! cellInFocus (cell, focus, snapshot.bandHighlight))
            continue;

        ++counted;

        // The share is a count of cells, whatever their length or width: 3 of 20 cells above 0.15
        // give 15 %.
        if (cell.maskingRiskIndex > 0.15f)
            ++atRisk;

        // Strictly greater, so the first of several equal cells is kept, and cells whose risk is 0
        // leave found false.
        if (cell.maskingRiskIndex > best)
        {
            best = cell.maskingRiskIndex;
            s.found = true;
            s.frequencyHz = (cell.frequencyLowHz + cell.frequencyHighHz) / 2.0f;
            s.timeSeconds = (cell.timeStartSeconds + cell.timeEndSeconds) / 2.0f;
            s.bandIndex = cell.bandIndex;
        }
    }

    // The counted share replaces the summary's percentage even when no filter is set. The test
    // also keeps the division away from zero.
    if (counted > 0)
    {
        s.riskAreaPercent = (float) atRisk * 100.0f / (float) counted;
        return s;
    }

    // A filter that matches no cell must not borrow the strongest point of the whole sound, so
    // found stays false and the risk line shows dashes.
    if (! focus.anyFilter)
    {
        s.found = result.summary.valid;
        s.frequencyHz = result.summary.strongestRiskFrequencyHz;
        s.timeSeconds = result.summary.strongestRiskTimeSeconds;
        s.bandIndex = result.summary.strongestRiskBandIndex;
    }

    return s;
}

// Ranks bands by their largest value in focus and names the top three. Metric 1 reads the mix gain
// in dB, 2 the fusion tendency and any other number the masking risk.
juce::String topBandsText (const LayerFitResult& result, const FigureSnapshot& snapshot, int metric)
{
    const auto focus = layerFitFocus (result, snapshot);
    std::map<int, float> largest;
    size_t read = 0;

    for (const auto& cell : result.cells)
    {
        if (++read % 4096 == 0 && FigureProgress::stopRequested())
            break;

        if (! cellInFocus (cell, focus, snapshot.bandHighlight))
            continue;

        const auto value = metric == 1 ? cell.mixGainDb : (metric == 2 ? cell.fusionTendency : cell.maskingRiskIndex);

        // The gain in dB has its own threshold, 0.05 against 0.015 for the other two. Written as a
        // negated "greater than", the test also drops values that are not a number, which would
        // upset the sort below.
        if (cell.bandIndex < 0 || ! (value > (metric == 1 ? 0.05f : 0.015f)))
            continue;

        // Each band keeps its largest value over time, so one strong moment ranks a band above
        // another that is moderate throughout.
        auto [it, inserted] = largest.emplace (cell.bandIndex, value);

        if (! inserted)
            it->second = std::max (it->second, value);
    }

    // shownBands compares with this exact text to show "none" in the legends.
    if (largest.empty())
        return "B--";

    // The map is ordered by band, so its entries are copied out to be ordered by value. Equal
    // values put the lower band first, which keeps the text the same from one drawing to the next.
    std::vector<std::pair<int, float>> ranked (largest.begin(), largest.end());
    std::stable_sort (ranked.begin(), ranked.end(),
                      [] (const auto& a, const auto& b)
                      { return a.second > b.second || (a.second == b.second && a.first < b.first); });

    juce::StringArray labels;

    for (size_t k = 0; k < std::min<size_t> (3, ranked.size()); ++k)
        labels.add (bandLabel (ranked[k].first));

    auto text = labels.joinIntoString (" / ");

    // Thirteen ranked bands name three and end in " and 10 more".
    if (ranked.size() > 3)
        text << moreBandsText ((int) ranked.size() - 3);

    return text;
}

namespace
{
    // The strongest bands as a legend shows them: "none" where no band reaches the threshold (the data's "B--")
    juce::String shownBands (const juce::String& bands) { return bands == "B--" ? juce::String ("none") : bands; }

    // Partly transparent, so the card shows through. drawColourKeyItem lays this same colour over
    // the card's fill to work out the background of its text, so both must use this function.
    juce::Colour colourKeyFill (const FigureLook& look) noexcept
    {
        return argb (look.isDark() ? 0x85070C12 : 0xEBF8FAFC);
    }

    // "B01 / B02 / B03 and 10 more" in a box too narrow for it names fewer bands and counts the rest ("B01 / B02
    // and 11 more"), rather than cutting a band's name
    juce::String fittedBandList (const juce::String& bands, float width, float height, bool bold = true)
    {
        if (FigureText::width (bands, height, bold) <= width)
            return bands;

        const juce::String more (" and ");
        auto names = bands;
        auto rest = 0;

        // Takes a count already in the text apart again: "B01 / B02 / B03 and 10 more" gives the
        // three names and a rest of 10, as the number is read up to the first non-digit.
        if (bands.contains (more))
        {
            names = bands.upToLastOccurrenceOf (more, false, false);
            rest = bands.fromLastOccurrenceOf (more, false, false).getIntValue();
        }

        juce::StringArray items;
        // Splitting at the slash leaves spaces around the names, which the trim removes before
        // they are joined again.
        items.addTokens (names, "/", {});
        items.trim();
        items.removeEmptyStrings();

        // a box too narrow even for the first band and the count gets that, the shortest list
        auto shortest = bands;

        // Each pass moves one name into the count: "B01 / B02 and 11 more", then "B01 and 12
        // more". One name is kept at least, so the result can still be too wide, and a single
        // entry such as "none" comes back unchanged. A width of 0 therefore asks for the shortest
        // list.
        while (items.size() > 1)
        {
            items.remove (items.size() - 1);
            ++rest;
            shortest = items.joinIntoString (" / ") + moreBandsText (rest);

            if (FigureText::width (shortest, height, bold) <= width)
                return shortest;
        }

        return shortest;
    }
} // namespace

// Draws one column of the key: the swatch at the left, the two names stacked beside it and the
// band list in a tinted box at the bottom.
void drawColourKeyItem (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                        const juce::String& chineseName, const juce::String& englishName, const juce::String& bands,
                        const FigureLook& look)
{
    const auto& palette = look.palette();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const auto swatch = std::min (w, 28.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (rect (x, y + 3, swatch, h - 6), 3.0f);

    // The gap gives way before the text does: a column no wider than its swatch has neither gap
    // nor text width, and the text width is kept from going below 0.
    const auto tx = x + swatch + std::min (w - swatch, 9.0f);
    const auto tw = std::max (0.0f, x + w - tx);
    const auto narrow = tw < 170.0f;
    // The band box gets 42 % of the height within 38 to 52 and the names share the rest. A height
    // of 100 gives a box of 42 and leaves 55 after the gap of 3, so 27.5 for each name.
    const auto bh = std::clamp (0.42f * h, 38.0f, 52.0f);
    const auto namesHeight = std::max (0.0f, h - bh - 3.0f);

    // a name too long for a narrow column ("Masking risk") is set smaller, never cut
    const auto fitted = [tw] (const juce::String& name, float height)
    { return FigureText::heightToFit (name, height, tw, true, smallestDetailHeight); };
    g.setColour (palette.ink);
    text (g, chineseName, rect (tx, y, tw, namesHeight / 2.0f), fitted (chineseName, narrow ? 22.0f : 26.0f), true,
          juce::Justification::centredLeft);
    g.setColour (palette.secondaryText.withMultipliedAlpha (look.isDark() ? 0.98f : 0.92f));
    text (g, englishName, rect (tx, y + namesHeight / 2.0f, tw, namesHeight / 2.0f),
          fitted (englishName, narrow ? 20.0f : 23.0f), true, juce::Justification::centredLeft);

    const auto box = rect (tx, y + h - bh, tw, bh);
    const auto tint = alpha (colour, look.isDark() ? 0.18f : 0.14f);
    g.setColour (tint);
    g.fillRoundedRectangle (box, 6.0f);

    // the band names in the key's colour, darkened (or lightened) only as far as they need to read on its tint
    const auto behind = palette.panelFill.overlaidWith (colourKeyFill (look)).overlaidWith (tint);
    // The contrast is judged against card, key fill and tint stacked in the order they are
    // painted. The text colour is made opaque first so that none of that background shows through
    // it.
    g.setColour (withContrastAgainst (colour.withAlpha ((juce::uint8) 255), behind, 4.5f));
    const auto bandsHeight = narrow ? 23.0f : 27.0f;
    const auto bandsWidth = box.getWidth() - 8.0f;
    const auto list = fittedBandList (shownBands (bands), bandsWidth, bandsHeight);
    const juce::String more (" and ");

    // a list still too long for its box (in a narrow column: "B01 and 12 more") sets its count on a second line
    if (FigureText::width (list, bandsHeight, true) > bandsWidth && list.contains (more))
    {
        // A box 38 high leaves 16 for each of the two lines, and one 52 high leaves 23.
        const auto lineHeight = std::min (bandsHeight, (bh - 6.0f) / 2.0f);
        // The second search keeps the separator, so the lines read "B01" and "and 12 more".
        const juce::StringArray lines { list.upToLastOccurrenceOf (more, false, false),
                                        list.fromLastOccurrenceOf (more, true, false).trimStart() };
        // Both lines take the smaller of their two fitting heights, so that they look like one
        // text.
        auto height = lineHeight;

        for (const auto& line : lines)
            height =
                std::min (height, FigureText::heightToFit (line, lineHeight, bandsWidth, true, smallestDetailHeight));

        auto rows = box.withSizeKeepingCentre (box.getWidth(), 2.0f * lineHeight);

        for (const auto& line : lines)
            text (g, line, rows.removeFromTop (lineHeight), height, true, juce::Justification::centred);

        return;
    }

    text (g, list, box, FigureText::heightToFit (list, bandsHeight, bandsWidth, true, smallestDetailHeight), true,
          juce::Justification::centred);
}

// Draws the key for the three derived relations as equal columns under a title. Its lists come
// from topBandsText, so they follow the same focus as the risk line.
void drawDerivedColourKey (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                           const FigureSnapshot& snapshot, const FigureLook& look)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Below this size the three columns could not hold readable names and bands, so the key is
    // left out entirely.
    if (w < 420.0f || h < 108.0f)
        return;

    g.setColour (colourKeyFill (look));
    g.fillRoundedRectangle (area, 9.0f);
    g.setColour (argb (look.isDark() ? 0x1FFFFFFF : 0xB2CBD5E1));
    g.drawRoundedRectangle (rect (x + 0.5f, y + 0.5f, w - 1, h - 1), 9.0f, 1.0f);

    const auto inner = rect (x + 12, y + 7, w - 24, h - 14);
    const auto titleHeight = std::min (inner.getHeight(), 28.0f);
    g.setColour (look.palette().ink);
    text (g, juce::String::fromUTF8 ("析出关系颜色 / Derived colour key"),
          rect (inner.getX(), inner.getY(), inner.getWidth(), titleHeight), 25.0f, true,
          juce::Justification::centredLeft);

    auto rest = inner.getHeight() - titleHeight;
    const auto gap = std::min (rest, 2.0f);
    rest -= gap;
    const auto rowY = inner.getY() + titleHeight + gap;

    const auto wi = inner.getWidth();
    // Two gaps of 14 come off before the split. A key 520 wide has 496 inside and columns of 156,
    // which count as narrow in drawColourKeyItem; one 720 wide has columns of about 222.7, which
    // do not.
    const auto c = (wi - 28.0f) / 3.0f;
    const auto first = std::max (0.0f, std::min (wi, c));
    auto remaining = wi - first;
    const auto gap1 = std::max (0.0f, std::min (remaining, 14.0f));
    remaining -= gap1;
    const auto second = std::max (0.0f, std::min (remaining, c));
    remaining -= second;
    const auto gap2 = std::max (0.0f, std::min (remaining, 14.0f));
    // The last column takes what is left, so rounding in the first two cannot push it past the
    // edge.
    const auto third = std::max (0.0f, remaining - gap2);

    const auto x1 = inner.getX(), x2 = x1 + first + gap1, x3 = x2 + second + gap2;
    // The columns stand in the order risk, fusion, gain, while the metric numbers passed to
    // topBandsText run 0, 2, 1.
    drawColourKeyItem (g, rect (x1, rowY, first, rest), argb (0xFFFF2D78), juce::String::fromUTF8 ("遮蔽风险"),
                       "Masking risk", topBandsText (result, snapshot, 0), look);
    drawColourKeyItem (g, rect (x2, rowY, second, rest), argb (0xFF7C5CFF), juce::String::fromUTF8 ("融合倾向"),
                       "Fusion", topBandsText (result, snapshot, 2), look);
    drawColourKeyItem (g, rect (x3, rowY, third, rest), argb (0xFFFFD166), juce::String::fromUTF8 ("合成增益"),
                       "Mix gain", topBandsText (result, snapshot, 1), look);
}

namespace
{
    /** "Risk area 13.8% | strongest 175 Hz - 0.07s | B02": the first line of the details. */
    juce::String riskLineText (const LayerFitResult& result, const FigureSnapshot& snapshot)
    {
        // Where no strongest cell was found, its frequency, time and band hold nothing to show, so
        // dashes take their place and the percentage stays.
        const auto s = summariseLayerFitFocus (result, snapshot);
        const auto strongest = s.found ? formatFrequency (s.frequencyHz) + " - " + formatFixed (s.timeSeconds, 2)
                                             + "s | " + bandLabel (s.bandIndex)
                                       : juce::String ("-- | band --");
        return "Risk area " + formatFixed (s.riskAreaPercent, 1) + "% | strongest " + strongest;
    }

    /** "Sources 3 | mean overlap ... | 24 Bark bands": the summary line of the details, with a warning for fewer than
        two stems. */
    juce::String summaryLineText (const LayerFitResult& result)
    {
        const auto& summary = result.summary;
        juce::String line ("Sources " + juce::String (summary.sourceCount));

        // Overlap and fusion compare stems with each other, so the line says why the values that
        // follow carry little meaning with fewer than two.
        if (summary.sourceCount < 2)
            line << " | masking/fusion needs at least two selected stems";

        line << " | mean overlap " << formatBoundedDb (summary.meanOverlapDb, -120.0, 120.0) << " | mix gain "
             << formatBoundedDb (summary.meanMixGainDb, -120.0, 120.0) << " | mix loss "
             << formatBoundedDb (summary.meanMixLossDb, -120.0, 120.0) << " | "
             << bandScaleText (result.settings.criticalBandScale);
        return line;
    }

    bool isCrystalView (const juce::String& figureType)
    {
        return figureType.contains ("crystal") || figureType.contains ("dodecahedron");
    }

    /** The rows of the details in print: the strongest risk, the sources' summary, a legend row of the stems and, for
        the crystals, a row of the derived colours; each one line that loses whole items where it is too long. */
    int layerFitPrintDetailRows (const juce::String& figureType) noexcept { return isCrystalView (figureType) ? 4 : 3; }

    // layoutFusionFigure reserves this height for each row, and the caption part beside the risk
    // line uses it too, so the rows drawn and the space kept for them stay in step.
    constexpr float printDetailRow = 26.0f;

    void drawLayerFitPrintDetails (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                                   const FigureSnapshot& snapshot, const std::vector<FigureSeries>& series,
                                   const FigureLook& look)
    {
        const auto& palette = look.palette();
        // Each call cuts the next strip off the top of the area, so the order of the calls is the
        // order of the rows. In an area too short for all of them the last rows come out lower or
        // empty.
        auto row = [&] { return area.removeFromTop (std::min (area.getHeight(), printDetailRow)); };

        g.setColour (palette.ink);
        text (g, riskLineText (result, snapshot), row(), 22.0f, true, juce::Justification::centredLeft);

        const auto fewSources = result.summary.sourceCount < 2;
        g.setColour (fewSources ? warningColour (look) : palette.secondaryText);
        text (g, summaryLineText (result), row(), 21.0f, fewSources, juce::Justification::centredLeft);

        // the stems side by side, each its swatch and name (their levels are in the data files)
        auto legend = row();
        // Counting at least one entry avoids a division by zero when there are no stems.
        const auto entryWidth = legend.getWidth() / (float) std::max<size_t> (series.size(), 1);

        for (const auto& stem : series)
        {
            auto entry = legend.removeFromLeft (entryWidth);
            g.setColour (stem.colour);
            g.fillRoundedRectangle (entry.removeFromLeft (22.0f).reduced (2.0f, 5.0f), 1.5f);
            g.setColour (palette.ink);
            text (g, stem.label, entry.withTrimmedLeft (8.0f).withTrimmedRight (12.0f), 21.0f, true,
                  juce::Justification::centredLeft);
        }

        // This test must agree with layerFitPrintDetailRows, which reserves the fourth row for the
        // crystals alone.
        if (! isCrystalView (result.settings.figureType))
            return;

        // the derived colours: name and strongest bands of each, each entry as wide as its text needs where the row
        // holds them all, else as wide as its shortest band list ("B01 and 12 more") needs and a share of the rest
        auto key = row();
        const struct
        {
            juce::uint32 colour;
            const char* name;
            int metric;
        } items[] = { { 0xFFFF2D78, "Masking risk", 0 }, { 0xFF7C5CFF, "Fusion", 2 }, { 0xFFFFD166, "Mix gain", 1 } };
        // The fixed part of an entry: 22 for the swatch, 8 before the name and 12 after the list,
        // 42 in all. The trims in the drawing loop below use the same numbers.
        constexpr auto chrome = 22.0f + 8.0f + 12.0f;
        std::array<juce::String, 3> bands;
        std::array<float, 3> least {}, wanted {};

        for (size_t i = 0; i < 3; ++i)
        {
            bands[i] = shownBands (topBandsText (result, snapshot, items[i].metric));
            const auto name = chrome + FigureText::width (juce::String (items[i].name) + " ", 21.0f, true);
            wanted[i] = name + FigureText::width (bands[i], 21.0f, false);
            least[i] = name + FigureText::width (fittedBandList (bands[i], 0.0f, 21.0f, false), 21.0f, false);
            // Shortening can make a list longer, as "B01 and 1 more" is wider than "B01 / B02".
            // The cap keeps the least width from passing the wanted one.
            least[i] = std::min (least[i], wanted[i]);
        }

        const auto sumOf = [] (const std::array<float, 3>& a) { return a[0] + a[1] + a[2]; };
        const auto spare = key.getWidth() - sumOf (wanted);
        // The floor avoids a division by zero when no list can be shortened.
        const auto excess = std::max (0.001f, sumOf (wanted) - sumOf (least));
        // The part of the shortening that can be given back. With a row of 900, wanted widths of
        // 1000 in all and least widths of 800, it is 0.5, and an entry between 300 and 400 gets
        // 350.
        const auto shared = std::clamp ((key.getWidth() - sumOf (least)) / excess, 0.0f, 1.0f);

        for (size_t i = 0; i < 3; ++i)
        {
            // Where the row holds every entry, the spare width is split evenly; otherwise each
            // gets its least width and the shared part of the difference.
            const auto width = spare >= 0.0f ? wanted[i] + spare / 3.0f : least[i] + shared * (wanted[i] - least[i]);
            auto entry = key.removeFromLeft (std::min (key.getWidth(), width));
            g.setColour (argb (items[i].colour));
            g.fillRoundedRectangle (entry.removeFromLeft (std::min (entry.getWidth(), 22.0f)).reduced (2.0f, 5.0f),
                                    1.5f);
            g.setColour (palette.ink);
            // Each trim is limited to the width that is left, so a very narrow entry ends up empty
            // instead of negative.
            const auto box =
                entry.withTrimmedLeft (std::min (entry.getWidth(), 8.0f))
                    .withTrimmedRight (std::min (entry.getWidth() - std::min (entry.getWidth(), 8.0f), 12.0f));
            const juce::String name (items[i].name);
            // The name is measured with its trailing space, which sets the distance to the band
            // list.
            const auto nameWidth = std::min (box.getWidth(), FigureText::width (name + " ", 21.0f, true));
            text (g, name, box, 21.0f, true, juce::Justification::centredLeft);
            g.setColour (palette.secondaryText);
            // An entry may be wider than its least width, so the list is fitted again to the real
            // room and can show more names than the shortest form.
            text (g, fittedBandList (bands[i], box.getWidth() - nameWidth, 21.0f, false),
                  box.withTrimmedLeft (nameWidth), 21.0f, false, juce::Justification::centredLeft);
        }
    }
} // namespace

// Fills the foot of the card from top to bottom: risk line, summary line, then one row for each
// stem. Print has its own denser layout and leaves at once.
void drawLayerFitDetailPanel (juce::Graphics& g, juce::Rectangle<float> area, const LayerFitResult& result,
                              const FigureSnapshot& snapshot, const std::vector<FigureSeries>& series,
                              const FigureLook& look)
{
    const auto& palette = look.palette();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    auto width = w;
    const auto& figureType = result.settings.figureType;

    if (look.print)
    {
        drawLayerFitPrintDetails (g, area, result, snapshot, series, look);
        return;
    }

    if ((figureType.contains ("crystal") || figureType.contains ("dodecahedron")) && w > 960.0f)
    {
        // The key takes 40 % of the width within 520 to 720 and the texts get the rest less a gap
        // of 22: a panel 1200 wide gives the key 520 and the texts 658.
        const auto keyWidth = std::clamp (0.4f * w, 520.0f, 720.0f);
        drawDerivedColourKey (g, rect (x + w - keyWidth, y + 4, keyWidth, h - 8), result, snapshot, look);
        width = w - keyWidth - 22.0f;
    }

    const auto h1 = std::min (h, 40.0f);
    g.setColour (palette.ink);
    text (g, riskLineText (result, snapshot), rect (x, y, width, h1), 25.0f, true, juce::Justification::centredLeft);

    auto rest = h - h1;
    // Each part is taken from the height still left, so a low panel shrinks the later parts and
    // not the risk line.
    const auto h2 = std::min (rest, 34.0f);
    rest -= h2;
    const auto fewSources = result.summary.sourceCount < 2;
    g.setColour (fewSources ? warningColour (look) : palette.secondaryText);
    drawItemLines (g, summaryLineText (result), rect (x, y + h1, width, h2), 21.0f, fewSources);

    const auto gap = std::min (rest, 4.0f);
    rest -= gap;
    auto rowY = y + h1 + h2 + gap;
    // The stems share what is left, within 34 to 44. A panel 188 high has 110 left: two stems get
    // 44 each and three about 36.7.
    const auto rowHeight = std::clamp (rest / (float) std::max ((int) series.size(), 1), 34.0f, 44.0f);

    for (const auto& stem : series)
    {
        // Limited to what is left, so the rows do not run out of the panel at its foot.
        const auto rh = std::max (0.0f, std::min (rest, rowHeight));
        const auto sw = std::min (width, 22.0f);
        g.setColour (stem.colour);
        g.fillRoundedRectangle (rect (x + 2, rowY + 5, sw - 4, rh - 10), 1.5f);

        const auto tx = x + sw + std::min (width - sw, 10.0f);
        g.setColour (palette.ink);
        drawItemLines (g, stemRowText (stem), rect (tx, rowY, x + width - tx, rh), 21.0f, true);

        rowY += rh;
        rest -= rh;
    }
}

namespace
{
    /** Where the figure's parts sit in its card: the title and note in the header, the pictures in the main area
        (or its left and right halves) and the details along the foot. */
    struct FusionFigureLayout
    {
        // The header height includes the title, the note and the caption row; a captionRow of 0
        // means that the caption has no row of its own.
        float x0 = 0.0f, y0 = 0.0f, width = 0.0f, header = 0.0f, titleHeight = 0.0f, captionRow = 0.0f;
        juce::Rectangle<float> main, detail, left, right;
    };

    // a print layout gives the card's margins and the detail panel's height to the pictures: the details shrink to
    // one line each, and the note under the title to its caveat; a caption too long to stand beside the title gets
    // a row of its own under the note (captionRow)
    FusionFigureLayout layoutFusionFigure (juce::Rectangle<float> area, bool print, const juce::String& figureType,
                                           float captionRow = 0.0f)
    {
        FusionFigureLayout l;
        const auto mx = print ? 16.0f : 44.0f, my = print ? 12.0f : 34.0f;
        l.x0 = area.getX() + mx;
        l.y0 = area.getY() + my;
        l.width = std::max (0.0f, area.getWidth() - 2.0f * mx);
        const auto r = std::max (0.0f, area.getHeight() - 2.0f * my);
        // with a caption row the note above it is set as closely
        l.header = std::min (r, captionRow > 0.0f ? (print ? 30.0f : 36.0f) + 2.0f * captionRow : 56.0f);
        // From top to bottom the header holds title, note and caption row. In print a caption row
        // of 17 makes it 64: 30, 17 and 17. Without one it is 56, which leaves 26 for the note.
        l.titleHeight = std::min (l.header, print ? 30.0f : 36.0f);
        l.captionRow = std::min (captionRow, l.header - l.titleHeight);

        const auto bodyHeight = r - l.header;
        // In print the crystals reserve four rows and a margin, 108, and the other views three,
        // 82; on screen it is 188. The pictures get the rest, so each unit added here is taken
        // from them.
        const auto detailHeight = std::min (
            bodyHeight, print ? printDetailRow * (float) layerFitPrintDetailRows (figureType) + 4.0f : 188.0f);
        l.detail = rect (l.x0, l.y0 + l.header + bodyHeight - detailHeight, l.width, detailHeight);
        // Keeps 12 free between the pictures and the details, or less where the body has less to
        // give.
        const auto mainHeight = (bodyHeight - detailHeight) - std::min (bodyHeight - detailHeight, 12.0f);
        l.main = rect (l.x0, l.y0 + l.header, l.width, mainHeight);

        // Two halves with 26 between them: a width of 1000 gives 487 on each side.
        const auto leftWidth = std::min (l.width, (l.width - 26.0f) / 2.0f);
        const auto gap = std::min (l.width - leftWidth, 26.0f);
        l.left = rect (l.x0, l.y0 + l.header, leftWidth, mainHeight);
        l.right = rect (l.x0 + leftWidth + gap, l.y0 + l.header, l.width - leftWidth - gap, mainHeight);
        return l;
    }

    juce::String fusionFigureTitle() { return juce::String::fromUTF8 ("声层贴合 / 融合 / Layer Fit & Fusion"); }

    /** The card, the title and the note under it. */
    void drawFusionCardAndTitle (juce::Graphics& g, juce::Rectangle<float> area, const FusionFigureLayout& l,
                                 const FigureLook& look)
    {
        const auto& palette = look.palette();
        g.setColour (palette.panelFill);
        g.fillRoundedRectangle (area, 12.0f);
        g.setColour (palette.panelOutline);
        g.drawRoundedRectangle (area, 12.0f, 1.2f);

        const auto print = look.print;
        g.setColour (palette.ink);
        text (g, fusionFigureTitle(), rect (l.x0, l.y0, l.width, l.titleHeight), print ? 28.0f : 34.0f, true,
              juce::Justification::centredLeft);
        g.setColour (palette.secondaryText);
        const juce::String note (print ? "Critical-band overlap and fusion proxies, not measured hearing thresholds."
                                       : "Selected stems are compared against an auto/manual bounce. Values are "
                                         "critical-band overlap and fusion proxies, not measured hearing thresholds.");
        // a card too narrow for the note sets it smaller, never cut
        text (g, note, rect (l.x0, l.y0 + l.titleHeight, l.width, l.header - l.titleHeight - l.captionRow),
              FigureText::heightToFit (note, 19.0f, l.width, false, smallestDetailHeight), false,
              juce::Justification::centredLeft);
    }

    juce::String printCrystalCaption (const LayerFitResult& result, const FigureSnapshot& snapshot, bool dodecahedron)
    {
        // The frame is built here for its text alone, because the caption's length must be known
        // before the layout is chosen.
        const auto frame = buildCrystalFrame (result, snapshot);
        return crystalCaptionText (frame, crystalCaptionDetails (frame, dodecahedron));
    }

    // The title's width in print and 24 of clear space. The height of 28 must stay the one
    // drawFusionCardAndTitle uses, or the caption could run into the title.
    float printTitleWidth() { return FigureText::width (fusionFigureTitle(), 28.0f, true) + 24.0f; }

    // in print the crystals' caption shares the title row, right of the title, where it fits there; else it has the
    // row under the note to itself
    void drawCrystalCaptionBesideTitle (juce::Graphics& g, const FusionFigureLayout& l, const juce::String& caption,
                                        const FigureLook& look)
    {
        g.setColour (look.palette().secondaryText);

        // The layout has already decided: a caption row above 0 means that the text was too long
        // for the title row.
        if (l.captionRow > 0.0f)
        {
            text (g, caption, rect (l.x0, l.y0 + l.header - l.captionRow, l.width, l.captionRow), 19.0f, true,
                  juce::Justification::centredLeft);
            return;
        }

        const auto titleWidth = printTitleWidth();
        text (g, caption, rect (l.x0 + titleWidth, l.y0, l.width - titleWidth, l.titleHeight), 19.0f, true,
              juce::Justification::centredRight);
    }
} // namespace

// Measures the caption first, as it can change the layout, then draws the card, the view and the
// details. The card is painted before the rest because its fill would cover them.
void drawLayerFitFusionFigure (juce::Graphics& g, juce::Rectangle<float> area, const FigureSnapshot& snapshot,
                               const FigureLook& look)
{
    // A copy, so that the figure type chosen for this figure can replace the one in the settings
    // without changing the snapshot.
    auto settings = snapshot.layerFit;

    if (snapshot.layerFitFigure.isNotEmpty())
        settings.figureType = snapshot.layerFitFigure;

    // An empty list counts as all null too, so the display assets step in both when no stem is
    // listed and when every entry is null.
    const auto useDisplay = std::all_of (snapshot.stemAssets.begin(), snapshot.stemAssets.end(),
                                         [] (const Asset* a) { return a == nullptr; });
    // Assets and labels switch together, since a label from the other list would name the wrong
    // stem.
    const auto& stems = useDisplay ? snapshot.displayAssets : snapshot.stemAssets;
    const auto& labels = useDisplay ? snapshot.displayLabels : snapshot.stemLabels;
    const auto series = buildStemSeries (stems, labels, look);

    // the analysis takes the first half of the drawing's progress, the drawing from it the second
    const auto progress = FigureProgress::current();
    // A null bounce is passed for the automatic one, even when the snapshot also holds a bounce
    // asset.
    const auto analysis =
        layerFitFor (snapshot.layerFitCache, stems, snapshot.autoBounce ? nullptr : snapshot.bounceAsset, settings,
                     progress.part (0.0f, 0.5f));
    // Leaves before the result is read, so a stopped analysis draws nothing, not even the card.
    if (FigureProgress::stopRequested())
        return;
    progress.set (0.5f);
    // From here on the current progress is the second half, so the 0.8 set before the details
    // stands at 0.9 of the whole figure. The scope must live until the function ends.
    const FigureProgress::Scope drawing (progress.part (0.5f, 1.0f));
    // Only a reference, so analysis has to stay in scope while anything below uses the result.
    const auto& result = *analysis;
    const auto view = layerFitSubView (settings.figureType);
    // Just the two crystal views in print carry the caption in the header, and a valid result is
    // needed to build its frame.
    const auto captioned = look.print && result.summary.valid && (view == 1 || view == 2);
    auto caption = captioned ? printCrystalCaption (result, snapshot, view == 1) : juce::String();
    juce::String besideRisk;
    auto l = layoutFusionFigure (area, look.print, settings.figureType);
    const auto besideTitle = [&] (const juce::String& s)
    { return FigureText::width (s, 19.0f, true) <= l.width - printTitleWidth(); };

    // a caption too long for the title row keeps its time and window there and sets the view's description at the
    // end of the risk line where both fit; else it takes a row of its own (which costs the crystals height)
    if (captioned && ! besideTitle (caption))
    {
        // Splits at the last separator: "a | b | c" gives "a | b" for the title row and "c" for
        // the risk line.
        const auto head = caption.upToLastOccurrenceOf (" | ", false, false);
        const auto tail = caption.fromLastOccurrenceOf (" | ", false, false);
        // The room right of the risk line, with 24 kept clear. The height of 22 in bold must match
        // the first row of drawLayerFitPrintDetails.
        const auto riskRoom = l.width - FigureText::width (riskLineText (result, snapshot), 22.0f, true) - 24.0f;

        if (besideTitle (head) && FigureText::width (tail, 19.0f, true) <= riskRoom)
        {
            caption = head;
            besideRisk = tail;
        }
        else
        {
            // Lays the card out again with a taller header. The width stays the same, so the
            // measurements made above still hold.
            l = layoutFusionFigure (area, look.print, settings.figureType, FigureText::minimumHeight() + 1.0f);
        }
    }

    drawFusionCardAndTitle (g, area, l, look);

    // Tested after the card is drawn, so the message appears under the title and note, in place of
    // the pictures and details.
    if (! result.summary.valid)
    {
        g.setColour (look.palette().ink);
        text (g, "Layer Fit / Fusion needs at least one selected stem.", l.main, 24.0f, true,
              juce::Justification::centred);
        return;
    }

    const auto bounceTitle = [&] (const juce::String& autoTitle)
    { return snapshot.autoBounce ? autoTitle : "Bounce / " + snapshot.bounceLabel; };

    if (captioned)
        drawCrystalCaptionBesideTitle (g, l, caption, look);

    switch (view)
    {
        case 1:
            drawDodecahedronCrystal (g, l.main, result, series, snapshot, look);
            break;

        case 2:
            drawCriticalBandCrystal (g, l.main, result, series, snapshot, look);
            break;

        // This view works from the stems and labels themselves and does not take the analysis
        // result.
        case 3:
            drawLayerFitSpatialView (g, l.left, l.right, snapshot, stems, labels, look);
            break;

        case 4:
        {
            // Fetched once, before the inner scopes, so that both parts are cut from the same
            // range. The braces end the left scope before the right one starts.
            const auto panels = FigureProgress::current();
            {
                const FigureProgress::Scope left (panels.part (0.0f, 0.6f));
                drawCriticalBandTerrainPanel (g, l.left, result, series, false,
                                              "Selected Stems / Critical Band Terrain", look, snapshot.terrainCamera,
                                              snapshot.terrainTimeReversed, snapshot.bandHighlight);
            }
            // The views end at 0.8 and leave the rest to the details.
            const FigureProgress::Scope right (panels.part (0.6f, 0.8f));
            drawCriticalBandTerrainPanel (g, l.right, result, series, true, bounceTitle ("Auto Bounce / Fitted Result"),
                                          look, snapshot.terrainCamera, snapshot.terrainTimeReversed,
                                          snapshot.bandHighlight);
            break;
        }

        default:
            drawLayerFitTerrainView (g, l.left, l.right, snapshot, series,
                                     bounceTitle ("Auto Bounce / 2.5D Fitted Result"), look);
            break;
    }

    // Set here for every view, so the details start from the same point whichever case ran.
    FigureProgress::current().set (0.8f);
    drawLayerFitDetailPanel (g, l.detail, result, snapshot, series, look);

    if (besideRisk.isNotEmpty())
    {
        g.setColour (look.palette().secondaryText);
        // Shares the first detail row with the risk line, one at the right and the other at the
        // left; the check against riskRoom above keeps them apart.
        text (g, besideRisk, l.detail.withHeight (std::min (l.detail.getHeight(), printDetailRow)), 19.0f, true,
              juce::Justification::centredRight);
    }
}

} // namespace veldranix::audio_doctor
