#pragma once

// The desktop window of this process with the processor's editor in it, for window tests under Xvfb, and the
// regions of input shapes and hit areas as comparable text.

#include "app/DesktopPetWindow.h"
#include "app/StandalonePiboEditor.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "platform/WindowInputShape.h"
#include "tests/app/AppPictures.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/EditorTestAccess.h"
#include "tests/common/ProgramEventWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

#include <gtest/gtest.h>

#include "tests/common/AreaText.h"

#include <functional>
#include <memory>
#include <optional>

namespace shelltest
{
using veldranix::DesktopPetWindow;

/** The areas as text for comparing (merged, sorted). */
inline juce::String describe (const juce::RectangleList<int>& areas) { return veldranix::test::describeAreas (areas); }

/** The region a list of rectangles covers, as text (the same region gives the same text). */
inline juce::String describeRegion (const juce::RectangleList<int>& areas, juce::Rectangle<int> within)
{
    juce::RectangleList<int> rows;
    for (int y = within.getY(); y < within.getBottom(); ++y)
        for (int x = within.getX(); x < within.getRight();)
        {
            if (! areas.containsPoint (x, y))
            {
                ++x;
                continue;
            }
            const auto start = x;
            while (x < within.getRight() && areas.containsPoint (x, y))
                ++x;
            rows.add ({ start, y, x - start, 1 });
        }
    return describe (rows);
}

/** Sends all that the framework's display connection holds to the display and waits for the display's answer (the
    state of the keys and the pointer is asked there, one round trip; the framework keeps the pointer's position). */
inline void roundTripToTheDisplay() { juce::ModifierKeys::getCurrentModifiersRealtime(); }

/** The window's desktop holder: the processor's editor in a window of our own, the audio set-up of a holder
    that stores nothing. */
struct ShellWindow
{
    ShellWindow()
        : ShellWindow (
            []
            {
        return std::make_unique<juce::StandalonePluginHolder> (
            nullptr, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
          })
    {
    }

    /** The window on a holder the test makes (once the test's user folders are in place); madeWindow runs as soon
        as the window is made, before any event reaches it. */
    explicit ShellWindow (const std::function<std::unique_ptr<juce::StandalonePluginHolder>()>& makeHolder,
                          const std::function<void (DesktopPetWindow&)>& madeWindow = nullptr)
    {
        xprobe::internWindowStateAtoms();
        StandalonePiboEditor::installAsProcessorEditor();
        auto holder = makeHolder();
        processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get());
        window = std::make_unique<DesktopPetWindow> (std::move (holder));
        editor = dynamic_cast<StandalonePiboEditor*> (window->getEditor());
        watch.emplace(); // as the program runs it, once the window has opened the display connection
        if (madeWindow != nullptr)
            madeWindow (*window);
        apptest::pump (100);
        // The window manager gives the new window the focus a moment after it maps it (later on a busy machine,
        // and later still after the previous test's window went). A menu shown before that is closed at once, as
        // one of a program that has lost the focus.
        veldranix::test::pumpUntil (
            [this]
            {
            auto* peer = window->getPeer();
            return peer != nullptr && peer->isFocused();
            },
            5000);
    }

    ~ShellWindow()
    {
        if (processor != nullptr)
            processor->deviceManager = nullptr;
        window.reset();
        VELDRANIXAudioProcessor::editorFactory = nullptr;
    }

    unsigned long nativeWindow() const
    {
        auto* peer = window->getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    juce::String shapeOnTheServer() const
    {
        juce::RectangleList<int> shape;
        EXPECT_TRUE (veldranix::platform::WindowInputShape::read (*window, shape));
        return describeRegion (shape, window->getLocalBounds());
    }

    juce::String hitAreas() const { return describeRegion (editor->getHitAreas(), window->getLocalBounds()); }

    /** The window over a desk-like backdrop (it is transparent), as <name>.png. */
    void shoot (const juce::String& name) const
    {
        apptest::pump (30);
        const auto snapshot = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (apptest::savePicture (apptest::onDeskBackdrop (snapshot), "shell", name));
    }

    apptest::ScopedUserFolders folders;
    VELDRANIXAudioProcessor* processor = nullptr;
    std::unique_ptr<DesktopPetWindow> window;
    StandalonePiboEditor* editor = nullptr;
    /** Events that a round trip of the message thread read off the display reach their windows, as in the program
        (without it a window manager's close request read that way waited for the next event: up to 1.2 s at rest
        under the address sanitizer, 8-11 s at a load of 40-50). */
    std::optional<veldranix::test::ProgramEventWatch> watch;
};
} // namespace shelltest
