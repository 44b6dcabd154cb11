/*
 * Draws a stereo level and loudness meter: two bars for the sample peaks, each with a hold mark
 * and a target line, beside or above a panel of six number readouts. Each update runs from
 * updateFromProcessor into updateLevels, which cleans, smooths and holds the values, renders the
 * readouts and the scale into cached images and asks for a repaint. Painting works from that
 * stored state and those images, plus the clock for the glow, so an image does not exist until an
 * update has run at a usable size. The image sizes worked out during the update have to agree with
 * the areas used while painting.
 */
#include "metering/views/LevelsMeterComponent.h"

#include "style/ColourContrast.h"
#include "style/ReadoutText.h"
#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Lies behind both the bars and the readout panel, and is also the colour the readout labels are
// contrasted against, so changing it shifts the label grey too.
const juce::Colour troughColour { 0xFFEAEAEAu };
const juce::Colour targetColour { 0xFFFF6600u };

// In dB, inside the -60 to 0 range of both scales and in rising order: renderScaleImage compares
// each label with the one drawn before it, which works only from left to right.
constexpr float tickValues[] = { -60.0f, -40.0f, -20.0f, -10.0f, -6.0f, -3.0f, 0.0f };

/** A straight line drawn as dashes of `dash` on, `dash` off, stroked 4 px wide. */
void drawDashedTargetLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float dash)
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);

    // Butt ends keep each dash at its own length; rounded or square ends would reach into the
    // gaps.
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dashes[] = { dash, dash };
    juce::Path dashed;
    stroke.createDashedStroke (dashed, line, dashes, 2);
    g.strokePath (dashed, stroke);
}

// One readout's texts and its place in each of the two grids. layoutReadoutCells uses one index
// for cellSpecs, values and highlights, so the three arrays must keep the same order.
struct CellSpec
{
    const char* shortLabel;
    const char* longLabel;
    const char* abbreviation; // for cells too narrow for the short label
    const char* unit;
    int shortCol, shortRow; // 2 x 3 grid
    int longCol, longRow;   // 3 x 2 grid
};

// momentary, short-term, integrated, loudness range, left peak, right peak
constexpr CellSpec cellSpecs[] = {
    { "Momentary", "Momentary", "M", "LUFS", 0, 0, 0, 0 },
    { "Short-T", "Short-Term", "S", "LUFS", 1, 0, 1, 0 },
    { "Integrated", "Integrated", "I", "LUFS", 0, 1, 2, 0 },
    { "LU Range", "LU Range", "LRA", "LU", 1, 1, 2, 1 },
    { "True Pk L", "True Peak L", "TP L", "dBTP", 0, 2, 0, 1 },
    { "True Pk R", "True Peak R", "TP R", "dBTP", 1, 2, 1, 1 },
};

// Drawing order of the wide (3 x 2) grid: momentary, left peak, short-term, right peak, integrated, range.
constexpr int wideGridOrder[] = { 0, 4, 1, 5, 2, 3 };

/** Chooses the cell's label: the full one when it fits its share of the cell, else the short one, else the
    abbreviation, which takes the room it needs from the value. Returns the width the label takes. */
int fitReadoutLabel (LevelsMeterComponent::ReadoutCell& cell, const CellSpec& spec, int cellW, float labelShare)
{
    // The width is measured with the very font drawReadoutGrid draws with; labelFontHeight must
    // therefore be set before this call.
    const juce::Font labelFont (cell.labelFontHeight, juce::Font::bold);
    auto labelW = juce::jmin (cellW, (int) ((float) cellW * labelShare));

    // The first candidate points into cell.label's own buffer, which the assignment below
    // replaces, so it can be used in the first pass only. If no candidate fits, the loop ends with
    // the abbreviation in place.
    for (const auto* candidate : { cell.label.toRawUTF8(), spec.shortLabel, spec.abbreviation })
    {
        cell.label = juce::String::fromUTF8 (candidate);

        if (labelFont.getStringWidthFloat (cell.label) + 2.0f <= (float) labelW)
            break;
    }

    // An abbreviation wider than its share takes more. In a 100 px cell with a share of 0.25 the
    // label gets 25 px, but one measuring 28 px gets 31, and the value loses those 6.
    return juce::jmin (cellW, juce::jmax (labelW, (int) std::ceil (labelFont.getStringWidthFloat (cell.label)) + 3));
}

/** Places the label and the value in the cell's box: the value beside the label, set smaller rather than cut, or
    under it when the cell is tall enough to set it larger there or it would not fit beside it at all. */
void placeReadoutValue (LevelsMeterComponent::ReadoutCell& cell, juce::Rectangle<int> box, int cellW, int labelW)
{
    const int cellX = box.getX();
    const float valueFontH = cell.valueFontHeight;
    const float labelFontH = cell.labelFontHeight;
    // The side-by-side arrangement is written first; the stacked one at the end overwrites it when
    // it wins.
    cell.labelBounds = { cellX, box.getY(), labelW, box.getHeight() };

    // a value wider than what the label leaves is set smaller rather than cut
    const auto valueWidth = juce::Font (valueFontH, juce::Font::bold).getStringWidthFloat (cell.valueText);
    // Keeps 4 px free between label and value, and is 0 when the label takes the whole cell.
    const auto valueRoom = (float) juce::jmax (0, cellW - labelW - 4);

    // Text width grows with font height, so the height is scaled by room over width: a value 60 px
    // wide at height 16 with 45 px of room gets 12. The floor of 9 can leave it wider than the
    // room, which fitsBeside checks below.
    if (valueWidth > valueRoom && valueWidth > 0.0f)
        cell.valueFontHeight = juce::jmax (9.0f, valueFontH * valueRoom / valueWidth);
    cell.valueBounds = { cellX + labelW, box.getY(), cellW - labelW, box.getHeight() };

    // when the cell is tall enough, a value that would be set smaller beside its label goes under it instead,
    // across the cell's whole width, at a larger size; so does one that would not fit beside it at all, as
    // large as the room under the label allows
    const auto labelRowH = (int) std::ceil (labelFontH) + 1;
    // The smallest of three limits: the normal height, the height at which the value spans the
    // cell less 2 px, and what the label row leaves. For the 60 px value in a cell 70 wide and 38
    // high with an 11 px label row these are 16, 18.1 and 26, so 16.
    const auto stackedValueH =
        std::min ({ valueFontH, valueWidth > 0.0f ? valueFontH * (float) (cellW - 2) / valueWidth : valueFontH,
                    (float) (box.getHeight() - labelRowH - 1) });
    // False when the floor of 9 stopped the shrinking too early. With 20 px of room, the 60 px
    // value would need height 5.3; at 9 it is still 33.75 px wide, more than the 24 px of its
    // bounds.
    const auto fitsBeside = valueWidth * cell.valueFontHeight / valueFontH <= (float) cell.valueBounds.getWidth();

    // Stacking has to gain more than 1 px of height, unless the value does not fit beside the
    // label, and must itself reach 9. In the example 16 beats 12, so the value goes under its
    // label.
    if (valueWidth > valueRoom && stackedValueH >= 9.0f
        && (stackedValueH > cell.valueFontHeight + 1.0f || ! fitsBeside))
    {
        const auto stackH = labelRowH + (int) std::ceil (stackedValueH) + 1;
        // Centres the two rows as one block: 11 + 16 + 1 = 28 px in a 38 px box starts 5 px down.
        const auto top = box.getY() + (box.getHeight() - stackH) / 2;
        cell.labelBounds = { cellX, top, labelW, labelRowH };
        cell.valueBounds = { cellX, top + labelRowH, cellW, stackH - labelRowH };
        cell.valueFontHeight = stackedValueH;
    }
}
} // namespace

//==============================================================================
LevelsMeterComponent::LevelsMeterComponent (VELDRANIXAudioProcessor& p) : processor (p) { setSize (100, 200); }

// The handler set in setupTargetPresets captures this, so it is removed before the component goes
// away.
LevelsMeterComponent::~LevelsMeterComponent() { targetBox.onChange = nullptr; }

// The ids must be unique and not 0, because a ComboBox reports 0 when nothing is selected. The
// loudness targets are in LUFS.
const std::vector<LevelsMeterComponent::Preset>& LevelsMeterComponent::getTargetPresets()
{
    // Built on the first call and shared by all instances, so the returned reference stays valid
    // after the component is gone.
    static const std::vector<Preset> presets {
        { 1, "Streaming", -14.0f }, { 2, "EBU R128", -23.0f }, { 3, "ATSC A/85", -24.0f }, { 4, "Netflix", -27.0f },
        { 5, "YouTube", -14.0f },   { 6, "Douyin", -14.0f },   { 7, "Bilibili", -16.0f },
    };
    return presets;
}

void LevelsMeterComponent::setupTargetPresets()
{
    // in a header too narrow for a preset's name its selector shows the preset's target loudness instead
    for (const auto& preset : getTargetPresets())
    {
        targetBox.addItem (preset.name, preset.id);
        const juce::String target (juce::roundToInt (preset.targetLufs));
        // For EBU R128 the key is "shortText2" and the text is "-23 LUFS" and "-23", the longer
        // form first, split by the line break.
        targetBox.getProperties().set ("shortText" + juce::String (preset.id), target + " LUFS\n" + target);
    }

    // Selected without a notification and before onChange is set, so targetChanged does not run
    // here. The initial targetLufs has to agree with preset 2, which is -23.
    targetBox.setSelectedId (2, juce::dontSendNotification);
    targetBox.setJustificationType (juce::Justification::centredRight);
    targetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000u));
    targetBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000u));
    targetBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x00000000u));
    targetBox.setColour (juce::ComboBox::textColourId, ThemeColours::ink);
    targetBox.onChange = [this] { targetChanged(); };
}

// Looks the selected id up in the preset list; an id that is not there, such as 0 for no
// selection, leaves the target as it was.
void LevelsMeterComponent::targetChanged()
{
    const int id = targetBox.getSelectedId();

    for (const auto& preset : getTargetPresets())
        if (preset.id == id)
            targetLufs = preset.targetLufs;

    // Moves the target lines at once. The readout colours sit in the cached image and follow at
    // the next updateLevels, where targetLufs is among the compared values.
    repaint();
}

// A clock that is set replaces the system counter and must also count in milliseconds, since the
// peak hold compares against 1000 and the glow's pulse is timed by it.
double LevelsMeterComponent::now() const { return clock ? clock() : juce::Time::getMillisecondCounterHiRes(); }

//==============================================================================
float LevelsMeterComponent::horizontalFraction (float db) noexcept
{
    // The square root gives quiet levels more of the bar: -45 dB is already at 0.5, and -18 dB at
    // 0.837. Clamping first keeps the root's argument from going negative.
    return std::sqrt ((juce::jlimit (-60.0f, 0.0f, db) + 60.0f) / 60.0f);
}

float LevelsMeterComponent::verticalFraction (float db) noexcept
{
    // Linear, so -30 dB is at 0.5 and -9 dB at 0.85. The glow tests use this scale in both
    // layouts, whichever way the bars run.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

juce::String LevelsMeterComponent::formatReadout (float value, const juce::String& unit, bool withUnit)
{
    // The limit is inclusive: exactly -60 gets the fixed text, anything above it a number. The
    // smoothed silence values of -70 and -90 therefore end up as the fixed text.
    juce::String text = value <= -60.0f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x88\x9e"))
                                        : veldranix::readoutNumber (value, 1);

    if (withUnit)
        text << " " << unit;

    return text;
}

//==============================================================================
void LevelsMeterComponent::updateFromProcessor()
{
    // Relaxed loads keep each value whole but set no order between them, so the eight may come
    // from slightly different moments.
    auto read = [] (const std::atomic<float>& v) { return v.load (std::memory_order_relaxed); };
    // All eight arguments are floats, so a swapped pair would still compile; the order must match
    // the parameters of updateLevels.
    updateLevels (read (processor.peakLeftDb), read (processor.peakRightDb), read (processor.momentaryLufs),
                  read (processor.shortTermLufs), read (processor.integratedLufs), read (processor.loudnessRangeLu),
                  read (processor.maxTruePeakLeftDb), read (processor.maxTruePeakRightDb));
}

void LevelsMeterComponent::updateLevels (float pL, float pR, float m, float s, float i, float lra, float tpL, float tpR)
{
    // A value that is not a number would stay in every smoothed value for good: read it as silence.
    auto finiteOr = [] (float v, float silence) { return std::isfinite (v) ? v : silence; };
    pL = finiteOr (pL, -90.0f);
    pR = finiteOr (pR, -90.0f);
    tpL = finiteOr (tpL, -90.0f);
    tpR = finiteOr (tpR, -90.0f);
    m = finiteOr (m, -70.0f);
    s = finiteOr (s, -70.0f);
    i = finiteOr (i, -70.0f);
    lra = finiteOr (lra, 0.0f);

    // 1. Latest values
    lastPeakLeft = pL;
    lastPeakRight = pR;
    lastTruePeakLeft = tpL;
    lastTruePeakRight = tpR;
    // The raw loudness values decide the red highlight, while the readouts show the smoothed ones,
    // so a number can turn red before it has visibly passed the target.
    lastMomentary = m;
    lastShortTerm = s;
    lastIntegrated = i;

    // 2. Fast smoothing of the sample peaks that drive the bars
    fastPeakLeft += (pL - fastPeakLeft) * 0.3f;
    // Each call closes 30 % of the distance: a jump from -60 to 0 dB shows -42, then -29.4. This
    // and the smoothing below count calls rather than time, so the update rate sets their speed.
    fastPeakRight += (pR - fastPeakRight) * 0.3f;

    // 3. Slow smoothing of the loudness readouts; the true peaks are shown as the processor holds them
    slowMomentary += (m - slowMomentary) * 0.08f;
    slowShortTerm += (s - slowShortTerm) * 0.08f;
    slowIntegrated += (i - slowIntegrated) * 0.08f;
    // Slower than the others: 0.06 closes half a gap in about 11 updates, 0.08 in about 8.
    slowRange += (lra - slowRange) * 0.06f;

    // 4. The true-peak readouts: the processor's maximum since its reset, unsmoothed
    shownPeakLeft = tpL;
    shownPeakRight = tpR;

    // 5. Clip indication: above -1 dBTP (exactly -1 is not clipping)
    clipLeft += ((tpL > -1.0f ? 1.0f : 0.0f) - clipLeft) * 0.06f;
    // Fades towards 1 or 0 instead of switching, and tints the true-peak readout by that amount.
    // As the input is a held maximum, the tint stays until the processor lowers that value.
    clipRight += ((tpR > -1.0f ? 1.0f : 0.0f) - clipRight) * 0.06f;

    // 6. Peak hold of the bars: held for a second, then falling 0.5 dB per update until a new peak catches it
    const double t = now();

    // Takes the raw peak, so the mark can stand ahead of the smoothed bar.
    auto updateHold = [t] (float peak, float& hold, double& holdTime)
    {
        // An equal peak does not restart the second; it takes a higher one.
        if (peak > hold)
        {
            hold = peak;
            holdTime = t;
        }
        else if (t - holdTime > 1000.0)
        {
            // holdTime is left alone, so once the second is over the mark drops at every update:
            // from -6 to -6.5, then -7. Values below -60 are clamped when drawn.
            hold -= 0.5f;
        }
    };

    updateHold (pL, peakHoldLeft, peakHoldTimeLeft);
    updateHold (pR, peakHoldRight, peakHoldTimeRight);

    // 7. Caches
    const int w = getWidth(), h = getHeight();

    // Nothing new to show (the same values at the same size): neither the caches nor the picture change. A bar
    // near the top glows with the clock, so it is drawn every time.
    const bool glowing = verticalFraction (fastPeakLeft) > 0.85f || verticalFraction (fastPeakRight) > 0.85f;
    // The 0.85 is where glowStrength starts to rise, and the two must stay in step or the pulse
    // would freeze or redraw for nothing. Any new state that the painting depends on has to join
    // the compared list, or a change in it alone would not show.
    if (glowing)
        paintedValues.forget();
    else if (! paintedValues.changed (
                 { (float) w,         (float) h,     targetLufs,     lastPeakLeft,   lastPeakRight, lastTruePeakLeft,
                   lastTruePeakRight, lastMomentary, lastShortTerm,  lastIntegrated, fastPeakLeft,  fastPeakRight,
                   slowMomentary,     slowShortTerm, slowIntegrated, slowRange,      shownPeakLeft, shownPeakRight,
                   clipLeft,          clipRight,     peakHoldLeft,   peakHoldRight }))
        return;

    if (w > 0 && h > 0)
    {
        if (usesSideLayout (h))
        {
            // Must give the panel width of getReadoutPanelBounds, or the image is stretched when
            // drawn: a width of 400 less 100 for the bars and 8 for the gap leaves 292.
            renderReadoutImage (w - juce::jlimit (60, 160, (int) (0.25f * (float) w))
                                    - juce::jlimit (5, 12, (int) (0.02f * (float) w)),
                                h);
        }
        else
        {
            renderReadoutImage (w, h - (int) (0.55f * (float) h) - 10);
            // The 40 is the two 20 px margins of drawHorizontalBars, so the labels line up with
            // the tick lines.
            renderScaleImage (juce::jmax (w - 40, 0));
        }
    }

    repaint();
}

//==============================================================================
void LevelsMeterComponent::renderReadoutImage (int w, int h)
{
    // The same limits as in drawReadoutPanel, which draws nothing for a smaller panel, so an image
    // left over from a larger size does not appear there.
    if (w < 30 || h < 20)
        return;

    const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);
    readoutCache.redraw (w, h, s, [this, w, h] (juce::Graphics& g) { drawReadoutGrid (g, w, h); });
}

// Works out text, colour, font sizes and bounds of the six cells without drawing. For 292 x 200
// the grid is tall, with cells of 141 x 60, a value height of 22, a label height of 13, a label
// share of 0.4 and no units.
std::vector<LevelsMeterComponent::ReadoutCell> LevelsMeterComponent::layoutReadoutCells (int w, int h) const
{
    const int padX = juce::jlimit (4, 16, (int) (0.02f * (float) w));
    const int padY = juce::jlimit (3, 12, (int) (0.05f * (float) h));
    const juce::Rectangle<int> inner (padX, padY, juce::jmax (w - 2 * padX, 0), juce::jmax (h - 2 * padY, 0));

    const bool tall = (float) h > 0.6f * (float) w; // 2 columns x 3 rows
    const int columns = tall ? 2 : 3, rows = tall ? 3 : 2;
    // Whole-pixel division; a remainder stays empty at the right and bottom edge.
    const int cellW = inner.getWidth() / columns, cellH = inner.getHeight() / rows;

    const float valueFontH = juce::jlimit (13.0f, 22.0f, juce::jmin (0.35f * (float) cellW, 0.38f * (float) cellH));
    const float labelFontH = juce::jlimit (9.0f, 13.0f, juce::jmin (0.14f * (float) cellW, 0.22f * (float) cellH));
    const float labelShare = cellW < 120 ? 0.25f : 0.4f;
    const bool withUnits = cellW > 180;

    // Both arrays follow the order of cellSpecs. The loudness highlights switch between 0 and 1,
    // the range has none, and the true peaks fade with the clip values.
    const float values[] = { slowMomentary, slowShortTerm, slowIntegrated, slowRange, shownPeakLeft, shownPeakRight };
    const float highlights[] = { lastMomentary > targetLufs ? 1.0f : 0.0f,
                                 lastShortTerm > targetLufs ? 1.0f : 0.0f,
                                 lastIntegrated > targetLufs ? 1.0f : 0.0f,
                                 0.0f,
                                 clipLeft,
                                 clipRight };

    std::vector<ReadoutCell> cells;
    cells.reserve (6);

    for (int n = 0; n < 6; ++n)
    {
        // The tall grid is filled row by row in the order of cellSpecs, the wide one column by
        // column through wideGridOrder.
        const int index = tall ? n : wideGridOrder[n];
        const auto& spec = cellSpecs[index];

        ReadoutCell cell;
        cell.column = tall ? spec.shortCol : spec.longCol;
        cell.row = tall ? spec.shortRow : spec.longRow;
        cell.label = tall ? spec.shortLabel : spec.longLabel;
        cell.valueText = formatReadout (values[index], spec.unit, withUnits);
        cell.valueColour = juce::Colour (ThemeColours::ink)
                               .interpolatedWith (ThemeColours::red, juce::jlimit (0.0f, 1.0f, highlights[index]));
        // Starting sizes: the label is measured at its height, and placeReadoutValue may change
        // the value's. Both heights and the texts must be set before the two calls below.
        cell.valueFontHeight = valueFontH;
        cell.labelFontHeight = labelFontH;

        const int cellX = inner.getX() + cell.column * cellW;
        const int cellY = inner.getY() + cell.row * cellH;
        const int pad = juce::jlimit (1, 6, (int) (0.06f * (float) cellH));
        const juce::Rectangle<int> box (cellX, cellY + pad, juce::jmax (cellW, 0), juce::jmax (cellH - 2 * pad, 0));
        // The label comes first, because the width it ends up with decides how much room the value
        // has.
        const int labelW = fitReadoutLabel (cell, spec, cellW, labelShare);
        placeReadoutValue (cell, box, cellW, labelW);

        cells.push_back (cell);
    }

    return cells;
}

void LevelsMeterComponent::drawReadoutGrid (juce::Graphics& g, int w, int h)
{
    for (const auto& cell : layoutReadoutCells (w, h))
    {
        // the secondary grey, darkened as far as it needs to read on the readout's trough
        g.setColour (veldranix::withContrastAgainst (ThemeColours::mutedText, troughColour, 3.2f));
        g.setFont (juce::Font (cell.labelFontHeight, juce::Font::bold));
        g.drawText (cell.label, cell.labelBounds, juce::Justification::centredLeft, false);

        g.setColour (cell.valueColour);
        g.setFont (juce::Font (cell.valueFontHeight, juce::Font::bold));
        // No ellipsis for either text, since the layout has already fitted them to their bounds as
        // far as its minimum sizes allow.
        g.drawText (cell.valueText, cell.valueBounds, juce::Justification::centredLeft, false);
    }
}

void LevelsMeterComponent::renderScaleImage (int w)
{
    if (w < 10)
        return;

    const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);

    // The picture depends on the width and the display scale alone, as the callback captures
    // nothing but w; level changes do not affect it.
    scaleCache.get (w, 14, s,
                    [w] (juce::Graphics& g)
                    {
        g.setFont (juce::Font (10.0f));
        g.setColour (ThemeColours::mutedText);

        // each label centred on its tick but kept inside the scale; one that would touch the label before
        // it is left out
        const juce::Font font (10.0f);
        // Far to the left, so that the first label passes the spacing test.
        float lastRight = -1.0e9f;

        for (float v : tickValues)
        {
            const auto text = juce::String ((int) v);
            const auto width = font.getStringWidthFloat (text) + 2.0f;
            // With 12 px labels on a scale 200 px wide, -60 would start at -6 and is moved to 0,
            // while -10 starts at 176.6.
            const auto x = juce::jlimit (0.0f, juce::jmax (0.0f, (float) w - width),
                                         horizontalFraction (v) * (float) w - width / 2.0f);

            // lastRight stays at the last label drawn, so a skipped label does not block the next
            // one. In that example -10 ends at 188.6, and -6 at 183.7 is left out.
            if (x < lastRight + 4.0f)
                continue;

            lastRight = x + width;
            g.drawText (text, juce::Rectangle<float> (x, 0.0f, width, 12.0f), juce::Justification::centred, false);
        }
    });
}

//==============================================================================
juce::Rectangle<int> LevelsMeterComponent::getReadoutPanelBounds() const
{
    const int w = getWidth(), h = getHeight();

    if (usesSideLayout (h))
    {
        const int side = juce::jlimit (60, 160, (int) (0.25f * (float) w));
        const int gap = juce::jlimit (5, 12, (int) (0.02f * (float) w));
        // The jmin calls keep each part inside the component: at a width of 50 the bars take all
        // 50 and the panel becomes empty rather than negative.
        const int barsW = juce::jmin (w, side);
        const int rest = w - barsW;
        const int g = juce::jmin (rest, gap);
        return { barsW + g, 0, rest - g, h };
    }

    const int top = juce::jmin (h, (int) (0.55f * (float) h));
    // The 10 px gap gives way first when little height is left below the bars.
    const int g = juce::jmin (10, h - top);
    return { 0, top + g, w, h - top - g };
}

void LevelsMeterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    if (usesSideLayout (h))
    {
        const int side = juce::jlimit (60, 160, (int) (0.25f * (float) w));
        drawVerticalBars (g, { 0, 0, juce::jmin (w, side), h });
    }
    else
    {
        drawHorizontalBars (g, { 0, 0, w, juce::jmin (h, (int) (0.55f * (float) h)) });
    }

    drawReadoutPanel (g, getReadoutPanelBounds());
}

float LevelsMeterComponent::glowStrength (float level) const
{
    const double t = now();
    // The first factor rises from 0 at -9 dB to 0.9 at 0 dB; the second pulses between 0.5 and 1,
    // once about every 126 ms. At -3 dB the result swings between 0.3 and 0.6.
    return juce::jlimit (0.0f, 1.0f, (verticalFraction (level) - 0.85f) * 6.0f)
           * ((float) std::abs (std::sin (t * 0.025)) * 0.5f + 0.5f);
}

void LevelsMeterComponent::drawHorizontalBars (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int barX = area.getX() + 20;
    const int barW = juce::jmax (area.getWidth() - 40, 0);
    const int barY = area.getY() + 16;
    // Counts down the height still free as the left bar, the gap and the right bar take their
    // share, so the later parts shrink first. An area 110 high gives 94, from which two 28 px bars
    // and a 12 px gap leave 26 for the scale.
    int avail = juce::jmax (area.getHeight() - 16, 0);
    const int barH = juce::jmin (28, (avail - 12) / 2);

    const int h1 = juce::jmin (barH, avail);
    drawHorizontalBar (g, juce::Rectangle<int> (barX, barY, barW, h1).toFloat(), fastPeakLeft, peakHoldLeft);
    avail -= h1;
    const int gap = juce::jmin (12, avail);
    avail -= gap;
    const int h2 = juce::jmin (barH, avail);
    const int rightY = barY + h1 + gap;
    drawHorizontalBar (g, juce::Rectangle<int> (barX, rightY, barW, h2).toFloat(), fastPeakRight, peakHoldRight);

    // Reaches 4 px past the right channel's bar, so the tick lines stick out towards their labels.
    // They are drawn after the bars and therefore cross them.
    const int top = barY, bottom = rightY + h2 + 4;

    if (bottom > top)
    {
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 41));

        for (float v : tickValues)
            g.fillRect ((int) ((float) barX + (float) barW * horizontalFraction (v)), top, 1, bottom - top);
    }

    // Stays invalid until an update has rendered the scale; after a resize the old image is
    // stretched to the new width until the next update.
    if (const auto& scaleImage = scaleCache.getImage(); scaleImage.isValid())
    {
        g.setOpacity (1.0f); // images take the current colour's opacity
        g.drawImage (scaleImage,
                     juce::Rectangle<float> ((float) barX, (float) (int) ((float) bottom + 2.0f), (float) barW, 14.0f));
    }
}

void LevelsMeterComponent::drawHorizontalBar (juce::Graphics& g, juce::Rectangle<float> bar, float level, float hold)
{
    const float x = bar.getX(), y = bar.getY(), w = bar.getWidth(), h = bar.getHeight();

    // 1. Trough
    g.setColour (troughColour);
    g.fillRect (bar);
    g.setColour (ThemeColours::ink);
    g.drawRect (bar, 2.0f);

    // 2. Level: emerald below -18 dB, yellow to -6 dB, red above (hard changes)
    juce::ColourGradient grad (ThemeColours::emerald, x, y + h / 2.0f, ThemeColours::red, x + w, y + h / 2.0f, false);
    // Two stops at one position make a hard edge, and they must be added in this order to keep the
    // colours on their sides. The roots are horizontalFraction of -18 and -6 dB. The gradient
    // spans the whole bar, so a colour belongs to a level, not to the length of the fill.
    grad.addColour (std::sqrt (0.7), ThemeColours::emerald);
    grad.addColour (std::sqrt (0.7), ThemeColours::yellow);
    grad.addColour (std::sqrt (0.9), ThemeColours::yellow);
    grad.addColour (std::sqrt (0.9), ThemeColours::red);
    g.setGradientFill (grad);
    g.fillRect (juce::Rectangle<float> (x, y, juce::jmax (w * horizontalFraction (level), 0.0f), h));

    // 3. Peak hold
    g.setColour (ThemeColours::ink);
    g.fillRect (juce::Rectangle<float> (x + w * horizontalFraction (hold), y, 4.0f, h));

    // 4. Target glow
    const float tx = x + w * horizontalFraction (targetLufs);
    const float a = glowStrength (level);

    if (a > 0.01f)
    {
        // Ranges from just over 3 to 8.4 px. At a = 0.6 it is 6.6, and the glow is 17.2 px wide,
        // centred on the target line.
        const float r = a * 6.0f + 3.0f;
        g.setColour (targetColour.withAlpha (a * 0.6f));
        g.fillRoundedRectangle (tx - 2.0f - r, y - r, juce::jmax (2.0f * r + 4.0f, 0.0f),
                                juce::jmax (2.0f * r + h, 0.0f), 2.0f);
    }

    // 5. Target line
    g.setColour (targetColour.interpolatedWith (juce::Colours::white, a * 0.5f));
    drawDashedTargetLine (g, { tx, y }, { tx, y + h }, 8.0f);
}

void LevelsMeterComponent::drawVerticalBars (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int innerWi = juce::jmax (area.getWidth() - 16, 0);
    const int innerHi = juce::jmax (area.getHeight() - 20, 0);

    // Too small for two bars with their labels, so the area stays empty.
    if (innerWi < 10 || innerHi < 20)
        return;

    const float innerW = (float) innerWi, innerH = (float) innerHi;
    const float top = (float) area.getY() + 10.0f, left = (float) area.getX() + 8.0f;
    const float barW = juce::jmin ((innerW - 8.0f) * 0.5f, 20.0f);
    const float gap = juce::jlimit (4.0f, 12.0f, 0.08f * innerW);
    // Centres the pair: with innerW = 84 the bars are 20 px each and the gap 6.72, so they start
    // 18.64 px in from left.
    const float barsX = left + 0.5f * innerW - (2.0f * barW + gap) * 0.5f;
    const float labelH = juce::jlimit (10.0f, 16.0f, 0.08f * innerH);
    // The strip kept free below the bars holds the lower half of the -60 label, which is centred
    // on the bars' bottom edge.
    const float barH = innerH - labelH;

    drawVerticalBar (g, { barsX, top, barW, barH }, fastPeakLeft, peakHoldLeft);
    drawVerticalBar (g, { barsX + barW + gap, top, barW, barH }, fastPeakRight, peakHoldRight);

    g.setFont (juce::Font (juce::jlimit (7.0f, 10.0f, 0.7f * labelH)));
    const float right = barsX + 2.0f * barW + gap;
    const int labelX = (int) (right + 2.0f);
    const float bottom = top + barH;

    for (float v : tickValues)
    {
        // The formula of verticalFraction without its clamp, which the tick values do not need:
        // -20 lies two thirds of the way up.
        const float yy = bottom - ((v + 60.0f) / 60.0f) * barH;

        if (right > barsX)
        {
            g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 51));
            g.fillRect (juce::Rectangle<float> (barsX, (float) (int) yy, right - barsX, 1.0f));
        }

        g.setColour (ThemeColours::mutedText);
        g.drawText (juce::String ((int) v), juce::Rectangle<int> (labelX, (int) (yy - 5.0f), 30, 10),
                    juce::Justification::centredLeft, false);
    }
}

void LevelsMeterComponent::drawVerticalBar (juce::Graphics& g, juce::Rectangle<float> bar, float level, float hold)
{
    const float x = bar.getX(), y = bar.getY(), w = bar.getWidth(), h = bar.getHeight();

    g.setColour (troughColour);
    g.fillRect (bar);
    g.setColour (ThemeColours::ink);
    g.drawRect (bar, 1.5f);

    juce::ColourGradient grad (ThemeColours::emerald, x + w / 2.0f, y + h, ThemeColours::red, x + w / 2.0f, y, false);
    // Linear stops, because this bar uses verticalFraction: 0.7 is -18 dB and 0.9 is -6 dB, the
    // same colour changes as in the horizontal bar.
    grad.addColour (0.7, ThemeColours::emerald);
    grad.addColour (0.7, ThemeColours::yellow);
    grad.addColour (0.9, ThemeColours::yellow);
    grad.addColour (0.9, ThemeColours::red);
    g.setGradientFill (grad);
    const float f = verticalFraction (level);
    g.fillRect (juce::Rectangle<float> (x, y + h - f * h, w, f * h));

    g.setColour (ThemeColours::ink);
    // The mark is 3 px high, and the 1.5 centres it on the held level.
    g.fillRect (juce::Rectangle<float> (x, y + h - verticalFraction (hold) * h - 1.5f, w, 3.0f));

    const float ty = y + h - verticalFraction (targetLufs) * h;
    const float a = glowStrength (level);

    if (a > 0.01f)
    {
        const float r = a * 6.0f + 3.0f;
        g.setColour (targetColour.withAlpha (a * 0.6f));
        g.fillRoundedRectangle (x - r, ty - 2.0f - r, juce::jmax (w + 2.0f * r, 0.0f),
                                juce::jmax (2.0f * r + 4.0f, 0.0f), 2.0f);
    }

    g.setColour (targetColour.interpolatedWith (juce::Colours::white, a * 0.5f));
    // Shorter dashes than in the horizontal bar, because this line crosses a bar at most 20 px
    // wide.
    drawDashedTargetLine (g, { x, ty }, { x + w, ty }, 4.0f);
}

void LevelsMeterComponent::drawReadoutPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.getWidth() < 30 || area.getHeight() < 20)
        return;

    g.setColour (troughColour);
    g.fillRoundedRectangle (area.toFloat(), 4.0f);
    g.setColour (ThemeColours::ink);
    g.drawRoundedRectangle (juce::Rectangle<float> ((float) area.getX() + 1.0f, (float) area.getY() + 1.0f,
                                                    juce::jmax ((float) area.getWidth() - 2.0f, 0.0f),
                                                    juce::jmax ((float) area.getHeight() - 2.0f, 0.0f)),
                            4.0f, 2.0f);

    // The panel's background and frame appear even before the first update has made an image.
    // After a resize the previous image is stretched into the new area until the next update.
    if (const auto& readoutImage = readoutCache.getImage(); readoutImage.isValid())
    {
        g.setOpacity (1.0f); // images take the current colour's opacity
        g.drawImage (readoutImage, area.toFloat());
    }
}
