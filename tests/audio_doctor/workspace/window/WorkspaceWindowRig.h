#pragma once

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/audio_doctor/workspace/ComponentLookup.h"
#include "tests/common/ProgramEventWatch.h"
#include "tests/common/UniqueTempFolder.h"

#include <optional>

namespace veldranix::audio_doctor::test
{

/** Runs the message loop for a while, so that posted callbacks and repaints happen. */
inline void settle (int ms = 120) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Writes a screenshot as a PNG into test-output/workspace (replacing one of that name). */
inline void save (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace").getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

/** One workspace in a desktop window, as the editor shows it: the program look and feel as the
    default, the theme chosen through the theme selector, and a fresh scratch base folder (exports,
    projects and derived audio go there) that is deleted with the rig. */
struct WorkspaceWindowRig
{
    VeldranixLookAndFeel lookAndFeel;
    juce::File base = veldranix::test::createUniqueTempFolder ("veldranix_workspace_window_");
    std::unique_ptr<juce::DocumentWindow> window;
    AudioDoctorContent* content = nullptr;
    // The program's watch of the display connection's queue runs while the window shows, as in the program.
    std::optional<veldranix::test::ProgramEventWatch> watch;

    explicit WorkspaceWindowRig (int theme = 1)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        window = std::make_unique<juce::DocumentWindow> ("AUDIO DOCTOR", juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (false);
        auto owned = std::make_unique<AudioDoctorContent> (base);
        content = owned.get();
        window->setContentOwned (owned.release(), true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);
        watch.emplace();
        if (theme != 1)
            findChild<juce::ComboBox> (*content, "themeBox").setSelectedId (theme, juce::sendNotificationSync);
        settle();
    }

    ~WorkspaceWindowRig()
    {
        watch.reset();
        window.reset();
        settle (50);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        WorkspacePalette::show (WorkspacePalette::dark());
        base.deleteRecursively();
    }

    AudioDoctorWorkspaceState& state() { return content->getState(); }

    template <typename Type>
    Type& find (const juce::String& id)
    {
        return findChild<Type> (*content, id);
    }
};

} // namespace veldranix::audio_doctor::test
