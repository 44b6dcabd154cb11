// Disabled workspace buttons in both themes: dimmed so that they read as disabled, but with text that still
// stands out from the panel; screenshots in test-output/workspace for review.

#include "tests/audio_doctor/workspace/window/WorkspaceWindowSupport.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "style/ColourContrast.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
/** The highest contrast any pixel inside the area has with the background: the text's solid strokes. */
float strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    float best = 1.0f;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, veldranix::contrastRatio (image.getPixelAt (x, y), background));

    return best;
}
} // namespace

TEST (DisabledButtonsWindow, ReadableButClearlyDimmedInBothThemes)
{
    WorkspaceWindow w;

    for (int theme : { 1, 2 })
    {
        w.find<juce::ComboBox> ("themeBox").setSelectedId (theme, juce::sendNotificationSync);
        WorkspaceWindow::settle (60);
        const auto light = theme == 2;
        const juce::Colour panel (light ? 0xFFF1F3F6u : 0xFF07080Bu);
        const auto image = w.snapshot();
        saveScreenshot (image, juce::String ("disabled_buttons_") + (light ? "light.png" : "dark.png"));

        // with no source loaded, loading is possible and editing is not
        auto& enabled = w.find<juce::TextButton> ("loadDryButton");
        ASSERT_TRUE (enabled.isEnabled());
        const auto enabledContrast = strongestContrast (image, enabled.getBounds().reduced (2), panel);

        ASSERT_FALSE (w.find<juce::TextButton> ("editButton").isEnabled());
        int disabledShown = 0;

        for (auto* child : w.content->getChildren())
        {
            auto* button = dynamic_cast<juce::TextButton*> (child);

            if (button == nullptr || button->isEnabled() || ! button->isVisible() || button->getButtonText().isEmpty())
                continue;

            ++disabledShown;
            SCOPED_TRACE (button->getComponentID() + (light ? " light" : " dark"));
            const auto contrast = strongestContrast (image, button->getBounds().reduced (2), panel);
            EXPECT_GE (contrast, 3.0f);
            EXPECT_LT (contrast, 0.6f * enabledContrast);
        }

        EXPECT_GE (disabledShown, 3);
    }
}

// While a project save or an export holds the workspace still its buttons do nothing, and they look it: dimmed as
// during a render, with text that can still be read. Each look is painted right after the work has started, before
// the message loop could hand back its end.
TEST (DisabledButtonsWindow, DuringASaveOrAnExportTheButtonsAreDimmedAsDuringARender)
{
    veldranix::test::ScopedTempFolder temp;
    WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, temp.folder);
    auto& content = *w.content;
    content.revealFile = nullptr;
    GeneratedSignalSpec sine;
    sine.type = "sine";
    sine.seconds = 20.0;
    content.getState().sources[dryA] = std::make_unique<Asset> (generateSignal (sine));
    ASSERT_EQ (content.loadPluginIntoSlot (0, juce::File (VELDRANIX_TEST_GAIN_VST3), false), "");
    content.updateButtonStates();
    WorkspaceWindow::settle (60);
    const juce::Colour panel (0xFF07080Bu);

    std::vector<juce::TextButton*> buttons;
    for (auto* child : content.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible()
                                                                    && button->getButtonText().isNotEmpty()
                                                                    && button->getComponentID() != "cancelWorkButton")
            buttons.push_back (button);
    ASSERT_GE (buttons.size(), 5u);

    // The selectors and the insert tiles, which hold still as the buttons do.
    std::vector<juce::Component*> others;
    for (auto* child : content.getChildren())
        if (child->isVisible()
            && (dynamic_cast<juce::ComboBox*> (child) != nullptr || child->getComponentID().startsWith ("insertSlot")))
            others.push_back (child);
    ASSERT_GE (others.size(), 6u);

    const auto look = [&] (const juce::String& name)
    {
        const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
        saveScreenshot (image, "buttons_" + name + ".png");
        std::map<juce::String, float> contrasts;
        for (auto* button : buttons)
            contrasts[button->getComponentID()] = strongestContrast (image, button->getBounds().reduced (2), panel);
        for (auto* other : others)
            contrasts[other->getComponentID()] = strongestContrast (image, other->getBounds().reduced (2), panel);
        return contrasts;
    };

    const auto atRest = look ("at_rest");
    content.renderPluginSlot (0);
    ASSERT_TRUE (content.getRenderer().isBusy()) << content.getStatusText();
    const auto rendering = look ("during_render");
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! content.isWorking(); }, 60000));

    ASSERT_TRUE (content.saveProjectInBackground (temp.folder.getChildFile ("Held")));
    ASSERT_TRUE (content.isExporting());
    const auto saving = look ("during_save");
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! content.isWorking(); }, 60000));
    ASSERT_TRUE (content.getStatusText().startsWith ("Saved Audio Doctor project")) << content.getStatusText();

    content.exportFigureAndData();
    ASSERT_TRUE (content.isExporting()) << content.getStatusText();
    const auto exporting = look ("during_export");
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! content.isWorking(); }, 60000));

    for (auto* button : buttons)
    {
        const auto id = button->getComponentID();
        SCOPED_TRACE (id);
        for (const auto* during : { &saving, &exporting })
        {
            const auto contrast = during->at (id);
            EXPECT_GE (contrast, 3.0f);
            // Every button lit at rest is dimmed as a render dims it (and as much where a render dims it too).
            if (atRest.at (id) >= 4.5f)
            {
                EXPECT_LT (contrast, 0.6f * atRest.at (id));
            }
            if (rendering.at (id) < 0.6f * atRest.at (id))
            {
                EXPECT_NEAR (contrast, rendering.at (id), 0.1f * rendering.at (id));
            }
        }
    }

    // The selectors and tiles do nothing meanwhile, and look it as the buttons do: dimmed, still readable.
    for (auto* other : others)
    {
        const auto id = other->getComponentID();
        SCOPED_TRACE (id);
        for (const auto* during : { &saving, &exporting })
        {
            EXPECT_GE (during->at (id), 3.0f);
            EXPECT_LT (during->at (id), 0.6f * atRest.at (id)) << "at rest " << atRest.at (id);
        }
        EXPECT_TRUE (other->isEnabled()); // and live again afterwards
        EXPECT_EQ (other->getAlpha(), 1.0f);
    }
}
