#pragma once

#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureStyleFlags.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

/** Small shared helpers of the 2.5D terrain, impression, spatial and layer-fit drawings. */
namespace veldranix::audio_doctor::figure3d
{

/** Colour c moved towards d by proportion p (all four channels). */
inline juce::Colour towards (juce::Colour c, juce::Colour d, float p) noexcept
{
    return c.interpolatedWith (d, p);
}

inline juce::Colour argb (juce::uint32 value) noexcept { return juce::Colour (value); }

/** Colour with its alpha byte replaced by round(a x 255), clamped. */
inline juce::Colour alpha (juce::Colour c, float a) noexcept { return withFigureAlpha (c, a); }

inline bool isFrontCamera (int camera) noexcept { return camera == frontHigh || camera == frontLow; }
inline bool isSideCamera (int camera) noexcept  { return camera == sideLow || camera == sideHigh; }

/** frontHigh, diagonal and sideHigh (and any unknown value, which draws as diagonal). */
inline bool isHighCamera (int camera) noexcept  { return camera != frontLow && camera != sideLow; }

inline bool uiDarkStyle (bool dark) noexcept          { return dark && FigureStyleFlags::current().uiDark; }
inline bool academicStyle (bool dark) noexcept        { return ! dark && FigureStyleFlags::current().academicLight; }

inline float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

/** A label rectangle with its corners truncated to whole pixels. */
inline juce::Rectangle<int> labelRect (float x, float y, float w, float h) noexcept
{
    return { (int) x, (int) y, (int) w, (int) h };
}

/** One line of figure text (Latin or Chinese), cut with an ellipsis when too long. */
inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float height,
                  bool bold, juce::Justification justification)
{
    FigureText::draw (g, s, area, height, bold, justification);
}

inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height,
                  bool bold, juce::Justification justification)
{
    FigureText::draw (g, s, area, height, bold, justification);
}

/** Rectangle of floats from x, y and sizes floored at 0. */
inline juce::Rectangle<float> rect (float x, float y, float w, float h) noexcept
{
    return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
}

} // namespace veldranix::audio_doctor::figure3d
