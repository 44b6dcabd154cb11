#pragma once

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

/** Small shared helpers of the 2.5D terrain, impression, spatial and layer-fit drawings. */
namespace veldranix::audio_doctor::figure3d
{

/** Colour c moved towards d by proportion p (all four channels). */
inline juce::Colour towards (juce::Colour c, juce::Colour d, float p) noexcept { return c.interpolatedWith (d, p); }

inline juce::Colour argb (juce::uint32 value) noexcept { return juce::Colour (value); }

/** Colour with its alpha byte replaced by round(a x 255), clamped. */
inline juce::Colour alpha (juce::Colour c, float a) noexcept { return withFigureAlpha (c, a); }

inline bool isFrontCamera (int camera) noexcept { return camera == frontHigh || camera == frontLow; }
inline bool isSideCamera (int camera) noexcept { return camera == sideLow || camera == sideHigh; }

/** frontHigh, diagonal and sideHigh (and any unknown value, which draws as diagonal). */
inline bool isHighCamera (int camera) noexcept { return camera != frontLow && camera != sideLow; }

inline float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

/** A label rectangle with its corners truncated to whole pixels. */
inline juce::Rectangle<int> labelRect (float x, float y, float w, float h) noexcept
{
    return { (int) x, (int) y, (int) w, (int) h };
}

/** One line of figure text (Latin or Chinese), cut with an ellipsis when too long. */
inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height, bool bold,
                  juce::Justification justification)
{
    FigureText::draw (g, s, area, height, bold, justification);
}

inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold,
                  juce::Justification justification)
{
    FigureText::draw (g, s, area, height, bold, justification);
}

/** Rectangle of floats from x, y and sizes floored at 0. */
inline juce::Rectangle<float> rect (float x, float y, float w, float h) noexcept
{
    return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
}

/** The closed outline a, b, c, d (one cell of a surface, a wall or a floor). */
inline juce::Path quadPath (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    path.lineTo (d);
    path.closeSubPath();
    return path;
}

/** The rounded card behind one panel of a 2.5D figure, with its one-pixel outline (white at 0.18 on dark, at
    outlineUiDark in the dark UI style). */
inline void drawFigurePanelCard (juce::Graphics& g, juce::Rectangle<float> area, const FigureLook& look,
                                 float outlineUiDark = 0.18f)
{
    g.setColour (argb (look.isDark() ? 0xFF070C12 : 0xFFF8FAFC));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (look.isDark() ? alpha (argb (0xFFFFFFFF), look.isUiDark() ? outlineUiDark : 0.18f)
                               : argb (0xFFD7DEE8));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);
}

/** The body of a terrain or impression panel: the panel colour in a diagonal gradient (lighter top left, darker
    bottom right by shadeAmount on dark), with a one-pixel outline (white at outlineDark on dark, at outlineUiDark
    in the dark UI style). */
inline void fillShadedBody (juce::Graphics& g, juce::Rectangle<float> body, const FigureLook& look, float shadeAmount,
                            float outlineDark, float outlineUiDark)
{
    const auto ui = look.isUiDark();
    const auto base = look.isDark() ? argb (ui ? 0xFF0D141C : 0xFF0C1118) : argb (0xFFF5F7FA);
    g.setGradientFill (juce::ColourGradient (base.brighter (look.isDark() ? shadeAmount : 0.01f), body.getTopLeft(),
                                             base.darker (look.isDark() ? shadeAmount : 0.03f), body.getBottomRight(),
                                             false));
    g.fillRoundedRectangle (body, 8.0f);
    g.setColour (look.isDark() ? alpha (argb (0xFFFFFFFF), ui ? outlineUiDark : outlineDark) : argb (0xFFD7DEE8));
    g.drawRoundedRectangle (body, 8.0f, 1.0f);
}

/** Fills a small path. The software renderer builds the edge table of a fill over the whole
    clip region, so each of the thousands of small quads of a surface would cost a pass over
    every line of the image; clipping to the path's own bounds first keeps the work to the
    lines it covers. The pixels drawn are the same up to rounding of the edge coverage. */
inline void fillSmallPath (juce::Graphics& g, const juce::Path& path)
{
    const auto bounds = path.getBounds().getSmallestIntegerContainer().expanded (1);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bounds);
    g.fillPath (path);
}

/** Strokes a small path, clipped to its own bounds for the same reason. */
inline void strokeSmallPath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    const auto bounds =
        path.getBounds().getSmallestIntegerContainer().expanded ((int) std::ceil (stroke.getStrokeThickness()) + 2);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bounds);
    g.strokePath (path, stroke);
}

/** A short straight line, clipped to its own bounds. */
inline void drawSmallLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
{
    const auto bounds =
        juce::Rectangle<float> (a, b).getSmallestIntegerContainer().expanded ((int) std::ceil (thickness) + 2);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bounds);
    g.drawLine ({ a, b }, thickness);
}

} // namespace veldranix::audio_doctor::figure3d
