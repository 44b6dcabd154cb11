#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veldranix::audio_doctor
{

/** The rectangles of a combo figure: a framed panel with a header, an upper and a lower view
    and a metric strip. */
struct ComboLayout
{
    juce::Rectangle<float> header;
    juce::Rectangle<float> chartRegion;
    juce::Rectangle<float> upper;
    juce::Rectangle<float> lower;
    juce::Rectangle<float> strip;

    /** The layout of a figure area with a header of at most headerHeight, a strip of at most
        stripValue, a gap q above the strip and the upper view's share of the chart region. */
    static ComboLayout compute (juce::Rectangle<float> area, float headerHeight, float stripValue, float q,
                                float share);

    /** The layout of a figure for print: the views side by side (upper on the left) across the whole area, with no
        header row (the figure's title names the figure), a line of `noteHeight` below them and the strip of
        `stripHeight` at the bottom, each after a gap of 4. */
    static ComboLayout computeForPrint (juce::Rectangle<float> area, float stripHeight, float noteHeight,
                                        float upperWidthShare = 0.5f);

    /** The same layout with the views side by side over the chart region (upper on the left, taking
        `upperWidthShare` of the width the gap between them leaves), a line of `noteHeight` below them, after a gap of
        4, when it is not 0. */
    ComboLayout withViewsSideBySide (float noteHeight, float upperWidthShare = 0.5f) const;

    /** For print and views side by side: the line between the views and the strip (empty without a note). */
    juce::Rectangle<float> note;

    /** True when the views stand side by side. */
    bool viewsSideBySide = false;

    /** For print: the views are compact charts, which give way to the strip (see ScopedCompactCharts). */
    bool compactViews = false;
};

} // namespace veldranix::audio_doctor
