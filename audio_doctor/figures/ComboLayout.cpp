/*
 * Splits a figure's area into the rectangles its parts are drawn in, taking the fixed-size rows
 * first and leaving the charts what remains. compute stacks the two views, while computeForPrint
 * cuts off the strip and hands the rest to withViewsSideBySide, which can also rearrange an
 * existing layout.
 */
#include "audio_doctor/figures/ComboLayout.h"

namespace veldranix::audio_doctor
{

ComboLayout ComboLayout::compute (juce::Rectangle<float> area, float headerHeight, float stripValue, float q,
                                  float share)
{
    ComboLayout l;
    const auto x = area.getX() + 44.0f;
    const auto w = juce::jmax (0.0f, area.getWidth() - 88.0f);
    const auto h0 = juce::jmax (0.0f, area.getHeight() - 44.0f);
    // Each row is capped by the height still left, so a small area squeezes the charts first. With
    // 400 inside the margins, header 40, strip 60 and q 10, the charts get 290; a share of 0.5
    // then gives 145 above and, after the gap of 18, 127 below. share must lie in 0 to 1.
    const auto hh = juce::jmin (h0, headerHeight);
    l.header = { x, area.getY() + 22.0f, w, hh };

    const auto y1 = area.getY() + 22.0f + hh;
    const auto h1 = h0 - hh;
    const auto s = juce::jmin (h1, stripValue);
    l.strip = { x, y1 + h1 - s, w, s };

    const auto a = h1 - s - juce::jmin (h1 - s, q);
    l.chartRegion = { x, y1, w, a };

    const auto upperHeight = share * a;
    const auto gap = juce::jmin (a - upperHeight, 18.0f);
    l.upper = { x, y1, w, upperHeight };
    l.lower = { x, y1 + upperHeight + gap, w, a - upperHeight - gap };
    return l;
}

ComboLayout ComboLayout::computeForPrint (juce::Rectangle<float> area, float stripHeight, float noteHeight,
                                          float upperWidthShare)
{
    ComboLayout l;
    auto rest = area;
    l.header = rest.withHeight (0.0f);
    l.strip = rest.removeFromBottom (juce::jmin (rest.getHeight(), stripHeight));
    rest.removeFromBottom (juce::jmin (rest.getHeight(), 4.0f));
    l.chartRegion = rest;
    return l.withViewsSideBySide (noteHeight, upperWidthShare);
}

ComboLayout ComboLayout::withViewsSideBySide (float noteHeight, float upperWidthShare) const
{
    auto l = *this;
    l.viewsSideBySide = true;
    auto rest = chartRegion;

    if (noteHeight > 0.0f)
    {
        l.note = rest.removeFromBottom (juce::jmin (rest.getHeight(), noteHeight));
        rest.removeFromBottom (juce::jmin (rest.getHeight(), 4.0f));
    }

    l.chartRegion = rest;
    // A region 416 wide at share 0.5 gives two views of 200 with 16 between them.
    const auto gap = juce::jmin (rest.getWidth(), 16.0f);
    const auto viewWidth = (rest.getWidth() - gap) * juce::jlimit (0.0f, 1.0f, upperWidthShare);
    l.upper = rest.withWidth (viewWidth);
    l.lower = rest.withTrimmedLeft (viewWidth + gap);
    return l;
}

} // namespace veldranix::audio_doctor
