#pragma once

#include <juce_graphics/juce_graphics.h>

/** A typeface read from one font file (one face of a collection) through FreeType: glyph outlines and advances
    exactly as the framework's own Linux typeface gives them, each glyph loaded on first use, with the kerning of
    each pair of loaded glyphs.

    The framework's typeface reads, for every glyph it loads, the kerning of that glyph against every character of
    the face (thousands of look-ups per glyph, most of a small job's text time); this one looks up only the pairs
    of glyphs it has loaded, loading all characters of a text before measuring it, which gives every pair a text
    can form. Unlike the framework's typeface it may be used from several threads at once (the windows and the figures
    drawn on workers share the CJK face): its loading and every look-up of its glyphs hold a lock of its own. */

/** The face, or null when the file cannot be read as a scalable outline font. */
juce::Typeface::Ptr openOutlineTypeface (const juce::File& fontFile, int faceIndex = 0);
