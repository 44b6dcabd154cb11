#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "app/AudioInputStatus.h"
#include "app/GeneralSettingsComponent.h"
#include "app/state/SkillID.h"
#include "app/SkillTreeComponent.h"

#include <memory>
#include <utility>
#include <vector>

/** The "Audio" page: the framework's device selector, below a notice of why there is no input, or not the one
    chosen (AudioInputStatus: no input device found, or the device failed to open with its error). The notice follows the
    device manager's changes; the selector is not owned. */
class AudioSettingsPage : public juce::Component, private juce::ChangeListener
{
public:
    AudioSettingsPage (juce::AudioDeviceManager& manager, juce::AudioDeviceSelectorComponent& selector);
    ~AudioSettingsPage() override;

    /** The device that last failed to open, with its error (told only while no device is open). */
    void setLastFailure (const AudioInputStatus::OpenFailure& failure);

    /** The notice shown now; empty while an input is open. */
    juce::String getNotice() const { return noticeText; }
    juce::Rectangle<int> getNoticeBounds() const { return notice.getBounds(); }
    /** The notice as drawn: its lines, each of which fits the notice's width. */
    const juce::StringArray& getNoticeLines() const { return notice.lines; }

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();
    /** Stops the timers of the selector's controls while the page is hidden, and starts them again when it shows. */
    void tickOnlyWhileShown();

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceSelectorComponent& selector;
    AudioInputStatus::OpenFailure lastFailure;
    juce::String noticeText; ///< on one line; drawn on as many as it takes
    /** The selector's timers that tickOnlyWhileShown stopped, with their intervals. */
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, int>> stoppedTimers;

    /** The notice's lines, one under the other. */
    struct NoticeLines : public juce::Component
    {
        juce::StringArray lines;
        juce::Font font;
        juce::Colour colour;
        int lineHeight() const;
        void paint (juce::Graphics&) override;
    };
    NoticeLines notice;
};

/** The content of the "VELDRANIX SETTINGS" dialog: tabs along the top with the pages "General", "Audio" (the
    framework's device selector under a notice of a missing input, only with a device manager) and "Skills". The
    pages report each change through their callbacks; the editor connects them. */
class MoreSettingsContent : public juce::Component
{
public:
    MoreSettingsContent (juce::AudioDeviceManager* deviceManager, const SkillLoadout& loadout, int characterId,
                         const juce::File& recordingFolder, int rewindSeconds, int exportMode,
                         juce::LookAndFeel* lookAndFeel);
    ~MoreSettingsContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<GeneralSettingsComponent> general;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> audioSelector;
    std::unique_ptr<AudioSettingsPage> audioPage; ///< holds audioSelector; present with it
    std::unique_ptr<SkillTreeComponent> skillTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoreSettingsContent)
};
