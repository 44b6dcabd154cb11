/*
 * Builds the settings page's controls, lays them out in four rows and passes each pick on through
 * a callback. The constructor fills the controls silently before it hooks up their handlers; these
 * look up the callbacks when they fire, so the owner can set them after construction. resized()
 * shares out the height from the top and leaves the row captions in rowLabels, from which
 * paintOverChildren() draws them. The folder goes through chooseRecordingFolder(), whose chooser
 * hands its result to onFolderChosen().
 */
#include "app/GeneralSettingsComponent.h"

#include "platform/FileRevealer.h"
#include "platform/SpecialFolders.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

namespace
{
juce::Font monoFont (float height, int style)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, style);
}
} // namespace

std::unique_ptr<ProgramFileChooser> launchRecordingFolderChooser (juce::Component& owner, const juce::File& startFolder,
                                                                  std::function<void (const juce::File&)> onChosen)
{
    ProgramFileChooser::Request request;
    request.title = "Choose Recording Location";
    request.startAt = startFolder;
    request.files = false;
    request.folders = true;
    request.itemWord = "folder";
    request.owner = &owner;
    return ProgramFileChooser::launch (request, std::move (onChosen));
}

GeneralSettingsComponent::GeneralSettingsComponent (int characterId, const juce::File& folder, int rewindSeconds,
                                                    int exportMode, juce::LookAndFeel* laf)
{
    // Only a default: the button reads revealFolder at each click, so a replacement set later
    // takes effect.
    revealFolder = [] (const juce::File& f) { veldranix::platform::FileRevealer::reveal (f); };

    titleLabel.setText ("VELDRANIX SETTINGS", juce::dontSendNotification);
    titleLabel.setFont (monoFont (20.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, ThemeColours::ink);
    subtitleLabel.setText ("Character, recording, rewind and export defaults.", juce::dontSendNotification);
    subtitleLabel.setFont (monoFont (12.5f, juce::Font::plain));
    subtitleLabel.setColour (juce::Label::textColourId, ThemeColours::mutedText);
    folderLabel.setFont (monoFont (12.0f, juce::Font::plain));
    // The cast selects the 0-255 form of withAlpha() over the float one; 0xCC is 204 of 255, 80%
    // opaque.
    folderLabel.setColour (juce::Label::textColourId, ThemeColours::ink.colour().withAlpha ((juce::uint8) 0xCC));
    for (auto* label : { &titleLabel, &subtitleLabel, &folderLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }

    characterBox.addItem ("Tobik", 2);
    characterBox.addItem ("Pibo", 1);
    // The item ids are the seconds themselves, so the selected id can be reported as it is,
    // without a table.
    rewindBox.addItem ("30 seconds", 30);
    rewindBox.addItem ("1 minute", 60);
    rewindBox.addItem ("2 minutes", 120);
    rewindBox.addItem ("5 minutes", 300);
    exportBox.addItem ("Export Both", 1);
    exportBox.addItem ("Export Clean Only", 2);
    exportBox.addItem ("Export RoomTone Only", 3);

    for (juce::Component* c :
         { (juce::Component*) &characterBox, (juce::Component*) &rewindBox, (juce::Component*) &exportBox,
           (juce::Component*) &chooseButton, (juce::Component*) &revealButton })
    {
        // Without a look-and-feel of their own the controls go on using the one they inherit.
        if (laf != nullptr)
            c->setLookAndFeel (laf);
        setUseEnglishMonoFont (*c);
        addAndMakeVisible (*c);
    }
    // Beside the folder's path the two buttons would read as more text without a face of their own.
    setFramedButton (chooseButton);
    setFramedButton (revealButton);

    characterBox.setSelectedId (characterId == 1 ? 1 : 2, juce::dontSendNotification);
    currentFolder = folder;
    folderLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
    rewindBox.setSelectedId (rewindSeconds < 1 ? 60 : rewindSeconds, juce::dontSendNotification);
    exportBox.setSelectedId (juce::jlimit (1, 3, exportMode), juce::dontSendNotification);

    characterBox.onChange = [this]
    {
        if (onCharacterChanged)
            onCharacterChanged (characterBox.getSelectedId() == 1 ? 1 : 2);
    };
    rewindBox.onChange = [this]
    {
        // JUCE gives id 0 when no item is selected, which is no length to report.
        if (onRewindChanged && rewindBox.getSelectedId() > 0)
            onRewindChanged (rewindBox.getSelectedId());
    };
    exportBox.onChange = [this]
    {
        if (onExportModeChanged && exportBox.getSelectedId() > 0)
            onExportModeChanged (exportBox.getSelectedId());
    };
    chooseButton.onClick = [this] { chooseRecordingFolder(); };
    revealButton.onClick = [this]
    {
        // Checked at the click, since the folder may have been deleted or unmounted while the page
        // was open.
        if (currentFolder.getFullPathName().isNotEmpty() && currentFolder.exists() && revealFolder)
            revealFolder (currentFolder);
    };
}

GeneralSettingsComponent::~GeneralSettingsComponent()
{
    // The chooser goes first, while the page that owns its dialog is still whole.
    folderChooser.reset();
    // The look-and-feel belongs to the caller. JUCE expects no component to refer to one that is
    // being destroyed, so the controls let go of it here.
    for (juce::Component* c :
         { (juce::Component*) &characterBox, (juce::Component*) &rewindBox, (juce::Component*) &exportBox,
           (juce::Component*) &chooseButton, (juce::Component*) &revealButton })
        c->setLookAndFeel (nullptr);
}

void GeneralSettingsComponent::resized()
{
    // The rows below add their captions again; without this each resize would draw the old ones
    // too.
    rowLabels.clear();
    const auto w = getWidth(), h = getHeight();
    // Margins are 34 px at the sides, 30 px above and below. Each part takes at most what is left,
    // so on a short page the later ones shrink to nothing instead of going negative. At 600 x 400,
    // W is 532 and H is 340: the rows start at y = 102 with 268 px, and need 60 + 80 + 60 + 52 =
    // 252.
    const auto W = juce::jmax (w - 68, 0), H = juce::jmax (h - 60, 0);
    const auto t = juce::jmin (H, 30);
    titleLabel.setBounds (34, 30, W, t);
    const auto s = juce::jmin (H - t, 24);
    subtitleLabel.setBounds (34, 30 + t, W, s);
    const auto g = juce::jmin (H - t - s, 18);
    auto area = juce::Rectangle<int> (34, 30 + t + s + g, W, H - t - s - g);

    layoutControlRow (area, "Character", characterBox);
    layoutFolderRow (area);
    layoutControlRow (area, "Rewind Duration", rewindBox);
    layoutControlRow (area, "Audio Lab Export", exportBox);
}

// Cuts a row of up to 52 px and a gap of up to 8 px off the top of area. The caller's rectangle
// itself shrinks, so the order of the calls in resized() is the order on screen.
void GeneralSettingsComponent::layoutControlRow (juce::Rectangle<int>& area, const juce::String& caption,
                                                 juce::Component& control)
{
    const auto W = area.getWidth();
    const auto r = juce::jmin (area.getHeight(), 52);
    // Read before the cuts, which move the area's top edge down.
    const auto rowY = area.getY();
    area.removeFromTop (r);
    area.removeFromTop (juce::jmin (area.getHeight(), 8));

    // With W = 532 the caption gets 150 px and the control the other 378, at 38 px high in a full
    // row.
    const auto c = juce::jmin (W - 4, 150);
    rowLabels.push_back ({ caption, { area.getX() + 4, rowY, c, r } });
    control.setBounds (area.getX() + 4 + c, rowY + 7, juce::jmax (W - 4 - c, 0), juce::jmax (r - 14, 0));
}

void GeneralSettingsComponent::layoutFolderRow (juce::Rectangle<int>& area)
{
    const auto W = area.getWidth();
    const auto r = juce::jmin (area.getHeight(), 72);
    const auto rowY = area.getY();
    const auto right = area.getRight();
    area.removeFromTop (r);
    area.removeFromTop (juce::jmin (area.getHeight(), 8));

    const auto c = juce::jmin (W - 4, 150);
    rowLabels.push_back ({ "Recording Folder", { area.getX() + 4, rowY, c, r } });
    // The width beside the caption is shared from the right: Reveal first (up to 78 px), then
    // Choose (up to 100), and the path gets the rest. With W = 532, e is 378 and the path has 200
    // px; with e = 100 the path has none and Choose is down to 18.
    const auto e = W - 4 - c;
    const auto b = juce::jmin (e, 178);
    const auto v = juce::jmin (b, 78);
    revealButton.setBounds (right - v + 2, rowY + 16, juce::jmax (v - 4, 0), juce::jmax (r - 32, 0));
    chooseButton.setBounds (right - b + 2, rowY + 16, juce::jmax (b - v - 4, 0), juce::jmax (r - 32, 0));
    folderLabel.setBounds (area.getX() + 4 + c, rowY + 12, juce::jmax (e - b, 0), juce::jmax (r - 24, 0));
}

void GeneralSettingsComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (ThemeColours::cream);
    drawPaperGrid (g, getLocalBounds().toFloat());
    g.setColour (ThemeColours::ink.colour().withAlpha ((juce::uint8) 0x2E));
    g.drawRect (18, 18, juce::jmax (w - 36, 0), juce::jmax (h - 36, 0), 1);
    if (w - 68 > 0)
    {
        g.setColour (ThemeColours::ink.colour().withAlpha ((juce::uint8) 0x1A));
        // This rule has a fixed place in the gap between the subtitle, which ends at y = 84 on a
        // page of full height, and the first row at 102.
        g.fillRect (34, 90, w - 68, 1);
    }
}

// The captions are no components, only text at the places the last resized() stored; before the
// first layout the list is empty and nothing is drawn.
void GeneralSettingsComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (ThemeColours::ink);
    g.setFont (monoFont (13.0f, juce::Font::bold));
    for (const auto& row : rowLabels)
        g.drawText (row.text, row.bounds, juce::Justification::centredLeft, true);
}

void GeneralSettingsComponent::chooseRecordingFolder()
{
    auto start = currentFolder;
    // The fallback changes only where the dialog opens; currentFolder keeps its value until a
    // folder is chosen.
    if (start.getFullPathName().isEmpty() || ! start.exists())
        start = veldranix::platform::SpecialFolders::desktop();

    // The callback holds a SafePointer, which turns null when the page is deleted, so a result
    // that arrives after that is dropped.
    juce::Component::SafePointer<GeneralSettingsComponent> safe (this);
    folderChooser = launchRecordingFolderChooser (*this, start,
                                                  [safe] (const juce::File& chosen)
                                                  {
        if (safe != nullptr)
            safe->onFolderChosen (chosen);
    });
}

void GeneralSettingsComponent::onFolderChosen (const juce::File& result)
{
    if (result.getFullPathName().isEmpty() || ! result.isDirectory())
        return;

    // The page is up to date before the callback runs. Choosing the same folder again is reported
    // again, as nothing compares it with the old one.
    currentFolder = result;
    folderLabel.setText (result.getFullPathName(), juce::dontSendNotification);
    if (onRecordingFolderChanged)
        onRecordingFolderChanged (result);
}
