#pragma once

#include "metering/views/MeterLayerImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <utility>

/** A cached layer of static drawing (text, scales, grids) rendered once at the display's pixel density.

    The image is an ARGB image (MeterLayerImages) of round(width x scale) by round(height x scale) pixels (each at least 1),
    drawn through a scale transform in logical coordinates. It is rendered again when its logical size changes or
    the display scale differs from the cached one by more than 0.01; otherwise it is only blitted.
*/
class ScaledImageCache
{
public:
    /** True when the cached image was made for exactly this logical size and (within 0.01) this scale. */
    bool isValidFor (int logicalWidth, int logicalHeight, float displayScale) const noexcept
    {
        return image.isValid() && logicalWidth == width && logicalHeight == height
               && std::abs (displayScale - scale) <= 0.01f;
    }

    /** Returns the image for this size and scale, calling render (juce::Graphics&) in logical coordinates
        when the cache has to be made again. */
    template <typename RenderFunction>
    const juce::Image& get (int logicalWidth, int logicalHeight, float displayScale, RenderFunction&& render)
    {
        if (! isValidFor (logicalWidth, logicalHeight, displayScale))
        {
            makeImage (logicalWidth, logicalHeight, displayScale);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (displayScale));
            std::forward<RenderFunction> (render) (g);
            ++renderCount;
        }

        return image;
    }

    /** Returns the image for this size and scale with render (juce::Graphics&) drawn into it on every call, for a
        layer whose content changes each frame: the image is only made again when its size or scale changes, and
        otherwise cleared and drawn over. These draws are not counted in getRenderCount. */
    template <typename RenderFunction>
    const juce::Image& redraw (int logicalWidth, int logicalHeight, float displayScale, RenderFunction&& render)
    {
        if (! isValidFor (logicalWidth, logicalHeight, displayScale))
            makeImage (logicalWidth, logicalHeight, displayScale);

        image.clear (image.getBounds());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale)); // the scale the image was made for
        std::forward<RenderFunction> (render) (g);
        return image;
    }

    void reset() noexcept
    {
        image = {};
        width = height = 0;
        scale = 0.0f;
    }

    const juce::Image& getImage() const noexcept { return image; }
    int getRenderCount() const noexcept { return renderCount; }

private:
    void makeImage (int logicalWidth, int logicalHeight, float displayScale)
    {
        width = logicalWidth;
        height = logicalHeight;
        scale = displayScale;
        image = MeterLayerImages::make (juce::jmax (1, juce::roundToInt ((float) logicalWidth * displayScale)),
                                        juce::jmax (1, juce::roundToInt ((float) logicalHeight * displayScale)));
    }

    juce::Image image;
    int width = 0, height = 0;
    float scale = 0.0f;
    int renderCount = 0;
};
