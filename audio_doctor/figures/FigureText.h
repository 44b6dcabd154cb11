#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** Text drawing of the figures, legible in Latin and Chinese script alike.

    Latin text (and everything outside the CJK blocks) uses the framework's default sans-serif
    face (read straight from its file where that is the program's own DejaVu Sans); runs of CJK
    characters use a CJK typeface read from the system's font files (face 0 of a .ttc
    collection), because the framework has no per-glyph font fallback and does not scan font
    collections. Bold CJK runs are emboldened by stroking
    their outlines, as the CJK face has no bold cut.

    Every call lays out one line, cuts it with "..." when it is wider than its box and aligns it
    with the justification, like juce::Graphics::drawText. The text colour is the context's. */
class FigureText
{
public:
    static void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
                      juce::Justification justification);

    static void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height, bool bold,
                      juce::Justification justification);

    /** One line squeezed horizontally down to minimumHorizontalScale before it is cut, like
        juce::Graphics::drawFittedText with one line. */
    static void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                            bool bold, juce::Justification justification, float minimumHorizontalScale);

    /** One line reading upwards (turned a quarter left), centred on centre and cut with "..." when
        longer than length; for the names of value axes. */
    static void drawUpwards (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float length,
                             float height, bool bold);

    /** Width of the unconstrained line. */
    static float width (const juce::String& text, float height, bool bold);

    /** The height a line asked for at `height` is set at on the calling thread: held within the open scopes below. */
    static float setHeight (float height) noexcept;

    /** The height to ask for so that a line asked for at `height` is no wider than `boxWidth`: the height it is set at
        (within the open scopes below), or less, in proportion, down to `smallest`, when it is too wide there. A title
        too long for its box is set smaller with it before it is cut. */
    static float heightToFit (const juce::String& text, float height, float boxWidth, bool bold, float smallest);

    /** True when a CJK typeface was found; without one CJK characters fall back to the default face. */
    static bool hasCjkTypeface();

    /** The separator of a line of items: " | " when the text has one, else " / ", else empty. A line of items too
        wide for its box is set smaller and then loses whole items from its end (shown by the separator and
        "..."), never cut inside one. */
    static juce::String itemSeparator (const juce::String& text);

    /** The items of a line joined by the separator, in order (the whole text when it has no separator). */
    static juce::StringArray splitItems (const juce::String& text, const juce::String& separator);

    /** A line of items (joined by " | ") broken between items into lines no wider than `width` at `height`, in order;
        an item wider than that stands alone on its line. Empty for an empty text. */
    static juce::StringArray wrapItems (const juce::String& text, float width, float height, bool bold);

    /** The same for text measured by `widthOf` (the width of a line as it is drawn): text drawn in another font
        breaks its lines by the same rule. */
    static juce::StringArray wrapItems (const juce::String& text, float width,
                                        const std::function<float (const juce::String&)>& widthOf);

    /** True for characters drawn with the CJK typeface. */
    static bool isCjkCharacter (juce::juce_wchar c) noexcept;

    /** While one exists, text drawn or measured on the calling thread is set at least `height` high
        (lines that are set smaller to fit stop there too, and lose whole items instead): figures for
        print keep every line at a printable size. Scopes nest; the newest one counts. */
    class ScopedMinimumHeight
    {
    public:
        explicit ScopedMinimumHeight (float height) noexcept;
        ~ScopedMinimumHeight();

        ScopedMinimumHeight (const ScopedMinimumHeight&) = delete;
        ScopedMinimumHeight& operator= (const ScopedMinimumHeight&) = delete;

    private:
        float previous;
    };

    /** While one exists, text drawn or measured on the calling thread is set at most `height` high (but never
        below the minimum height): no line of a figure is set larger than its title. Scopes nest; the newest one
        counts. */
    class ScopedMaximumHeight
    {
    public:
        explicit ScopedMaximumHeight (float height) noexcept;
        ~ScopedMaximumHeight();

        ScopedMaximumHeight (const ScopedMaximumHeight&) = delete;
        ScopedMaximumHeight& operator= (const ScopedMaximumHeight&) = delete;

    private:
        float previous;
    };

    /** The type size (the em) of the figure typeface per unit of the height its lines are set at (ascent plus
        descent): the width of an em dash, which is one em wide, over its height. */
    static float emPerHeight() noexcept;

    /** The calling thread's minimum text height (0 when no scope is open). */
    static float minimumHeight() noexcept;
};

} // namespace veldranix::audio_doctor
