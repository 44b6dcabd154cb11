#pragma once

// A user's clicks and keys in the program's file dialog, sent through the X server (xprobe): the dialog's file box
// clicked and typed into as a user does, once its window shows and has the keyboard.

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/common/ProgramEventWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ShownFileDialog.h"
#include "tests/common/XProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace veldranix::test
{

/** Waits until a window has the keyboard, as a user waits to see it before typing. */
inline bool hasKeyboard (juce::Component& window)
{
    return pumpUntil ([&window] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 10000);
}

/** A click with the real pointer on a component's centre, once its window shows on the server and the pointer is
    seen over it (a dialog just opened may not be mapped yet, and a pointer that does not move tells nothing). */
inline void clickOn (juce::Component& component)
{
    pumpUntil (
        [&component]
        {
        auto* peer = component.getPeer();
        return component.isShowing() && peer != nullptr
               && xprobe::describeWindow ((unsigned long) (juce::pointer_sized_int) peer->getNativeHandle()).mapped;
        },
        5000);
    const auto centre = component.getScreenBounds().getCentre();
    xprobe::movePointer (centre.x - 4, centre.y);
    xprobe::waitForServer();
    xprobe::movePointer (centre.x, centre.y);
    xprobe::waitForServer();
    pumpUntil ([&component] { return component.isMouseOver (true); }, 5000);
    xprobe::clickButton (1);
    xprobe::waitForServer();
}

/** The dialog's file box (the browser's own text editor). */
inline juce::TextEditor* fileBoxOf (juce::FileChooserDialogBox& box)
{
    auto* browser = childOf<juce::FileBrowserComponent> (box);
    return browser == nullptr ? nullptr
                              : childOf<juce::TextEditor> (*browser, [browser] (juce::TextEditor& e)
                                                           { return e.getParentComponent() == browser; });
}

/** Clicks into the shown dialog's file box and types a name there in place of what it held, key by key.
    noKeyboard (when given) is shown the dialog when its file box does not take the keyboard. */
inline ::testing::AssertionResult
typeIntoFileBox (const juce::String& name, const std::function<void (juce::FileChooserDialogBox&)>& noKeyboard = {})
{
    auto* box = shownFileDialog();
    auto* fileBox = box != nullptr ? fileBoxOf (*box) : nullptr;
    if (fileBox == nullptr)
        return ::testing::AssertionFailure() << "no file box";
    // A user who does not see the caret after a click clicks again: on a busy machine the window manager can be
    // slow to hand the keyboard to the dialog it has just mapped.
    const auto takesTheKeyboard = [fileBox, box]
    {
        clickOn (*fileBox);
        return pumpUntil ([fileBox] { return fileBox->hasKeyboardFocus (false); }, 5000) && hasKeyboard (*box);
    };
    if (! takesTheKeyboard() && ! takesTheKeyboard())
    {
        if (noKeyboard != nullptr)
            noKeyboard (*box);
        return ::testing::AssertionFailure() << "the file box did not take the keyboard; focused: "
                                             << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                                     ? juce::Component::getCurrentlyFocusedComponent()->getName()
                                                     : juce::String ("nothing"))
                                             << ", box at " << box->getScreenBounds().toString() << ", file box at "
                                             << fileBox->getScreenBounds().toString();
    }
    xprobe::pressKey ("End");
    for (int i = fileBox->getText().length() + 2; --i >= 0;)
        xprobe::pressKey ("BackSpace");
    xprobe::typeText (name.toStdString());
    if (! pumpUntil ([fileBox, name] { return fileBox->getText() == name; }, 5000))
        return ::testing::AssertionFailure() << "the file box holds \"" << fileBox->getText() << "\"";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the dialog hears of the change by a message
    return ::testing::AssertionSuccess();
}

} // namespace veldranix::test
