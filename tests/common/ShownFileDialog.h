#pragma once

// The file dialog a test has made the program open.

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::test
{

/** The newest file dialog on the desktop that is showing, or null. */
inline juce::FileChooserDialogBox* shownFileDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            if (box->isShowing())
                return box;
    return nullptr;
}

} // namespace veldranix::test
