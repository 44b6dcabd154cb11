#pragma once

// The windows a test has made the program open (a file dialog, an alert) and the components inside them.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veldranix::test
{

/** The newest window of that type on the desktop that is showing, or null. */
template <typename Type>
Type* shownOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
            if (c->isShowing())
                return c;
    return nullptr;
}

/** The newest file dialog on the desktop that is showing, or null. */
inline juce::FileChooserDialogBox* shownFileDialog() { return shownOnDesktop<juce::FileChooserDialogBox>(); }

/** The first component of that type inside parent, depth first, that wanted accepts (any one without it), or null. */
template <typename Type>
Type* childOf (juce::Component& parent, const std::function<bool (Type&)>& wanted = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            if (wanted == nullptr || wanted (*c))
                return c;
        if (auto* inner = childOf<Type> (*child, wanted))
            return inner;
    }
    return nullptr;
}

} // namespace veldranix::test
