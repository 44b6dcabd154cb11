/*
 * Reads glyphs from a font file through FreeType and stores them in the framework's
 * CustomTypeface, whose own look-ups then serve them. Opening checks the face and hands it, with
 * its library, to the typeface object, which frees both. A text query takes the lock, loads the
 * characters not asked for before and only then lets the base class measure. A look-up that misses
 * comes back through loadGlyphIfPossible, which adds the outline, the advance and the kerning
 * against glyphs loaded earlier.
 */
#include "style/OutlineTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

namespace
{
class OutlineTypeface final : public juce::CustomTypeface
{
public:
    OutlineTypeface (FT_Library libraryToOwn, FT_Face faceToOwn) : library (libraryToOwn), face (faceToOwn)
    {
        // A face without a Unicode character map falls back to its first map, so that characters
        // are still looked up through some map.
        if (FT_Select_Charmap (face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);

        // The ascent is a share of the full height: ascender 800 and descender -200 give 0.8.
        // openOutlineTypeface has ruled out a height of zero.
        setCharacteristics (face->family_name, face->style_name,
                            (float) face->ascender / (float) (face->ascender - face->descender), L' ');
    }

    ~OutlineTypeface() override
    {
        // The face goes first: releasing the library destroys its remaining faces too, and the
        // face pointer would then dangle.
        FT_Done_Face (face);
        FT_Done_FreeType (library);
    }

    // Every way in that may load a glyph holds the face's lock: the glyph table grows as glyphs are first asked for,
    // and the windows and the figures drawn on workers ask for them at once.
    float getStringWidth (const juce::String& text) override
    {
        const juce::ScopedLock sl (glyphLock);
        // Loading must come before measuring: in "AV" the pair is known only once V is loaded too,
        // and A would otherwise be placed without it.
        loadAll (text);
        return juce::CustomTypeface::getStringWidth (text);
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        const juce::ScopedLock sl (glyphLock);
        loadAll (text);
        juce::CustomTypeface::getGlyphPositions (text, glyphs, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        const juce::ScopedLock sl (glyphLock);
        return juce::CustomTypeface::getOutlineForGlyph (glyphNumber, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override
    {
        const juce::ScopedLock sl (glyphLock);
        return juce::CustomTypeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

    // The base class calls this on a look-up that misses, so the lock is already held by the
    // method that started the look-up. On false nothing has been added.
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        // A character the face does not map gives index 0, the face's missing-glyph shape, which
        // is then stored under that character.
        const auto glyphIndex = (FT_UInt) FT_Get_Char_Index (face, (FT_ULong) character);

        // Unscaled and unhinted, the outline is in the font's design units and serves every text
        // height.
        if (FT_Load_Glyph (face, glyphIndex,
                           FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING)
                != 0
            || face->glyph->format != ft_glyph_format_outline)
            return false;

        // Brings design units to a height of 1: with a height of 1000, an advance of 600 becomes
        // 0.6.
        const auto scale = 1.0f / (float) (face->ascender - face->descender);
        juce::Path shape;

        if (! outlineToPath (shape, face->glyph->outline, scale))
            return false;

        // The order matters: the base class attaches a kerning pair to the glyph of its first
        // character, so the glyph has to exist first. It joins the loaded list last, as its pair
        // with itself is added separately.
        addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);
        addKerningWithLoaded (character, glyphIndex);
        loaded.push_back ({ character, glyphIndex });
        return true;
    }

private:
    struct LoadedGlyph
    {
        juce::juce_wchar character;
        FT_UInt index;
    };

    FT_Library library;
    FT_Face face;
    // It is re-entrant, so a base class method that calls another override on the same thread does
    // not block itself.
    juce::CriticalSection glyphLock; // held around every look-up and loading of a glyph
    std::vector<LoadedGlyph> loaded;

    std::vector<bool> tried = std::vector<bool> (0x10000, false); // characters of the basic plane asked for once

    // Loads the glyphs of the text's characters not asked for yet (a glyph is found without loading afterwards).
    void loadAll (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const auto basic = (juce::uint32) c < tried.size();

            if (basic && tried[(size_t) c])
                continue;

            // Marked before the attempt, so a character that fails to load is not tried again for
            // every text. Characters beyond the basic plane have no mark and are looked up each
            // time.
            if (basic)
                tried[(size_t) c] = true;

            // The path is thrown away; the call is made for the loading it sets off. Glyph numbers
            // in CustomTypeface are the character codes themselves.
            juce::Path outline;
            juce::CustomTypeface::getOutlineForGlyph ((int) c, outline);
        }
    }

    // The pairs of the new glyph with every loaded one (itself included), in both orders. A character the face does
    // not map (glyph 0) has no pair as the second of two, as the face's character list, which the framework's
    // typeface walks for the kerning of a glyph, does not hold it.
    void addKerningWithLoaded (juce::juce_wchar character, FT_UInt index)
    {
        if ((face->face_flags & FT_FACE_FLAG_KERNING) == 0)
            return;

        const auto height = (float) (face->ascender - face->descender);

        auto addPair = [&] (juce::juce_wchar first, FT_UInt firstIndex, juce::juce_wchar second, FT_UInt secondIndex)
        {
            FT_Vector kerning;

            if (secondIndex != 0 && FT_Get_Kerning (face, firstIndex, secondIndex, ft_kerning_unscaled, &kerning) == 0
                && kerning.x != 0)
                addKerningPair (first, second, (float) kerning.x / height);
        };

        // The work grows with the glyphs already loaded: with 9 of them, the tenth needs at most 9
        // * 2 + 1 = 19 look-ups.
        for (const auto& other : loaded)
        {
            addPair (character, index, other.character, other.index);
            addPair (other.character, other.index, character, index);
        }

        addPair (character, index, character, index);
    }

    // The outline as a path: contours of lines, quadratic and cubic segments, y pointing down.
    static bool outlineToPath (juce::Path& path, const FT_Outline& outline, float scaleX)
    {
        const auto scaleY = -scaleX;
        const auto* contours = outline.contours;
        const auto* tags = outline.tags;
        const auto* points = outline.points;

        for (int c = 0; c < outline.n_contours; ++c)
        {
            // Each entry of contours is the index of a contour's last point: entries 3 and 7 mean
            // points 0 to 3 and 4 to 7.
            const int start = (c == 0) ? 0 : contours[c - 1] + 1;
            const int end = contours[c];

            for (int p = start; p <= end; ++p)
            {
                const auto x = scaleX * (float) points[p].x;
                const auto y = scaleY * (float) points[p].y;

                if (p == start)
                {
                    // A contour may begin with a control point, which is not on the curve. The
                    // path then starts at the last point, or halfway to it when that is off the
                    // curve as well.
                    if (FT_CURVE_TAG (tags[p]) == FT_Curve_Tag_Conic)
                    {
                        auto x2 = scaleX * (float) points[end].x;
                        auto y2 = scaleY * (float) points[end].y;

                        if (FT_CURVE_TAG (tags[end]) != FT_Curve_Tag_On)
                        {
                            x2 = (x + x2) * 0.5f;
                            y2 = (y + y2) * 0.5f;
                        }

                        path.startNewSubPath (x2, y2);
                    }
                    else
                    {
                        path.startNewSubPath (x, y);
                    }
                }

                if (FT_CURVE_TAG (tags[p]) == FT_Curve_Tag_On)
                {
                    if (p != start)
                        path.lineTo (x, y);
                }
                else if (FT_CURVE_TAG (tags[p]) == FT_Curve_Tag_Conic)
                {
                    const int next = (p == end) ? start : p + 1;
                    auto x2 = scaleX * (float) points[next].x;
                    auto y2 = scaleY * (float) points[next].y;

                    // Two quadratic control points in a row imply a curve point midway: controls
                    // at x 100 and 300 meet at 200. Otherwise the next point ends this segment and
                    // is skipped, so that it does not also draw a line.
                    if (FT_CURVE_TAG (tags[next]) == FT_Curve_Tag_Conic)
                    {
                        x2 = (x + x2) * 0.5f;
                        y2 = (y + y2) * 0.5f;
                    }
                    else
                    {
                        ++p;
                    }

                    path.quadraticTo (x, y, x2, y2);
                }
                else if (FT_CURVE_TAG (tags[p]) == FT_Curve_Tag_Cubic)
                {
                    const int next1 = p + 1;
                    // The last cubic segment of a contour may end on its first point: in points 0
                    // to 5, controls 4 and 5 lead back to 0.
                    const int next2 = (p == end - 1) ? start : p + 2;

                    // A cubic segment needs two control points and then a point on the curve;
                    // anything else rejects the whole glyph.
                    if (p >= end || FT_CURVE_TAG (tags[next1]) != FT_Curve_Tag_Cubic
                        || FT_CURVE_TAG (tags[next2]) != FT_Curve_Tag_On)
                        return false;

                    path.cubicTo (x, y, scaleX * (float) points[next1].x, scaleY * (float) points[next1].y,
                                  scaleX * (float) points[next2].x, scaleY * (float) points[next2].y);
                    p += 2;
                }
            }

            path.closeSubPath();
        }

        return true;
    }

    JUCE_DECLARE_NON_COPYABLE (OutlineTypeface)
};
} // namespace

juce::Typeface::Ptr openOutlineTypeface (const juce::File& fontFile, int faceIndex)
{
    if (! fontFile.existsAsFile())
        return nullptr;

    // Each typeface has a library instance of its own, so its own lock covers all use of that
    // instance.
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return nullptr;

    FT_Face face = nullptr;

    if (FT_New_Face (library, fontFile.getFullPathName().toRawUTF8(), (FT_Long) faceIndex, &face) != 0)
    {
        FT_Done_FreeType (library);
        return nullptr;
    }

    // Bitmap-only faces have no outlines to read, and a height of zero would break every division
    // by it.
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || face->ascender - face->descender == 0)
    {
        FT_Done_Face (face);
        FT_Done_FreeType (library);
        return nullptr;
    }

    return new OutlineTypeface (library, face);
}
