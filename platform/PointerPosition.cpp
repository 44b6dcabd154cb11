#include "platform/PointerPosition.h"

namespace veldranix::platform
{

namespace
{
    juce::Point<float> lastPosition;
    double askedAt = -1.0e9;
    int asked = 0;
} // namespace

juce::Point<float> PointerPosition::onScreen()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - askedAt < freshForMs && now >= askedAt)
        return lastPosition;
    lastPosition = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    askedAt = now;
    ++asked;
    return lastPosition;
}

int PointerPosition::queries() noexcept { return asked; }

} // namespace veldranix::platform
