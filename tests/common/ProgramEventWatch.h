#pragma once

// The program's watch of the display connection's queue (platform::WindowEventQueue), for window tests that run a
// window of the program without the program around it.

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowEventQueue.h"

#include <gtest/gtest.h>

namespace veldranix::test
{

/** The program's watch of the display connection's queue, as the program runs it: keys, clicks and pointer moves
    that a call of the message thread read off the display reach their windows. */
struct ProgramEventWatch
{
    ProgramEventWatch()
    {
        juce::String error;
        EXPECT_TRUE (veldranix::platform::WindowEventQueue::start (error)) << error;
    }
    ~ProgramEventWatch() { veldranix::platform::WindowEventQueue::stop(); }
};

} // namespace veldranix::test
