#include "audio_doctor/workspace/AudioDoctorContent.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "audio_doctor/workspace/SourceSlotMenus.h"
#include "audio_doctor/workspace/LightTheme.h"
#include "audio_doctor/workspace/state/WorkspaceChoices.h"
#include "platform/FileRevealer.h"
#include "platform/SpecialFolders.h"
#include "style/FontFallback.h"
#include "style/ThemeColours.h"
#include "style/ColourContrast.h"
#include "style/VeldranixLookAndFeel.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    const juce::Identifier lightThemePropertyId ("audioDoctorLightTheme");

    juce::Colour themeText (bool light)    { return juce::Colour (light ? 0xFF17202Du : 0xFFF3EEE4u); }
    juce::Colour toggleTextOff (bool light) { return juce::Colour (light ? 0xFF2E3744u : 0xCCEAF0F8u); }

    void addSourceChoiceItems (juce::ComboBox& box, const juce::String& nothingSelectedText)
    {
        box.addItem ("Auto", sourceChoiceAutoId);
        box.addItem ("Off", sourceChoiceOffId);
        box.addSeparator();
        for (int slot = 0; slot < numSourceSlots; ++slot)
            box.addItem (sourceSlotLabel (slot), sourceChoiceFirstSlotId + slot);
        box.setTextWhenNothingSelected (nothingSelectedText);
    }

    void styleToggle (juce::TextButton& button, bool shown, bool on, bool light)
    {
        const juce::Colour backgroundOn (light ? 0xFFE7ECF2u : 0x2EF3F7FBu);
        const juce::Colour backgroundOff (light ? 0xB2FFFFFFu : 0xE0121820u);
        const juce::Colour textOn (light ? 0xFF111827u : 0xFFFFFFFFu);

        button.setVisible (shown);
        button.setEnabled (shown);
        button.setToggleState (on, juce::dontSendNotification);
        button.setColour (juce::TextButton::buttonColourId, on ? backgroundOn : backgroundOff);
        button.setColour (juce::TextButton::buttonOnColourId, backgroundOn);
        button.setColour (juce::TextButton::textColourOffId, on ? textOn : toggleTextOff (light));
        button.setColour (juce::TextButton::textColourOnId, textOn);
    }
} // namespace

//==============================================================================
AudioDoctorContent::AudioDoctorContent (const juce::File& folder)
    : baseFolder (folder.isDirectory() ? folder : platform::SpecialFolders::documents())
{
    setOpaque (false);

    loadDryButton.onClick = [this] { showLoadDryMenu(); };
    generateButton.onClick = [this] { openGenerateWindow(); };
    editButton.onClick = [this] { showEditMenu(); };
    setupButton (loadDryButton, "loadDryButton");
    setupButton (generateButton, "generateButton");
    setupButton (editButton, "editButton");
    setupButton (busButton, "busButton");
    busButton.onClick = [this] { showBusRoutingWindow(); };
    renderer.onStatus = [this] (const juce::String& text) { setStatusText (text); };
    renderer.onStateChanged = [this]
    {
        updateButtonStates();
        refreshControls();
        repaint();
        workStateChanged();
    };
    // A render that finishes while an export reads the workspace is stored when the export has ended.
    renderer.shouldHoldCompletions = [this] { return exporting; };
    task.onStatus = [this] (const juce::String& text) { setStatusText (text); };
    task.onStateChanged = [this] { workStateChanged(); };
    workPollTimer.onTick = [this] { pollWork(); };
    renderSlotHandler = [this] (int slot) { renderPluginSlot (slot); };
    for (int slot = 0; slot < numPluginSlots; ++slot)
        renderButtons[(size_t) slot].onClick = [this, slot] { renderPluginSlot (slot); };
    for (size_t i = 0; i < 3; ++i)
    {
        pluginButtons[i].setButtonText ("Plugin " + pluginSlotLetter ((int) i));
        showButtons[i].setButtonText ("Show " + pluginSlotLetter ((int) i));
        renderButtons[i].setButtonText ("Render " + pluginSlotLetter ((int) i));
        setupButton (pluginButtons[i], "pluginButton" + pluginSlotLetter ((int) i));
        setupButton (showButtons[i], "showButton" + pluginSlotLetter ((int) i));
        setupButton (renderButtons[i], "renderButton" + pluginSlotLetter ((int) i));
    }
    setupButton (exportButton, "exportButton");
    setupButton (resetButton, "resetButton");
    setupButton (projectionButton, "projectionButton");
    setupButton (flipTimeButton, "flipTimeButton");

    // The insert tiles act in place of the Plugin, Show and Render buttons.
    for (size_t i = 0; i < 3; ++i)
    {
        pluginButtons[i].setVisible (false);
        showButtons[i].setVisible (false);
        renderButtons[i].setVisible (false);
    }

    for (size_t i = 0; i < 3; ++i)
    {
        insertSlots[i].setComponentID ("insertSlot" + pluginSlotLetter ((int) i));
        addAndMakeVisible (insertSlots[i]);
    }
    setupPluginSlots();

    // The item texts are the ones projects store (WorkspaceChoices).
    viewBox.addItemList (WorkspaceChoices::viewTexts(), 1);
    viewBox.setSelectedId (state.viewId, juce::dontSendNotification);
    viewBox.onChange = [this]
    {
        state.viewId = viewBox.getSelectedId();
        refreshControls();
        resized();
        repaint();
    };
    setupCombo (viewBox, "viewBox");

    themeBox.addItemList (WorkspaceChoices::themeTexts(), 1);
    themeBox.setSelectedId (state.themeId, juce::dontSendNotification);
    themeBox.onChange = [this]
    {
        state.themeId = themeBox.getSelectedId();
        applyTheme();
        refreshControls();
        repaint();
    };
    setupCombo (themeBox, "themeBox");

    bandBox.addItemList (WorkspaceChoices::bandTexts(), 1);
    bandBox.setSelectedId (state.bandId, juce::dontSendNotification);
    bandBox.onChange = [this]
    {
        state.bandId = bandBox.getSelectedId();
        refreshControls();
        repaint();
    };
    setupCombo (bandBox, "bandBox");

    const auto sourceChoiceChanged = [this]
    {
        for (size_t i = 0; i < 3; ++i)
            state.stemIds[i] = stemBoxes[i].getSelectedId();
        state.bounceId = bounceBox.getSelectedId();
        state.figureId = figureBox.getSelectedId();
        refreshControls();
        resized();
        repaint();
    };

    for (size_t i = 0; i < 3; ++i)
    {
        addSourceChoiceItems (stemBoxes[i], "Stem " + juce::String ((int) i + 1));
        stemBoxes[i].setSelectedId (state.stemIds[i], juce::dontSendNotification);
        stemBoxes[i].onChange = sourceChoiceChanged;
        setupCombo (stemBoxes[i], "stemBox" + juce::String ((int) i + 1));
    }
    addSourceChoiceItems (bounceBox, "Bounce");
    bounceBox.setSelectedId (state.bounceId, juce::dontSendNotification);
    bounceBox.onChange = sourceChoiceChanged;
    setupCombo (bounceBox, "bounceBox");

    figureBox.addItemList (WorkspaceChoices::figureTexts(), 1);
    figureBox.setSelectedId (state.figureId, juce::dontSendNotification);
    figureBox.onChange = sourceChoiceChanged;
    setupCombo (figureBox, "figureBox");

    for (size_t i = 0; i < 3; ++i)
        setupCaption (stemLabels[i], "Stem " + juce::String ((int) i + 1), "stemLabel" + juce::String ((int) i + 1));
    setupCaption (bounceLabel, "Bounce", "bounceLabel");
    setupCaption (figureLabel, "Figure", "figureLabel");
    setupCaption (angleLabel, "Angle", "angleLabel");

    statusLabel.setComponentID ("statusLabel");
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // Export names and project warnings are long: they are set narrower rather than cut.
    statusLabel.setMinimumHorizontalScale (0.55f);
    // This platform hosts VST3 plug-ins only.
    statusLabel.setText ("Load Dry audio, generate a signal, or choose a VST3 plugin.", juce::dontSendNotification);
    addAndMakeVisible (statusLabel);

    pluginsLabel.setComponentID ("pluginsLabel");
    // The status row is text only: a press on it reaches the workspace, which drags the window from there.
    statusLabel.setInterceptsMouseClicks (false, false);
    pluginsLabel.setInterceptsMouseClicks (false, false);
    pluginsLabel.setJustificationType (juce::Justification::centredRight);
    pluginsLabel.setText ("Plugins: none", juce::dontSendNotification);
    addAndMakeVisible (pluginsLabel);

    workProgress.setComponentID ("workProgress");
    workProgress.setPercentageDisplay (true);
    workProgress.setLookAndFeel (&popupLookAndFeel);
    addChildComponent (workProgress);
    setupButton (cancelWorkButton, "cancelWorkButton");
    cancelWorkButton.onClick = [this] { cancelWork(); };
    cancelWorkButton.setVisible (false);

    angleBox.addItemList (WorkspaceChoices::angleTexts(), 1);
    angleBox.setSelectedId ((int) state.terrainCamera + 1, juce::dontSendNotification);
    angleBox.onChange = [this]
    {
        switch (angleBox.getSelectedId())
        {
            case 1:  state.terrainCamera = frontHigh; break;
            case 2:  state.terrainCamera = frontLow; break;
            case 4:  state.terrainCamera = sideLow; break;
            case 5:  state.terrainCamera = sideHigh; break;
            default: state.terrainCamera = diagonal; break;
        }
        AnalysisViewInteraction::applyCameraPreset (state);
        refreshControls();
        repaint();
    };
    setupCombo (angleBox, "angleBox");

    projectionButton.setLookAndFeel (&popupLookAndFeel);
    flipTimeButton.setLookAndFeel (&popupLookAndFeel);
    projectionButton.onClick = [this]
    {
        state.terrainProjectionEnabled = ! state.terrainProjectionEnabled;
        refreshControls();
        resized();
        repaint();
    };
    flipTimeButton.onClick = [this]
    {
        state.terrainTimeReversed = ! state.terrainTimeReversed;
        refreshControls();
        repaint();
    };

    timeLabel.setComponentID ("timeLabel");
    timeLabel.setJustificationType (juce::Justification::centredLeft);
    timeLabel.setText ("Time 0.00 s", juce::dontSendNotification);
    // "Time   0.00 s" fits the 84 px the Spatial Image view gives the label.
    timeLabel.setFont (juce::Font (12.0f));
    timeLabel.setBorderSize ({ 1, 0, 1, 0 });
    setUseEnglishMonoFont (timeLabel);
    addAndMakeVisible (timeLabel);

    timeSlider.setComponentID ("timeSlider");
    timeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    timeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    timeSlider.setRange (0.0, 1.0, 0.001);
    timeSlider.setValue (0.0, juce::dontSendNotification);
    timeSlider.onValueChange = [this] { onTimeSliderMoved(); };
    addAndMakeVisible (timeSlider);

    pyramidButton.setComponentID ("pyramidButton");
    pyramidButton.onClick = [this] (bool reverse) { startPlayback (reverse); };
    addAndMakeVisible (pyramidButton);

    dragHandle.setComponentID ("dragHandle");
    dragHandle.onDragStart = [this] (const juce::MouseEvent& e) { beginWindowDrag (e); };
    dragHandle.onDrag = [this] (const juce::MouseEvent& e)
    {
        if (auto* top = getTopLevelComponent())
            windowDragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
    };
    addAndMakeVisible (dragHandle);

    resetButton.onClick = [this] { reset(); };
    exportButton.onClick = [this] { showExportMenu(); };
    revealFile = [] (const juce::File& target) { platform::FileRevealer::reveal (target); };

    setWantsKeyboardFocus (true);
    lastImportFolder = platform::SpecialFolders::music();
    lastPluginFolder = platform::SpecialFolders::defaultVst3Folder();

    updateButtonStates();
    applyTheme();
    refreshControls();
    setSize (defaultWidth, defaultHeight);
}

AudioDoctorContent::~AudioDoctorContent()
{
    // Running work is cancelled first (bounded), and no late result reaches this workspace.
    workPollTimer.stopTimer();
    task.shutDown();
    renderer.shutDown();

    busRoutingWindow.reset();

    stopPlayback();
    for (auto* box : { &angleBox, &figureBox, &bounceBox, &stemBoxes[2], &stemBoxes[1], &stemBoxes[0], &bandBox,
                       &themeBox, &viewBox })
        box->setLookAndFeel (nullptr);
    flipTimeButton.setLookAndFeel (nullptr);
    projectionButton.setLookAndFeel (nullptr);
    workProgress.setLookAndFeel (nullptr);

    // Editors go before the instances they show, and no dialog outlives the workspace.
    closePluginEditorWindows();
    loadConfirmWindow.reset();
    state.beforePluginInstanceReleased = nullptr;
    editWindow.reset();
    generateWindow.reset();
    importChooser.reset();

}

void AudioDoctorContent::setupButton (juce::TextButton& button, const juce::String& id)
{
    button.setComponentID (id);
    setUseEnglishMonoFont (button);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFF3EEE4u));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF080A0Fu));
    addAndMakeVisible (button);
}

void AudioDoctorContent::setupCombo (juce::ComboBox& box, const juce::String& id)
{
    box.setComponentID (id);
    setUseEnglishMonoFont (box);
    box.setLookAndFeel (&popupLookAndFeel);
    addAndMakeVisible (box);
}

void AudioDoctorContent::setupCaption (juce::Label& label, const juce::String& text, const juce::String& id)
{
    label.setComponentID (id);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    setUseEnglishMonoFont (label);
    addAndMakeVisible (label);
}

//==============================================================================
void AudioDoctorContent::applyTheme()
{
    lightThemeActive = state.isLightTheme();
    storeThemeProperty();
    const bool light = lightThemeActive;

    for (auto* button : { &loadDryButton, &generateButton, &editButton, &busButton, &exportButton, &resetButton,
                          &pluginButtons[0], &showButtons[0], &renderButtons[0], &pluginButtons[1], &showButtons[1],
                          &renderButtons[1], &pluginButtons[2], &showButtons[2], &renderButtons[2], &cancelWorkButton })
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (light ? 0xFF17202Du : 0xFFF3EEE4u));
        button->setColour (juce::TextButton::textColourOnId, light ? juce::Colours::white : juce::Colour (0xFF080A0Fu));
    }

    const auto text = themeText (light);
    for (auto* box : { &viewBox, &themeBox, &bandBox, &stemBoxes[0], &stemBoxes[1], &stemBoxes[2], &bounceBox,
                       &figureBox, &angleBox })
        AudioDoctorPopupLookAndFeel::setComboBoxColours (*box, light);

    statusLabel.setColour (juce::Label::textColourId, text.withAlpha (light ? 0.86f : 0.88f));
    pluginsLabel.setColour (juce::Label::textColourId, juce::Colour (light ? 0xFF4B5565u : 0xADF3EEE4u));

    // The bar's fill stands out from its track in both themes (the percentage takes the contrasting colour).
    workProgress.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (light ? 0xFFDDE3EBu : 0xFF1A212Bu));
    workProgress.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (light ? 0xFF2F6FDBu : 0xFF3F8FEAu));

    refreshInsertSlots();
    updateButtonStates();   // a disabled button's dimming depends on the theme
}

void AudioDoctorContent::storeThemeProperty()
{
    auto* top = getTopLevelComponent();
    if (top == nullptr)
        return;

    const auto& stored = top->getProperties()[lightThemePropertyId];
    const bool storedLight = stored.isVoid() ? ! lightThemeActive : (bool) stored;
    if (storedLight != lightThemeActive)
    {
        top->getProperties().set (lightThemePropertyId, lightThemeActive);
        top->repaint();
    }
}

void AudioDoctorContent::refreshControls()
{
    const bool light = state.isLightTheme();
    const bool terrainOn = state.isTerrainView();
    const bool timeFigure = state.isSpatialImageView() || state.isLayerFitTimeFigure();
    const bool layerFit = state.isLayerFitView();
    const bool showAngle = terrainOn || timeFigure || layerFit;
    const auto view = state.getView();

    styleToggle (projectionButton, view == AnalysisView::spectrogram || view == AnalysisView::reverbSpace,
                 state.terrainProjectionEnabled, light);
    styleToggle (flipTimeButton, terrainOn || layerFit, state.terrainTimeReversed, light);

    updateTimeLabel (true);
    for (auto* control : std::initializer_list<juce::Component*> { &timeLabel, &timeSlider, &pyramidButton })
    {
        control->setVisible (timeFigure);
        control->setEnabled (timeFigure);
    }
    if (! timeFigure)
        stopPlayback();

    const auto inkOff = juce::Colour (light ? 0xFF2E3744u : 0xFFEAF0F8u);
    timeLabel.setColour (juce::Label::textColourId, inkOff.withAlpha (light ? 0.92f : 0.86f));
    timeSlider.setColour (juce::Slider::thumbColourId, ThemeColours::green);
    timeSlider.setColour (juce::Slider::trackColourId, ThemeColours::green.withAlpha (light ? 0.62f : 0.42f));
    timeSlider.setColour (juce::Slider::backgroundColourId, inkOff.withAlpha (light ? 0.16f : 0.12f));
    pyramidButton.setColours (ThemeColours::green, inkOff.withAlpha (light ? 0.92f : 0.86f), light);

    for (auto* component : std::initializer_list<juce::Component*> { &stemBoxes[0], &stemBoxes[1], &stemBoxes[2],
                                                                      &bounceBox, &figureBox, &stemLabels[0],
                                                                      &stemLabels[1], &stemLabels[2], &bounceLabel,
                                                                      &figureLabel })
    {
        component->setVisible (layerFit);
        component->setEnabled (layerFit);
    }
    for (auto* caption : { &stemLabels[0], &stemLabels[1], &stemLabels[2], &bounceLabel, &figureLabel, &angleLabel })
        caption->setColour (juce::Label::textColourId, inkOff.withAlpha (light ? 0.94f : 0.86f));

    angleBox.setVisible (showAngle);
    angleBox.setEnabled (showAngle);
    angleLabel.setVisible (showAngle);
    angleLabel.setEnabled (showAngle);
    if (angleBox.getSelectedId() != (int) state.terrainCamera + 1)
        angleBox.setSelectedId ((int) state.terrainCamera + 1, juce::dontSendNotification);

    dragHandle.toFront (false);
    syncBusRoutingWindow();
}

void AudioDoctorContent::updateButtonStates()
{
    const auto rules = state.computeButtonStates();

    // A button without an action stays disabled whatever the rule says; a disabled button is dimmed, but its
    // text keeps a 3:1 contrast with the panel so that it can still be read.
    const juce::Colour panel (state.isLightTheme() ? 0xFFF1F3F6u : 0xFF07080Bu);
    const auto set = [panel, exporting = exporting] (juce::Button& button, bool allowed)
    {
        const bool enabled = allowed && button.onClick != nullptr && ! exporting;
        button.setEnabled (enabled);
        button.setAlpha (enabled ? 1.0f
                                 : veldranix::lowestReadableAlpha (button.findColour (juce::TextButton::textColourOffId),
                                                                   panel, 3.2f, 0.42f));
    };

    set (loadDryButton, rules.loadDry);
    set (generateButton, rules.generate);
    set (editButton, rules.edit);
    set (busButton, rules.bus);
    set (exportButton, rules.exportBundle);
    set (resetButton, rules.reset);
    for (size_t i = 0; i < 3; ++i)
    {
        set (pluginButtons[i], rules.plugin[i]);
        set (showButtons[i], rules.show[i]);
        set (renderButtons[i], rules.render[i]);
    }

    refreshInsertSlots();
}

void AudioDoctorContent::refreshInsertSlots()
{
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& plugin = state.hostedPlugins[i];
        insertSlots[i].setSlotState (plugin.loaded ? plugin.getDisplayName() : juce::String(), plugin.loaded,
                                     state.isLightTheme());
    }
}

void AudioDoctorContent::updatePluginsLabel()
{
    pluginsLabel.setText (state.pluginsLine(), juce::dontSendNotification);
    refreshInsertSlots();
}

//==============================================================================
void AudioDoctorContent::sourcesChanged (const juce::String& status)
{
    setStatusText (status);
    updateButtonStates();
    refreshControls();
    repaint();
}

void AudioDoctorContent::showMenuUnder (juce::PopupMenu menu, juce::Component& target, void (AudioDoctorContent::*onChoice) (int))
{
    menu.setLookAndFeel (&popupLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), onChoice] (int result)
                        {
                            if (safeThis != nullptr)
                                (safeThis.getComponent()->*onChoice) (result);
                        });
}

void AudioDoctorContent::showLoadDryMenu()
{
    showMenuUnder (SourceSlotMenus::loadDryMenu(), loadDryButton, &AudioDoctorContent::handleLoadDryMenuChoice);
}

void AudioDoctorContent::handleLoadDryMenuChoice (int itemId)
{
    const auto slot = SourceSlotActions::drySlotOfMenuChoice (itemId, SourceSlotActions::loadDryMenuFirstId);
    if (slot >= 0)
        importIntoSlot ((SourceSlot) slot);
}

void AudioDoctorContent::importIntoSlot (SourceSlot slot)
{
    const auto target = SourceSlotActions::drySlotOrA (slot);
    auto onChosen = [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), target] (const juce::File& file)
    {
        if (safeThis != nullptr)
            safeThis->loadFileIntoSlot (file, target);
    };

    const auto title = SourceSlotActions::importDialogTitle (target);
    const auto wildcards = SourceSlotActions::importWildcards();
    if (importChooserLauncher != nullptr)
    {
        importChooserLauncher (title, lastImportFolder, wildcards, std::move (onChosen));
        return;
    }

    // The previous dialog goes with its pending callback: only the newest one answers.
    importChooser = std::make_unique<juce::FileChooser> (title, lastImportFolder, wildcards, true);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [onChosen] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
}

bool AudioDoctorContent::loadFileIntoSlot (const juce::File& file, SourceSlot slot, std::function<void (bool)> onDone)
{
    if (file == juce::File())
        return false;

    lastImportFolder = file.getParentDirectory();
    const auto target = SourceSlotActions::drySlotOrA (slot);

    if (task.isRunning())
    {
        setStatusText (task.getDescription() + " is still running: wait for it or cancel it before loading "
                       + file.getFileName() + ".");
        return false;
    }

    // Reading, decoding and analysing run on the worker, which owns the file name and the new asset;
    // the slot changes only on the message thread, once the asset is complete.
    const auto description = "Loading " + file.getFileName() + " into " + SourceSlotActions::slotLabel (target);
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const bool started = task.start (description, [file, target, safeThis, onDone] (TaskProgress& progress) -> WorkspaceTask::Finish
    {
        auto asset = std::make_shared<Asset>();
        juce::String error;
        const bool loaded = loadAudioFileAsset (file, *asset, error, ProgressSpan (&progress));
        const bool cancelled = progress.isCancelled();
        return [safeThis, target, asset, loaded, cancelled, error, onDone]
        {
            if (safeThis != nullptr)
                safeThis->finishLoad (target, asset, loaded && ! cancelled, cancelled, error, onDone);
        };
    });

    if (started)
        setStatusText (description + " ...");
    return started;
}

void AudioDoctorContent::finishLoad (SourceSlot target, std::shared_ptr<Asset> asset, bool loaded, bool cancelled,
                                     const juce::String& error, const std::function<void (bool)>& onDone)
{
    if (! loaded)
    {
        setStatusText (cancelled ? "Loading cancelled. " + SourceSlotActions::slotLabel (target) + " is unchanged." : error);
    }
    else
    {
        const auto outcome = SourceSlotActions::placeLoadedAsset (state, std::move (*asset), target);
        closeEditWindowOf (target);
        sourcesChanged (outcome.status);
    }

    if (onDone != nullptr)
        onDone (loaded);
}

//==============================================================================
void AudioDoctorContent::cancelWork()
{
    if (task.isRunning())
    {
        task.cancel();
        setStatusText ("Cancelling: " + task.getDescription() + " ...");
    }
    else if (renderer.isBusy())
    {
        renderer.cancelRender();
        setStatusText ("Cancelling the render of Plugin " + pluginSlotLetter (renderer.getRenderingSlot())
                       + " ...");
    }
}

bool AudioDoctorContent::refuseWhileExporting()
{
    if (! exporting)
        return false;
    setStatusText ("The export is still writing: wait until it has finished, or cancel it.");
    return true;
}

void AudioDoctorContent::pollWork()
{
    const bool working = isWorking();
    const auto progress = task.isRunning() ? task.getProgress() : renderer.getProgress();
    if (working && std::abs ((double) progress - shownProgress) >= 0.001)
        shownProgress = (double) progress;
}

void AudioDoctorContent::workStateChanged()
{
    const bool working = isWorking();
    if (! working)
    {
        workPollTimer.stopTimer();
        shownProgress = 0.0;
    }
    else if (! workPollTimer.isTimerRunning())
    {
        workPollTimer.startTimer (50);
    }

    workProgress.setVisible (working);
    cancelWorkButton.setVisible (working);
    pluginsLabel.setVisible (! working);
    layoutWorkControls();

    // An export reads the workspace where it is: nothing may change it until the export has ended.
    for (auto* child : getChildren())
        if (child != &workProgress && child != &cancelWorkButton && child != &statusLabel && child != &pluginsLabel)
            child->setEnabled (! exporting);

    if (! exporting)
    {
        updateButtonStates();
        refreshControls();
    }
}

void AudioDoctorContent::layoutWorkControls()
{
    auto row = layout.pluginsLabel;
    cancelWorkButton.setBounds (row.removeFromRight (juce::jmin (84, row.getWidth() / 3)).reduced (4, 3));
    workProgress.setBounds (row.reduced (8, 5));
}

void AudioDoctorContent::openGenerateWindow()
{
    if (generateWindow != nullptr)
    {
        generateWindow->toFront (true);
        return;
    }

    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    auto dialog = std::make_unique<GenerateSignalComponent> (
        state.isLightTheme(),
        [safeThis] (SourceSlot slot, const GeneratedSignalSpec& spec)
        {
            if (safeThis != nullptr)
                safeThis->generateIntoSlot (slot, spec);
        },
        nullptr);
    auto* dialogPointer = dialog.get();
    generateWindow = std::make_unique<GenerateSignalWindow> (std::move (dialog));

    // Posted closes name the window they were made for: a late one finds its window gone (or
    // another window in its place) and leaves the newer one alone.
    const juce::Component::SafePointer<GenerateSignalWindow> safeWindow (generateWindow.get());
    const auto close = [safeThis, safeWindow]
    {
        if (safeThis != nullptr && safeWindow != nullptr && safeThis->generateWindow.get() == safeWindow.getComponent())
            safeThis->generateWindow.reset();
    };
    dialogPointer->onClose = close;
    generateWindow->onClose = close;
}

void AudioDoctorContent::generateIntoSlot (SourceSlot slot, const GeneratedSignalSpec& spec)
{
    if (refuseWhileExporting())
        return;
    closeEditWindowOf (SourceSlotActions::drySlotOrA (slot));
    sourcesChanged (SourceSlotActions::generateIntoSlot (state, slot, spec).status);
}

void AudioDoctorContent::showEditMenu()
{
    showMenuUnder (SourceSlotMenus::editMenu (state), editButton, &AudioDoctorContent::handleEditMenuChoice);
}

void AudioDoctorContent::handleEditMenuChoice (int itemId)
{
    const auto slot = SourceSlotActions::drySlotOfMenuChoice (itemId, SourceSlotActions::editMenuFirstId);
    if (slot >= 0)
        openEditWindow ((SourceSlot) slot);
}

void AudioDoctorContent::openEditWindow (SourceSlot slot)
{
    const auto* source = state.getSource (slot);
    if (source == nullptr)
        return;

    editWindow.reset();
    editWindow = std::make_unique<AudioEditWindow> (SourceSlotActions::slotLabel (slot) + " Editor",
                                                    std::make_unique<AudioEditComponent> (slot, *source, nullptr));

    // Every callback names the window it was made for and does nothing once that window (or the
    // workspace) is gone, so a late close never takes a newer window with it. The window is never
    // deleted inside its own Send click: the close after a sent edit is posted.
    const juce::Component::SafePointer<AudioDoctorContent> safeThis (this);
    const juce::Component::SafePointer<AudioEditWindow> safeWindow (editWindow.get());
    const auto isCurrent = [safeThis, safeWindow]
    {
        return safeThis != nullptr && safeWindow != nullptr && safeThis->editWindow.get() == safeWindow.getComponent();
    };
    const auto close = [safeThis, isCurrent]
    {
        if (isCurrent())
            safeThis->editWindow.reset();
    };

    editWindow->onClose = close;
    editWindow->getEditor()->onSend = [safeThis, isCurrent, close] (int slotIndex, const juce::var& edit)
    {
        if (isCurrent() && safeThis->applyEditToSlot ((SourceSlot) slotIndex, edit))
            juce::MessageManager::callAsync (close);
    };
}

void AudioDoctorContent::closeEditWindowOf (SourceSlot slot)
{
    if (editWindow != nullptr && editWindow->getEditor() != nullptr && editWindow->getEditor()->slotIndex == (int) slot)
        editWindow.reset();
}

bool AudioDoctorContent::applyEditToSlot (SourceSlot slot, const juce::var& edit)
{
    if (refuseWhileExporting())
        return false;
    const auto outcome = SourceSlotActions::applyEdit (state, slot, edit, baseFolder);
    if (outcome.status.isEmpty())
        return false;
    if (! outcome.changed)
    {
        setStatusText (outcome.status);
        return false;
    }

    sourcesChanged (outcome.status);
    return true;
}

void AudioDoctorContent::resetDisplaySlots (SourceSlot preferredDry)
{
    SourceSlotActions::resetDisplaySlots (state, preferredDry);
}

void AudioDoctorContent::onTimeSliderMoved()
{
    state.spatialTimePositionSeconds = (float) timeSlider.getValue();
    updateTimeLabel (false, true);
    requestFigureRepaint (! playback.isPlaying());
}

void AudioDoctorContent::updateTimeLabel (bool syncSlider, bool force)
{
    const auto timeline = state.getTimelineLengthSeconds();
    state.spatialTimePositionSeconds = (float) juce::jlimit (0.0, timeline, (double) state.spatialTimePositionSeconds);
    const auto seconds = (double) state.spatialTimePositionSeconds;

    if (syncSlider)
    {
        timeSlider.setRange (0.0, timeline, 0.001);
        if (std::abs (timeSlider.getValue() - seconds) > 0.0005)
            timeSlider.setValue (seconds, juce::dontSendNotification);
    }

    if (playback.takeTimeLabelUpdate (seconds, force))
        timeLabel.setText (PlaybackClock::timeLabelText (seconds), juce::dontSendNotification);
}

void AudioDoctorContent::requestFigureRepaint (bool force)
{
    if (! playback.takeFigureRepaint (force))
        return;

    const auto area = getFigureRepaintArea();
    if (area.isEmpty())
        repaint();
    else
        repaint (area);
}

juce::Rectangle<int> AudioDoctorContent::getFigureRepaintArea() const
{
    if (layout.analysisPanel.isEmpty())
        return {};
    return layout.analysisArea.expanded (2);
}

void AudioDoctorContent::startPlayback (bool reverse)
{
    if (! state.isPlayableView())
        return;

    const auto timeline = state.getTimelineLengthSeconds();
    state.spatialTimePositionSeconds = (float) playback.start (state.spatialTimePositionSeconds, timeline, reverse);
    grabKeyboardFocus();
    pyramidButton.setPlaying (true, reverse);
    updateTimeLabel (true, true);
    refreshControls();
    startTimer (16);
    requestFigureRepaint (true);
}

void AudioDoctorContent::stopPlayback()
{
    pyramidButton.setPlaying (false, playback.isReverse());
    playback.stop();
    stopTimer();
}

void AudioDoctorContent::timerCallback()
{
    if (! playback.isPlaying())
        return;

    if (! state.isPlayableView())
    {
        stopPlayback();
        return;
    }

    const auto step = playback.tick (state.spatialTimePositionSeconds, state.getTimelineLengthSeconds());
    state.spatialTimePositionSeconds = (float) step.position;
    updateTimeLabel (true, step.reachedEnd);
    requestFigureRepaint (step.reachedEnd);
    if (step.reachedEnd)
        stopPlayback();
}

//==============================================================================
juce::Rectangle<float> AudioDoctorContent::getChartPlotArea() const
{
    const auto area = layout.analysisArea.toFloat();
    if (state.drawsFigureInAnalysisArea() || ! state.anySourceLoaded())
        return area;
    return AnalysisAreaLayout::compute (area, state.getView()).plot;
}

void AudioDoctorContent::beginWindowDrag (const juce::MouseEvent& e)
{
    if (auto* top = getTopLevelComponent())
    {
        windowDragActive = true;
        windowDragger.startDraggingComponent (top, e.getEventRelativeTo (top));
    }
}

void AudioDoctorContent::mouseDown (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    grabKeyboardFocus();
    interaction.release();
    windowDragActive = false;

    const auto position = e.position;
    const bool inPanel = layout.analysisPanel.toFloat().contains (position);
    const auto workHeight = (float) getHeight() - 28.0f;
    const juce::Rectangle<float> topBand (14.0f, 14.0f, (float) getWidth() - 28.0f, juce::jmin (juce::jmax (0.0f, workHeight), 112.0f));

    if (! e.mods.isShiftDown() && ! e.mods.isCtrlDown() && ! e.mods.isAltDown() && ! e.mods.isRightButtonDown()
        && ! inPanel && topBand.contains (position))
    {
        beginWindowDrag (e);
        return;
    }

    if (inPanel)
        interaction.press (position);
}

void AudioDoctorContent::mouseDrag (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    if (windowDragActive)
    {
        if (auto* top = getTopLevelComponent())
            windowDragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
        return;
    }

    switch (interaction.drag (e.position))
    {
        case AnalysisViewInteraction::DragResult::rotated:
            repaint (getFigureRepaintArea());
            break;
        case AnalysisViewInteraction::DragResult::cameraChanged:
            refreshControls();
            repaint();
            break;
        case AnalysisViewInteraction::DragResult::none:
        default:
            break;
    }
}

void AudioDoctorContent::mouseUp (const juce::MouseEvent&)
{
    interaction.release();
    windowDragActive = false;
}

void AudioDoctorContent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    if (! layout.analysisPanel.toFloat().contains (e.position))
        return;

    interaction.doubleClick();
    repaint();
}

void AudioDoctorContent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (exporting)
        return;
    const auto view = state.getView();
    const auto inputs = AnalysisChartInputs::fromState (state, viewZoom, lightThemeActive);
    const auto anchor = AnalysisCharts (inputs).zoomAnchor (view, getChartPlotArea(), e.position);
    const auto extent = view == AnalysisView::reverbSpace ? AnalysisCharts::getReverbTimeExtent (inputs.assets)
                                                          : AnalysisCharts::getEnvelopeTimeExtent (inputs.assets);

    if (interaction.wheel (wheel.deltaX, wheel.deltaY, e.mods.isShiftDown(), anchor, extent))
        repaint();
}

bool AudioDoctorContent::keyPressed (const juce::KeyPress& key)
{
    if (exporting)
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey || key.getTextCharacter() == ' ')
    {
        if (playback.isPlaying())
            stopPlayback();
        else if (state.isPlayableView())
            startPlayback (playback.isReverse());
        else
            return false;
        return true;
    }

    const auto character = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    if (interaction.zoomKey (character))
    {
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
void AudioDoctorContent::routeAllPluginsFrom (int drySlot)
{
    if (refuseWhileExporting())
        return;
    state.routing.routeAllFrom (drySlot);
    syncBusRoutingWindow();
}

void AudioDoctorContent::setRoutingMode (bool mix)
{
    if (refuseWhileExporting())
        return;
    state.setRoutingMode (mix);
    syncBusRoutingWindow();
}

void AudioDoctorContent::showBusRoutingWindow()
{
    busRoutingWindow.reset();

    auto component = std::make_unique<BusRoutingComponent> (state.displaySlots, state.routing, state.isLightTheme(),
                                                            &popupLookAndFeel);
    component->onModeChanged = [this] (bool mix) { busRoutingModeChanged (mix); };
    component->onRouteChanged = [this] (PluginSlot p, int d, bool r) { busRouteChanged (p, d, r); };
    component->onDisplaySlotChanged = [this] (int i, SourceSlot s) { busDisplaySlotChanged (i, s); };

    busRoutingWindow = std::make_unique<BusRoutingWindow> (std::move (component));

    // The close button deletes the window later, outside its own callback, and only the window
    // it belongs to: a dialog opened again meanwhile stays.
    auto* window = busRoutingWindow.get();
    busRoutingWindow->onCloseRequested = [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this), window]
    {
        juce::MessageManager::callAsync ([safeThis, window]
        {
            if (safeThis != nullptr && safeThis->busRoutingWindow.get() == window)
                safeThis->busRoutingWindow.reset();
        });
    };
}

void AudioDoctorContent::syncBusRoutingWindow()
{
    if (busRoutingWindow != nullptr)
        busRoutingWindow->getRoutingComponent().showState (state.displaySlots, state.routing, state.isLightTheme());
}

void AudioDoctorContent::busRoutingModeChanged (bool mix)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow();   // the dialog shows the routing that stays
        return;
    }
    state.setRoutingMode (mix);
    setStatusText (mix ? "Bus routing mode: Mix. Multiple DRY sources are summed before rendering."
                       : "Bus routing mode: Controlled. Each WET renders one DRY source.");
    routingChanged();
}

void AudioDoctorContent::busRouteChanged (PluginSlot pluginSlot, int dryColumn, bool routed)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow();   // the dialog shows the routing that stays
        return;
    }
    const auto row = RenderRouting::rowOf ((int) pluginSlot);
    state.applyRouteChange (row, dryColumn, routed);
    setStatusText ("Render " + pluginSlotLetter (row) + " route -> " + state.routing.getRouteLabel (row));
    routingChanged();
}

void AudioDoctorContent::busDisplaySlotChanged (int position, SourceSlot slot)
{
    if (refuseWhileExporting())
    {
        syncBusRoutingWindow();   // the dialog shows the routing that stays
        return;
    }
    if (position < 0 || position > 2)
        return;

    state.displaySlots[(size_t) position] = slot;
    setStatusText ("Display " + juce::String (position + 1) + " -> " + sourceSlotLabel (slot));
    routingChanged();
}

void AudioDoctorContent::routingChanged()
{
    updateButtonStates();
    refreshControls();
    repaint();
}

//==============================================================================
void AudioDoctorContent::resized()
{
    layout = AudioDoctorLayout::compute (getWidth(), getHeight(), state);

    loadDryButton.setBounds (layout.loadDryButton);
    generateButton.setBounds (layout.generateButton);
    for (size_t i = 0; i < 3; ++i)
    {
        insertSlots[i].setBounds (layout.insertSlots[i]);
        pluginButtons[i].setBounds ({});
        showButtons[i].setBounds ({});
        renderButtons[i].setBounds ({});
    }

    editButton.setBounds (layout.editButton);
    busButton.setBounds (layout.busButton);
    exportButton.setBounds (layout.exportButton);
    resetButton.setBounds (layout.resetButton);
    viewBox.setBounds (layout.viewBox);
    themeBox.setBounds (layout.themeBox);
    bandBox.setBounds (layout.bandBox);
    angleLabel.setBounds (layout.angleLabel);
    angleBox.setBounds (layout.angleBox);

    projectionButton.setBounds (layout.projectionButton);
    flipTimeButton.setBounds (layout.flipTimeButton);
    timeLabel.setBounds (layout.timeLabel);
    timeSlider.setBounds (layout.timeSlider);
    for (size_t i = 0; i < 3; ++i)
    {
        stemLabels[i].setBounds (layout.stemLabels[i]);
        stemBoxes[i].setBounds (layout.stemBoxes[i]);
    }
    bounceLabel.setBounds (layout.bounceLabel);
    bounceBox.setBounds (layout.bounceBox);
    figureLabel.setBounds (layout.figureLabel);
    figureBox.setBounds (layout.figureBox);

    statusLabel.setBounds (layout.statusLabel);
    pluginsLabel.setBounds (layout.pluginsLabel);
    layoutWorkControls();

    pyramidButton.setBounds (layout.pyramidButton);

    dragHandle.setBounds (layout.dragHandle);
    dragHandle.toFront (false);

    if (pluginChooser != nullptr)
    {
        pluginChooser->setBounds (getLocalBounds());
        if (pluginChooser->isVisible())
            pluginChooser->toFront (false);
    }
}

void AudioDoctorContent::paint (juce::Graphics& g)
{
    lightThemeActive = state.isLightTheme();
    storeThemeProperty();
    const bool light = lightThemeActive;

    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (juce::Colours::transparentBlack);
    g.setColour (juce::Colour (light ? 0xFFF1F3F6u : 0xFF07080Bu));
    g.fillRoundedRectangle (bounds.reduced (0.5f), 24.0f);

    drawCornerArcs (g, { 5.5f, 5.5f, (float) getWidth() - 11.0f, (float) getHeight() - 11.0f }, light);

    g.setColour (juce::Colour (light ? 0x1F1B2430u : 0x1AE7EEF7u));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 24.0f, 1.1f);

    if (g.clipRegionIntersects (layout.topPanel))
        drawWorkspacePanel (g, layout.topPanel.toFloat(), 0.24f);
    if (g.clipRegionIntersects (layout.statusPanel))
        drawWorkspacePanel (g, layout.statusPanel.toFloat(), 0.18f);
    if (! layout.analysisPanel.isEmpty() && g.clipRegionIntersects (layout.analysisPanel))
        drawWorkspacePanel (g, layout.analysisPanel.toFloat(), 0.30f);

    if (! layout.analysisArea.isEmpty() && g.clipRegionIntersects (layout.analysisArea))
        paintAnalysisArea (g, layout.analysisArea.toFloat());
}

void AudioDoctorContent::drawWorkspacePanel (juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    const bool light = lightThemeActive;

    g.setColour (light ? juce::Colour (0x299AA5B4u) : juce::Colours::black.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 18.0f);

    const auto bodyAlpha = (juce::uint8) juce::roundToInt (255.0f * juce::jlimit (0.0f, 1.0f, alpha));
    g.setColour (light ? juce::Colours::white.withAlpha ((juce::uint8) 0xE0)
                       : juce::Colour (0xFF0B1017u).withAlpha (bodyAlpha));
    g.fillRoundedRectangle (r, 18.0f);

    g.setColour (juce::Colour (light ? 0x1F1B2430u : 0x1FF6EEE3u));
    g.drawRoundedRectangle (r.reduced (0.5f), 18.0f, 1.0f);
}

void AudioDoctorContent::drawCornerArcs (juce::Graphics& g, juce::Rectangle<float> r, bool light)
{
    const auto centre = r.getBottomRight().translated (-2.0f, -2.0f);
    const float radii[] = { 30.0f, 21.0f, 12.0f };
    const float thicknesses[] = { 2.2f, 2.0f, 1.8f };

    g.setColour (juce::Colour (light ? 0x80667085u : 0x94E7EEF7u));
    for (size_t i = 0; i < 3; ++i)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radii[i], radii[i], 0.0f, juce::MathConstants<float>::pi,
                           juce::MathConstants<float>::pi * 1.5f, true);
        g.strokePath (arc, juce::PathStrokeType (thicknesses[i], juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }
}

//==============================================================================
void AudioDoctorContent::paintAnalysisArea (juce::Graphics& g, juce::Rectangle<float> area)
{
    const bool light = lightThemeActive;

    if (state.drawsFigureInAnalysisArea())
    {
        const int width = juce::jmax (900, juce::roundToInt (2.0f * area.getWidth()));
        const int height = juce::jmax (520, juce::roundToInt (2.0f * area.getHeight()));

        auto snapshot = state.buildFigureSnapshot();
        const auto image = figureCache.get (snapshot, state.getSourceAssets(), width, height, light);

        juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    const auto view = state.getView();
    const auto parts = AnalysisAreaLayout::compute (area, view);
    paintAnalysisHeader (g, parts.header);

    if (! state.anySourceLoaded())
    {
        g.setColour (juce::Colour (light ? 0xFF6A7078u : 0x9EF3EEE4u));
        g.setFont (juce::Font (18.0f));
        g.drawText ("Audio Doctor", parts.chart, juce::Justification::centred, true);
        return;
    }

    const auto inputs = AnalysisChartInputs::fromState (state, viewZoom, light);
    AnalysisCharts (inputs, &lightSpectrograms).paintChart (g, view, parts.plot);

    auto metrics = parts.metrics;
    MetricsPanel::paint (g, metrics, view, inputs, state);
}

void AudioDoctorContent::paintAnalysisHeader (juce::Graphics& g, juce::Rectangle<float> header)
{
    const bool light = lightThemeActive;

    const auto titleArea = header.withHeight (juce::jmin (28.0f, header.getHeight()));
    const auto title = AudioDoctorWorkspaceState::analysisTitle (state.viewId);
    g.setColour (juce::Colour (light ? 0xFF161A21u : 0xFFF3EEE4u));
    g.setFont (fontWithCjkFallback (juce::Font (20.0f, juce::Font::bold), title));
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    const auto lineArea = header.withTrimmedTop (titleArea.getHeight());
    const auto line = state.analysisSourceLine();
    g.setColour (juce::Colour (light ? 0xFF4F5865u : 0xD6EAF0F8u));
    g.setFont (fontWithCjkFallback (juce::Font (13.0f), line));
    g.drawText (line, lineArea, juce::Justification::centredLeft, true);
}

} // namespace veldranix::audio_doctor
