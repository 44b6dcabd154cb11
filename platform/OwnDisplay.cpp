#include "platform/OwnDisplay.h"

#include <cstdint>
#include <mutex>

namespace veldranix::platform
{

Display* ownDisplay()
{
    static std::once_flag once;
    static Display* display = nullptr;
    std::call_once (once, [] { display = XOpenDisplay (nullptr); });
    return display;
}

::Window nativeWindowOf (const juce::ComponentPeer& peer)
{
    return (::Window) reinterpret_cast<std::uintptr_t> (peer.getNativeHandle());
}

} // namespace veldranix::platform
