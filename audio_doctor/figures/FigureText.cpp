#include "audio_doctor/figures/FigureText.h"

#include "audio_doctor/figures/FigureTextLog.h"
#include "style/FontFallback.h"
#include "style/FontFolder.h"
#include "style/OutlineTypeface.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

namespace veldranix::audio_doctor
{

namespace
{
    // The framework's typefaces load their glyphs lazily and without locking, and so does the
    // font engine under them. Figures rendered on different threads therefore lay out and draw
    // text under this lock: shared while every character of a text is loaded already in the face
    // that draws it (nothing is loaded then, only read), exclusive for a text that brings a new
    // character, which loads it.
    std::shared_mutex& textMutex()
    {
        static std::shared_mutex m;
        return m;
    }

    float& threadMinimumHeight() noexcept
    {
        thread_local float height = 0.0f;
        return height;
    }

    float& threadMaximumHeight() noexcept
    {
        thread_local float height = 0.0f; // 0: none
        return height;
    }

    float printableHeight (float height) noexcept
    {
        if (const auto most = threadMaximumHeight(); most > 0.0f)
            height = juce::jmin (height, most);

        return juce::jmax (height, threadMinimumHeight());
    }

    // The program's one CJK typeface; only called with textMutex held.
    juce::Typeface::Ptr cjkTypeface() { return getCjkTypeface(); }

    // The default sans-serif faces, plain and bold, taken once (with textMutex held exclusively)
    // and kept: fonts made from them find their face without the framework's shared face cache,
    // and the glyphs they load stay loaded however many faces other text asks for.
    juce::Typeface::Ptr& latinTypeface (bool bold)
    {
        static juce::Typeface::Ptr faces[2];
        return faces[bold ? 1 : 0];
    }

    // The face the framework draws its default sans-serif font with: read from its file directly where that is the
    // program's own (it looks up the kerning of loaded glyphs only), else a new one of the framework's. Either way the
    // face is the figures' own: the framework's shared face of a font is the one the windows draw with on the message
    // thread, which loads glyphs into it without this file's lock.
    juce::Typeface::Ptr defaultSansTypeface (bool bold)
    {
        if (const auto file = programSansFontFile (bold); file != juce::File())
            if (auto typeface = openOutlineTypeface (file))
                return typeface;

        return juce::Font::getDefaultTypefaceForFont (juce::Font (20.0f, bold ? juce::Font::bold : juce::Font::plain));
    }

    juce::Font latinFont (float height, bool bold)
    {
        if (auto& typeface = latinTypeface (bold))
            return juce::Font (typeface).withHeight (height);

        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Font cjkFont (float height, bool bold)
    {
        if (auto typeface = cjkTypeface())
            return juce::Font (typeface).withHeight (height);

        return latinFont (height, bold);
    }

    struct LaidOutLine
    {
        juce::GlyphArrangement glyphs;
        juce::Array<bool> emboldened; // per glyph: draw an extra outline stroke
        float height = 0.0f;
    };

    // Without any Latin sans-serif face the default font draws nothing; the CJK face, which
    // covers Latin too, then draws everything.
    bool defaultFaceDrawsLatin()
    {
        static const bool draws = latinFont (20.0f, false).getStringWidthFloat ("Ag") > 0.0f;
        return draws;
    }

    // The CJK face (a large font file) is loaded only once a text needs it.
    bool usesCjkFont (juce::juce_wchar c)
    {
        if (! FigureText::isCjkCharacter (c) && defaultFaceDrawsLatin())
            return false;

        return cjkTypeface() != nullptr;
    }

    // Per weight, the characters (of the basic plane) whose glyphs are loaded in the face that
    // draws them; written with textMutex held exclusively, read with it held at least shared.
    std::vector<bool>& readyCharacters (bool bold)
    {
        static std::vector<bool> ready[2] { std::vector<bool> (0x10000, false), std::vector<bool> (0x10000, false) };
        return ready[bold ? 1 : 0];
    }

    // True when the text and the dots that may cut it need no glyph that is not loaded yet.
    bool charactersReady (const juce::String& text, bool bold)
    {
        const auto& ready = readyCharacters (bold);

        if (! ready['.'])
            return false;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = (juce::uint32) p.getAndAdvance();

            if (c >= ready.size() || ! ready[c])
                return false;
        }

        return true;
    }

    // With textMutex held exclusively, after the text was laid out: notes its characters (and the
    // dot) whose faces answer with a glyph of their own, now loaded (the outline faces used here
    // load one for every character, their blank glyph for one they lack). A character without one
    // stays unready, so text with it keeps taking the exclusive lock.
    void markCharactersReady (const juce::String& text, bool bold)
    {
        auto& ready = readyCharacters (bold);

        auto mark = [&] (juce::juce_wchar c)
        {
            if ((juce::uint32) c >= ready.size() || ready[(size_t) c])
                return;

            const auto typeface = usesCjkFont (c) ? cjkTypeface() : latinTypeface (bold);

            if (typeface == nullptr)
                return;

            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

            if (glyphs.size() == 1 && glyphs.getFirst() == (int) c)
                ready[(size_t) c] = true;
        };

        mark ('.');

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            mark (p.getAndAdvance());
    }

    // Runs work under textMutex: shared when the text needs no glyph that is not loaded yet,
    // else exclusively, after which the text's characters are ready for the shared lock.
    template <typename Work>
    void withTextLock (const juce::String& text, bool bold, Work&& work)
    {
        {
            const std::shared_lock<std::shared_mutex> shared (textMutex());

            if (charactersReady (text, bold))
            {
                work();
                return;
            }
        }

        const std::unique_lock<std::shared_mutex> exclusive (textMutex());

        for (const auto face : { false, true })
            if (latinTypeface (face) == nullptr)
                latinTypeface (face) = defaultSansTypeface (face);

        work();
        markCharactersReady (text, bold);
    }

    // One line at baseline 0 starting at x 0, split into runs of one typeface each.
    void layoutRuns (LaidOutLine& line, const juce::String& text, float height, bool bold)
    {
        line.height = height;
        float x = 0.0f;
        auto p = text.getCharPointer();

        while (! p.isEmpty())
        {
            const auto cjk = usesCjkFont (*p);
            auto runStart = p;
            int length = 0;

            while (! p.isEmpty() && usesCjkFont (*p) == cjk)
            {
                ++p;
                ++length;
            }

            const juce::String run (runStart, (size_t) length);
            const auto font = cjk ? cjkFont (height, bold) : latinFont (height, bold);
            const auto first = line.glyphs.getNumGlyphs();
            line.glyphs.addLineOfText (font, run, x, 0.0f);

            for (int i = first; i < line.glyphs.getNumGlyphs(); ++i)
                line.emboldened.add (cjk && bold);

            if (line.glyphs.getNumGlyphs() > first)
                x = line.glyphs.getGlyph (line.glyphs.getNumGlyphs() - 1).getRight();
        }
    }

    float lineRight (LaidOutLine& line)
    {
        const auto n = line.glyphs.getNumGlyphs();
        return n > 0 ? line.glyphs.getGlyph (n - 1).getRight() : 0.0f;
    }

    // Removes glyphs from the end until three dots fit before maxX, then appends the dots.
    void insertEllipsis (LaidOutLine& line, float maxX, bool bold)
    {
        const auto dotFont = usesCjkFont ('.') ? cjkFont (line.height, bold) : latinFont (line.height, bold);
        juce::Array<int> dotGlyphs;
        juce::Array<float> dotXs;
        dotFont.getGlyphPositions ("..", dotGlyphs, dotXs);
        const auto dx = dotXs.size() > 1 ? dotXs[1] : dotFont.getStringWidthFloat (".");

        float x = 0.0f;

        while (line.glyphs.getNumGlyphs() > 0)
        {
            const auto last = line.glyphs.getNumGlyphs() - 1;
            x = line.glyphs.getGlyph (last).getLeft();
            line.glyphs.removeRangeOfGlyphs (last, 1);
            line.emboldened.removeLast();

            if (x + dx * 3.0f <= maxX)
                break;
        }

        for (int i = 0; i < 3; ++i)
        {
            line.glyphs.addLineOfText (dotFont, ".", x, 0.0f);
            line.emboldened.add (false);
            x += dx;

            if (x > maxX)
                break;
        }
    }

    // Lays the text out as one line; false when it has no glyph to draw.
    bool layOut (LaidOutLine& line, const juce::String& text, float height, bool bold)
    {
        layoutRuns (line, text, height, bold);
        return line.glyphs.getNumGlyphs() > 0;
    }

    // A line of items joined by " | " (metric lines, parameter lists), or else by " / " (a title in two languages,
    // a list of names), that is too wide is first set smaller, down to two thirds of its height but not below
    // 12.5, and then loses whole items from its end, which " | ..." (" / ...") stands for: it is never cut inside
    // an item, where a number would lose its digits or a word its end. True when items were left out.
    bool fitItemsToWidth (LaidOutLine& line, const juce::String& text, float width, bool bold)
    {
        const auto separator = FigureText::itemSeparator (text);

        if (separator.isEmpty() || lineRight (line) <= width + 1.0f)
            return false;

        const auto height = line.height;
        const auto smallest =
            juce::jmin (height, juce::jmax (juce::jmax (12.5f, threadMinimumHeight()), height * 2.0f / 3.0f));
        auto fitted = juce::jmax (smallest, height * width / lineRight (line));

        for (;;)
        {
            line = {};
            layoutRuns (line, text, fitted, bold);

            if (lineRight (line) <= width + 1.0f || fitted <= smallest)
                break;

            fitted = juce::jmax (smallest, fitted * 0.97f);
        }

        if (lineRight (line) <= width + 1.0f)
            return false;

        auto items = FigureText::splitItems (text, separator);

        while (items.size() > 1)
        {
            items.remove (items.size() - 1);
            line = {};
            layoutRuns (line, items.joinIntoString (separator) + separator + "...", fitted, bold);

            if (lineRight (line) <= width + 1.0f)
                return true;
        }

        // not even the first item fits: it is cut like any other line
        line = {};
        layoutRuns (line, text, fitted, bold);
        return false;
    }

    // Cuts the line with "..." when it is wider than width; true when it was cut.
    bool cutToWidth (LaidOutLine& line, float width, bool bold)
    {
        if (lineRight (line) <= width + 1.0f)
            return false;

        insertEllipsis (line, width, bold);
        return true;
    }

    // Tells the calling thread's text log (if any) where the line was drawn; turn maps the laid-out line to
    // where it is drawn.
    void noteLine (juce::Graphics& g, const juce::String& text, LaidOutLine& line, bool elided, bool bold,
                   const juce::AffineTransform& turn = {})
    {
        if (FigureTextLog::active() == nullptr)
            return;

        FigureTextEntry entry;
        entry.text = text;

        for (int i = 0; i < line.glyphs.getNumGlyphs(); ++i)
            entry.shown << juce::String::charToString (line.glyphs.getGlyph (i).getCharacter());

        entry.box = line.glyphs.getBoundingBox (0, line.glyphs.getNumGlyphs(), true).transformedBy (turn);
        entry.clip = g.getClipBounds().toFloat();
        entry.height = line.height;
        entry.elided = elided;
        entry.bold = bold;
        FigureTextLog::noteText (std::move (entry));
    }

    void drawLine (juce::Graphics& g, LaidOutLine& line)
    {
        if (auto* log = FigureTextLog::active(); log != nullptr && ! log->printsText)
            return;

        line.glyphs.draw (g);

        // The CJK face has no bold weight: its glyphs are set bold by drawing them again a little to the right, which
        // thickens the upright and slanting strokes only. An outline stroke around the glyph would thicken the
        // horizontal strokes too and fill the narrow gaps between them (a glyph such as 量 stacks nine of them).
        const auto shift = line.height * 0.02f;

        for (int i = 0; i < line.glyphs.getNumGlyphs(); ++i)
        {
            if (! line.emboldened[i])
                continue;

            juce::Path outline;
            line.glyphs.getGlyph (i).createPath (outline);

            if (! outline.isEmpty())
                g.fillPath (outline, juce::AffineTransform::translation (shift, 0.0f));
        }
    }
} // namespace

juce::String FigureText::itemSeparator (const juce::String& text)
{
    for (const auto* separator : { " | ", " / " })
        if (text.contains (separator))
            return separator;

    return {};
}

juce::StringArray FigureText::splitItems (const juce::String& text, const juce::String& separator)
{
    juce::StringArray items;

    for (auto rest = text;;)
    {
        const auto at = rest.indexOf (separator);
        items.add (at < 0 ? rest : rest.substring (0, at));

        if (at < 0)
            break;

        rest = rest.substring (at + separator.length());
    }

    return items;
}

juce::StringArray FigureText::wrapItems (const juce::String& text, float width, float height, bool bold)
{
    return wrapItems (text, width,
                      [height, bold] (const juce::String& line) { return FigureText::width (line, height, bold); });
}

juce::StringArray FigureText::wrapItems (const juce::String& text, float width,
                                         const std::function<float (const juce::String&)>& widthOf)
{
    juce::StringArray lines;

    if (text.isEmpty())
        return lines;

    const juce::String separator (" | ");
    juce::String line;

    for (const auto& item : splitItems (text, separator))
    {
        const auto joined = line.isEmpty() ? item : line + separator + item;

        if (line.isNotEmpty() && widthOf (joined) > width)
        {
            lines.add (line);
            line = item;
        }
        else
        {
            line = joined;
        }
    }

    lines.add (line);
    return lines;
}

bool FigureText::isCjkCharacter (juce::juce_wchar c) noexcept { return isCjkCodePoint (c); }

bool FigureText::hasCjkTypeface()
{
    const std::unique_lock<std::shared_mutex> lock (textMutex());
    return cjkTypeface() != nullptr;
}

float FigureText::width (const juce::String& text, float height, bool bold)
{
    float right = 0.0f;
    withTextLock (text, bold,
                  [&]
                  {
        LaidOutLine line;
        layoutRuns (line, text, printableHeight (height), bold);
        right = lineRight (line);
    });
    return right;
}

float FigureText::setHeight (float height) noexcept { return printableHeight (height); }

float FigureText::heightToFit (const juce::String& text, float height, float boxWidth, bool bold, float smallest)
{
    // measured at the height the line is set at, which a maximum may hold below the one asked for: the width at the
    // asked height would shrink the line by the wrong ratio
    const auto set = setHeight (height);
    return juce::jlimit (juce::jmin (set, smallest), set, set * boxWidth / juce::jmax (1.0f, width (text, set, bold)));
}

void FigureText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                       bool bold, juce::Justification justification)
{
    // Like the framework's drawText, an empty box shows nothing.
    if (text.isEmpty() || area.isEmpty())
        return;

    withTextLock (text, bold,
                  [&]
                  {
        LaidOutLine line;

        if (! layOut (line, text, printableHeight (height), bold))
            return;

        const auto itemsLeftOut = fitItemsToWidth (line, text, area.getWidth(), bold);
        const auto elided = cutToWidth (line, area.getWidth(), bold) || itemsLeftOut;

        if (line.glyphs.getNumGlyphs() == 0)
            return;

        line.glyphs.justifyGlyphs (0, line.glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                                   area.getHeight(), justification);
        noteLine (g, text, line, elided, bold);
        drawLine (g, line);
    });
}

void FigureText::drawUpwards (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float length,
                              float height, bool bold)
{
    if (text.isEmpty() || ! (length > 0.0f))
        return;

    withTextLock (text, bold,
                  [&]
                  {
        LaidOutLine line;
        height = printableHeight (height);

        if (! layOut (line, text, height, bold))
            return;

        // a name longer than its axis is set smaller, down to three quarters (never below the minimum), before it is cut
        if (lineRight (line) > length + 1.0f)
        {
            height = juce::jmax (threadMinimumHeight(), height * 0.75f, height * length / lineRight (line));
            line = {};
            layoutRuns (line, text, height, bold);
        }

        const auto itemsLeftOut = fitItemsToWidth (line, text, length, bold);
        const auto elided = cutToWidth (line, length, bold) || itemsLeftOut;

        if (line.glyphs.getNumGlyphs() == 0)
            return;

        // laid out level around the origin, then turned and moved to the centre
        const auto lineHeight = height * 1.2f;
        line.glyphs.justifyGlyphs (0, line.glyphs.getNumGlyphs(), -length / 2.0f, -lineHeight / 2.0f, length,
                                   lineHeight, juce::Justification::centred);
        const auto turn = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (centre);

        noteLine (g, text, line, elided, bold, turn);

        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (turn);
        drawLine (g, line);
    });
}

void FigureText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height, bool bold,
                       juce::Justification justification)
{
    draw (g, text, area.toFloat(), height, bold, justification);
}

void FigureText::drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                             bool bold, juce::Justification justification, float minimumHorizontalScale)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || area.isEmpty())
        return;

    withTextLock (trimmed, bold,
                  [&]
                  {
        LaidOutLine line;
        layoutRuns (line, trimmed, printableHeight (height), bold);

        const auto n = line.glyphs.getNumGlyphs();

        if (n == 0)
            return;

        const auto w = (float) area.getWidth();
        auto lineWidth = lineRight (line);
        auto elided = false;

        if (lineWidth > w)
        {
            if (minimumHorizontalScale < 1.0f)
            {
                line.glyphs.stretchRangeOfGlyphs (0, n, juce::jmax (minimumHorizontalScale, w / lineWidth));
                lineWidth = lineRight (line) - 0.5f;
            }

            if (lineWidth > w)
            {
                insertEllipsis (line, w, bold);
                elided = true;
            }
        }

        if (line.glyphs.getNumGlyphs() == 0)
            return;

        line.glyphs.justifyGlyphs (0, line.glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(), w,
                                   (float) area.getHeight(), justification);
        noteLine (g, trimmed, line, elided, bold);
        drawLine (g, line);
    });
}

FigureText::ScopedMinimumHeight::ScopedMinimumHeight (float height) noexcept : previous (threadMinimumHeight())
{
    threadMinimumHeight() = juce::jmax (0.0f, height);
}

FigureText::ScopedMinimumHeight::~ScopedMinimumHeight() { threadMinimumHeight() = previous; }

FigureText::ScopedMaximumHeight::ScopedMaximumHeight (float height) noexcept : previous (threadMaximumHeight())
{
    threadMaximumHeight() = juce::jmax (0.0f, height);
}

FigureText::ScopedMaximumHeight::~ScopedMaximumHeight() { threadMaximumHeight() = previous; }

float FigureText::emPerHeight() noexcept
{
    static const float ratio = []
    {
        const std::unique_lock<std::shared_mutex> lock (textMutex());
        constexpr float height = 100.0f;
        const auto emDash = latinFont (height, false).getStringWidthFloat (juce::String::charToString (0x2014));

        // a face without an em dash (or with an odd one) is taken as the usual sans-serif, 1.16 em high
        return emDash > 0.7f * height && emDash < height ? emDash / height : 1.0f / 1.164f;
    }();

    return ratio;
}

float FigureText::minimumHeight() noexcept { return threadMinimumHeight(); }

} // namespace veldranix::audio_doctor
