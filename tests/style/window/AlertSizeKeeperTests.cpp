// An alert keeps the size its layout gave it when the framework takes over a smaller one late (a busy display's
// late notice of the window's size before the window manager applied the one asked for).
#include <gtest/gtest.h>

#include "style/VeldranixLookAndFeel.h"

#include <memory>

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

bool buttonsInside (const juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (dynamic_cast<const juce::Button*> (child) != nullptr
            && ! alert.getLocalBounds().contains (child->getBounds()))
            return false;
    return true;
}
} // namespace

TEST (AlertSizeKeeper, AnAlertMadeSmallerAfterItsLayoutIsAskedBackToItsSizeAFewTimesAtMost)
{
    VeldranixLookAndFeel lookAndFeel;
    struct Case
    {
        const char* name;
        int lateNotices; // how many times the alert is made smaller again
        bool backToItsSize;
    };
    const Case cases[] = {
        { "one late notice", 1, true },
        { "a few late notices", 5, true },
        { "a screen too small for it: the asking ends", 40, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (
            "Audio Doctor Project",
            "The project could not be opened: /home/engineer/Measurements/Room 2 reverb/project.json is not a "
            "project file (it holds no \"sources\" object).",
            "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        const auto laidOut = alert->getBounds();
        ASSERT_TRUE (buttonsInside (*alert));

        for (int i = 0; i < c.lateNotices; ++i)
        {
            alert->setSize (laidOut.getWidth() - 40, 99);
            EXPECT_FALSE (buttonsInside (*alert));
            pump (20);
        }
        pump (50);
        if (c.backToItsSize)
        {
            EXPECT_EQ (alert->getWidth(), laidOut.getWidth());
            EXPECT_EQ (alert->getHeight(), laidOut.getHeight());
            EXPECT_TRUE (buttonsInside (*alert));
        }
        else
        {
            EXPECT_EQ (alert->getHeight(), 99);
        }
    }
}
