#pragma once

#include "platform/CompositorWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::platform
{

/** Keeps a top-level window with transparent parts (rounded corners) from showing them black on a display without
    a compositing manager: while none runs, the window's bounding shape is the pixels it draws (nearly) solid, traced
    from a picture of the window whenever its size changes; while one runs the whole window exists and the desktop
    shows through its transparent pixels. Follows a compositing manager that starts or ends as it happens. */
class DrawnShapeKeeper : private juce::ComponentListener, private juce::AsyncUpdater
{
public:
    explicit DrawnShapeKeeper (juce::Component& window);
    ~DrawnShapeKeeper() override;

    /** True while the window's bounding shape is its drawn pixels. */
    bool isShaped() const noexcept { return shaped; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void handleAsyncUpdate() override;

    juce::Component& window;
    bool compositorRunning = false, shaped = false;
    CompositorWatch watch;
};

} // namespace veldranix::platform
