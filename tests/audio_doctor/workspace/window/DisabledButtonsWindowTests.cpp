// Disabled workspace buttons in both themes: dimmed so that they read as disabled, but with text that still
// stands out from the panel; screenshots in test-output/workspace for review.

#include "tests/audio_doctor/workspace/window/WorkspaceWindowSupport.h"

#include "style/ColourContrast.h"

#include <gtest/gtest.h>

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
