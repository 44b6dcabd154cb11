#include "app/MoreSettingsContent.h"

#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

AudioSettingsPage::AudioSettingsPage (juce::AudioDeviceManager& m, juce::AudioDeviceSelectorComponent& s)
    : manager (m), selector (s)
{
    notice.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold));
    notice.setColour (juce::Label::textColourId,
                      veldranix::withContrastAgainst (ThemeColours::red.colour(), ThemeColours::cream.colour(), 4.5f));
    notice.setJustificationType (juce::Justification::centredLeft);
    notice.setMinimumHorizontalScale (1.0f);
    addChildComponent (notice);
    addAndMakeVisible (selector);
    manager.addChangeListener (this);
    update();
}

AudioSettingsPage::~AudioSettingsPage()
{
    manager.removeChangeListener (this);
}

void AudioSettingsPage::setLastFailure (const AudioInputStatus::OpenFailure& failure)
{
    lastFailure = failure;
    update();
}

void AudioSettingsPage::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void AudioSettingsPage::update()
{
    const auto text = AudioInputStatus::describe (manager, lastFailure).asText();
    if (text != notice.getText() || notice.isVisible() == text.isEmpty())
    {
        notice.setText (text, juce::dontSendNotification);
        notice.setVisible (text.isNotEmpty());
        resized();
    }
}

void AudioSettingsPage::resized()
{
    auto area = getLocalBounds();
    if (notice.isVisible())
    {
        // Up to three lines of the notice, 30 px in from the page's sides like the General page's rows.
        const auto width = juce::jmax (0, area.getWidth() - 60);
        const auto lines = juce::jlimit (1, 3, (int) std::ceil (notice.getFont().getStringWidthFloat (notice.getText())
                                                                 / (float) juce::jmax (1, width - 8)));
        const auto height = juce::jmin (area.getHeight(), 16 + lines * 17);
        notice.setBounds (30, 8, width, height);
        area.removeFromTop (8 + height);
    }
    selector.setBounds (area);
}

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
        audioPage = std::make_unique<AudioSettingsPage> (*deviceManager, *audioSelector);
        if (laf != nullptr)
            audioPage->setLookAndFeel (laf);
        tabs->addTab ("Audio", juce::Colours::transparentBlack, audioPage.get(), false);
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
                                (juce::Component*) audioPage.get(), (juce::Component*) general.get(),
                                (juce::Component*) tabs.get() })
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
    skillTree.reset();
    audioPage.reset();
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
