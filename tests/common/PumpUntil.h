#pragma once

#include <juce_events/juce_events.h>

namespace veldranix::test
{
/** Runs the message loop until done() or the time-out; true when done. */
template <typename Done>
bool pumpUntil (Done done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace veldranix::test
