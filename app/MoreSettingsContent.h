#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "app/GeneralSettingsComponent.h"
#include "app/SkillID.h"
#include "app/SkillTreeComponent.h"

#include <memory>

/** The content of the "VELDRANIX SETTINGS" dialog: tabs along the top with the pages "General", "Audio" (the
    framework's device selector, only with a device manager) and "Skills". The pages report each change through
    their callbacks; the editor connects them. */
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
    std::unique_ptr<SkillTreeComponent> skillTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoreSettingsContent)
};
