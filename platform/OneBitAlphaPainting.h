#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace veldranix::platform
{

/** Paints a component (and its children) with one-bit alpha, for a window on a display that cannot show partial
    transparency (no compositing manager runs): every pixel the component covers (nearly) fully becomes opaque in
    the colour it was drawn in, every other pixel stays fully transparent. Edges turn hard, and shadows, glows and
    halos, which only darken or tint what lies behind them, are left out: a pixel is never darker than it was
    drawn, and nothing is black that was not drawn black. The opaque pixels are the window's shape: each time they change,
    onShapeChanged is told them (rows of runs in the component's physical pixels), so that the window exists exactly
    there and nothing transparent is left inside it to show black.

    Set on the component with Component::setCachedComponentImage; it paints only what each frame repaints. */
class OneBitAlphaPainting : public juce::CachedComponentImage
{
public:
    /** A pixel is drawn when its alpha reaches this (of 255): solid paint and the inner half of its anti-aliased
        edge, not the translucent shadows and glows. */
    static constexpr int alphaThreshold = 230;

    using ShapeCallback = std::function<void (const juce::RectangleList<int>& physicalPixels)>;

    OneBitAlphaPainting (juce::Component& content, ShapeCallback onShapeChanged);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override;

    /** The opaque pixels of the last frame (physical pixels of the component). */
    juce::RectangleList<int> getShape() const;

    /** Turns the pixels of an ARGB image inside area into one-bit alpha, as the painting does. */
    static void makeOneBit (juce::Image& image, juce::Rectangle<int> area);

    /** The pixels of an ARGB image that one-bit alpha keeps, as bands of rectangles. */
    static juce::RectangleList<int> solidPixels (const juce::Image& image);

private:
    struct Run
    {
        int start = 0, end = 0;
        bool operator== (const Run& other) const noexcept { return start == other.start && end == other.end; }
    };

    /** The runs of pixels of a row that are not fully transparent. */
    static void scanRow (const juce::Image::BitmapData& pixels, int y, int threshold, std::vector<Run>& runs);
    static juce::RectangleList<int> bandsOf (const std::vector<std::vector<Run>>& rows);
    void rescanRows (int top, int bottom);

    juce::Component& content;
    ShapeCallback onShapeChanged;
    juce::Image frame;
    std::vector<std::vector<Run>> rows;
};

} // namespace veldranix::platform
