#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the Audio Doctor window opens for an editor: centred on the work area of the display that holds the
    editor's centre (the main display's when none does), at most 1080 x 820, never below 640 x 520, leaving 12 px
    on each side where the area allows. */
juce::Rectangle<int> audioDoctorWindowBounds (const juce::Component& editor);

/** The same rule for a given work area. */
juce::Rectangle<int> audioDoctorWindowBoundsInArea (juce::Rectangle<int> workArea);
