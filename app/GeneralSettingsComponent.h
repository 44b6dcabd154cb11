#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "style/ProgramFileChooser.h"

#include <functional>
#include <memory>
#include <vector>

/** The "General" page of the settings dialog: character, recording folder, rewind length and Audio Lab export
    mode. It stores nothing itself; each change is reported through its callback (the editor applies and stores
    it). Initial values are shown without reporting anything. */
class GeneralSettingsComponent : public juce::Component
{
public:
    /** characterId: 1 Pibo, 2 Tobik. rewindSeconds: shown when it is 30, 60, 120 or 300 (below 1 shows 60, any
        other value an empty box). exportMode: clamped to 1..3. */
    GeneralSettingsComponent (int characterId, const juce::File& folder, int rewindSeconds, int exportMode,
                              juce::LookAndFeel* lookAndFeel);
    ~GeneralSettingsComponent() override;

    std::function<void (int)> onCharacterChanged; ///< 1 Pibo, 2 Tobik
    std::function<void (const juce::File&)> onRecordingFolderChanged;
    std::function<void (int)> onRewindChanged;     ///< 30, 60, 120 or 300 seconds
    std::function<void (int)> onExportModeChanged; ///< 1, 2 or 3

    juce::Label titleLabel, subtitleLabel;
    juce::ComboBox characterBox;
    juce::Label folderLabel;
    juce::TextButton chooseButton { "Choose..." }, revealButton { "Reveal" };
    juce::ComboBox rewindBox, exportBox;
    juce::File currentFolder;

    struct RowLabel
    {
        juce::String text;
        juce::Rectangle<int> bounds;
    };
    std::vector<RowLabel> rowLabels;

    std::unique_ptr<ProgramFileChooser> folderChooser;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** "Choose...": the folder chooser, started at the current folder (else the desktop). */
    void chooseRecordingFolder();
    /** The chooser's result: an existing folder becomes the current one and is reported; anything else (a
        cancelled dialog included) changes nothing. */
    void onFolderChosen (const juce::File& result);

    /** Shows a folder in the file manager (platform::FileRevealer unless replaced). */
    std::function<void (const juce::File&)> revealFolder;

private:
    void layoutControlRow (juce::Rectangle<int>& area, const juce::String& caption, juce::Component& control);
    void layoutFolderRow (juce::Rectangle<int>& area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsComponent)
};

/** The recording-folder chooser: "Choose Recording Location", folders only, the program's file dialog over the
    owner; onChosen gets the folder, or juce::File() when it is cancelled. */
std::unique_ptr<ProgramFileChooser> launchRecordingFolderChooser (juce::Component& owner, const juce::File& startFolder,
                                                                  std::function<void (const juce::File&)> onChosen);
