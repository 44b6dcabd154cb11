/*
 * Lays out and paints the card that shows a file's measured loudness. drawResultCard paints the
 * frame first and takes the body rectangle from it, then carves that up: the badge takes space
 * from the top, the note from the bottom, and the value cells share what is left. A file that
 * could not be read leaves this path early and gets a card of text alone. The static text helpers
 * decide what is shown, and an empty text means that its part takes no space. Opacity is passed
 * down to each step, so the parts fade together.
 */
#include "mascot/HoloPiboPainter.h"

#include "mascot/HoloPiboPaintKit.h"
#include "style/FontFallback.h"
#include "style/ReadoutText.h"
#include "style/ThemeColours.h"

#include <cmath>

// The result card of a file's loudness: its texts, its frame and pointer, the card of a file that could not
// be read, the channel badge and the cells of the values.

namespace
{
// Opaque, because text colours are tested for contrast against it; the card's fade is applied when
// it is painted.
const juce::Colour cardColour (0xFFF5F7FAu);

/** The card's bold type at this height, with the CJK face where the text needs it. */
juce::Font cardFont (float height, const juce::String& text)
{
    // The face can depend on the text, so measure and draw a string with the font made for that
    // same string.
    return fontWithCjkFallback (juce::Font (height, juce::Font::bold), text);
}
} // namespace

using holo_pibo_paint::legibleOn;
using holo_pibo_paint::skinColour;

//==============================================================================
juce::String HoloPiboPainter::formatCardValue (float value, const juce::String& unit)
{
    // Exactly -99 counts as silence too. The bytes are UTF-8 for the dash, the infinity sign and a
    // space; they need CharPointer_UTF8 because juce::String expects plain ASCII from a bare char
    // pointer.
    if (value <= -99.0f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x88\x9e ")) + unit;

    return veldranix::readoutNumber (value, 1) + " " + unit;
}

juce::String HoloPiboPainter::cardNote (const FileLoudnessResult& r, bool chinese)
{
    // Tested before truncated, so an unreadable file gets this text whatever its other flags say.
    if (! r.readable)
        return chinese ? juce::String (juce::CharPointer_UTF8 (
                   "\xe6\x97\xa0\xe6\xb3\x95\xe8\xaf\xbb\xe5\x8f\x96\xe6\xad\xa4\xe6\x96\x87\xe4\xbb\xb6"))
                       : juce::String ("Could not read this file.");

    if (r.truncated)
    {
        // Taken from the measuring limit, so the note follows when that changes; a limit of 600 s
        // reads as 10 minutes.
        const int minutes = (int) std::lround (FileLoudnessResult::maxSeconds / 60.0);
        return chinese
                   ? juce::String (juce::CharPointer_UTF8 ("\xe4\xbb\x85\xe6\xb5\x8b\xe5\x89\x8d "))
                         + juce::String (minutes) + juce::String (juce::CharPointer_UTF8 (" \xe5\x88\x86\xe9\x92\x9f"))
                   : "first " + juce::String (minutes) + " min";
    }

    return {};
}

bool HoloPiboPainter::cardShowsCentre (const FileLoudnessResult& r) noexcept
{
    // The centre needs more than five channels and a level above the silence mark: a six channel
    // file with a silent centre keeps the four cell layout.
    return r.channelCount > 5 && r.centreChannelLufs > -99.0f;
}

juce::String HoloPiboPainter::channelBadgeText (const FileLoudnessResult& r)
{
    return r.channelCount > 2 ? juce::String (r.channelCount) + "ch" : juce::String();
}

//==============================================================================
void HoloPiboPainter::drawResultCard (juce::Graphics& g, juce::Rectangle<float> area, float pointerX) const
{
    const float a = state.cardOpacity;
    if (a <= 0.01f)
        return;

    const auto kc = skinColour (state.characterSkin);
    const auto ink = legibleOn (kc, cardColour); // the skin colour as text: lemon on the pale card needs depth
    // The opacity is rounded to the 8 bit alpha of the card's fill, and the text alpha is derived
    // back from it, so text and fill fade in equal steps. An opacity of 0.5 gives 128 and then
    // 0.502.
    const auto fillAlpha = (juce::uint8) std::min (255, juce::roundToInt (255.0f * a));
    const float alpha = (float) fillAlpha / 255.0f;
    const auto body = drawResultCardFrame (g, area, pointerX, kc, fillAlpha, a);

    const float x0 = body.getX() + 10.0f;
    float y0 = body.getY() + 6.0f;
    // Clamped at zero, as are the later subtractions, so a card smaller than its margins yields
    // empty rectangles and not negative ones.
    const float iw = std::max (0.0f, body.getWidth() - 20.0f);
    float ih = std::max (0.0f, body.getHeight() - 12.0f);
    const bool chinese = cardLabelsInChinese;

    const auto note = cardNote (state.result, chinese);

    if (! state.result.readable)
    {
        drawUnreadableResult (g, { x0, y0, iw, ih }, note, alpha);
        return;
    }

    const auto badge = channelBadgeText (state.result);
    if (badge.isNotEmpty())
    {
        // The values start under the badge, so that the first row never runs into it.
        const float below = drawChannelBadge (g, badge, body, y0, ih, kc, ink, alpha);
        // The top moves down by as much as the height shrinks, so the lower edge of the content
        // stays where it was.
        y0 += below;
        ih = std::max (0.0f, ih - below);
    }

    if (note.isNotEmpty() && ih > 0.0f)
    {
        // The note's strip comes off the bottom before the cells are laid out. With ih = 120 the
        // note is 12 px high, the cells keep 106, and the note's box fills the remaining 14.
        const float noteHeight = juce::jlimit (10.0f, 13.0f, 0.1f * ih);
        ih = std::max (0.0f, ih - noteHeight - 2.0f);
        g.setFont (cardFont (noteHeight, note));
        g.setColour (ThemeColours::mutedText.withAlpha (alpha));
        g.drawText (note, juce::Rectangle<float> (x0, y0 + ih, iw, noteHeight + 2.0f).toNearestInt(),
                    juce::Justification::centredRight, true);
    }

    drawResultCells (g, { x0, y0, iw, ih }, ink, alpha);
}

juce::Rectangle<float> HoloPiboPainter::drawResultCardFrame (juce::Graphics& g, juce::Rectangle<float> area,
                                                             float pointerX, juce::Colour kc, juce::uint8 fillAlpha,
                                                             float a) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The tip touches the top of the area at pointerX, and the base lies on the body's top edge 14
    // px lower, so the two fills join. An area of 200 by 120 leaves a body of 192 by 106.
    juce::Path pointer;
    pointer.addTriangle (pointerX - 12.0f, y + 14.0f, pointerX + 12.0f, y + 14.0f, pointerX, y);
    const juce::Rectangle<float> body (x + 4.0f, y + 14.0f, std::max (0.0f, w - 8.0f), std::max (0.0f, h - 14.0f));

    g.setColour (cardColour.withAlpha (fillAlpha));
    g.fillPath (pointer);
    g.fillRoundedRectangle (body, 8.0f);

    // Both outlines come after both fills, or the body's fill would cover part of the pointer's
    // line.
    g.setColour (kc.withAlpha (0.5f * a));
    g.drawRoundedRectangle (body, 8.0f, 1.5f);
    g.strokePath (pointer, juce::PathStrokeType (1.5f));
    return body;
}

void HoloPiboPainter::drawUnreadableResult (juce::Graphics& g, juce::Rectangle<float> inner, const juce::String& note,
                                            float alpha) const
{
    const float x0 = inner.getX(), y0 = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    const bool chinese = cardLabelsInChinese;

    // Nothing was measured: the card says so, in the card's language and, smaller, in the other one; below,
    // why (the reader's own words), in as many lines as it takes.
    const auto other = cardNote (state.result, ! chinese);
    // Example for ih = 90: fs = 14.4, lineH = 20.4 and otherH = 16.24. That leaves 49.36 px under
    // the 4 px gap, enough for three reason lines of 13 px, and the block starts 5.18 px down.
    const float fs = juce::jlimit (11.0f, 16.0f, 0.16f * ih);
    const float lineH = fs + 6.0f;
    const float otherH = fs * 0.85f + 4.0f;
    const float reasonSize = 11.0f;
    // Without room, the division gives zero or less and the limit turns that into no lines, so the
    // reason is dropped before the two messages are.
    const int reasonLines = state.result.problem.isEmpty()
                                ? 0
                                : juce::jlimit (0, 4, (int) ((ih - lineH - otherH - 4.0f) / (reasonSize + 2.0f)));
    const float reasonH = (float) reasonLines * (reasonSize + 2.0f);
    // Centres the whole block vertically; when it is taller than the space it starts at the top
    // edge.
    const float top = y0 + std::max (0.0f, (ih - lineH - otherH - (reasonLines > 0 ? reasonH + 4.0f : 0.0f)) / 2.0f);
    g.setFont (cardFont (fs, note));
    g.setColour (ThemeColours::ink.withAlpha (0.9f * alpha));
    g.drawText (note, juce::Rectangle<float> (x0, top, iw, lineH).toNearestInt(), juce::Justification::centred, true);
    // The 11 px minimum still fits its row: at the smallest fs of 11, otherH is 13.35.
    g.setFont (cardFont (std::max (11.0f, 0.85f * fs), other));
    g.setColour (ThemeColours::mutedText.withAlpha (alpha));
    g.drawText (other, juce::Rectangle<float> (x0, top + lineH, iw, otherH).toNearestInt(),
                juce::Justification::centred, true);
    if (reasonLines > 0)
    {
        g.setFont (juce::Font (reasonSize));
        g.setColour (ThemeColours::ink.withAlpha (0.8f * alpha));
        // A minimum horizontal scale of 1.0 keeps the letters from being squeezed to fit.
        g.drawFittedText (state.result.problem,
                          juce::Rectangle<float> (x0, top + lineH + otherH + 4.0f, iw, reasonH).toNearestInt(),
                          juce::Justification::centredTop, reasonLines, 1.0f);
    }
}

float HoloPiboPainter::drawChannelBadge (juce::Graphics& g, const juce::String& badge, juce::Rectangle<float> body,
                                         float y0, float ih, juce::Colour kc, juce::Colour ink, float alpha) const
{
    const float fb = juce::jlimit (9.0f, 13.0f, 0.1f * ih);
    // The badge is digits and "ch", so it needs no CJK face. Its width is measured from the text,
    // with 5 px added on either side.
    const auto font = juce::Font (fb, juce::Font::bold);
    const float bw = (float) font.getStringWidthFloat (badge) + 10.0f;
    const juce::Rectangle<float> r (body.getRight() - bw - 6.0f, body.getY() + 4.0f, bw, fb + 4.0f);
    g.setColour (kc.withAlpha (0.2f * alpha));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (ink.withAlpha (0.9f * alpha));
    g.setFont (font);
    g.drawText (badge, r.toNearestInt(), juce::Justification::centred, false);

    // Measured from the content's top, not the badge's. With the body at 0, y0 = 6 and ih = 106,
    // the badge ends at 18.6 and the values move down by 14.6.
    return r.getBottom() + 2.0f - y0;
}

void HoloPiboPainter::drawResultCells (juce::Graphics& g, juce::Rectangle<float> inner, juce::Colour ink,
                                       float alpha) const
{
    const float x0 = inner.getX(), y0 = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    const bool chinese = cardLabelsInChinese;

    struct Cell
    {
        const char* chineseLabel;
        const char* englishLabel;
        float value;
        const char* unit;
        bool centre;
    };
    // The order is the layout: left to right, then down. The centre entry must stay last, because
    // the loops leave it out by stopping at four and labelWidth knows it as index 4.
    const Cell cells[] = {
        { "\xe5\xb3\xb0\xe5\x80\xbc", "Peak", state.result.peakDbfs, "dBFS", false },
        { "\xe7\x9e\xac\xe6\x97\xb6\xe6\x9c\x80\xe5\xa4\xa7", "Mom. max", state.result.maxMomentaryLufs, "LUFS",
          false },
        { "\xe7\x9f\xad\xe6\x9c\x9f\xe6\x9c\x80\xe5\xa4\xa7", "Short max", state.result.maxShortTermLufs, "LUFS",
          false },
        { "\xe5\xb9\xb3\xe5\x9d\x87\xe5\x93\x8d\xe5\xba\xa6", "Integrated", state.result.integratedLufs, "LUFS",
          false },
        { "\xe4\xb8\xad\xe5\xa3\xb0\xe9\x81\x93", "Centre", state.result.centreChannelLufs, "LUFS", true },
    };

    const bool withCentre = cardShowsCentre (state.result);
    const int rows = withCentre ? 3 : 2;
    const int cellCount = withCentre ? 5 : 4;
    const float cw = iw / 2.0f, ch = ih / (float) rows;
    // A third row makes the text smaller: with ih = 100, two rows give 19 px and three give 12.67.
    const float fs = juce::jlimit (12.0f, 24.0f, 0.38f * ch);
    const float cellW = std::max (0.0f, cw - 6.0f), cellH = std::max (0.0f, ch - 6.0f);
    constexpr float gap = 4.0f;

    auto labelText = [&] (int i)
    {
        return chinese ? juce::String (juce::CharPointer_UTF8 (cells[i].chineseLabel))
                       : juce::String (cells[i].englishLabel);
    };

    // The texts are gathered first so that one pair of sizes can be found that suits the widest of
    // them; the cells then share it.
    juce::StringArray labels, values;
    for (int i = 0; i < cellCount; ++i)
    {
        labels.add (labelText (i));
        values.add (formatCardValue (cells[i].value, cells[i].unit));
    }
    // Bound by position, so the names must follow the field order of CellFontSizes.
    const auto [labelFs, valueFs, labelPerPx] = cellFontSizes (labels, values, fs, cellW, gap);

    const float neededLabel = labelPerPx * labelFs + 2.0f;
    // At the full size, labels get a fixed share of the cell where that exceeds their need, 63 px
    // of a 150 px cell. Once the sizes have shrunk they get just what the widest label needs. The
    // exact comparison works because an unshrunk valueFs is fs itself.
    auto labelWidth = [&] (int i)
    { return std::min (cellW, std::max (neededLabel, fs == valueFs ? cellW * (i == 4 ? 0.35f : 0.42f) : 0.0f)); };

    for (int i = 0; i < cellCount; ++i)
    {
        const auto& cell = cells[i];
        // Index 3 lands at the right of the second row, index 4 at the left of the third. The 3 px
        // offset is half of the 6 px taken off each cell.
        const int col = i % 2, row = i / 2;
        const float cx0 = x0 + (float) col * cw + 3.0f, cy0 = y0 + (float) row * ch + 3.0f;
        const float lw = labelWidth (i);

        const auto label = labelText (i);
        g.setFont (cardFont (labelFs, label));
        g.setColour (legibleOn (ThemeColours::mutedText, cardColour).withAlpha (alpha));
        g.drawText (label, juce::Rectangle<float> (cx0, cy0, lw, cellH).toNearestInt(),
                    juce::Justification::centredLeft, false);

        const auto value = formatCardValue (cell.value, cell.unit);
        g.setFont (cardFont (valueFs, value));
        // The centre cell's pink is darkened like the other text colours, as it has to read on the
        // same pale card.
        g.setColour ((cell.centre ? legibleOn (ThemeColours::hotPink, cardColour) : ink).withAlpha (alpha));
        g.drawText (
            value,
            juce::Rectangle<float> (cx0 + lw + gap, cy0, std::max (0.0f, cellW - lw - gap), cellH).toNearestInt(),
            juce::Justification::centredLeft, false);
    }
}

HoloPiboPainter::CellFontSizes HoloPiboPainter::cellFontSizes (const juce::StringArray& labels,
                                                               const juce::StringArray& values, float fs, float cellW,
                                                               float gap)
{
    // Sizes: values first (the rules' size when it fits), labels at 0.8 of the value size but never under the
    // size where CJK glyphs stop being legible; when a row is too narrow, both shrink together (widths grow
    // linearly with the font size) so that label and value sit side by side, unsqueezed and apart.
    constexpr float minLabelFs = 12.0f;
    // The widest label and value per pixel of type size, measured at 100 px and scaled down. Both
    // lists are read by the same index, so they must be equally long.
    float labelPerPx = 0.0f, valuePerPx = 0.0f;
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto label = labels[i], value = values[i];
        labelPerPx = std::max (labelPerPx, cardFont (100.0f, label).getStringWidthFloat (label) / 100.0f);
        valuePerPx = std::max (valuePerPx, cardFont (100.0f, value).getStringWidthFloat (value) / 100.0f);
    }

    float valueFs = fs;
    float labelFs = std::max (0.8f * fs, minLabelFs);
    // The 2 px held back here are the ones drawResultCells adds to the label's width.
    const float room = cellW - gap - 2.0f;
    // Example with room = 120 and both widths 5 per px, fs = 20: 80 + 100 is too wide, so valueFs
    // = 120 / 9 = 13.3. The label would be 10.7, is raised to 12, and leaves 60 px, so valueFs =
    // 12.
    if (labelPerPx * labelFs + valuePerPx * valueFs > room && valuePerPx > 0.0f)
    {
        valueFs = room / (0.8f * labelPerPx + valuePerPx);
        labelFs = 0.8f * valueFs;
        if (labelFs < minLabelFs)
        {
            labelFs = minLabelFs;
            valueFs = (room - labelPerPx * labelFs) / valuePerPx;
        }
        // With room = 100 in that example the values would drop to 8 beside labels of 12, so both
        // become 100 / 10 = 10.
        if (valueFs < 0.9f * labelFs) // far too narrow: keep the values at least as large as the labels
        {
            labelFs = valueFs = room / (labelPerPx + valuePerPx);
        }
    }
    // Keeps the font heights positive even when the cell has no room at all; here the minimum wins
    // over the fit.
    valueFs = std::max (valueFs, 6.0f);
    labelFs = std::max (labelFs, 6.0f);

    return { labelFs, valueFs, labelPerPx };
}
