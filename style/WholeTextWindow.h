#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix
{

/** Opens a text whole that its place showed cut (a long status): an alert window in the owner's look and feel,
    centred over it, the text wrapped to the window (a long path breaks inside rather than running off it) and
    selectable, with a Close button (Escape closes it too). The window deletes itself when it closes; it is
    returned for tests. Message thread only. */
juce::AlertWindow* showWholeText (juce::Component& owner, const juce::String& title, const juce::String& text);

} // namespace veldranix
