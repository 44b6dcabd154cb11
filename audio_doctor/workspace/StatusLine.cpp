#include "audio_doctor/workspace/StatusLine.h"

#include "style/FontFallback.h"
#include "style/WholeTextWindow.h"

#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    const juce::String ellipsis ("...");

    bool isPath (const juce::String& word) { return word.containsChar ('/') || word.containsChar ('\\'); }

    /** The words split at spaces, each keeping the spaces that follow it, so joining them gives the text back. */
    juce::StringArray wordsOf (const juce::String& text)
    {
        juce::StringArray words;
        auto rest = text;
        while (rest.isNotEmpty())
        {
            auto end = rest.indexOfChar (' ');
            if (end < 0)
            {
                words.add (rest);
                break;
            }
            while (end < rest.length() && rest[end] == ' ')
                ++end;
            words.add (rest.substring (0, end));
            rest = rest.substring (end);
        }
        return words;
    }

    /** The text wrapped between words onto lines that fit; a word too long for a line alone is broken inside. */
    juce::StringArray wrap (const juce::String& text, const std::function<bool (const juce::String&)>& fits)
    {
        juce::StringArray lines;
        juce::String line;
        for (auto word : wordsOf (text))
        {
            if (fits ((line + word).trimEnd()))
            {
                line += word;
                continue;
            }
            if (line.isNotEmpty())
            {
                lines.add (line.trimEnd());
                line.clear();
            }
            while (word.isNotEmpty() && ! fits (word.trimEnd()))
            {
                int n = word.length() - 1;
                while (n > 1 && ! fits (word.substring (0, n)))
                    --n;
                lines.add (word.substring (0, n));
                word = word.substring (n);
            }
            line = word;
        }
        if (line.trimEnd().isNotEmpty())
            lines.add (line.trimEnd());
        return lines;
    }

    /** A line's glyphs as they are drawn, from x = 0: what is measured is what is painted, every glyph of it. */
    juce::GlyphArrangement glyphsOf (const juce::Font& font, const juce::String& line)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, line, 0.0f, 0.0f);
        return glyphs;
    }

    float widthOf (const juce::Font& font, const juce::String& line)
    {
        const auto glyphs = glyphsOf (font, line);
        return glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getRight() : 0.0f;
    }
} // namespace

juce::String StatusLine::shortenInMiddle (const juce::String& word, int keep)
{
    if (word.length() <= keep + ellipsis.length() || keep < 2)
        return word;

    const auto head = keep / 3;
    return word.substring (0, head) + ellipsis + word.substring (word.length() - (keep - head));
}

juce::StringArray StatusLine::layOut (const juce::String& text, int maxLines,
                                      const std::function<bool (const juce::String& line, int lines)>& fits,
                                      bool* shownWhole)
{
    if (shownWhole != nullptr)
        *shownWhole = true;
    if (text.isEmpty() || fits (text, 1))
        return juce::StringArray (text);

    const auto lineCount = juce::jmax (1, maxLines);
    const auto wrapped = [&] (const juce::String& t)
    { return wrap (t, [&] (const juce::String& line) { return fits (line, lineCount); }); };

    auto lines = wrapped (text);
    if (lines.size() <= lineCount)
        return lines;

    if (shownWhole != nullptr)
        *shownWhole = false;

    // Paths shorten by their middle, the one shown longest first, until the text fits.
    const auto words = wordsOf (text);
    std::vector<int> keep ((size_t) words.size());
    for (int i = 0; i < words.size(); ++i)
        keep[(size_t) i] = words[i].trimEnd().length();

    const auto shownText = [&]
    {
        juce::String shown;
        for (int i = 0; i < words.size(); ++i)
        {
            const auto bare = words[i].trimEnd();
            shown << shortenInMiddle (bare, keep[(size_t) i]) << words[i].substring (bare.length());
        }
        return shown;
    };

    // Never shorter than 24 characters or than what keeps the file name whole.
    const auto shortestOf = [&] (int i)
    {
        const auto bare = words[i].trimEnd();
        const auto name = bare.length() - juce::jmax (bare.lastIndexOfChar ('/'), bare.lastIndexOfChar ('\\'));
        return juce::jmax (24, (3 * name + 1) / 2 + 1);
    };

    for (;;)
    {
        int longest = -1;
        for (int i = 0; i < words.size(); ++i)
            if (isPath (words[i]) && keep[(size_t) i] > shortestOf (i)
                && (longest < 0 || keep[(size_t) i] > keep[(size_t) longest]))
                longest = i;

        if (longest < 0)
            break;

        auto& k = keep[(size_t) longest];
        k = juce::jmax (shortestOf (longest), (int) ((float) k * 0.85f));

        lines = wrapped (shownText());
        if (lines.size() <= lineCount)
            return lines;
    }

    // What is said is never cut inside: the lines that fit show the text's start word by word, the last one ends
    // with "..." and the whole text opens on a click (see mouseUp).
    lines.removeRange (lineCount, lines.size());
    auto last = lines[lineCount - 1];
    while (last.isNotEmpty() && ! fits (last + " " + ellipsis, lineCount))
    {
        const auto space = last.trimEnd().lastIndexOfChar (' ');
        last = space > 0 ? last.substring (0, space).trimEnd() : juce::String();
    }
    lines.set (lineCount - 1, last.isEmpty() ? ellipsis : last + " " + ellipsis);
    return lines;
}

void StatusLine::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));

    const auto text = getText();
    shownLines.clear();
    if (text.isEmpty())
        return;

    auto& lf = getLookAndFeel();
    const auto area = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds());
    const auto fullFont = fontWithCjkFallback (lf.getLabelFont (*this), text);
    // Two lines share the row: each at most half of it, clear of its edges (the panel's border runs along them).
    const auto twoLineFont = fullFont.withHeight (
        juce::jmin (fullFont.getHeight(), ((float) area.getHeight() - 2.0f * twoLineMargin) / 2.0f));
    const auto fontFor = [&] (int lines) { return lines <= 1 ? fullFont : twoLineFont; };

    const auto width = (float) area.getWidth();
    const auto fits = [&] (const juce::String& line, int count) { return widthOf (fontFor (count), line) <= width; };
    bool whole = true;
    const auto lines = layOut (text, 2, fits, &whole);
    if (whole != shownWhole)
    {
        // A text not shown whole takes the clicks (a whole one leaves them to what lies below), opens in full on
        // one, and says so to the pointer; resting the pointer on it shows it whole in a tooltip.
        shownWhole = whole;
        setInterceptsMouseClicks (! whole, false);
        setMouseCursor (whole ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
        if (whole)
            tooltipWindow.reset();
        else if (tooltipWindow == nullptr)
            tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 400);
    }
    setTooltip (whole ? juce::String() : text);

    shownLines = lines;
    g.setColour (findColour (juce::Label::textColourId));
    // The lines are drawn at the font they were measured at: a text too long for one line at the full font may
    // still fit on one at the smaller font of two lines.
    const auto font = lines.size() == 1 && fits (lines[0], 1) ? fullFont : twoLineFont;
    const auto lineHeight = (int) std::ceil (font.getHeight());
    // (two lines sit a pixel high: the lower line's descenders reach further down than the upper one's capitals up)
    auto block = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), lineHeight * lines.size()))
                     .translated (0, lines.size() > 1 ? -1 : 0);
    const juce::Justification justification (getJustificationType().getOnlyHorizontalFlags()
                                             | juce::Justification::verticallyCentred);
    for (const auto& line : lines)
    {
        // Drawn whole, as measured (the framework's drawText drops the glyphs past its box's edge).
        auto glyphs = glyphsOf (font, line);
        const auto box = block.removeFromTop (lineHeight).toFloat();
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                              justification);
        glyphs.draw (g);
    }
}

void StatusLine::mouseUp (const juce::MouseEvent& e)
{
    if (shownWhole || ! e.mouseWasClicked() || ! getLocalBounds().contains (e.getPosition()))
        return;
    showWholeText();
}

void StatusLine::showWholeText() { veldranix::showWholeText (*this, "Status", getText()); }

} // namespace veldranix::audio_doctor
