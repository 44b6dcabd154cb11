#include "platform/OneBitAlphaPainting.h"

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

OneBitAlphaPainting::OneBitAlphaPainting (juce::Component& c, FrameCallback callback)
    : content (c), onFrame (std::move (callback))
{
}

void OneBitAlphaPainting::releaseResources()
{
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
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (render (g.getClipBounds(), scale).isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.drawImageAt (frame, 0, 0);
}

void OneBitAlphaPainting::shapeNow (float scale) { render (content.getLocalBounds(), scale); }

juce::Rectangle<int> OneBitAlphaPainting::render (juce::Rectangle<int> clip, float scale)
{
    const auto width = juce::roundToInt ((float) content.getWidth() * scale);
    const auto height = juce::roundToInt ((float) content.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return {};

    if (frame.getWidth() != width || frame.getHeight() != height)
    {
        frame = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        rows.assign ((size_t) height, {});
    }

    clip = clip.getIntersection (content.getLocalBounds());
    if (clip.isEmpty())
        return {};
    const auto area = (clip.toFloat() * scale).getSmallestIntegerContainer().getIntersection (frame.getBounds());

    frame.clear (area);
    {
        const juce::ScopedValueSetter<bool> painting (paintingOneBit, true);
        juce::Graphics inFrame (frame);
        inFrame.reduceClipRegion (area);
        inFrame.addTransform (juce::AffineTransform::scale (scale));
        content.paintEntireComponent (inFrame, false);
    }
    makeOneBit (frame, area);

    // Only the rows painted now can have changed.
    const auto first = rows.begin() + area.getY(), last = rows.begin() + area.getBottom();
    const std::vector<std::vector<Run>> before (first, last);
    rescanRows (area.getY(), area.getBottom());
    if (onFrame != nullptr)
    {
        if (std::equal (before.begin(), before.end(), first))
        {
            onFrame (frame, area, nullptr);
        }
        else
        {
            const auto shape = getShape();
            onFrame (frame, area, &shape);
        }
    }
    return area;
}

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
    // The frame holds one-bit alpha already: every pixel that is not transparent is drawn.
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    for (int y = juce::jmax (0, top); y < juce::jmin (bottom, pixels.height); ++y)
        scanRow (pixels, y, 1, rows[(size_t) y]);
}

juce::RectangleList<int> OneBitAlphaPainting::solidPixels (const juce::Image& image)
{
    std::vector<std::vector<Run>> imageRows ((size_t) image.getHeight());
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
        for (const auto& run : rows[y])
            shape.addWithoutMerging ({ run.start, (int) y, run.end - run.start, (int) (end - y) });
        y = end;
    }
    return shape;
}

} // namespace veldranix::platform
