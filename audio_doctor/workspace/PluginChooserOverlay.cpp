/*
 * Lets the user browse folders and pick a plug-in bundle, and reports the outcome through the
 * onChosen and onCancel callbacks. Folder changes go through setCurrentFolder(), which calls
 * refreshListing() to refill entries; the list box reads its rows from there and reports the
 * selection back as selectedRow. Double clicks, the Open button and Return end in openRow() or
 * openTypedPath(). resized() stores the rectangles that the paint methods draw around the child
 * components, so layout and painting must agree.
 */
#include "audio_doctor/workspace/PluginChooserOverlay.h"

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/workspace/PluginArt.h"
#include "platform/SpecialFolders.h"
#include "style/FontFallback.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

PluginChooserOverlay::PluginChooserOverlay()
{
    pathEditor.setMultiLine (false);
    pathEditor.setJustification (juce::Justification::centredLeft);
    pathEditor.setIndents (8, 0);
    pathEditor.setComponentID ("pluginPathEditor");
    setUseEnglishMonoFont (pathEditor);
    pathEditor.onReturnKey = [this] { openTypedPath(); };
    pathEditor.onEscapeKey = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible (pathEditor);

    setupButton (vst3Button, [this] { setCurrentFolder (defaultVst3Folder()); });
    setupButton (homeButton, [this] { setCurrentFolder (platform::SpecialFolders::userHome()); });
    setupButton (upButton,
                 [this]
                 {
        if (PluginFolderListing::hasParentFolder (currentFolder))
            setCurrentFolder (currentFolder.getParentDirectory());
    });
    setupButton (refreshButton, [this] { refreshListing(); });
    setupButton (goButton, [this] { openTypedPath(); });
    setupButton (cancelButton,
                 [this]
                 {
        if (onCancel)
            onCancel();
    });
    setupButton (openButton,
                 [this]
                 {
        // Without a selected row the typed path counts, so Open works for a path entered by hand.
        // keyPressed() makes the same choice for Return.
        if (selectedRow < 0)
            openTypedPath();
        else
            openRow (selectedRow);
    });
    openButton.primary = true;

    list.setComponentID ("pluginList");
    list.setModel (this);
    list.setRowHeight (42);
    list.setOutlineThickness (0);
    // Transparent, because paint() draws the rounded list background and the empty-list message
    // behind this child.
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    badgeImage = PluginArt::badge();
    watermarkImage = PluginArt::watermark();
    setWantsKeyboardFocus (true);
}

// The list is still alive while this body runs; clearing the model stops it from calling back into
// an overlay that is being destroyed.
PluginChooserOverlay::~PluginChooserOverlay() { list.setModel (nullptr); }

void PluginChooserOverlay::setupButton (PickerButton& button, std::function<void()> action)
{
    // The ID comes from the label, so the label must be set before this call, and a new label
    // changes the ID: "Open" gives "openButton".
    button.setComponentID (button.getButtonText().toLowerCase() + "Button");
    button.onClick = std::move (action);
    setUseEnglishMonoFont (button);
    addAndMakeVisible (button);
}

//==============================================================================
void PluginChooserOverlay::configure (const juce::String& newTitle, const juce::String& newSubtitle,
                                      const juce::File& startFolder, juce::Colour accent,
                                      const WorkspacePalette& newPalette)
{
    title = newTitle;
    subtitle = newSubtitle;
    accentColour = accent;
    // Keeps the address, not a copy: the palette has to outlive its use here or be replaced by a
    // later configure(). The buttons get the same pointer below.
    palette = &newPalette;
    const auto& inks = newPalette.chooser;

    for (auto* button : { &vst3Button, &homeButton, &upButton, &refreshButton, &goButton, &cancelButton, &openButton })
    {
        button->accentColour = accent;
        button->palette = &newPalette;
        button->repaint();
    }

    const auto text = inks.ink;
    pathEditor.setColour (juce::TextEditor::backgroundColourId, inks.pathFieldBody);
    pathEditor.setColour (juce::TextEditor::textColourId, text);
    pathEditor.setColour (juce::CaretComponent::caretColourId, text);
    pathEditor.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x38));
    pathEditor.setColour (juce::TextEditor::outlineColourId, accent.withAlpha (inks.pathFieldOutlineAlpha));
    pathEditor.setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha ((juce::uint8) 0xD6));
    // The colour set above applies to text entered later; characters already in the editor keep
    // their old colour until this call.
    pathEditor.applyColourToAllText (text, true);

    setCurrentFolder (PluginFolderListing::startFolder (startFolder));
}

void PluginChooserOverlay::setCurrentFolder (const juce::File& folder)
{
    // The requested folder may be replaced by a default, so the editor shows the result and not
    // the request. The text is set without a change notification.
    currentFolder = PluginFolderListing::existingFolderOrDefault (folder);
    pathEditor.setText (currentFolder.getFullPathName(), juce::dontSendNotification);
    refreshListing();
}

void PluginChooserOverlay::refreshListing()
{
    // The new entries have to be in place before updateContent(), which asks getNumRows() again.
    // The selected index belongs to the old entries, so it is reset directly: deselectAllRows()
    // calls back only when something was selected. Refreshing the same folder drops the selection
    // too.
    entries = PluginFolderListing::list (currentFolder);
    selectedRow = -1;
    list.deselectAllRows();
    list.updateContent();
    list.repaint();
    // The footer path and the empty-list message are painted by the overlay, so repainting the
    // list is not enough.
    repaint();
}

void PluginChooserOverlay::openTypedPath()
{
    // Trims outside the quotes and then inside them: " Synth.vst3" typed with its quotes becomes
    // Synth.vst3.
    const auto text = pathEditor.getText().trim().unquoted().trim();
    if (text.isEmpty())
        return;

    // The ending alone decides that this is a plug-in; existence is not tested here. A relative
    // name is taken from the current folder.
    if (text.endsWithIgnoreCase (".vst3"))
    {
        if (onChosen)
            onChosen (juce::File::isAbsolutePath (text) ? juce::File (text) : currentFolder.getChildFile (text));
        return;
    }

    // isAbsolutePath() has to be tested first, because juce::File expects an absolute path. A
    // relative folder, or one that is not there, is rejected by putting the current folder's path
    // back.
    if (juce::File::isAbsolutePath (text) && juce::File (text).isDirectory())
        setCurrentFolder (juce::File (text));
    else
        pathEditor.setText (currentFolder.getFullPathName(), juce::dontSendNotification);
}

void PluginChooserOverlay::openRow (int row)
{
    if (row < 0 || row >= (int) entries.size())
        return;

    // A copy, because setCurrentFolder() replaces entries and would leave a reference dangling.
    const auto entry = entries[(size_t) row];
    // Bundles are tested first: a VST3 bundle can be a directory on disk, and an entry marked as
    // both is chosen, not entered.
    if (entry.isPluginBundle)
        chooseBundle (entry.file);
    else if (entry.isFolder)
        setCurrentFolder (entry.file);
}

void PluginChooserOverlay::chooseBundle (const juce::File& file)
{
    if (onChosen)
        onChosen (file);
}

//==============================================================================
bool PluginChooserOverlay::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key on to the parent components, so combinations with Shift, Ctrl
    // or Alt stay usable there.
    const auto modifiers = key.getModifiers();
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onCancel)
            onCancel();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (selectedRow >= 0)
            openRow (selectedRow);
        else
            openTypedPath();
        return true;
    }
    return false;
}

void PluginChooserOverlay::resized()
{
    // The panel follows the overlay with a margin and is clamped: a width of 1000 gives 820, 700
    // gives 644, and 400 gives 420, which runs over the overlay's edges.
    const auto width = juce::jlimit (420, 820, getWidth() - 56);
    const auto height = juce::jlimit (360, 610, getHeight() - 48);
    panelArea = juce::Rectangle<int> (width, height).withCentre (getLocalBounds().getCentre());

    auto content = panelArea.reduced (24, 22);
    // Room for the header, which paintHeader() draws from the same (24, 22) inset: its 8 pixels of
    // gap and 62 of content fit in these 76.
    content.removeFromTop (76);

    auto pathRow = content.removeFromTop (38);
    goButton.setBounds (pathRow.removeFromRight (58).reduced (3, 2));
    pathEditor.setBounds (pathRow.reduced (3, 2));

    content.removeFromTop (10);
    auto buttonRow = content.removeFromTop (34);
    vst3Button.setBounds (buttonRow.removeFromLeft (72).reduced (2));
    homeButton.setBounds (buttonRow.removeFromLeft (72).reduced (2));
    upButton.setBounds (buttonRow.removeFromLeft (72).reduced (2));
    refreshButton.setBounds (buttonRow.removeFromLeft (96).reduced (2));

    content.removeFromTop (12);
    // The footer is cut off before the list takes what is left. A panel 610 high leaves 346 pixels
    // for the list, enough for eight rows of 42; the minimum of 360 leaves 96, enough for two.
    auto footer = content.removeFromBottom (50);
    listArea = content;
    list.setBounds (listArea.reduced (1));

    openButton.setBounds (footer.removeFromRight (132).reduced (3, 4));
    footer.removeFromRight (10);
    cancelButton.setBounds (footer.removeFromRight (112).reduced (3, 4));
    footerArea = footer.withTrimmedLeft (2).withTrimmedRight (2);
}

void PluginChooserOverlay::paint (juce::Graphics& g)
{
    g.fillAll (palette->chooser.veil);
    if (panelArea.isEmpty())
        return;

    paintPanel (g);
    paintHeader (g);
    paintListAndFooter (g);
}

void PluginChooserOverlay::paintPanel (juce::Graphics& g) const
{
    const auto& inks = palette->chooser;
    const auto panel = panelArea.toFloat();
    g.setColour (juce::Colours::black.withAlpha (inks.panelShadowAlpha));
    g.fillRoundedRectangle (panel.translated (0.0f, 4.0f), 22.0f);
    g.setColour (inks.panelBody);
    g.fillRoundedRectangle (panel, 22.0f);

    {
        // The clip keeps the watermark and the accent bar inside the rounded corners. It ends with
        // this scope, so the outline below is drawn unclipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path outline;
        outline.addRoundedRectangle (panel, 22.0f);
        g.reduceClipRegion (outline);

        if (watermarkImage.isValid())
        {
            auto area = panelArea.reduced (8);
            // Keeps the watermark out of the left 44 percent. On an 820 by 610 panel the area
            // becomes 443 by 548, so the 512-pixel picture shrinks to 443 and sits at the right,
            // centred vertically.
            area.removeFromLeft (juce::roundToInt (0.44f * (float) panelArea.getWidth()));
            area.removeFromTop (16);
            area.removeFromBottom (30);
            g.setOpacity (inks.watermarkOpacity);
            g.drawImageWithin (watermarkImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid
                                   | juce::RectanglePlacement::onlyReduceInSize);
            g.setOpacity (1.0f);
        }
        g.setColour (accentColour.withAlpha (inks.accentBarAlpha));
        g.fillRect (panel.withHeight (5.0f));
    }

    g.setColour (inks.panelOutline);
    g.drawRoundedRectangle (panel.reduced (0.5f), 22.0f, 1.15f);
}

void PluginChooserOverlay::paintHeader (juce::Graphics& g) const
{
    // The badge, the caption and the title.
    const auto& inks = palette->chooser;
    const auto content = panelArea.reduced (24, 22).toFloat();
    auto header = content.withTrimmedTop (8.0f).withHeight (62.0f);
    auto iconColumn = header.removeFromLeft (54.0f);
    const auto square = juce::Rectangle<float> (50.0f, 50.0f).withCentre (iconColumn.getCentre());
    g.setColour (accentColour.withAlpha (inks.badgeBodyAlpha));
    g.fillRoundedRectangle (square, 15.0f);
    g.setColour (accentColour.withAlpha (inks.badgeOutlineAlpha));
    g.drawRoundedRectangle (square, 15.0f, 1.15f);
    if (badgeImage.isValid())
    {
        const auto icon = juce::Rectangle<float> (40.0f, 40.0f).withCentre (square.getCentre());
        g.drawImageWithin (badgeImage, juce::roundToInt (icon.getX()), juce::roundToInt (icon.getY()), 40, 40,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

    header.removeFromLeft (14.0f);
    const auto caption = "AUDIO DOCTOR / " + subtitle.toUpperCase();
    g.setColour (inks.ink.withAlpha (inks.quietInkAlpha));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (caption, header.removeFromTop (18.0f), juce::Justification::centredLeft, true);
    const auto heading = "Choose " + title;
    g.setColour (inks.ink);
    g.setFont (fontWithCjkFallback (juce::Font (24.0f, juce::Font::bold), heading));
    g.drawFittedText (heading, header.removeFromTop (32.0f).toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}

void PluginChooserOverlay::paintListAndFooter (juce::Graphics& g) const
{
    const auto& inks = palette->chooser;
    const auto quietInk = inks.ink.withAlpha (inks.quietInkAlpha);

    // The list's background, or the empty-list message.
    const auto listBox = listArea.toFloat();
    g.setColour (inks.listBody);
    g.fillRoundedRectangle (listBox, 14.0f);
    g.setColour (accentColour.withAlpha (inks.listOutlineAlpha));
    g.drawRoundedRectangle (listBox.reduced (0.5f), 14.0f, 1.0f);
    if (entries.empty())
    {
        g.setColour (quietInk);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText ("No " + subtitle + " plugins found here.", listArea.reduced (18),
                          juce::Justification::centred, 2);
    }

    // Footer: the selected entry's path, else the folder's.
    const auto footerText = selectedRow >= 0 && selectedRow < (int) entries.size()
                                ? entries[(size_t) selectedRow].file.getFullPathName()
                                : currentFolder.getFullPathName();
    g.setColour (quietInk);
    g.setFont (fontWithCjkFallback (juce::Font (11.0f), footerText));
    g.drawText (footerText, footerArea, juce::Justification::centredLeft, true);
}

//==============================================================================
int PluginChooserOverlay::getNumRows() { return (int) entries.size(); }

void PluginChooserOverlay::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may pass a row number beyond the current row count, so it is checked before indexing.
    if (row < 0 || row >= (int) entries.size())
        return;

    const auto& inks = palette->chooser;
    const auto& entry = entries[(size_t) row];
    const auto box = juce::Rectangle<float> (7.0f, 4.0f, (float) width - 14.0f, (float) height - 8.0f);
    const auto text = inks.ink;
    const auto secondary = text.withAlpha (inks.secondaryInkAlpha);

    if (selected)
    {
        g.setColour (accentColour.withAlpha (inks.selectedRowBodyAlpha));
        g.fillRoundedRectangle (box, 10.0f);
        g.setColour (accentColour.withAlpha (inks.selectedRowOutlineAlpha));
        g.drawRoundedRectangle (box.reduced (0.5f), 10.0f, 1.05f);
    }
    else if (row % 2 == 0)
    {
        g.setColour (text.withAlpha (inks.rowStripeAlpha));
        g.fillRoundedRectangle (box, 10.0f);
    }

    // 30 pixels, or less when the row is narrow. For a row 30 wide the box is 16 and the result is
    // -8, which jmax raises to 0 in the next statement.
    const auto columnWidth = juce::jmin (box.getWidth() - 24.0f, 30.0f);
    const auto column =
        juce::Rectangle<float> (box.getX() + 12.0f, box.getY(), juce::jmax (0.0f, columnWidth), box.getHeight());
    const auto icon = juce::Rectangle<float> (18.0f, 18.0f).withCentre (column.getCentre());

    if (entry.isPluginBundle)
    {
        g.setColour (accentColour.withAlpha (inks.bundleIconAlpha));
        g.fillRoundedRectangle (icon, 5.0f);
        const auto plate = icon.reduced (4.5f);
        g.setColour (juce::Colour (0xFF080A0Fu));
        g.fillRoundedRectangle (plate.withHeight (juce::jmin (7.0f, plate.getHeight())), 2.0f);
        g.fillRect (juce::Rectangle<float> (2.0f, 6.0f).withCentre ({ icon.getCentreX(), icon.getCentreY() + 4.0f }));
    }
    else
    {
        // The cast selects the withAlpha overload that takes 0 to 255 instead of the one that
        // takes 0 to 1. The parent row gets the fainter ink.
        const auto folderInk = inks.ink.withAlpha ((juce::uint8) (entry.isParent ? 0x9E : 0xD1));
        g.setColour (folderInk);
        g.fillRoundedRectangle (icon.withTrimmedTop (4.0f), 3.0f);
        g.fillRoundedRectangle (icon.withTrimmedTop (1.0f).withWidth (icon.getWidth() * 0.58f).withHeight (7.0f), 2.0f);
    }

    auto textArea = box.withLeft (column.getRight() + 8.0f).withTrimmedRight (12.0f);
    // With rows of 42 the box is 34 high: the name takes 22 and leaves 12 for the detail line.
    const auto nameHeight = juce::jmin ((float) height - 8.0f, 22.0f);
    const auto nameFont = juce::Font (13.5f, entry.isPluginBundle ? juce::Font::bold : juce::Font::plain);
    g.setColour (text);
    g.setFont (fontWithCjkFallback (nameFont, entry.name));
    g.drawText (entry.name, textArea.removeFromTop (nameHeight), juce::Justification::centredLeft, true);

    const auto detail = entry.isParent         ? juce::String ("Parent folder")
                        : entry.isPluginBundle ? subtitle + " plugin bundle"
                                               : entry.file.getFullPathName();
    g.setColour (secondary);
    g.setFont (fontWithCjkFallback (juce::Font (10.5f), detail));
    g.drawText (detail, textArea, juce::Justification::topLeft, true);
}

void PluginChooserOverlay::selectedRowsChanged (int lastRowSelected)
{
    // The list reports mouse and keyboard changes here, with -1 when nothing is selected. The
    // repaint updates the footer path.
    selectedRow = lastRowSelected;
    repaint();
}

void PluginChooserOverlay::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { openRow (row); }

void PluginChooserOverlay::returnKeyPressed (int lastRowSelected)
{
    // Return in the list (which takes the key before the overlay) opens the row like a double click.
    openRow (lastRowSelected);
}

void PluginChooserOverlay::backgroundClicked (const juce::MouseEvent&)
{
    // A click beside the rows clears the selection, so the footer shows the folder again and Open
    // goes by the typed path.
    selectedRow = -1;
    list.deselectAllRows();
    repaint();
}

} // namespace veldranix::audio_doctor
