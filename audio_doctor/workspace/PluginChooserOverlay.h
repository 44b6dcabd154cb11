#pragma once

#include "audio_doctor/workspace/state/PluginFolderListing.h"
#include "audio_doctor/workspace/PluginPickerButton.h"
#include "style/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace veldranix::audio_doctor
{

/** The in-window VST3 bundle browser of the Audio Doctor: it covers the workspace, dims it and
    shows a centred panel with a path field, shortcut buttons (VST3, Home, Up, Refresh), the current
    folder's plug-in bundles and sub-folders, and Cancel / Open. The workspace configures it for a
    plug-in slot, shows it and receives the chosen bundle through onChosen. Message thread only. */
class PluginChooserOverlay : public juce::Component, private juce::ListBoxModel
{
public:
    using PickerButton = PluginPickerButton;
    using Entry = PluginFolderEntry;

    PluginChooserOverlay();
    ~PluginChooserOverlay() override;

    std::function<void (const juce::File&)> onChosen;
    std::function<void()> onCancel;

    /** Title ("Plugin A"), subtitle (the format name, "VST3"), start folder, accent and the theme's palette. */
    void configure (const juce::String& title, const juce::String& subtitle, const juce::File& startFolder,
                    juce::Colour accent, const WorkspacePalette& palette);

    void setCurrentFolder (const juce::File& folder);
    void refreshListing();
    void openTypedPath();
    void openRow (int row);
    void chooseBundle (const juce::File& file);

    const juce::File& getCurrentFolder() const noexcept { return currentFolder; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getSelectedRow() const noexcept { return selectedRow; }
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }
    juce::TextEditor& getPathEditor() noexcept { return pathEditor; }
    juce::ListBox& getList() noexcept { return list; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void backgroundClicked (const juce::MouseEvent&) override;

    void setupButton (PickerButton& button, std::function<void()> action);

    // The parts of paint, over the veil: the panel (shadow, body, watermark, accent bar, outline), its header
    // (badge, caption, title), and the list's background with the footer's path.
    void paintPanel (juce::Graphics& g) const;
    void paintHeader (juce::Graphics& g) const;
    void paintListAndFooter (juce::Graphics& g) const;

    const WorkspacePalette* palette = &WorkspacePalette::dark(); // never null
    juce::Colour accentColour = ThemeColours::cyan;
    juce::String title, subtitle;
    juce::File currentFolder;
    juce::Rectangle<int> panelArea, listArea, footerArea;
    std::vector<Entry> entries;
    int selectedRow = -1;
    juce::Image badgeImage, watermarkImage;

    juce::TextEditor pathEditor;
    juce::ListBox list;
    PickerButton vst3Button { "VST3" }, homeButton { "Home" }, upButton { "Up" }, refreshButton { "Refresh" },
        goButton { "Go" }, cancelButton { "Cancel" }, openButton { "Open" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginChooserOverlay)
};

} // namespace veldranix::audio_doctor
