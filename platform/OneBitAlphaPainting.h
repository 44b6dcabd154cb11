#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace veldranix::platform
{

/** Paints a component (and its children) with one-bit alpha, for a window on a display that cannot show partial
    transparency (no compositing manager runs): every pixel is either opaque or fully transparent. What is drawn
    translucent is drawn opaque, never dropped: where it lies over what the component draws it is blended onto that
    already, and where it lies over the desktop it shows in its own colour at full opacity (particles, trails, the
    thin strokes of glass; the skill ring's icons, which hold dark ink, are drawn at full opacity themselves, see
    isPaintingNow). Only what covers less than a quarter of what lies behind it (the far reaches of glows, faint
    tints) and translucent dark pixels (shadows, which only darken what lies behind them, and the outer half of dark
    paint's soft edge) are left out: a pixel is never darker than it was drawn, and nothing is black that a
    compositor would show blended with the desktop. The opaque pixels are the window's shape: each frame is handed on
    with them when they changed (rows of runs in the component's physical pixels), so that the window exists exactly
    there and nothing transparent is left inside it to show black.

    Set on the component with Component::setCachedComponentImage; it paints only what each frame repaints. */
class OneBitAlphaPainting : public juce::CachedComponentImage
{
public:
    /** A pixel is drawn (opaque) when its alpha reaches this (of 255): it covers at least a quarter of what lies
        behind it. */
    static constexpr int drawnFrom = 64;

    /** A dark pixel (no channel of its colour reaches darkBelow) is drawn only from solidFrom on: solid dark paint
        and the inner half of its soft edge, not shadows or the outer half of the edge, which would show black where a
        compositor shows them blended with what lies behind. A window that is not turned into one-bit alpha shows
        its pixels from solidFrom on as drawn. */
    static constexpr int solidFrom = 230, darkBelow = 64;

    /** True while a frame is being painted with one-bit alpha (on the message thread): what is drawn translucent on
        purpose and holds dark ink (the skill ring's icons) is drawn at full opacity then, since its dark parts would
        be left out. */
    static bool isPaintingNow() noexcept;

    /** Told of every frame painted, before the window's own paint sends it: the frame (physical pixels of the
        component, one-bit alpha), the areas of it painted now whose pixels changed (a smoothed value creeping
        towards its target repaints a whole area and changes a few of its pixels, and only those need to reach the
        display), and its opaque pixels when they differ from the last frame's (null when they do not). */
    using FrameCallback = std::function<void (const juce::Image& frame, const juce::RectangleList<int>& painted,
                                              const juce::RectangleList<int>* changedShape)>;

    /** How the frames are painted: with one-bit alpha, or with the alpha as drawn (for a window that a compositing
        manager shows): then every pixel that is not fully transparent is in the shape, which leaves out only what
        shows the desktop anyway, and the window holds no transparent pixel that the display would show black the
        moment the compositing manager ends. */
    enum class Alpha
    {
        oneBit,
        asDrawn
    };

    OneBitAlphaPainting (juce::Component& content, FrameCallback onFrame, Alpha alpha = Alpha::oneBit);

    /** How this painting's frames are painted. */
    Alpha getAlpha() const noexcept { return alphaKind; }

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>&) override;
    void releaseResources() override;

    /** Paints the whole component into the next frame now, outside the window's paint, and hands it on as a frame:
        a window can show it and take its shape at once, before its frame clock's next tick paints it. */
    void shapeNow (float physicalScale);

    /** The opaque pixels of the last frame (physical pixels of the component). */
    juce::RectangleList<int> getShape() const;

    /** Turns the pixels of an ARGB image inside area into one-bit alpha, as the painting does. */
    static void makeOneBit (juce::Image& image, juce::Rectangle<int> area);

    /** The pixels of an ARGB image that show as drawn without being turned into one-bit alpha (alpha from
        solidFrom), as bands of rectangles. */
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
    /** The smallest rectangle of the frame within area whose pixels differ from before (area's pixels as they
        were); empty when none do. */
    static juce::Rectangle<int> changedPixels (const juce::Image& before, const juce::Image& frame,
                                               juce::Rectangle<int> area);
    void rescanRows (int top, int bottom);
    /** Paints the component inside the clip's areas into the frame with one-bit alpha and hands the frame on;
        returns the bounds of the frame's areas painted (physical pixels; empty when nothing was). */
    juce::Rectangle<int> render (const juce::RectangleList<int>& clip, float scale);

    juce::Component& content;
    FrameCallback onFrame;
    Alpha alphaKind = Alpha::oneBit;
    juce::Image frame;
    std::vector<std::vector<Run>> rows;
    juce::RectangleList<int> dirty; ///< asked to repaint and not painted yet (the component's coordinates)
};

} // namespace veldranix::platform
