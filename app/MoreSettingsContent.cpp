/*
 * Builds the tabbed settings content and runs its audio page, which puts a notice about the input
 * above a device selector. The content owns the tabs and the pages; the tabs and the audio page
 * only refer to what they show. On the audio page, device changes and reported failures both end
 * in update(), which fetches the notice text anew and has resized() wrap it and push the selector
 * down. Showing or hiding that page goes through tickOnlyWhileShown(), and destruction has to
 * empty the tabs before any page goes.
 */
#include "app/MoreSettingsContent.h"

#include "style/ColourContrast.h"
#include "style/FontFallback.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

#include <functional>

AudioSettingsPage::AudioSettingsPage (juce::AudioDeviceManager& m, juce::AudioDeviceSelectorComponent& s)
    : manager (m), selector (s)
{
    notice.font = juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold);
    notice.colour = veldranix::withContrastAgainst (ThemeColours::red.colour(), ThemeColours::cream.colour(), 4.5f);
    notice.setInterceptsMouseClicks (false, false);
    // Added hidden: the update() at the end of the constructor shows it if there is something to
    // tell.
    addChildComponent (notice);
    addAndMakeVisible (selector);
    manager.addChangeListener (this);
    update();
}

void AudioSettingsPage::visibilityChanged() { tickOnlyWhileShown(); }

// A tab switch takes the page out of its parent or puts it back, and isShowing() depends on the
// parents too, so the page's own visibility is not enough to go by.
void AudioSettingsPage::parentHierarchyChanged() { tickOnlyWhileShown(); }

void AudioSettingsPage::tickOnlyWhileShown()
{
    // The selector's input level meter ticks 20 times a second from the moment it is made, on whichever page of
    // the dialog shows (and does nothing while it is hidden): its timer runs only while this page shows.
    const auto showing = isShowing();
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        // The cast finds controls that are timers themselves; a timer held as a member of a
        // control is not reached.
        if (auto* timer = dynamic_cast<juce::Timer*> (&c))
        {
            if (! showing && timer->isTimerRunning())
            {
                // The interval is read before stopTimer(), since a stopped timer reports 0. A
                // timer stopped by an earlier call no longer runs, so repeated calls while hidden
                // do not list it twice.
                stoppedTimers.push_back ({ &c, timer->getTimerInterval() });
                timer->stopTimer();
            }
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (selector);

    if (showing)
    {
        // A control may have been deleted since it was listed; its safe pointer then gives null
        // and the entry is skipped.
        for (auto& [component, interval] : stoppedTimers)
            if (auto* timer = dynamic_cast<juce::Timer*> (component.getComponent()); timer != nullptr)
                timer->startTimer (interval);
        stoppedTimers.clear();
    }
}

// For the notice's 12.5 px font this is 13 + 2 = 15 px.
int AudioSettingsPage::NoticeLines::lineHeight() const { return (int) std::ceil (font.getHeight()) + 2; }

void AudioSettingsPage::NoticeLines::paint (juce::Graphics& g)
{
    g.setColour (colour);
    // The font is picked for all lines together, as resized() picks it for the whole text, so that
    // measuring and drawing agree.
    g.setFont (fontWithCjkFallback (font, lines.joinIntoString (" ")));
    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], 0, 4 + i * lineHeight(), getWidth(), lineHeight(), juce::Justification::centredLeft,
                    false);
}

// The manager is only referred to and can outlive the page, so it must not keep a pointer to it.
AudioSettingsPage::~AudioSettingsPage() { manager.removeChangeListener (this); }

void AudioSettingsPage::setLastFailure (const AudioInputStatus::OpenFailure& failure)
{
    lastFailure = failure;
    update();
}

void AudioSettingsPage::changeListenerCallback (juce::ChangeBroadcaster*) { update(); }

void AudioSettingsPage::update()
{
    // A device change can make the selector's controls again, with a running meter among them.
    tickOnlyWhileShown();

    // A failure once another input opened is history: it is not told again when the input goes back.
    if (! AudioInputStatus::stands (manager, lastFailure))
        lastFailure = {};
    const auto text = AudioInputStatus::describe (manager, lastFailure).asText();
    // The second test catches a notice whose visibility disagrees with its text: hidden with text,
    // or visible without. If neither test holds, the layout is left alone.
    if (text != noticeText || notice.isVisible() == text.isEmpty())
    {
        noticeText = text;
        notice.setVisible (text.isNotEmpty());
        resized();
    }
}

void AudioSettingsPage::resized()
{
    auto area = getLocalBounds();
    if (notice.isVisible())
    {
        // The notice broken between words on lines that fit, 30 px in from the page's sides like the General
        // page's rows.
        const auto width = juce::jmax (0, area.getWidth() - 60);
        const auto font = fontWithCjkFallback (notice.font, noticeText);
        notice.lines = AudioInputStatus::wrap (noticeText, [&] (const juce::String& line)
                                               { return font.getStringWidthFloat (line) <= (float) width; });
        // The inner 8 px are 4 above and 4 below the lines, as paint() places them. Two lines of
        // 15 px give 38 px, so the selector starts at 8 + 38 = 46. On a very low page the notice
        // is cut to the page's height.
        const auto height = juce::jmin (area.getHeight(), 8 + notice.lines.size() * notice.lineHeight());
        notice.setBounds (30, 8, width, height);
        notice.repaint();
        area.removeFromTop (8 + height);
    }
    selector.setBounds (area);
}

// Without a device manager there is no Audio tab, and Skills moves from tab index 2 to 1.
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
        // At most 0 output channels makes this a choice of input only, with up to 256 channels
        // shown as stereo pairs and no MIDI lists.
        audioSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 256, 0, 0, false,
                                                                              false, true, false);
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
    // The look and feel is not owned here; after this loop none of these components refers to it,
    // so it can be destroyed next.
    for (juce::Component* c :
         { (juce::Component*) skillTree.get(), (juce::Component*) audioSelector.get(),
           (juce::Component*) audioPage.get(), (juce::Component*) general.get(), (juce::Component*) tabs.get() })
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
    // The audio page goes before the selector it refers to.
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
