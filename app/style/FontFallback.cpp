/*
 * Swaps in a font with Chinese, Japanese and Korean glyphs for text that needs them.
 * fontWithCjkFallback scans the text first, so the font files are not read until such a character
 * turns up, and it hands back the caller's font when none of them loads.
 */
#include "app/style/FontFallback.h"

namespace
{
juce::Typeface::Ptr loadCjkTypeface()
{
    const char* const candidates[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };

    for (auto* path : candidates)
    {
        const juce::File file (path);
        juce::MemoryBlock data;

        if (file.existsAsFile() && file.loadFileAsData (data) && data.getSize() > 0)
            if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                return typeface;
    }

    return nullptr;
}

bool isCjkCodePoint (juce::uint32 c) noexcept
{
    return (c >= 0x2E80u && c <= 0x9FFFu)      // radicals, CJK symbols and punctuation, kana, Bopomofo, ideographs
        || (c >= 0xAC00u && c <= 0xD7AFu)      // Hangul syllables
        || (c >= 0xF900u && c <= 0xFAFFu)      // compatibility ideographs
        || (c >= 0xFF00u && c <= 0xFFEFu)      // full-width forms
        || (c >= 0x20000u && c <= 0x2FFFFu);   // ideograph extensions
}
} // namespace

juce::Typeface::Ptr getCjkTypeface()
{
    // Loaded once, on the first call. A null result is kept as well, so a font installed later is
    // not seen until the program restarts.
    static const juce::Typeface::Ptr typeface = loadCjkTypeface();
    return typeface;
}

bool needsCjkGlyphs (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isCjkCodePoint ((juce::uint32) p.getAndAdvance()))
            return true;

    return false;
}

juce::Font fontWithCjkFallback (const juce::Font& font, const juce::String& text)
{
    if (! needsCjkGlyphs (text))
        return font;

    auto typeface = getCjkTypeface();

    if (typeface == nullptr)
        return font;

    // The whole text changes typeface, Latin letters included, and the height is the one property
    // carried over from the caller's font.
    return juce::Font (typeface).withHeight (font.getHeight());
}
