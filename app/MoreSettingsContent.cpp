#include "app/MoreSettingsContent.h"

#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

MoreSettingsContent::MoreSettingsContent (juce::AudioDeviceManager* deviceManager, const SkillLoadout& loadout,
                                          int characterId, const juce::File& recordingFolder, int rewindSeconds,
                                          int exportMode, juce::LookAndFeel* laf)
{
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);

    general = std::make_unique<GeneralSettingsComponent> (characterId, recordingFolder, rewindSeconds, exportMode, laf);
    if (laf != nullptr)
        general->setLookAndFeel (laf);
    tabs->addTab ("General", juce::Colours::transparentBlack, general.get(), false);

    if (deviceManager != nullptr)
    {
        audioSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 256, 0, 0,
                                                                              false, false, true, false);
        if (laf != nullptr)
            audioSelector->setLookAndFeel (laf);
        audioSelector->setOpaque (false);
        tabs->addTab ("Audio", juce::Colours::transparentBlack, audioSelector.get(), false);
    }

    skillTree = std::make_unique<SkillTreeComponent>();
    skillTree->loadout = loadout;
    skillTree->repaint();
    if (laf != nullptr)
        skillTree->setLookAndFeel (laf);
    tabs->addTab ("Skills", juce::Colours::transparentBlack, skillTree.get(), false);

    addAndMakeVisible (*tabs);
    if (laf != nullptr)
        tabs->setLookAndFeel (laf);
}

MoreSettingsContent::~MoreSettingsContent()
{
    // The tabs show the pages without owning them: take them out before the pages go.
    if (tabs != nullptr)
        tabs->clearTabs();
    for (juce::Component* c : { (juce::Component*) skillTree.get(), (juce::Component*) audioSelector.get(),
                                (juce::Component*) general.get(), (juce::Component*) tabs.get() })
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
    skillTree.reset();
    audioSelector.reset();
    general.reset();
    tabs.reset();
}

void MoreSettingsContent::paint (juce::Graphics& g)
{
    g.fillAll (ThemeColours::cream);
    drawPaperGrid (g, getLocalBounds().toFloat());
}

void MoreSettingsContent::resized()
{
    if (tabs != nullptr)
        tabs->setBounds (getLocalBounds());
}
