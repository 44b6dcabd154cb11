// An alert keeps the size its layout gave it when the framework takes over a smaller one late (a busy display's
// late notice of the window's size before the window manager applied the one asked for).
#include <gtest/gtest.h>

#include "style/VeldranixLookAndFeel.h"

#include <memory>

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Pumps until the alert has the size (at most 10 s); true when it has. */
bool waitForSize (const juce::AlertWindow& alert, int width, int height)
{
    for (int waited = 0; waited < 10000; waited += 10)
    {
        if (alert.getWidth() == width && alert.getHeight() == height)
            return true;
        pump (10);
    }
    return alert.getWidth() == width && alert.getHeight() == height;
}

bool buttonsInside (const juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (dynamic_cast<const juce::Button*> (child) != nullptr
            && ! alert.getLocalBounds().contains (child->getBounds()))
            return false;
    return true;
}
} // namespace

TEST (AlertSizeKeeper, AShownAlertMadeSmallerIsAskedBackToItsLaidOutSizeAFewTimesAtMost)
{
    VeldranixLookAndFeel lookAndFeel;
    struct Case
    {
        const char* name;
        bool laidOutAgainBeforeItShows; // a look and feel set on it before it shows lays it out again, smaller
        int lateNotices;                // how many times the shown alert is made smaller again
        bool backToItsSize;
    };
    const Case cases[] = {
        { "one late notice", false, 1, true },
        { "a few late notices", false, 5, true },
        { "laid out again before it shows: that size is kept", true, 1, true },
        { "a screen too small for it: the asking ends", false, 40, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (
            "Audio Doctor Project",
            "The project could not be opened: /home/engineer/Measurements/Room 2 reverb/project.json is not a "
            "project file (it holds no \"sources\" object).",
            "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        const auto created = alert->getBounds();
        if (c.laidOutAgainBeforeItShows)
        {
            alert->setLookAndFeel (&lookAndFeel);
            ASSERT_LT (alert->getHeight(), created.getHeight());
        }
        const auto laidOut = alert->getBounds();
        ASSERT_TRUE (buttonsInside (*alert));

        alert->addToDesktop(); // as the framework shows an alert: its own flags
        alert->setVisible (true);
        EXPECT_TRUE (waitForSize (*alert, laidOut.getWidth(), laidOut.getHeight()))
            << "shown at " << alert->getBounds().toString() << ", laid out at " << laidOut.toString();

        for (int i = 0; i < c.lateNotices; ++i)
        {
            alert->setSize (laidOut.getWidth() - 40, 99);
            EXPECT_FALSE (buttonsInside (*alert));
            pump (20);
        }
        if (c.backToItsSize)
        {
            EXPECT_TRUE (waitForSize (*alert, laidOut.getWidth(), laidOut.getHeight()))
                << alert->getBounds().toString();
            EXPECT_TRUE (buttonsInside (*alert));
        }
        else
        {
            // once the display has settled, a last notice is taken as it is: nothing asks any more
            pump (500);
            alert->setSize (laidOut.getWidth() - 40, 99);
            pump (500);
            EXPECT_EQ (alert->getHeight(), 99);
        }
        alert->setLookAndFeel (nullptr);
    }
}
