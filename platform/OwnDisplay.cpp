/*
 * Opens X11 connections with their extension look-up already made, and keeps one of them for the
 * platform's shared use.
 */
#include "platform/OwnDisplay.h"

#include "platform/DisplayLoss.h"

#include <X11/extensions/shape.h>

#include <cstdint>
#include <mutex>

namespace veldranix::platform
{

Display* ownDisplay()
{
    static std::once_flag once;
    static Display* display = nullptr;
    // A failed opening is kept as well: later calls return null without trying again.
    std::call_once (once, [] { display = openDisplayConnection(); });
    return display;
}

void setUpExtensionLookUps (Display* display)
{
    int eventBase = 0, errorBase = 0;
    // Called for the set-up it causes; the numbers it returns are not used.
    if (display != nullptr)
        XShapeQueryExtension (display, &eventBase, &errorBase);
}

Display* openDisplayConnection()
{
    const DisplayLoss::ScopedOpening opening;
    auto* display = XOpenDisplay (nullptr);
    setUpExtensionLookUps (display);
    return display;
}

::Window nativeWindowOf (const juce::ComponentPeer& peer)
{
    return (::Window) reinterpret_cast<std::uintptr_t> (peer.getNativeHandle());
}

} // namespace veldranix::platform
