/*
 * Switches a window between its full area and a bounding shape cut from its own picture, by
 * whether a compositing manager runs. Resizes, visibility changes and the watch's notices only
 * trigger the async update, so several close together end in one recalculation that reads the
 * state as it is then.
 */
#include "platform/DrawnShapeKeeper.h"

#include "platform/OneBitAlphaPainting.h"
#include "platform/WindowInputShape.h"

namespace veldranix::platform
{

DrawnShapeKeeper::DrawnShapeKeeper (juce::Component& w)
    : window (w), compositorRunning (WindowBoundingShape::compositorRunning()), watch (
                                                                                    [this] (bool running)
                                                                                    {
    compositorRunning = running;
    triggerAsyncUpdate();
      })
{
    window.addComponentListener (this);
    triggerAsyncUpdate();
}

DrawnShapeKeeper::~DrawnShapeKeeper()
{
    cancelPendingUpdate();
    window.removeComponentListener (this);
}

void DrawnShapeKeeper::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        triggerAsyncUpdate();
}

void DrawnShapeKeeper::componentVisibilityChanged (juce::Component&) { triggerAsyncUpdate(); }

void DrawnShapeKeeper::handleAsyncUpdate()
{
    auto* peer = window.getPeer();
    if (peer == nullptr || window.getWidth() <= 0 || window.getHeight() <= 0)
        return;

    if (compositorRunning)
    {
        // The flag drops only when clear succeeds, so a failed clear is tried again at the next
        // update.
        if (shaped && WindowBoundingShape::clear (window))
            shaped = false;
        window.repaint();
        return;
    }

    // The shape is set in physical pixels, so the picture is taken at that scale: 200 by 100 at
    // 1.5 gives 300 by 150.
    const auto scale = (float) peer->getPlatformScaleFactor();
    auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, scale);
    if (picture.getFormat() != juce::Image::ARGB)
        picture = picture.convertedToFormat (juce::Image::ARGB);
    shaped = WindowBoundingShape::setInPhysicalPixels (window, OneBitAlphaPainting::solidPixels (picture));
}

} // namespace veldranix::platform
