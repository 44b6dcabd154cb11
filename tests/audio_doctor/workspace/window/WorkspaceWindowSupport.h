#pragma once

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/common/ProgramEventWatch.h"
#include "tests/common/PumpUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace veldranix::audio_doctor::test
{

inline const juce::File workspaceOutputFolder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace");

/** A document window like the editor's Audio Doctor window, holding one workspace. */
struct WorkspaceWindow
{
    VeldranixLookAndFeel lookAndFeel;
    std::unique_ptr<juce::DocumentWindow> window;
    AudioDoctorContent* content = nullptr;
    // The program's watch of the display connection's queue runs while the window shows, as in the program.
    std::optional<veldranix::test::ProgramEventWatch> watch;

    WorkspaceWindow (int width = AudioDoctorContent::defaultWidth, int height = AudioDoctorContent::defaultHeight,
                     const juce::File& baseFolder = juce::File::getSpecialLocation (juce::File::tempDirectory))
    {
        window = std::make_unique<juce::DocumentWindow> ("AUDIO DOCTOR", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setLookAndFeel (&lookAndFeel);
        window->setUsingNativeTitleBar (false);
        auto owned = std::make_unique<AudioDoctorContent> (baseFolder);
        content = owned.get();
        window->setContentOwned (owned.release(), true);
        content->setSize (width, height);
        window->setResizable (true, false);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        watch.emplace();
        settle();
        keepRequestedSize (width, height);
        // The window manager gives the new window the keyboard focus a moment after it maps it (later on a busy
        // machine). Until then the program is not the foreground one, and a menu shown meanwhile is closed at once,
        // as one of a program that has lost the focus: a user's click gives the window the focus before the menu.
        veldranix::test::pumpUntil (
            [this]
            {
            auto* peer = window->getPeer();
            return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess();
            },
            10000);
    }

    /** Waits until the content has the size the rig asked for, asking again while it has not: under a busy
        window manager the framework can apply a size it read back before the window was framed (seen as a
        120 x 94 window), and a screenshot of that says nothing about the workspace. */
    void keepRequestedSize (int width, int height, int timeoutMs = 10000)
    {
        requestedSize = { width, height };
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (content->getWidth() != width || content->getHeight() != height)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                break;

            content->setSize (width, height);
            settle (20);
        }
    }

    ~WorkspaceWindow()
    {
        watch.reset();
        window->setLookAndFeel (nullptr);
        window.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        settle();
    }

    static void settle (int ms = 150) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    template <typename Type>
    Type& find (const juce::String& id)
    {
        for (auto* child : content->getChildren())
            if (child->getComponentID() == id)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return *typed;
        ADD_FAILURE() << "no control " << id;
        throw std::runtime_error ("missing control");
    }

    /** The content as it paints now, its figure drawn: a figure that the paint leaves to the worker (on a busy
        machine any of them may take longer than the paint waits) is waited for and painted. */
    juce::Image snapshot()
    {
        keepRequestedSize (requestedSize.x, requestedSize.y);
        auto image = content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
        if (! content->isDrawingFigure())
            return image;

        veldranix::test::pumpUntil ([this] { return ! content->isDrawingFigure(); }, 120000);
        return content->createComponentSnapshot (content->getLocalBounds(), true, 1.0f);
    }

    juce::Point<int> requestedSize;
};

/** The open popup menu's window (any showing desktop window other than `except`), or null. */
inline juce::Component* findMenuWindow (juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != except && c->isShowing())
            return c;
    return nullptr;
}

/** The menu window once it shows (the message loop runs while it waits), or nullptr after timeoutMs: a busy
    machine may take a while to map it. */
inline juce::Component* waitForMenuWindow (juce::Component* except, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        if (auto* menu = findMenuWindow (except))
            return menu;

        if (juce::Time::getMillisecondCounter() > deadline)
            return nullptr;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

/** Writes the image as a PNG into the workspace's test output folder. */
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    workspaceOutputFolder.createDirectory();
    const auto file = workspaceOutputFolder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

} // namespace veldranix::audio_doctor::test
