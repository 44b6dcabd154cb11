/*
 * Builds the workspace component, ties its widgets to the shared `state`, places them and takes
 * them down again. Control handlers write a choice into `state` and then call refreshControls,
 * which derives visibility and colours from it; resized follows where the choice also affects the
 * layout, and repaint draws the result. Button availability takes a separate path through
 * updateButtonStates, which joins the rules computed by `state` with the export flag and the
 * presence of a click handler. Long work reports back through callbacks wired before the widgets
 * are built. The destructor runs in a strict order: work is stopped, look-and-feels are detached,
 * windows are closed, and only then are the plug-in instances unloaded.
 */
#include "audio_doctor/workspace/AudioDoctorContent.h"

#include "audio_doctor/workspace/state/WorkspaceChoices.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "platform/FileRevealer.h"
#include "platform/SpecialFolders.h"
#include "style/ThemeColours.h"
#include "style/ColourContrast.h"
#include "style/VeldranixLookAndFeel.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Key of the flag that storeThemeProperty keeps on the top-level component: true for the light
    // theme, false for the dark one.
    const juce::Identifier lightThemePropertyId ("audioDoctorLightTheme");

    // Slot ids start well above the two fixed choices, so Auto (1) and Off (2) cannot collide with
    // a slot: slot 0 becomes id 101 and slot 2 becomes 103. The text passed in shows only while
    // the box has no selection (id 0).
    void addSourceChoiceItems (juce::ComboBox& box, const juce::String& nothingSelectedText)
    {
        box.addItem ("Auto", sourceChoiceAutoId);
        box.addItem ("Off", sourceChoiceOffId);
        box.addSeparator();
        for (int slot = 0; slot < numSourceSlots; ++slot)
            box.addItem (sourceSlotLabel (slot), sourceChoiceFirstSlotId + slot);
        box.setTextWhenNothingSelected (nothingSelectedText);
    }

    // A hidden toggle is disabled as well. The "off" colour ids also receive the on colours while
    // `on` is true, so the button looks the same whichever pair the look-and-feel reads. The
    // toggle state is set silently, because this runs on each refresh and must not count as a
    // click.
    void styleToggle (juce::TextButton& button, bool shown, bool on, const WorkspacePalette& palette)
    {
        const auto backgroundOn = palette.toggleBodyOn;
        const auto backgroundOff = palette.toggleBodyOff;
        const auto textOn = palette.toggleTextOn;

        button.setVisible (shown);
        button.setEnabled (shown);
        button.setToggleState (on, juce::dontSendNotification);
        button.setColour (juce::TextButton::buttonColourId, on ? backgroundOn : backgroundOff);
        button.setColour (juce::TextButton::buttonOnColourId, backgroundOn);
        button.setColour (juce::TextButton::textColourOffId, on ? textOn : palette.toggleTextOff);
        button.setColour (juce::TextButton::textColourOnId, textOn);
    }
} // namespace

//==============================================================================
AudioDoctorContent::AudioDoctorContent (const juce::File& folder)
    : baseFolder (folder.isDirectory() ? folder : platform::SpecialFolders::documents())
{
    // The component does not promise to fill its bounds, so whatever lies behind it is painted
    // first.
    setOpaque (false);

    wireLongWork();
    buildCommandButtons();
    buildInsertSlots();
    buildViewSelectors();
    buildLayerFitSelectors();
    buildStatusRow();
    buildFigureControls();
    buildTimeControls();
    buildWindowDragHandle();

    revealFile = [] (const juce::File& target) { platform::FileRevealer::reveal (target); };

    setWantsKeyboardFocus (true);
    lastImportFolder = platform::SpecialFolders::music();
    lastPluginFolder = platform::SpecialFolders::defaultVst3Folder();

    // Must come after the builders: a button whose onClick is still null is disabled here whatever
    // the state allows. applyTheme runs it again once the text colours of the actual theme are
    // set, since the dimming is worked out from them.
    updateButtonStates();
    applyTheme();
    refreshControls();
    // Comes last because the size change calls resized, which places the children and so needs
    // them built and the state's choices in place.
    setSize (defaultWidth, defaultHeight);
}

juce::File AudioDoctorContent::getBaseFolder() const
{
    // The outputBaseFolder callback is asked on each call and wins whenever it is set, so its
    // answer may change over time. Otherwise the folder chosen in the constructor is used: the one
    // passed in if it is an existing directory, else the documents folder.
    return outputBaseFolder != nullptr ? outputBaseFolder() : baseFolder;
}

AudioDoctorContent::~AudioDoctorContent()
{
    // Hidden first: each of the many parts that leave below would otherwise ask the window system whether it is
    // on screen (a round trip each, slow while the display server waits for a core).
    setVisible (false);

    // Running work is cancelled first, both at once, and waited for at most the task's bound in all; work still
    // running then ends on its own and no late result reaches this workspace.
    workPollTimer.stopTimer();
    task.cancel();
    renderer.cancelRender();
    figureDrawing.drop();
    const auto stopStart = juce::Time::getMillisecondCounter();
    // Gives what remains of one shared time budget, read afresh before each later shutdown. Time
    // the task or the renderer has used is therefore taken off what the next one may wait. The
    // subtraction is done on unsigned values, so it stays right when the millisecond counter
    // wraps.
    const auto timeLeft = [stopStart]
    { return WorkspaceTask::stopTimeoutMs - (int) (juce::Time::getMillisecondCounter() - stopStart); };
    task.shutDown();
    renderer.shutDown (timeLeft());
    figureDrawing.shutDown (timeLeft());

    busRoutingWindow.reset();

    stopPlayback();
    // These boxes, and the three controls after them, point to popupLookAndFeel, which is a member
    // itself. Detaching them first means the order in which the members are destroyed does not
    // matter. A new control that uses it needs the same treatment here.
    for (auto* box : { &angleBox, &figureBox, &bounceBox, &stemBoxes[2], &stemBoxes[1], &stemBoxes[0], &bandBox,
                       &themeBox, &viewBox })
        box->setLookAndFeel (nullptr);
    flipTimeButton.setLookAndFeel (nullptr);
    projectionButton.setLookAndFeel (nullptr);
    workProgress.setLookAndFeel (nullptr);

    // Editors go before the instances they show, and no dialog outlives the workspace.
    closeOpenedWindows();
    // Cleared before the loop below, so that unloading the instances no longer calls it. The
    // editor windows it could concern are already closed at this point.
    state.beforePluginInstanceReleased = nullptr;

    // The instances go here, on the message thread, even where a save or export still running keeps the state.
    for (auto& plugin : state.hostedPlugins)
        plugin.unload();
}

void AudioDoctorContent::setupButton (juce::TextButton& button, const juce::String& id)
{
    // The colours set here are only a dark starting point. applyTheme replaces them for the
    // buttons in its list, and styleToggle does so for the projection and flip toggles. The button
    // is also made visible, so a caller that wants it hidden has to hide it afterwards.
    button.setComponentID (id);
    setUseEnglishMonoFont (button);
    button.setColour (juce::TextButton::textColourOffId, WorkspacePalette::dark().text);
    button.setColour (juce::TextButton::textColourOnId, WorkspacePalette::dark().buttonTextOn);
    addAndMakeVisible (button);
}

void AudioDoctorContent::setupCombo (juce::ComboBox& box, const juce::String& id)
{
    // Each box set up here must also appear in two lists: the one in the destructor that detaches
    // the look-and-feel, and the one in applyTheme that recolours the boxes.
    box.setComponentID (id);
    setUseEnglishMonoFont (box);
    box.setLookAndFeel (&popupLookAndFeel);
    addAndMakeVisible (box);
}

// Call this once the box has its items: it walks the existing menu, submenus included, and
// attaches an action to each item found. Items added later would not get one.
void AudioDoctorContent::drawAgainWhenChosen (juce::ComboBox& box)
{
    // Each item of the menu says it was chosen, the shown one too (which the box itself takes as no change): a
    // figure whose drawing was cancelled is drawn again.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        it.getItem().action = [safeThis = juce::Component::SafePointer<AudioDoctorContent> (this)]
        {
            // The menu reports its choice asynchronously, so the workspace may be gone by then;
            // the safe pointer turns null in that case.
            if (safeThis == nullptr)
                return;
            safeThis->figureDrawing.forgetCancel();
            safeThis->repaint (safeThis->getFigureRepaintArea());
        };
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
// The construction steps, in the order the constructor takes them.

void AudioDoctorContent::wireLongWork()
{
    renderer.onStatus = [this] (const juce::String& text) { setStatusText (text); };
    // A render can change which buttons are allowed and what is drawn, so everything is refreshed.
    // The general task below reports only to workStateChanged.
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
    wireFigureDrawing();
    // The handler takes the slot as an argument, while the buttons below capture theirs by value;
    // both end in renderPluginSlot, so a render follows the same path however it is started.
    renderSlotHandler = [this] (int slot) { renderPluginSlot (slot); };
    for (int slot = 0; slot < numPluginSlots; ++slot)
        renderButtons[(size_t) slot].onClick = [this, slot] { renderPluginSlot (slot); };
}

void AudioDoctorContent::buildCommandButtons()
{
    loadDryButton.onClick = [this] { showLoadDryMenu(); };
    generateButton.onClick = [this] { openGenerateWindow(); };
    editButton.onClick = [this] { showEditMenu(); };
    setupButton (loadDryButton, "loadDryButton");
    setupButton (generateButton, "generateButton");
    setupButton (editButton, "editButton");
    setupButton (busButton, "busButton");
    busButton.onClick = [this] { showBusRoutingWindow(); };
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
        // Hiding has to follow setupButton, which has just made them visible. They stay children,
        // and updateButtonStates still keeps their enabled state up to date.
        pluginButtons[i].setVisible (false);
        showButtons[i].setVisible (false);
        renderButtons[i].setVisible (false);
    }

    resetButton.onClick = [this] { reset(); };
    exportButton.onClick = [this] { showExportMenu(); };
}

void AudioDoctorContent::buildInsertSlots()
{
    for (size_t i = 0; i < 3; ++i)
    {
        insertSlots[i].setComponentID ("insertSlot" + pluginSlotLetter ((int) i));
        addAndMakeVisible (insertSlots[i]);
    }
    // Runs after the tiles have their ids and have been added to the workspace.
    setupPluginSlots();
}

void AudioDoctorContent::buildViewSelectors()
{
    // The item texts are the ones projects store (WorkspaceChoices).
    viewBox.addItemList (WorkspaceChoices::viewTexts(), 1);
    // Item ids count from 1, because a combo box reserves 0 for "nothing selected". The first text
    // therefore has id 1, which is AnalysisView::spectrum, and the order of the texts must follow
    // that enum.
    viewBox.setSelectedId (state.viewId, juce::dontSendNotification);
    viewBox.onChange = [this]
    {
        // The state is written first because everything after it reads it. resized is needed here,
        // unlike for the theme and the band, since the view decides which controls need room.
        state.viewId = viewBox.getSelectedId();
        refreshControls();
        resized();
        repaint();
    };
    setupCombo (viewBox, "viewBox");
    drawAgainWhenChosen (viewBox);

    themeBox.addItemList (WorkspaceChoices::themeTexts(), 1);
    themeBox.setSelectedId (state.themeId, juce::dontSendNotification);
    themeBox.onChange = [this]
    {
        // applyTheme covers the command buttons, the boxes and the status row. The toggles,
        // captions and time controls take their colours in refreshControls, so both calls are
        // needed for a complete change of theme.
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
}

void AudioDoctorContent::buildLayerFitSelectors()
{
    // One handler serves all five boxes and copies every selection, not just the changed one. This
    // is only right while each box shows what the state holds; a box out of step would overwrite
    // its stored choice when another one changes.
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
        // Set silently: a notification would lead to the shared handler, which reads all five
        // boxes, and bounceBox and figureBox have no items yet. Their empty selection (id 0) would
        // replace the stored ids.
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
    drawAgainWhenChosen (figureBox);

    for (size_t i = 0; i < 3; ++i)
        setupCaption (stemLabels[i], "Stem " + juce::String ((int) i + 1), "stemLabel" + juce::String ((int) i + 1));
    setupCaption (bounceLabel, "Bounce", "bounceLabel");
    setupCaption (figureLabel, "Figure", "figureLabel");
    setupCaption (angleLabel, "Angle", "angleLabel");
}

void AudioDoctorContent::buildStatusRow()
{
    statusLabel.setComponentID ("statusLabel");
    statusLabel.setJustificationType (juce::Justification::centredLeft);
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
    // Added without being shown, so the bar starts hidden; the cancel button below needs an
    // explicit setVisible (false) because setupButton shows it.
    addChildComponent (workProgress);
    setupButton (cancelWorkButton, "cancelWorkButton");
    cancelWorkButton.onClick = [this] { cancelWork(); };
    cancelWorkButton.setVisible (false);
}

void AudioDoctorContent::buildFigureControls()
{
    angleBox.addItemList (WorkspaceChoices::angleTexts(), 1);
    // The item id is the camera's enum value plus one. The switch below is the inverse, so the two
    // must stay in step: item 1 stores frontHigh, and refreshControls then selects (int) frontHigh
    // + 1, which has to be 1 again.
    angleBox.setSelectedId ((int) state.terrainCamera + 1, juce::dontSendNotification);
    angleBox.onChange = [this]
    {
        switch (angleBox.getSelectedId())
        {
            case 1:
                state.terrainCamera = frontHigh;
                break;
            case 2:
                state.terrainCamera = frontLow;
                break;
            case 4:
                state.terrainCamera = sideLow;
                break;
            case 5:
                state.terrainCamera = sideHigh;
                break;
            // Covers item 3, the diagonal view, and also id 0 when nothing is selected.
            default:
                state.terrainCamera = diagonal;
                break;
        }
        // The preset takes nothing but the state, so terrainCamera has to be set before this call.
        AnalysisViewInteraction::applyCameraPreset (state);
        refreshControls();
        repaint();
    };
    setupCombo (angleBox, "angleBox");

    projectionButton.setLookAndFeel (&popupLookAndFeel);
    flipTimeButton.setLookAndFeel (&popupLookAndFeel);
    // The layout is computed from the state, so switching the projection places the controls anew.
    // Reversing the time below only changes the drawing and skips that step.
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
}

void AudioDoctorContent::buildTimeControls()
{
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

    // The button passes the direction along with the press, so one handler starts playback both
    // ways.
    pyramidButton.setComponentID ("pyramidButton");
    pyramidButton.onClick = [this] (bool reverse) { startPlayback (reverse); };
    addAndMakeVisible (pyramidButton);
}

void AudioDoctorContent::buildWindowDragHandle()
{
    dragHandle.setComponentID ("dragHandle");
    dragHandle.onDragStart = [this] (const juce::MouseEvent& e) { beginWindowDrag (e); };
    dragHandle.onDrag = [this] (const juce::MouseEvent& e)
    {
        // Moves the whole window rather than this component, so the event is converted to the
        // window's coordinates. No constrainer is passed, so the dragger itself puts no limit on
        // the position.
        if (auto* top = getTopLevelComponent())
            windowDragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
    };
    addAndMakeVisible (dragHandle);
}

//==============================================================================
void AudioDoctorContent::applyTheme()
{
    // Colours are set on the widgets before updateButtonStates at the end, because a disabled
    // button's dimming is computed from its text colour. Callers follow up with refreshControls
    // for the controls that are coloured there.
    const auto& palette = themePalette();
    WorkspacePalette::show (palette);
    storeThemeProperty();

    for (auto* button : { &loadDryButton, &generateButton, &editButton, &busButton, &exportButton, &resetButton,
                          &pluginButtons[0], &showButtons[0], &renderButtons[0], &pluginButtons[1], &showButtons[1],
                          &renderButtons[1], &pluginButtons[2], &showButtons[2], &renderButtons[2], &cancelWorkButton })
    {
        button->setColour (juce::TextButton::textColourOffId, palette.text);
        button->setColour (juce::TextButton::textColourOnId, palette.buttonTextOn);
    }

    for (auto* box : { &viewBox, &themeBox, &bandBox, &stemBoxes[0], &stemBoxes[1], &stemBoxes[2], &bounceBox,
                       &figureBox, &angleBox })
        AudioDoctorPopupLookAndFeel::setComboBoxColours (*box, palette);

    statusLabel.setColour (juce::Label::textColourId, palette.statusText);
    pluginsLabel.setColour (juce::Label::textColourId, palette.pluginsText);

    // The bar's fill stands out from its track in both themes (the percentage takes the contrasting colour).
    workProgress.setColour (juce::ProgressBar::backgroundColourId, palette.progressTrack);
    workProgress.setColour (juce::ProgressBar::foregroundColourId, palette.progressFill);

    refreshInsertSlots();
    updateButtonStates(); // a disabled button's dimming depends on the theme
}

// Looked up from the state on each call, so a new theme id takes effect at once and no cached
// palette has to be renewed.
const WorkspacePalette& AudioDoctorContent::themePalette() const { return WorkspacePalette::of (state.getTheme()); }

void AudioDoctorContent::storeThemeProperty()
{
    // A component without a parent is its own top level, so the constructor's call stores the flag
    // on the workspace itself. A window that takes the workspace in later has its own properties
    // and gets the flag only when this runs again.
    auto* top = getTopLevelComponent();
    if (top == nullptr)
        return;

    const auto& stored = top->getProperties()[lightThemePropertyId];
    const bool light = state.isLightTheme();
    // A missing property is read as the opposite of the current theme, which forces the first
    // write. In the dark theme `light` is false, so a void value gives storedLight = true, the two
    // differ, and false is stored. Later calls with the same theme change nothing and cause no
    // repaint of the window.
    const bool storedLight = stored.isVoid() ? ! light : (bool) stored;
    if (storedLight != light)
    {
        top->getProperties().set (lightThemePropertyId, light);
        top->repaint();
    }
}

void AudioDoctorContent::refreshControls()
{
    // Visibility, enabled state and colours are derived afresh from the state, so calling this
    // repeatedly does no harm. It does not place anything: a change that affects the layout also
    // needs resized.
    const auto& palette = themePalette();
    const bool terrainOn = state.isTerrainView();
    const bool timeFigure = state.isSpatialImageView() || state.isLayerFitTimeFigure();
    const bool layerFit = state.isLayerFitView();
    const bool showAngle = terrainOn || timeFigure || layerFit;
    const auto view = state.getView();

    // Shown by view and not by terrainOn, because this button is what switches the projection on;
    // it has to remain within reach while the projection is off.
    styleToggle (projectionButton, view == AnalysisView::spectrogram || view == AnalysisView::reverbSpace,
                 state.terrainProjectionEnabled, palette);
    styleToggle (flipTimeButton, terrainOn || layerFit, state.terrainTimeReversed, palette);

    updateTimeLabel (true);
    for (auto* control : std::initializer_list<juce::Component*> { &timeLabel, &timeSlider, &pyramidButton })
    {
        control->setVisible (timeFigure);
        control->setEnabled (timeFigure);
    }
    // Without the time controls nothing on screen could stop a running playback, so leaving a time
    // figure ends it.
    if (! timeFigure)
        stopPlayback();

    timeLabel.setColour (juce::Label::textColourId, palette.timeText);
    timeSlider.setColour (juce::Slider::thumbColourId, ThemeColours::green);
    timeSlider.setColour (juce::Slider::trackColourId, palette.timeSliderTrack);
    timeSlider.setColour (juce::Slider::backgroundColourId, palette.timeSliderBackground);
    pyramidButton.setColours (ThemeColours::green, palette.timeText);

    for (auto* component : std::initializer_list<juce::Component*> {
             &stemBoxes[0], &stemBoxes[1], &stemBoxes[2], &bounceBox, &figureBox, &stemLabels[0], &stemLabels[1],
             &stemLabels[2], &bounceLabel, &figureLabel })
    {
        component->setVisible (layerFit);
        component->setEnabled (layerFit);
    }
    for (auto* caption : { &stemLabels[0], &stemLabels[1], &stemLabels[2], &bounceLabel, &figureLabel, &angleLabel })
        caption->setColour (juce::Label::textColourId, palette.captionText);

    angleBox.setVisible (showAngle);
    angleBox.setEnabled (showAngle);
    angleLabel.setVisible (showAngle);
    angleLabel.setEnabled (showAngle);
    // The camera can differ from the box when the state was changed elsewhere. The selection is
    // corrected silently, since a notification would run onChange, which applies the camera preset
    // again and calls back into this method.
    if (angleBox.getSelectedId() != (int) state.terrainCamera + 1)
        angleBox.setSelectedId ((int) state.terrainCamera + 1, juce::dontSendNotification);

    // Brought to the front without taking the keyboard focus, so that no sibling covers the
    // handle.
    dragHandle.toFront (false);
    syncBusRoutingWindow();
}

void AudioDoctorContent::updateButtonStates()
{
    const auto rules = state.computeButtonStates();

    // A button without an action stays disabled whatever the rule says; a disabled button is dimmed, but its
    // text keeps a 3:1 contrast with the panel so that it can still be read.
    const auto panel = themePalette().windowBody;
    // While an export runs, all buttons passed through here are disabled whatever the rules say.
    // cancelWorkButton is not among them, so its state is left alone. The flag is captured as a
    // copy, which is enough because the lambda does not outlive this call.
    const auto set = [panel, exporting = exporting] (juce::Button& button, bool allowed)
    {
        const bool enabled = allowed && button.onClick != nullptr && ! exporting;
        button.setEnabled (enabled);
        button.setAlpha (enabled ? 1.0f
                                 : veldranix::lowestReadableAlpha (
                                     button.findColour (juce::TextButton::textColourOffId), panel, 3.2f, 0.42f));
    };

    set (loadDryButton, rules.loadDry);
    set (generateButton, rules.generate);
    set (editButton, rules.edit);
    set (busButton, rules.bus);
    set (exportButton, rules.exportMenu);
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
        // An empty slot gets an empty name together with loaded = false, and the palette is handed
        // over each time, so the same call also serves a change of theme.
        insertSlots[i].setSlotState (plugin.loaded ? plugin.getDisplayName() : juce::String(), plugin.loaded,
                                     themePalette());
    }
}

void AudioDoctorContent::updatePluginsLabel()
{
    pluginsLabel.setText (state.pluginsLine(), juce::dontSendNotification);
    refreshInsertSlots();
}

//==============================================================================
void AudioDoctorContent::resized()
{
    // The layout depends on the state as well as the size, which is why handlers call resized
    // directly when a choice moves controls although the window keeps its size. The result is kept
    // in a member, so it must be computed before layoutWorkControls runs.
    layout = AudioDoctorLayout::compute (getWidth(), getHeight(), state);

    loadDryButton.setBounds (layout.loadDryButton);
    generateButton.setBounds (layout.generateButton);
    for (size_t i = 0; i < 3; ++i)
    {
        insertSlots[i].setBounds (layout.insertSlots[i]);
        // The insert tiles stand in for these three, so they get empty bounds and take up no room.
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

    // Comes after the drag handle is raised, because the last component brought to the front lies
    // on top: an open chooser covers the whole workspace, handle included. The pointer is null as
    // long as no chooser exists, as during the first layout.
    if (pluginChooser != nullptr)
    {
        pluginChooser->setBounds (getLocalBounds());
        if (pluginChooser->isVisible())
            pluginChooser->toFront (false);
    }
}

} // namespace veldranix::audio_doctor
