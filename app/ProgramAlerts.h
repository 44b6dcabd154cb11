#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix
{

/** The application's warning: an asynchronous alert with the warning icon and one "OK" button,
    drawn by the current look and feel. Message thread. */
void showWarning (const juce::String& title, const juce::String& message);

} // namespace veldranix
