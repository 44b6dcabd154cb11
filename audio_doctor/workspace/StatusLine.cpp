#include "audio_doctor/workspace/StatusLine.h"

#include "style/FontFallback.h"

#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    const juce::String ellipsis ("...");

    bool isPath (const juce::String& word)
    {
        return word.containsChar ('/') || word.containsChar ('\\');
    }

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
} // namespace

juce::String StatusLine::shortenInMiddle (const juce::String& word, int keep)
{
    if (word.length() <= keep + ellipsis.length() || keep < 2)
        return word;

    const auto head = keep / 3;
    return word.substring (0, head) + ellipsis + word.substring (word.length() - (keep - head));
}

juce::StringArray StatusLine::layOut (const juce::String& text, int maxLines,
                                      const std::function<bool (const juce::String& line, int lines)>& fits)
{
    if (text.isEmpty() || fits (text, 1) || maxLines <= 1)
        return juce::StringArray (text);

    const auto wrapped = [&] (const juce::String& t)
    {
        return wrap (t, [&] (const juce::String& line) { return fits (line, maxLines); });
    };

    auto lines = wrapped (text);
    if (lines.size() <= maxLines)
        return lines;

    // Words shorten by their middle, the one shown longest first, until the text fits.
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

    // Paths first, never shorter than 24 characters or than what keeps their file name whole; then other long
    // words (export names), down to 16 characters; the one shown longest first.
    const auto shortestOf = [&] (int i, int shortest)
    {
        if (! isPath (words[i]))
            return shortest;
        const auto bare = words[i].trimEnd();
        const auto name = bare.length() - juce::jmax (bare.lastIndexOfChar ('/'), bare.lastIndexOfChar ('\\'));
        return juce::jmax (shortest, (3 * name + 1) / 2 + 1);
    };

    const auto shortenWhile = [&] (const std::function<bool (const juce::String&)>& candidate, int shortest)
    {
        for (;;)
        {
            int longest = -1;
            for (int i = 0; i < words.size(); ++i)
                if (candidate (words[i]) && keep[(size_t) i] > shortestOf (i, shortest)
                    && (longest < 0 || keep[(size_t) i] > keep[(size_t) longest]))
                    longest = i;

            if (longest < 0)
                return false;

            auto& k = keep[(size_t) longest];
            k = juce::jmax (shortestOf (longest, shortest), (int) ((float) k * 0.85f));

            lines = wrapped (shownText());
            if (lines.size() <= maxLines)
                return true;
        }
    };

    if (shortenWhile (isPath, 24) || shortenWhile ([] (const juce::String& w) { return ! isPath (w); }, 16))
        return lines;

    // Last resort: the middle of the text goes, its start and its end stay.
    const auto shortened = shownText();
    for (auto length = (int) ((float) shortened.length() * 0.9f); length > 8; length = (int) ((float) length * 0.9f))
    {
        lines = wrapped (shortenInMiddle (shortened, length));
        if (lines.size() <= maxLines)
            return lines;
    }
    return wrapped (shortenInMiddle (shortened, 8));
}

void StatusLine::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));

    const auto text = getText();
    if (text.isEmpty())
        return;

    auto& lf = getLookAndFeel();
    const auto area = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds());
    const auto fullFont = fontWithCjkFallback (lf.getLabelFont (*this), text);
    // Two lines share the row: each at most half of it.
    const auto twoLineFont = fullFont.withHeight (juce::jmin (fullFont.getHeight(), (float) getHeight() / 2.0f - 0.5f));
    const auto fontFor = [&] (int lines) { return lines <= 1 ? fullFont : twoLineFont; };

    const auto width = (float) area.getWidth();
    const auto lines = layOut (text, 2, [&] (const juce::String& line, int count)
    {
        return fontFor (count).getStringWidthFloat (line) <= width;
    });

    g.setColour (findColour (juce::Label::textColourId));
    const auto font = fontFor (lines.size());
    g.setFont (font);
    const auto lineHeight = (int) std::ceil (font.getHeight());
    auto block = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight() + 2, lineHeight * lines.size()));
    const juce::Justification justification (getJustificationType().getOnlyHorizontalFlags()
                                             | juce::Justification::verticallyCentred);
    for (const auto& line : lines)
        g.drawText (line, block.removeFromTop (lineHeight), justification, false);
}

} // namespace veldranix::audio_doctor
