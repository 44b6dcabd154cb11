#include "style/FontFallback.h"

#include "style/OutlineTypeface.h"

namespace
{
juce::Typeface::Ptr loadCjkTypeface()
{
    static const char* const candidates[] = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/truetype/arphic/uming.ttc",
    };

    for (auto* path : candidates)
    {
        const juce::File file (path);

        if (! file.existsAsFile())
            continue;

        // Face 0 of a collection, read from the file as its glyphs are needed (the whole file is never copied).
        auto typeface = openOutlineTypeface (file, 0);

        if (typeface != nullptr && typeface->getName().isNotEmpty())
            return typeface;
    }

    return nullptr;
}

// Created on first use from any thread (the singleton's creation is locked) and deleted when the framework
// shuts down, before the font engine goes away.
class CjkTypefaceHolder : private juce::DeletedAtShutdown
{
public:
    CjkTypefaceHolder() : typeface (loadCjkTypeface()) {}
    ~CjkTypefaceHolder() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr typeface;

    JUCE_DECLARE_SINGLETON (CjkTypefaceHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (CjkTypefaceHolder)
} // namespace

juce::Typeface::Ptr getCjkTypeface() { return CjkTypefaceHolder::getInstance()->typeface; }

bool isCjkCodePoint (juce::juce_wchar c) noexcept
{
    const auto u = (juce::uint32) c;
    return (u >= 0x1100 && u <= 0x11FF)    // Hangul Jamo
           || (u >= 0x2E80 && u <= 0x2FDF) // CJK radicals, Kangxi radicals
           || (u >= 0x2FF0
               && u <= 0x9FFF) // description chars, CJK symbols and punctuation, kana, ..., unified ideographs
           || (u >= 0xA000 && u <= 0xA4CF)    // Yi
           || (u >= 0xAC00 && u <= 0xD7AF)    // Hangul syllables
           || (u >= 0xF900 && u <= 0xFAFF)    // compatibility ideographs
           || (u >= 0xFE30 && u <= 0xFE4F)    // compatibility forms
           || (u >= 0xFF00 && u <= 0xFFEF)    // half-width and full-width forms
           || (u >= 0x20000 && u <= 0x3134F); // supplementary ideographs
}

bool needsCjkGlyphs (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isCjkCodePoint (p.getAndAdvance()))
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

    return juce::Font (typeface).withHeight (font.getHeight());
}
