/*
 * Keeps a component's picture in an image of physical pixels and reports after each render what
 * changed in it. Areas asked to repaint gather in dirty; paint takes those inside its clip and
 * hands them to render, which repaints them, reduces their alpha in one-bit mode, rescans their
 * rows and calls the callback before paint draws the image. shapeNow takes the same path without a
 * window paint. The frame and rows must stay in step, with one list of runs for each pixel row.
 */
#include "platform/OneBitAlphaPainting.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veldranix::platform
{

namespace
{
    bool paintingOneBit = false;
} // namespace

bool OneBitAlphaPainting::isPaintingNow() noexcept { return paintingOneBit; }

OneBitAlphaPainting::OneBitAlphaPainting (juce::Component& c, FrameCallback callback, Alpha alpha)
    : content (c), onFrame (std::move (callback)), alphaKind (alpha)
{
}

void OneBitAlphaPainting::releaseResources()
{
    // An empty frame matches no drawable size, so the next render makes the frame and its rows
    // anew.
    frame = {};
    rows.clear();
}

void OneBitAlphaPainting::makeOneBit (juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty() || ! image.hasAlphaChannel())
        return;

    const juce::Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const auto alpha = (int) p->getAlpha();
            // Must come before the darkness test: a stored red of 50 at alpha 128 is a drawn red
            // of 99, which is kept, while 50 itself would count as dark and be dropped. Below
            // drawnFrom the colour stays premultiplied, which changes nothing, as both thresholds
            // are at least 64.
            if (alpha >= drawnFrom)
                p->unpremultiply(); // the colour as drawn, without the darkening of its coverage
            const auto dark = juce::jmax (p->getRed(), p->getGreen(), p->getBlue()) < darkBelow;
            if (alpha >= (dark ? solidFrom : drawnFrom))
                p->setARGB (255, p->getRed(), p->getGreen(), p->getBlue());
            else
                p->setARGB (0, 0, 0, 0);
        }
}

void OneBitAlphaPainting::paint (juce::Graphics& g)
{
    // What was asked to repaint inside this paint's clip, rectangle by rectangle (the clip's bounds may hold far
    // more: two small areas at opposite corners); a paint nobody asked for here (an exposed area) repaints its clip.
    const auto clip = g.getClipBounds();
    auto areas = dirty;
    areas.clipTo (clip);
    // What lies outside this clip stays in dirty for a later paint.
    dirty.subtract (clip);
    if (areas.isEmpty())
        areas = clip;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (render (areas, scale).isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    // The frame is already in physical pixels, so the context's scale is undone: at 1.5, a
    // component 200 wide has a frame 300 wide, drawn one to one.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.drawImageAt (frame, 0, 0);
}

bool OneBitAlphaPainting::invalidateAll()
{
    dirty = content.getLocalBounds();
    // True lets the repaint go on to the window, which then calls paint.
    return true;
}

bool OneBitAlphaPainting::invalidate (const juce::Rectangle<int>& area)
{
    dirty.add (area);
    return true;
}

void OneBitAlphaPainting::shapeNow (float scale)
{
    dirty.clear();
    render (content.getLocalBounds(), scale);
}

juce::Rectangle<int> OneBitAlphaPainting::render (const juce::RectangleList<int>& clip, float scale)
{
    const auto width = juce::roundToInt ((float) content.getWidth() * scale);
    const auto height = juce::roundToInt ((float) content.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return {};

    if (frame.getWidth() != width || frame.getHeight() != height)
    {
        // The new frame starts transparent and its rows without runs, so the two agree before
        // anything is painted.
        frame = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        rows.assign ((size_t) height, {});
    }

    juce::RectangleList<int> painted;
    for (const auto& r : clip)
    {
        const auto inside = r.getIntersection (content.getLocalBounds());
        // Rounded outwards so that partly covered pixels are repainted too: x from 1 to 3 at scale
        // 1.5 is 1.5 to 4.5, and becomes 1 to 5. The rounding can pass the frame's edge, hence the
        // intersection.
        if (! inside.isEmpty())
            painted.add ((inside.toFloat() * scale).getSmallestIntegerContainer().getIntersection (frame.getBounds()));
    }
    if (painted.isEmpty())
        return {};

    // What the painted areas held before: of them, only the pixels that change are handed on as painted.
    std::vector<juce::Image> before;
    if (onFrame != nullptr)
        for (const auto& r : painted)
            before.push_back (frame.getClippedImage (r).createCopy());

    // Painting blends onto what is there, so translucent paint would build up from frame to frame
    // without this.
    for (const auto& r : painted)
        frame.clear (r);
    {
        const juce::ScopedValueSetter<bool> painting (paintingOneBit, alphaKind == Alpha::oneBit);
        juce::Graphics inFrame (frame);
        // The clip is set before the scale is added because painted is in physical pixels. It also
        // keeps paint off the areas that were not cleared.
        inFrame.reduceClipRegion (painted);
        inFrame.addTransform (juce::AffineTransform::scale (scale));
        content.paintEntireComponent (inFrame, false);
    }
    if (alphaKind == Alpha::oneBit)
        for (const auto& r : painted)
            makeOneBit (frame, r);

    // Only the rows painted now can have changed.
    const auto area = painted.getBounds();
    const auto first = rows.begin() + area.getY(), last = rows.begin() + area.getBottom();
    // Copied before the rescan overwrites the runs. The iterator first stays valid for the
    // comparison below, since rescanRows changes the lists inside rows but not their number.
    const std::vector<std::vector<Run>> rowsBefore (first, last);
    rescanRows (area.getY(), area.getBottom());
    if (onFrame != nullptr)
    {
        juce::RectangleList<int> changed;
        for (size_t i = 0; i < before.size(); ++i)
            changed.add (changedPixels (before[i], frame, painted.getRectangle ((int) i)));
        if (std::equal (rowsBefore.begin(), rowsBefore.end(), first))
        {
            onFrame (frame, changed, nullptr);
        }
        else
        {
            // The whole frame's shape, not just the changed rows. It is a local, so the pointer
            // holds only during the callback.
            const auto shape = getShape();
            onFrame (frame, changed, &shape);
        }
    }
    return area;
}

juce::Rectangle<int> OneBitAlphaPainting::changedPixels (const juce::Image& before, const juce::Image& frame,
                                                         juce::Rectangle<int> area)
{
    const juce::Image::BitmapData old (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData now (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const auto rowBytes = (size_t) area.getWidth() * (size_t) now.pixelStride;
    // Left and right start crossed, so the first differing row sets both. Later rows are searched
    // only outside the span found: in a width of 10, changes at 3 to 5 and then at 7 give left 3
    // and right 7, a width of 5.
    int left = area.getWidth(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* a = old.getLinePointer (y);
        const auto* b = now.getLinePointer (y);
        if (std::memcmp (a, b, rowBytes) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        while (x < left && std::memcmp (a + (size_t) x * 4, b + (size_t) x * 4, 4) == 0)
            ++x;
        left = juce::jmin (left, x);
        int end = area.getWidth() - 1;
        while (end > right && std::memcmp (a + (size_t) end * 4, b + (size_t) end * 4, 4) == 0)
            --end;
        right = juce::jmax (right, end);
    }
    if (top < 0 || right < left)
        return {};
    return { area.getX() + left, area.getY() + top, right - left + 1, bottom - top + 1 };
}

// Runs are half-open, in rising order and as long as possible, so rows with the same solid pixels
// compare equal, which render and bandsOf rely on. With threshold 1, alphas 0, 255, 255, 0, 255
// give 1 to 3 and 4 to 5.
void OneBitAlphaPainting::scanRow (const juce::Image::BitmapData& pixels, int y, int threshold, std::vector<Run>& runs)
{
    runs.clear();
    const auto* line = pixels.getLinePointer (y);
    const auto solid = [&] (int x)
    {
        return reinterpret_cast<const juce::PixelARGB*> (line + (size_t) x * (size_t) pixels.pixelStride)->getAlpha()
               >= threshold;
    };
    for (int x = 0; x < pixels.width;)
    {
        if (! solid (x))
        {
            ++x;
            continue;
        }
        const auto start = x;
        while (x < pixels.width && solid (x))
            ++x;
        runs.push_back ({ start, x });
    }
}

void OneBitAlphaPainting::rescanRows (int top, int bottom)
{
    // Every pixel that is not transparent is drawn (with one-bit alpha: opaque).
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    for (int y = juce::jmax (0, top); y < juce::jmin (bottom, pixels.height); ++y)
        scanRow (pixels, y, 1, rows[(size_t) y]);
}

juce::RectangleList<int> OneBitAlphaPainting::solidPixels (const juce::Image& image)
{
    std::vector<std::vector<Run>> imageRows ((size_t) image.getHeight());
    // Other formats are not read as PixelARGB; the whole image counts as solid.
    if (image.getFormat() != juce::Image::ARGB)
        return juce::RectangleList<int> (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        scanRow (pixels, y, solidFrom, imageRows[(size_t) y]);
    return bandsOf (imageRows);
}

juce::RectangleList<int> OneBitAlphaPainting::getShape() const { return bandsOf (rows); }

juce::RectangleList<int> OneBitAlphaPainting::bandsOf (const std::vector<std::vector<Run>>& rows)
{
    // Rows with the same runs in a row of rows become one band of rectangles.
    juce::RectangleList<int> shape;
    for (size_t y = 0; y < rows.size();)
    {
        auto end = y + 1;
        while (end < rows.size() && rows[end] == rows[y])
            ++end;
        // Runs of a row and successive bands cannot overlap, so no merging is needed. Three rows
        // with the run 2 to 8 give one rectangle at x 2, 6 wide and 3 high; rows without runs give
        // none.
        for (const auto& run : rows[y])
            shape.addWithoutMerging ({ run.start, (int) y, run.end - run.start, (int) (end - y) });
        y = end;
    }
    return shape;
}

} // namespace veldranix::platform
