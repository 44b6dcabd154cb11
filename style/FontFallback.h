#pragma once

#include <juce_graphics/juce_graphics.h>

/** Glyph fallback for Chinese, Japanese and Korean text: the one CJK typeface of the whole program.

    The framework's Linux font code picks one typeface per font and has no per-glyph fallback, and its font list
    ignores font collections (.ttc), where the CJK faces of this platform live. Texts with CJK characters are
    therefore drawn with a CJK typeface read from face 0 of its file (WenQuanYi Micro Hei, which also has Latin glyphs).
    The meters, the figures, the mascot and the windows all take it from here.
*/

/** The CJK typeface, loaded once (thread-safe) from the first font file found; null when none is installed.
    It lives until the framework shuts down, like the framework's own typeface cache. */
juce::Typeface::Ptr getCjkTypeface();

/** True for a character of the CJK, kana, Hangul, Yi or full-width ranges. */
bool isCjkCodePoint (juce::juce_wchar c) noexcept;

/** True when the text holds a character from the CJK, kana, Hangul or full-width ranges. */
bool needsCjkGlyphs (const juce::String& text);

/** The font itself, or for a text that needs CJK glyphs (and with the CJK typeface available) a font of the CJK
    typeface at the same height. */
juce::Font fontWithCjkFallback (const juce::Font& font, const juce::String& text);
