#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/StandalonePiboEditor.h"
#include "app/UserActivity.h"
#include "platform/DrawnShapeKeeper.h"
#include "platform/WindowSizeLimits.h"

#include <memory>

/** The Audio Doctor's own top-level window: a borderless-looking document window (the look and feel draws its
    "AUDIO DOCTOR" title bar) that owns one AudioDoctorContent. The editor creates it on first use and only hides
    it when closed, so the workspace keeps its sources, plug-ins and views for as long as the editor lives. */
class StandalonePiboEditor::AudioDoctorWindow : public juce::DocumentWindow
{
public:
    /** Builds the window with a new workspace on baseFolder, placed for the editor, visible and in front. */
    AudioDoctorWindow (const juce::File& baseFolder, juce::LookAndFeel& lookAndFeel, const juce::Component& editor);
    ~AudioDoctorWindow() override;

    int getDesktopWindowStyleFlags() const override;

    /** Hides the window and closes the windows its workspace opened; the workspace itself is not reset. */
    void closeButtonPressed() override;

    /** Lays the window out; a size from outside (the window manager, another program) below the minimum or above
        the maximum is put back within them, no larger than the screen's work area. */
    void resized() override;
    void moved() override;

    static constexpr int minimumWidth = 980, minimumHeight = 650, maximumWidth = 1800, maximumHeight = 1300;

    /** Frames painted here one after the other mean something moves: the program's timers keep the full rate. */
    void paintOverChildren (juce::Graphics&) override;

private:
    juce::Rectangle<int> boundsWithinLimits() const;
    /** Has the size limits kept on the window's native window, then checks the size the display shows
        (agreeWithTheShownSize). */
    void tellLimits();
    /** Puts a shown size outside the limits back within them, and takes a shown size within them that the framework
        has not heard of. */
    void agreeWithTheShownSize();
    /** The rounded frame's corners: cut off the window while no compositing manager runs. */
    std::unique_ptr<veldranix::platform::DrawnShapeKeeper> shapeKeeper;
    /** The size limits in the window's size hints, whoever rewrites them. */
    std::unique_ptr<veldranix::platform::WindowSizeLimits> sizeLimits;
    /** What the user does here keeps the program's timers at the full rate. */
    std::unique_ptr<UserActivity> userActivity;
    /** Checks the size the display shows a moment after a move or resize (agreeWithTheShownSize). The window's own,
        so that a check still waiting when the program ends goes with the window. */
    struct ShownSizeCheck : private juce::Timer
    {
        explicit ShownSizeCheck (AudioDoctorWindow& w) : window (w) {}
        void ask();

    private:
        void timerCallback() override;
        static constexpr int delayMs = 100;
        AudioDoctorWindow& window;
        bool askedAgain = false;
    } shownSizeCheck { *this };

public:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDoctorWindow)
};
