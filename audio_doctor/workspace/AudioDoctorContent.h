#pragma once

#include "audio_doctor/workspace/state/AnalysisFigureCache.h"
#include "audio_doctor/workspace/state/AnalysisViewInteraction.h"
#include "audio_doctor/workspace/state/AnalysisViewZoom.h"
#include "audio_doctor/workspace/state/AudioDoctorLayout.h"
#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/AudioEditWindow.h"
#include "audio_doctor/workspace/state/FigureDrawing.h"
#include "audio_doctor/workspace/BusRoutingWindow.h"
#include "audio_doctor/workspace/GenerateSignalWindow.h"
#include "audio_doctor/workspace/LightSpectrogramImages.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "audio_doctor/workspace/state/PlaybackClock.h"
#include "audio_doctor/workspace/PluginChooserOverlay.h"
#include "audio_doctor/workspace/PluginEditorWindow.h"
#include "audio_doctor/workspace/PluginInsertSlotComponent.h"
#include "audio_doctor/workspace/PluginLoadConfirmWindow.h"
#include "audio_doctor/workspace/state/SourceSlotActions.h"
#include "audio_doctor/workspace/StatusLine.h"
#include "style/ProgramFileChooser.h"
#include "audio_doctor/workspace/TimePyramidPlayButton.h"
#include "audio_doctor/workspace/WindowDragHandle.h"
#include "audio_doctor/workspace/state/WorkspaceRenderer.h"
#include "audio_doctor/workspace/state/WorkspaceTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace veldranix::audio_doctor
{

struct AudioDoctorProject;
struct WorkspacePalette;

/** The content of the Audio Doctor window: the source and plug-in controls, the view selectors,
    the status line and the analysis area. It composes the controls, mirrors their selections into
    its AudioDoctorWorkspaceState (which holds the sources, plug-ins, routing and every rule) and
    paints the panels in the dark or light theme.

    Every control carries a component id equal to its member name ("loadDryButton", "viewBox",
    "insertSlotA" ...). A button is enabled only when its rule allows it and it has an action:
    buttons whose actions are not part of this build stay disabled rather than pretend to work.

    Long work (loading a file, opening a project, an export, a render) runs on a worker: while it
    runs, the status row shows what it does, its progress ("workProgress") and a Cancel button
    ("cancelWorkButton"); the window keeps painting and answering. Message thread only. */
class AudioDoctorContent : public juce::Component, private juce::Timer
{
public:
    using SourceSlot = audio_doctor::SourceSlot;
    using PluginSlot = audio_doctor::PluginSlot;
    using AudioDoctorPopupLookAndFeel = audio_doctor::AudioDoctorPopupLookAndFeel;
    using PluginInsertSlotComponent = audio_doctor::PluginInsertSlotComponent;
    using WindowDragHandle = audio_doctor::WindowDragHandle;
    using PluginChooserOverlay = audio_doctor::PluginChooserOverlay;
    using PluginLoadConfirmComponent = audio_doctor::PluginLoadConfirmComponent;
    using PluginLoadConfirmWindow = audio_doctor::PluginLoadConfirmWindow;
    using PluginEditorChromeComponent = audio_doctor::PluginEditorChromeComponent;
    using PluginEditorWindow = audio_doctor::PluginEditorWindow;
    using BusRoutingComponent = audio_doctor::BusRoutingComponent;
    using BusRoutingWindow = audio_doctor::BusRoutingWindow;
    using AudioEditComponent = audio_doctor::AudioEditComponent;
    using AudioEditWindow = audio_doctor::AudioEditWindow;
    using GenerateSignalComponent = audio_doctor::GenerateSignalComponent;
    using GenerateSignalWindow = audio_doctor::GenerateSignalWindow;
    using TimePyramidPlayButton = audio_doctor::TimePyramidPlayButton;

    static constexpr int defaultWidth = 1080;
    static constexpr int defaultHeight = 820;

    /** The base folder of exports, projects and derived audio; the user's Documents folder when
        the argument is not an existing folder. */
    explicit AudioDoctorContent (const juce::File& baseFolder);
    ~AudioDoctorContent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Zoom, camera and crystal gestures of the analysis views, the window drag, and playback along the time
    // axis of the time figures.

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Space plays or stops in the playable views; "R" and "T" widen and narrow the frequency view. */
    bool keyPressed (const juce::KeyPress&) override;

    FrequencyView getFrequencyView() const { return viewZoom.getFrequencyView(); }
    AnalysisViewZoom& getViewZoom() noexcept { return viewZoom; }

    /** The rectangle the current view draws its plot into, onto which the pointer is mapped for zooming. */
    juce::Rectangle<float> getChartPlotArea() const;

    /** Starts the playhead (only in a playable view) and stops it. */
    void startPlayback (bool reverse);
    void stopPlayback();
    bool isPlaying() const noexcept { return playback.isPlaying(); }

    /** Replaces the playback clock (milliseconds of a monotonic clock); for tests. */
    void setPlaybackClock (PlaybackClock::Clock clock) { playback = PlaybackClock (std::move (clock)); }

    /** The analysis area grown by 2 px, the part a playback step repaints; empty without an analysis panel. */
    juce::Rectangle<int> getFigureRepaintArea() const;

    /** How many figures the analysis area has drawn (repaints of an unchanged figure view draw none). */
    int getNumFigureRenders() const noexcept { return figureCache.getNumRenders(); }

    /** The lines the metrics panel under the charts drew at the last paint (none in the figure views). */
    const MetricsPanel::Drawn& getMetricsShown() const noexcept { return metricsShown; }

    //==============================================================================
    /** Recolours the controls for the selected theme and stores it on the top-level component. */
    void applyTheme();

    /** Sets the top-level component's "audioDoctorLightTheme" property when it differs from the theme. */
    void storeThemeProperty();

    /** Visibility, enablement and colours of the view-dependent controls. */
    void refreshControls();

    /** Enables the buttons by the workspace's rules (and whether they have an action). */
    void updateButtonStates();

    /** Copies each plug-in slot's state into its insert tile. */
    void refreshInsertSlots();

    /** Rewrites the plug-ins line and refreshes the tiles. */
    void updatePluginsLabel();

    //==============================================================================
    // Projects.

    /** Opens a project folder (or its "project.json") into the workspace, the reading and decoding
        on a worker, with progress and Cancel. The workspace changes only when the whole project has
        been read, on the message thread: it is reset and restored, and the status line reads "Opened
        Audio Doctor project: <folder name>" (with " | " and the plug-in warnings joined by " ; " when
        there are any). A failure or a cancel changes nothing. onDone (opened, error) follows on the
        message thread, also after a failure or a cancel (error is empty after a cancel); the reason
        is in the status line too. False (and no onDone) when other long work is running. */
    bool openProjectInBackground (const juce::File& path,
                                  std::function<void (bool opened, const juce::String& error)> onDone = {});

    /** The Reset button: an empty workspace (see AudioDoctorWorkspaceState::reset) and the status
        "Reset. Load Dry audio, generate a signal, or choose Plugin A/B/C.". */
    void reset();

    /** Saves the workspace as a project at (withProjectExtension of) the chosen path, the writing on a
        worker, with progress and Cancel: the plug-in states are captured at once; then the status line
        names the project folder and where it goes while the worker writes, and the workspace holds
        still as for an export. When the whole project is written the status line reads "Saved Audio
        Doctor project: <folder name> in <its parent folder>" and the folder is shown in the file
        manager; a failure's reason goes to the status line. A cancelled save leaves any
        project at the target as it was and no staged folder behind ("Saving the project was
        cancelled. <folder name> is unchanged.", or "... Nothing was written." when there was none).
        onDone (saved, error) follows on the message thread, also after a failure or a cancel (error
        is empty after a cancel). False (and no onDone) when other long work is running. */
    bool saveProjectInBackground (const juce::File& chosen,
                                  std::function<void (bool saved, const juce::String& error)> onDone = {});

    /** The second item of the Export menu: the save dialog in "AudioDoctor_Projects" under the base
        folder with the export base name, or "Nothing to save yet." without a source. */
    void chooseProjectSaveFile();

    /** The Open item of the Export menu: a chooser for a project folder or its "project.json",
        which then opens through openProjectInBackground (a failure's reason goes to the status line). */
    void chooseProjectOpenFile();

    //==============================================================================
    // Export.

    /** The Export button: a menu with "Export figure + data", "Save Audio Doctor project..." and
        "Open Audio Doctor project...", shown asynchronously. */
    void showExportMenu();

    /** The menu's items (ids 1, 2, 3) and what a chosen id does (anything else does nothing). */
    juce::PopupMenu buildExportMenu();
    void handleExportMenuResult (int result);

    /** Writes the export bundle of the current view on a worker and reports it in the status line:
        while it writes, what it writes and where; then the outcome and the folder it wrote to. A
        complete bundle's dark figure is shown in the file manager. The workspace holds still while
        the worker reads it: its controls are disabled and changes from other windows are refused
        until the export has ended. onDone follows on the message thread (also when nothing was
        written). */
    void exportFigureAndData (std::function<void()> onDone = {});

    /** True while an export or a project save reads the workspace: nothing may change it then. */
    bool isExporting() const noexcept { return exporting; }

    /** A quit asked for while an export or a project save writes: the writing goes on to its end,
        the status line says "Finishing the save of <project> before quitting." (or "Finishing the
        export of <name> before quitting."), and then whenFinished (written) runs on the message
        thread, written false when the save or export failed or was cancelled (its status stays).
        Asked again while it waits, the later whenFinished takes the earlier one's place. False when
        nothing is being written: nothing the user keeps is lost by quitting now. */
    bool finishWritingBeforeQuit (std::function<void (bool written)> whenFinished);

    /** Shows a file or folder in the file manager (replaceable, for tests). */
    std::function<void (const juce::File&)> revealFile;

    /** The folder the workspace's exports, projects and edited sources go under, asked at the
        moment each of them is written (the program's one folder rule: the chosen folder while it
        exists, else the desktop or music folder). When not set, the folder the workspace was made
        with, which is then never made again once it is gone. */
    std::function<juce::File()> outputBaseFolder;

    /** The folder the project save dialog starts in: "AudioDoctor_Projects" under the base folder,
        made when missing while the base folder exists; the base folder itself otherwise. */
    juce::File projectSaveFolder() const;

    //==============================================================================
    // Source slots. Each of these works without a window and reports through the status line.

    /** Shows the Load DRY menu under the Load Dry button. */
    void showLoadDryMenu();

    /** Opens the import dialog for a DRY slot. */
    void importIntoSlot (SourceSlot slot);

    /** Loads an audio file into a DRY slot (any other slot means DRY A). The import folder moves to
        the file's folder; the status line says "Loading <file> into <slot> ..." while a worker reads,
        decodes and analyses it (with progress and Cancel), and then what happened. A failed or
        cancelled load changes no slot. An empty file (a cancelled dialog) does nothing at all.
        True when the load started; onDone (loaded) follows on the message thread when it ends. */
    bool loadFileIntoSlot (const juce::File& file, SourceSlot slot, std::function<void (bool loaded)> onDone = {});

    /** Opens the generate window, or brings the open one to the front. */
    void openGenerateWindow();

    /** The open generate window, or null. */
    GenerateSignalWindow* getGenerateWindow() const noexcept { return generateWindow.get(); }

    /** Generates the described signal into DRY A, B or C (any other slot means DRY A). */
    void generateIntoSlot (SourceSlot slot, const GeneratedSignalSpec& spec);

    /** Shows the Edit menu under the Edit button. */
    void showEditMenu();

    /** What an Edit menu choice (201..203) does; any other id nothing. */
    void handleEditMenuChoice (int itemId);

    /** Opens the edit window of a loaded DRY slot in place of any open one; an empty slot does
        nothing. Its Send starts the edit (applyEditToSlot) and, once it has landed, closes the window
        (never inside the click); a failed edit keeps the window open with the reason in the status line. */
    void openEditWindow (SourceSlot slot);

    /** The open edit window, or null. */
    AudioEditWindow* getEditWindow() const noexcept { return editWindow.get(); }

    /** Starts an edit request of the edit dialog on a slot: the edited audio is made, written as its
        derived WAV and analysed on the workspace's worker, and put into the slot on the message thread
        once it is done (unless the slot changed meanwhile). False when it did not start (an export or
        another task runs, the slot is empty, the derived folder cannot be had), with the reason in the
        status line; then onDone is not called. Otherwise onDone is called with whether the edit landed. */
    bool applyEditToSlot (SourceSlot slot, const juce::var& edit, std::function<void (bool applied)> onDone = {});

    /** Recomputes the three display positions from the loaded DRY slots. */
    void resetDisplaySlots (SourceSlot preferredDry);

    /** The asset at display position 0..2, or null. */
    const Asset* getDisplayAsset (int position) const { return state.getDisplayAsset (position); }

    /** What a Load DRY menu choice (101..103) does; any other id nothing. */
    void handleLoadDryMenuChoice (int itemId);

    /** Opens a dialog for choosing one audio file and calls back with it (the empty file when
        cancelled) on the message thread. The workspace's own opens the platform's file dialog;
        tests put theirs in its place. */
    using ImportChooser =
        std::function<void (const juce::String& title, const juce::File& startFolder, const juce::String& wildcards,
                            std::function<void (const juce::File&)> onChosen)>;
    void setImportChooser (ImportChooser chooser) { importChooserLauncher = std::move (chooser); }

    /** The view token, export base name, figure snapshot and plug-in rows of the current state. */
    juce::String getViewToken() const { return state.getViewToken(); }
    juce::String getExportBaseName (const juce::String& suffix) const { return state.getExportBaseName (suffix); }
    FigureSnapshot buildFigureSnapshot() { return state.buildFigureSnapshot(); }
    PluginFigureInfo getPluginFigureInfo (int slot) { return state.getPluginFigureInfo (slot); }
    void refreshWetComparisons()
    {
        figureDrawing.stopReading();
        state.refreshWetComparisons();
    }

    /** The state, to be changed: a figure being drawn from its sources stops first (see FigureDrawing). */
    AudioDoctorWorkspaceState& getState()
    {
        figureDrawing.stopReading();
        return state;
    }
    const AudioDoctorWorkspaceState& getState() const noexcept { return state; }
    const AudioDoctorLayout& getLayout() const noexcept { return layout; }
    juce::File getBaseFolder() const;
    const juce::File& getLastImportFolder() const noexcept { return lastImportFolder; }
    juce::String getStatusText() const { return statusLabel.getText(); }

    //=======================================================================
    // Plug-in slots: the bundle chooser, the load dialog, loading, parking and editor windows.

    /** Opens the bundle chooser over the workspace for plug-in slot 0..2. */
    void choosePlugin (int slot);

    /** The chooser's result: a ".vst3" path goes to the load dialog, anything else keeps the chooser open. */
    void onPluginBundleChosen (int slot, const juce::File& chosen);

    /** Opens the "AUDIO DOCTOR PLUGIN LOAD" dialog for the bundle; Load calls loadPluginIntoSlot. */
    void confirmPluginLoad (int slot, const juce::File& bundle);

    /** Loads the bundle into the slot and reports the outcome in the status line; returns the error
        text, empty on success. A failed load keeps the slot's previous plug-in. With openEditor the
        editor window opens after a successful load (a project being opened passes false). */
    juce::String loadPluginIntoSlot (int slot, const juce::File& bundle, bool openEditor = true);

    /** Parks every plug-in slot but keepSlot; their editor windows close first. */
    void parkOtherPluginInstances (int keepSlot) { state.parkOtherPluginInstances (keepSlot); }

    /** Opens (or reopens) the slot's editor window: the plug-in's own editor or the generic one. */
    void showPluginEditor (int slot);
    void closePluginEditorWindow (int slot);
    void closePluginEditorWindows();

    /** Closes every window the workspace opened: the plug-in editors, the load confirmation, the audio edit,
        bus routing and test-signal dialogs and the file dialogs (their choices are dropped, as on a cancel).
        What the workspace holds stays: closing the window that shows it calls this before it hides. */
    void closeOpenedWindows();

    /** Sets a slot's output gain from the editor window; a change clears the slot's WET. */
    void setOutputGain (int slot, double gainDb);

    /** What an editor window's Render button calls with its slot (the background render sets it). */
    std::function<void (int slot)> renderSlotHandler;

    PluginChooserOverlay* getPluginChooser() const noexcept { return pluginChooser.get(); }
    PluginLoadConfirmWindow* getLoadConfirmWindow() const noexcept { return loadConfirmWindow.get(); }
    PluginEditorWindow* getPluginEditorWindow (int slot) const;

    /** Replaces the status line. */
    void setStatusText (const juce::String& text);

    /** Sets every selector and toggle from the state without change notification. */
    void syncSelectorsFromState();

    //==============================================================================
    // Render routing.

    std::vector<SourceSlot> getRoutedInputs (int pluginSlot) const
    {
        return state.routing.getRoutedInputs (pluginSlot);
    }
    juce::String getRouteLabel (int pluginSlot) const { return state.routing.getRouteLabel (pluginSlot); }
    bool hasRoutedInputLoaded (int pluginSlot) const
    {
        return state.isRoutedSourceLoaded (RenderRouting::rowOf (pluginSlot));
    }
    const Asset* getFirstRoutedInputAsset (int pluginSlot) const { return state.getFirstRoutedInputAsset (pluginSlot); }

    /** Every plug-in slot routed from that DRY slot only (DRY A for a value outside 0..2). */
    void routeAllPluginsFrom (int drySlot);

    /** Sets the routing mode; every WET and render reference is deleted (see the state's setRoutingMode). */
    void setRoutingMode (bool mix);

    /** Opens the bus routing dialog (replacing an open one) showing the current routing. */
    void showBusRoutingWindow();

    /** The open bus routing dialog, or null. */
    BusRoutingWindow* getBusRoutingWindow() const noexcept { return busRoutingWindow.get(); }

    /** The open dialog, if any, shows the current routing, display slots and theme. */
    void syncBusRoutingWindow();

    //==============================================================================
    // Background render.

    /** Renders the DRY audio routed to plug-in slot 0..2 into its WET on the render thread (the
        Render button of the slot's editor window calls this), or says why it cannot. */
    void renderPluginSlot (int slot);

    WorkspaceRenderer& getRenderer() noexcept { return renderer; }

    //==============================================================================
    // Long work on workers.

    /** The worker of loads, project opens and exports. */
    WorkspaceTask& getTask() noexcept { return task; }

    /** True while a load, project open, export or render runs. */
    bool isWorking() const noexcept { return task.isRunning() || renderer.isBusy(); }

    /** True while the figure of the analysis area is being drawn on the worker (or waits to be). */
    bool isDrawingFigure() const noexcept { return figureDrawing.isDrawing(); }

    /** The figure drawing of the analysis area. */
    const FigureDrawing& getFigureDrawing() const noexcept { return figureDrawing; }

    /** What the last paint of a figure view showed: its figure, the same figure at an earlier time of the playhead
        (while its own is drawn), or the drawing's progress or cancel in place of a figure. */
    enum class FigureShown
    {
        none,
        figure,
        earlierTime,
        placeholder
    };
    FigureShown getFigureShown() const noexcept { return figureShown; }

    /** How long a paint waits for a figure to be drawn before it shows the drawing's progress instead. */
    static constexpr int figureWaitMs = 60;

    /** The Cancel button: stops the running load, project open or export, else the running render, else the
        drawing of the figure (which then is not drawn again until the view changes). */
    void cancelWork();

    /** The progress the status row shows (0 .. 1), as last polled by the window's timer. */
    double getShownProgress() const noexcept { return shownProgress; }

    /** The popup look and feel of the workspace's combo boxes and menus. */
    AudioDoctorPopupLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

    /** The panel drawing of the workspace, in a theme's palette. */
    static void drawWorkspacePanel (juce::Graphics&, juce::Rectangle<float> r, float alpha, const WorkspacePalette&);
    static void drawCornerArcs (juce::Graphics&, juce::Rectangle<float> r, const WorkspacePalette&);

private:
    // The construction steps (AudioDoctorContent.cpp), in the order the constructor takes them; each adds its
    // controls in the order they stack.

    /** The renderer's and the worker's status and state hooks, the progress poll and the Render actions. */
    void wireLongWork();
    /** Load Dry, Generate, Edit, Bus, the hidden Plugin/Show/Render buttons, Export, Reset, 2.5D and Flip Time. */
    void buildCommandButtons();
    /** The three plug-in insert tiles and their actions. */
    void buildInsertSlots();
    /** The view, theme and band selectors. */
    void buildViewSelectors();
    /** The Layer Fit selectors (stems, bounce, figure) and the captions beside them. */
    void buildLayerFitSelectors();
    /** The status line, the plug-ins line, the progress bar and its Cancel button. */
    void buildStatusRow();
    /** The camera angle selector and the 2.5D and Flip Time toggles. */
    void buildFigureControls();
    /** The time label, the time slider and the play button of the time figures. */
    void buildTimeControls();
    /** The handle that drags the window. */
    void buildWindowDragHandle();

    void paintAnalysisArea (juce::Graphics&, juce::Rectangle<float> area);
    void paintAnalysisHeader (juce::Graphics&, juce::Rectangle<float> header);
    /** The figure of a figure view: the kept image, or one drawn within figureWaitMs, else the drawing's progress
        (the drawing goes on on the worker and repaints the area when it is done). */
    void paintFigure (juce::Graphics&, juce::Rectangle<float> area);
    void paintFigureImage (juce::Graphics&, juce::Rectangle<float> area, const juce::Image& image);
    /** Over the same figure drawn at another playhead time: which time it shows and which one is being drawn. */
    void paintEarlierTimeNote (juce::Graphics&, juce::Rectangle<float> area, float shownSeconds, float playheadSeconds);
    /** What the analysis area shows while its figure is being drawn, or after its drawing was cancelled. */
    void paintFigurePlaceholder (juce::Graphics&, juce::Rectangle<float> area, bool cancelled);
    /** Wires the figure drawing to the cache, the progress row and the repaint of the area. */
    void wireFigureDrawing();
    void setupButton (juce::TextButton& button, const juce::String& id);
    void setupCombo (juce::ComboBox& box, const juce::String& id);
    void setupCaption (juce::Label& label, const juce::String& text, const juce::String& id);
    /** A choice from the box's menu, the item shown included, draws a figure whose drawing was cancelled. */
    void drawAgainWhenChosen (juce::ComboBox& box);
    void onTimeSliderMoved();
    /** Wires the insert tiles, the plug-in buttons and the slots' editor-closing hook. */
    void setupPluginSlots();
    /** The palette of the theme the state selects. */
    const WorkspacePalette& themePalette() const;
    /** The slot's accent colour in the current theme. */
    juce::Colour pluginSlotAccent (int slot) const;
    void busRoutingModeChanged (bool mix);
    void busRouteChanged (PluginSlot pluginSlot, int dryColumn, bool routed);
    void busDisplaySlotChanged (int position, SourceSlot slot);
    /** Buttons, controls and a repaint after a change of the routing or the display slots. */
    void routingChanged();
    /** Status, buttons, controls and a repaint after a source changed. */
    void sourcesChanged (const juce::String& status);
    /** Shows a menu in the workspace's look under a control; the choice (0 when dismissed) goes to
        onChoice unless the workspace is gone by then. */
    void showMenuUnder (juce::PopupMenu menu, juce::Component& target, void (AudioDoctorContent::*onChoice) (int));
    /** Closes the edit window when it shows that slot: its copy is no longer the slot's source. */
    void closeEditWindowOf (SourceSlot slot);
    /** Clamps the playhead to the timeline and writes the time label (while playing at most every 100 ms
        unless forced or the time moved); with syncSlider the slider's range and value follow. */
    void updateTimeLabel (bool syncSlider, bool force = false);
    /** Repaints the figure area; unless forced at most every 250 ms. */
    void requestFigureRepaint (bool force);
    void timerCallback() override;
    void beginWindowDrag (const juce::MouseEvent&);

    /** The end of a load on the message thread: the asset goes into its slot, or the status says why not. */
    void finishEdit (SourceSlot slot, const std::shared_ptr<const Asset>& source, std::shared_ptr<Asset> edited,
                     bool cancelled, const juce::String& error, const std::function<void (bool)>& onDone);
    void finishLoad (SourceSlot target, std::shared_ptr<Asset> asset, bool loaded, bool cancelled,
                     const juce::String& error, const std::function<void (bool)>& onDone);
    /** Resets the workspace and restores a project that has been read whole. */
    void applyOpenedProject (AudioDoctorProject& project);
    /** While an export reads the workspace: says so in the status line and returns true. */
    bool refuseWhileExporting();
    /** Why the workspace is held still: the export or the project save is still writing. */
    juce::String stillWritingText() const;
    /** The status line after a save: what was saved and where, or the reason it failed. */
    void reportProjectSave (const juce::File& chosen, bool saved, const juce::String& error);
    /** Shows or hides the progress row and enables the controls after long work started or ended. */
    void workStateChanged();
    /** Copies the running work's progress into the bar (the window's progress timer). */
    void pollWork();
    /** The status row names the figure being drawn while nothing else works, and gives back what it said before
        when the drawing ends. */
    void showDrawingStatus();
    /** Places the progress bar and Cancel button in the status row. */
    void layoutWorkControls();

    // Controls, in construction order.
    juce::TextButton loadDryButton { "Load Dry" }, generateButton { "Generate" }, editButton { "Edit" },
        busButton { "Bus" };
    std::array<juce::TextButton, 3> pluginButtons, showButtons, renderButtons;
    std::array<PluginInsertSlotComponent, 3> insertSlots { PluginInsertSlotComponent ("A"),
                                                           PluginInsertSlotComponent ("B"),
                                                           PluginInsertSlotComponent ("C") };
    juce::TextButton exportButton { "Export" }, resetButton { "Reset" };
    juce::ComboBox viewBox, themeBox, bandBox;
    std::array<juce::ComboBox, 3> stemBoxes;
    juce::ComboBox bounceBox, figureBox, angleBox;
    std::array<juce::Label, 3> stemLabels;
    juce::Label bounceLabel, figureLabel, angleLabel;
    juce::TextButton projectionButton { "2.5D" }, flipTimeButton { "Flip Time" };
    juce::Label timeLabel;
    juce::Slider timeSlider;
    StatusLine statusLabel; // wraps, and shortens paths by their middle, rather than cutting a sentence's end
    juce::Label pluginsLabel;
    // The progress of long work: the bar shows this value, which the progress timer copies from the worker.
    double shownProgress = 0.0;
    juce::ProgressBar workProgress { shownProgress };
    juce::TextButton cancelWorkButton { "Cancel" };
    AudioDoctorPopupLookAndFeel popupLookAndFeel;
    // After the look and feel, so that the dialog goes before it.
    std::unique_ptr<BusRoutingWindow> busRoutingWindow;

    juce::File lastImportFolder, lastPluginFolder;
    std::unique_ptr<ProgramFileChooser> projectSaveChooser, projectOpenChooser;
    std::unique_ptr<ProgramFileChooser> importChooser;
    ImportChooser importChooserLauncher;
    std::unique_ptr<GenerateSignalWindow> generateWindow;
    std::unique_ptr<AudioEditWindow> editWindow;

    // Plug-in chooser, load dialog and editor windows (after the look and feel, so they go first).
    std::unique_ptr<PluginChooserOverlay> pluginChooser;
    std::unique_ptr<PluginLoadConfirmWindow> loadConfirmWindow;
    std::array<std::unique_ptr<PluginEditorWindow>, 3> pluginEditorWindows;

    // Sources, plug-ins, routing and view state, shared with a save or export that reads it in place (which keeps
    // it, its plug-ins released, when the workspace goes before the work has ended).
    std::shared_ptr<AudioDoctorWorkspaceState> sharedState = std::make_shared<AudioDoctorWorkspaceState>();
    AudioDoctorWorkspaceState& state = *sharedState;
    juce::File baseFolder;

    // The background render (one at a time); after the state, so that it stops before the state goes.
    WorkspaceRenderer renderer { state };
    // Loads, project opens and exports (one at a time); stopped first in the destructor.
    WorkspaceTask task;
    // An export or a project save reads the workspace in place: it holds still until they end.
    bool exporting = false;
    bool savingProject = false;
    /** The project folder or export name being written, and whether the last save or export wrote all it was to. */
    juce::String writingName;
    bool lastWriteComplete = false;
    /** Runs once the running save or export has ended (finishWritingBeforeQuit). */
    std::function<void (bool)> afterWriting;

    /** Polls the running work's progress while there is some. */
    struct WorkPollTimer : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override
        {
            if (onTick)
                onTick();
        }
    };
    WorkPollTimer workPollTimer;

    TimePyramidPlayButton pyramidButton;
    WindowDragHandle dragHandle;
    juce::ComponentDragger windowDragger;
    bool windowDragActive = false;

    AudioDoctorLayout layout;

    // The zoom of the analysis views, and what the analysis area keeps between paints.
    AnalysisViewZoom viewZoom;
    AnalysisFigureCache figureCache;
    // The figures are drawn on its worker; a drawing shares the state (and the Layer Fit cache) it reads.
    FigureDrawing figureDrawing;
    bool paintingFigure = false; // a figure drawn within the paint's wait shows in that paint, without another
    int shownFigurePercent = -1; // the progress the figure area last said
    FigureShown figureShown = FigureShown::none;
    juce::String drawingStatus, statusBeforeDrawing; // what the status row says of a drawing, and said before it
    LightSpectrogramImages lightSpectrograms;
    float metricsNeededHeight = 0.0f; // what the metrics panel's rows needed at the last paint
    MetricsPanel::Drawn metricsShown;
    AnalysisViewInteraction interaction { state, viewZoom };
    PlaybackClock playback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDoctorContent)
};

} // namespace veldranix::audio_doctor
