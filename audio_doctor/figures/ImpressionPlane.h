#pragma once

#include "audio_doctor/engine/SpatialHeatmap.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigureSeries.h"
#include "audio_doctor/figures/ImpressionCell.h"
#include "audio_doctor/figures/ImpressionGrid.h"
#include "audio_doctor/figures/SpatialWindow.h"
#include "audio_doctor/figures/TerrainScale.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace veldranix::audio_doctor
{

/** The tilted plane of a left-centre-right impression: position across and frequency into the
    depth (swapped for the side cameras), energy as height. The plane narrows symmetrically
    towards the back. */
struct ImpressionPlane
{
    bool side = false; // sideLow, sideHigh
    bool high = true;  // frontHigh, diagonal, sideHigh
    float xOrigin = 0.0f;
    float planeWidth = 0.0f;
    float xShift = 0.0f;
    float baseline = 0.0f;
    float depthHeight = 0.0f;
    float heightScale = 0.0f;

    /** Sets side and high from a TerrainCamera value (unknown values behave as diagonal). */
    void setCamera (int camera) noexcept;

    /** Sizes and places the plane (call setCamera first) in a drawing area whose left edge is at left and whose
        top is at top, width by height. */
    void place (float left, float top, float width, float height) noexcept;

    /** Screen point of a position (0 left .. 1 right), frequency fraction and height 0..1. */
    juce::Point<float> project (float position, float frequency, float height) const noexcept;

    /** The ridge across the plane along grid row `row`, every column at its height; crest is set to the highest
        value of the row. */
    juce::Path rowRidge (const ImpressionGrid& grid, int row, float& crest) const;

    /** The ridge into the depth along grid column `column`, every row at its height; crest is set to the highest
        value of the column. */
    juce::Path columnRidge (const ImpressionGrid& grid, int column, float& crest) const;
};

/** The window of a TimeWindow value (full, attack, body, tail; other values: full). */
SpatialWindow timeWindowRange (const SpatialHeatmap& heatmap, int window);

/** A short window centred on a time position; a negative time gives the full window. */
SpatialWindow timePositionWindow (const SpatialHeatmap& heatmap, float seconds);

/** A window from start to end; an empty caption becomes "Window <start>-<end>s". */
SpatialWindow customSpatialWindow (const SpatialHeatmap& heatmap, float start, float end, const juce::String& caption);

/** Gathers the heatmap's cells over the chosen window (custom window, else time position, else
    the TimeWindow) into a normalised grid. windowUsed is set to the window chosen; it is left
    alone when the heatmap is not valid or has no cells (the grid then stays zero). */
ImpressionGrid buildImpressionGrid (const SpatialHeatmap& heatmap, int timeWindow, float timePositionSeconds,
                                    float windowStartSeconds, float windowEndSeconds, const TerrainScale& scale,
                                    const BandHighlightSettings& bands, bool ignoreBands, SpatialWindow& windowUsed);

/** Top frequency of the impression axis: maxFrequencyHz, or 20000 Hz when it is not above 0. */
float impressionTopFrequency (const SpatialHeatmap& heatmap) noexcept;

/** Fraction 0..1 of a frequency on the impression's log axis from 100 Hz to max(topHz, 125). */
float impressionFrequencyFraction (float hz, float topHz) noexcept;

/** The floor quad, nine frequency lines and the left, centre and right lines of a plane. */
void drawImpressionFloor (juce::Graphics& g, const ImpressionPlane& plane, juce::Colour floorFill,
                          juce::Colour faintLine);

/** Fills the grid's cells on the plane, back row first, each in the colour colourOf gives it; cells with
    (almost) no energy are left out. The rows run from 100 Hz to max(topHz, 125). */
void fillImpressionCells (juce::Graphics& g, const ImpressionPlane& plane, const ImpressionGrid& grid, float topHz,
                          const std::function<juce::Colour (const ImpressionCell&)>& colourOf);

/** How the frequency labels of a plane are set: each label's box, offset from its point on the axis by dx and by
    dySide or dyFront (seen from the side or the front), the height of its text, and in print the height of the
    ink it keeps clear of the others. */
struct ImpressionTickLabels
{
    float dx = 0.0f, dySide = 0.0f, dyFront = 0.0f, boxWidth = 0.0f, boxHeight = 0.0f;
    float textHeight = 0.0f, inkHeight = 0.0f;
};

/** The frequency labels up to topHz along the plane's depth (its left edge seen from the side, else its right
    edge), then the caption at the right of its box, all in the current colour. Where the foreshortened axis crowds
    them (in print, or in a small figure), a label whose ink would touch the caption or a label set before it is left
    out. */
void drawImpressionFrequencyLabels (juce::Graphics& g, const ImpressionPlane& plane, float topHz,
                                    const ImpressionTickLabels& labels, bool print, const juce::String& caption,
                                    juce::Rectangle<int> captionBox, float captionHeight);

/** One labelled impression panel of a series: header, body card, surface, wall, ridges, labels
    and the caption of the window used. */
void drawImpressionPanel (juce::Graphics& g, juce::Rectangle<float> area, const FigureSeries& series,
                          const FigureLook& look, int timeWindow, float timePositionSeconds, float windowStartSeconds,
                          float windowEndSeconds, int camera, const TerrainScale& scale,
                          const BandHighlightSettings& bands);

} // namespace veldranix::audio_doctor
