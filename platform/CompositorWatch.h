#pragma once

#include <functional>
#include <memory>

namespace veldranix::platform
{

/** Tells when a compositing manager starts or ends on the default screen, as it happens: a thread of its own waits
    for the X server's notices about the owner of the screen's _NET_WM_CM_S<n> selection (XFixes) and sleeps in
    between. The callback runs on the message thread with whether one runs now. */
class CompositorWatch
{
public:
    /** onPlaced, when given, runs on the watch's thread each time the window named by shapeWhenTheCompositorEnds
        has been moved or sized, with the screen bounds the display holds for it (physical pixels): the moment the
        window manager has applied them, while the message thread may be busy. */
    explicit CompositorWatch (std::function<void (bool running)> onChange,
                              std::function<void (int x, int y, int width, int height)> onPlaced = {});
    ~CompositorWatch();

    /** False when the display has no XFixes extension (no notices will come). */
    bool isWatching() const noexcept;

    /** The native window (an X window id; 0 for none) that takes the shape of its opaque pixels on this watch's
        thread the moment a compositing manager ends, before the callback runs: from that moment the display shows
        the window's last composited picture raw, black wherever it is transparent, and the message thread may be
        busy. */
    void shapeWhenTheCompositorEnds (unsigned long window) noexcept;

private:
    struct Watcher;
    std::shared_ptr<Watcher> watcher;
};

} // namespace veldranix::platform
