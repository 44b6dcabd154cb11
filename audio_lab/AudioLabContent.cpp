/*
 * Drives a window that loads one recording, shows it in one of three views, processes it, previews
 * it and exports the result. The session does the audio work; the window keeps the picture data,
 * the status text and the controls. A user action calls the session, and the session's callbacks
 * then take over results, refresh the controls from its state and repaint. One timer serves import
 * progress, processing and the playhead, and stops itself once none of them runs. Changes to the
 * session must come before updateControls and applyViewTheme, since both read their answers from
 * it.
 */
#include "audio_lab/AudioLabContent.h"

#include "audio_lab/AudioLabViewPainter.h"
#include "audio_lab/WaveformPeaks.h"
#include "audio_files/AudioFileFormats.h"
#include "platform/FileRevealer.h"
#include "platform/SpecialFolders.h"
#include "style/AudioLabFlags.h"
#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "style/WholeTextWindow.h"

#include <cmath>

namespace veldranix::audio_lab
{
namespace
{
    // A tick every 50 ms gives 20 repaints a second for the playhead and the progress shown.
    constexpr int timerIntervalMs = 50;
    constexpr int viewToggleGroup = 1001;

    // Returns null when the caller supplied a manager, so that ownDeviceManager stays empty and
    // the session uses the caller's. Otherwise the window owns a manager of its own.
    std::unique_ptr<juce::AudioDeviceManager> makeOwnDeviceManager (juce::AudioDeviceManager* given)
    {
        if (given != nullptr)
            return nullptr;
        auto manager = std::make_unique<juce::AudioDeviceManager>();
        // No inputs and up to two outputs: the preview only plays, so no recording device is
        // opened for it.
        manager->initialiseWithDefaultDevices (0, 2);
        return manager;
    }

} // namespace

// The session's initialiser reads ownDeviceManager, and the thumbnail's reads the session's format
// manager. C++ initialises members in the order the class declares them, not in the order of this
// list, so the declarations must keep the manager before the session and the session before the
// thumbnail.
AudioLabContent::AudioLabContent (const juce::File& recordingFolder, juce::AudioDeviceManager* deviceManager)
    : ownDeviceManager (makeOwnDeviceManager (deviceManager)),
      session (deviceManager != nullptr ? deviceManager : ownDeviceManager.get()),
      thumbnail (std::make_unique<juce::AudioThumbnail> (512, session.getFormatManager(), thumbnailCache)),
      exportFolder (recordingFolder)
{
    // Nothing is loaded yet; updateControls enables these once the session has a file or a result.
    for (auto* b : { &processButton, &exportButton, &resetButton, &playButton })
        b->setEnabled (false);
    processedToggle.setEnabled (false);

    for (auto* t : { &waveformToggle, &holoToggle, &spectroToggle })
        t->setRadioGroupId (viewToggleGroup);
    // This only marks the toggle. The view that is drawn comes from viewMode, which is not set
    // here, so its initial value has to agree with this toggle.
    holoToggle.setToggleState (true, juce::dontSendNotification);

    // The ids are what process() hands to AudioLabSession::secondsForLengthId, so an id and its
    // text must be changed together with that mapping. Ids start at 1 because a combo box uses 0
    // for no selection.
    lengthBox.addItem ("10 sec", 1);
    lengthBox.addItem ("30 sec", 2);
    lengthBox.addItem ("60 sec", 3);
    lengthBox.addItem ("120 sec", 4);
    lengthBox.setSelectedId (2, juce::dontSendNotification);

    denoiseSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    denoiseSlider.setRange (0.0, 1.0, 0.01);
    denoiseSlider.setValue (0.85, juce::dontSendNotification);
    denoiseSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 20); // "0.85" whole in the program font
    denoiseSlider.setNumDecimalPlacesToDisplay (2);
    // Attached on the slider's left, the label follows the slider into its parent. It is therefore
    // missing from the list added below, and resized() leaves room for it instead of placing it.
    denoiseLabel.attachToComponent (&denoiseSlider, true);

    for (auto* c : std::initializer_list<juce::Component*> { &importButton, &processButton, &exportButton, &resetButton,
                                                             &waveformToggle, &holoToggle, &spectroToggle, &lengthBox,
                                                             &denoiseSlider, &playButton, &processedToggle })
        addAndMakeVisible (c);

    // One button does two jobs: while an import runs it reads "Cancel", and the click asks the
    // session which job is due instead of trusting the text.
    importButton.onClick = [this]
    {
        if (session.isImporting())
            session.cancelImport();
        else
            launchImportChooser();
    };
    processButton.onClick = [this] { process(); };
    exportButton.onClick = [this] { startExport(); };
    resetButton.onClick = [this] { reset(); };
    playButton.onClick = [this] { togglePlay(); };
    processedToggle.onClick = [this] { session.setShowProcessed (processedToggle.getToggleState()); };
    denoiseSlider.onValueChange = [this] { session.setBlend ((float) denoiseSlider.getValue()); };
    // The slider's first value was set without a notification, so the session has to be given it
    // here.
    session.setBlend ((float) denoiseSlider.getValue());

    waveformToggle.onClick = [this]
    {
        // In a radio group, switching one toggle on also clicks the one that goes off. Without
        // this test the toggle being left would set its own view again.
        if (waveformToggle.getToggleState())
            setViewMode (AudioLabView::waveform);
    };
    holoToggle.onClick = [this]
    {
        if (holoToggle.getToggleState())
            setViewMode (AudioLabView::holoPsr);
    };
    spectroToggle.onClick = [this]
    {
        if (spectroToggle.getToggleState())
            setViewMode (AudioLabView::spectro);
    };

    // These callbacks hold a bare this, so the destructor clears them before the window goes.
    session.onRoomToneDone = [this] { onRoomToneDone(); };
    session.onImportDone = [this] (bool imported, bool cancelled, const juce::String& error)
    { onImportDone (imported, cancelled, error); };
    session.onExportDone = [this] (const LabExportJob::Result& result) { onExportDone (result); };

    // Without keyboard focus keyPressed would not receive the space bar.
    setWantsKeyboardFocus (true);
    applyViewTheme();
}

AudioLabContent::~AudioLabContent()
{
    audioLabHoloView = false;
    audioLabSpectroView = false;
    audioLabResultReady = false;
    stopTimer();
    // Cleared before stopWorkers, so that a task ending because of that call cannot call into a
    // half-destroyed window.
    session.onRoomToneDone = nullptr;
    session.onExportDone = nullptr;
    session.onImportDone = nullptr;
    // An import that computes views with this window's thumbnail cache is cancelled and ends before the cache goes
    // (each step looks at the cancel); one still checking or reading its file is cancelled and let go, and never
    // starts the views then. The other tasks are cancelled and touch nothing of the window.
    session.stopWorkers();
    // The session stops the preview and detaches it from the device when it goes.
}

// The source is asked at each export and not now, so a later change of the mode counts. Without a
// source startExport uses LabExportJob::both.
void AudioLabContent::setExportModeSource (std::function<int()> source) { exportModeSource = std::move (source); }

//==============================================================================
void AudioLabContent::launchImportChooser()
{
    ProgramFileChooser::Request request;
    request.title = "Import Audio";
    request.startAt = platform::SpecialFolders::music(); // the home folder when there is no music folder
    request.wildcards = audio_files::AudioFileFormats::readableWildcards();
    request.owner = this;
    // The chooser answers later, when the window may be gone: the safe pointer is then null and
    // the answer is dropped. An empty file means nothing was chosen, and the present recording
    // stays.
    chooser = ProgramFileChooser::launch (
        request,
        [safe = juce::Component::SafePointer<AudioLabContent> (this)] (const juce::File& file)
        {
        if (safe != nullptr && file != juce::File())
            safe->importFileInBackground (file);
        });
}

// Loads and computes every view before it returns, so the caller waits; importFileInBackground
// does the same work on a thread. On failure the old views stay, the error goes to the status bar
// and the result is false.
bool AudioLabContent::importFile (const juce::File& file)
{
    juce::String error;
    if (! session.importFile (file, error))
    {
        statusMessage = error;
        statusIsError = true;
        repaint();
        return false;
    }

    stopTimer();
    playButton.setButtonText ("Play");
    statusMessage = {};
    statusIsError = false;

    const auto& audio = session.getLoadedAudio();
    thumbnail->clear();
    // The thumbnail must know the channel count, rate and length before it is given samples; the
    // whole recording then goes in as one block from sample 0.
    thumbnail->reset (audio.getNumChannels(), session.getSampleRate(), session.getLengthInSamples());
    thumbnail->addBlock (0, audio, 0, audio.getNumSamples());
    computeViewData();
    installImported();
    return true;
}

// Both ways of importing end here, after the session holds the new audio and the views are in
// place. The Processed toggle goes off because a new recording has no result yet.
void AudioLabContent::installImported()
{
    processedToggle.setToggleState (false, juce::dontSendNotification);
    audioLabResultReady = false;
    updateControls();
    applyViewTheme();
    repaint();
}

// Returns false, with the window unchanged, when the session does not start the import. The view
// data is shared by the thread's function and the window, and the window reads it only in
// onImportDone.
bool AudioLabContent::importFileInBackground (const juce::File& file)
{
    // The thread reads the file and computes every view of it into data of its own, with a thumbnail of its own;
    // the window takes them over when the import has ended.
    auto views = std::make_shared<ViewData>();
    auto& formats = session.getFormatManager();
    auto& cache = thumbnailCache;
    const bool started = session.startImport (
        file,
        [views, &formats, &cache] (const juce::AudioBuffer<float>& audio, double rate, const std::atomic<bool>& cancel)
        {
        // Every step looks at the cancel as it goes (the peaks before each peak, the spectrogram and its image
        // before each column); the thumbnail, which reads the whole recording, is filled a slice at a time (whole
        // multiples of its 512-sample step, so that it holds what one block would give).
        views->waveformPeaks = computeWaveformPeaks (audio, &cancel);
        // Returning early leaves the views half filled. That does no harm, since onImportDone
        // takes them over only for an import that succeeded.
        if (cancel.load())
            return;
        views->spectrogram = LabSpectrogram::compute (audio, rate, &cancel);
        if (cancel.load())
            return;
        views->spectrogramImage = views->spectrogram.render (false, &cancel);
        if (cancel.load())
            return;
        views->thumbnail = std::make_unique<juce::AudioThumbnail> (512, formats, cache);
        views->thumbnail->reset (audio.getNumChannels(), rate, audio.getNumSamples());
        // A slice is 1,048,576 samples, about 24 seconds at 44.1 kHz, and the cancel is looked at
        // between slices. A recording of 2,500,000 samples goes in as two full slices and a last
        // one of 402,848.
        constexpr int slice = 512 * 2048;
        for (int start = 0; start < audio.getNumSamples() && ! cancel.load(); start += slice)
            views->thumbnail->addBlock (start, audio, start, std::min (slice, audio.getNumSamples() - start));
        });
    if (! started)
        return false;

    // Set only after a successful start, so a refused one leaves the member as it was.
    importedViews = std::move (views);
    stopPlayback();
    // The " ..." is also a mark: timerCallback cuts the message there before it adds the
    // percentage.
    statusMessage = "Importing " + file.getFileName() + " ...";
    statusIsError = false;
    importButton.setButtonText ("Cancel");
    startTimer (timerIntervalMs);
    repaint();
    return true;
}

void AudioLabContent::onImportDone (bool imported, bool cancelled, const juce::String& error)
{
    importButton.setButtonText ("Import");
    // Moved out of the member first, so the data is released on every path, including failure and
    // cancel.
    auto views = std::move (importedViews);
    if (! imported)
    {
        statusMessage = cancelled ? juce::String ("Import cancelled. Nothing changed.") : error;
        // A cancel is the user's own choice and is not shown as an error.
        statusIsError = ! cancelled;
        repaint();
        return;
    }

    playButton.setButtonText ("Play");
    statusMessage = {};
    statusIsError = false;
    waveformPeaks = std::move (views->waveformPeaks);
    spectrogram = std::move (views->spectrogram);
    spectrogramImage = std::move (views->spectrogramImage);
    // paint() and reset() dereference the thumbnail without a test, so a null one must never
    // replace it.
    if (views->thumbnail != nullptr)
        thumbnail = std::move (views->thumbnail);
    installImported();
}

// Needs the session to hold the audio already. No cancel flag is passed, so each step runs to its
// end.
void AudioLabContent::computeViewData()
{
    const auto& audio = session.getLoadedAudio();
    waveformPeaks = computeWaveformPeaks (audio);
    spectrogram = LabSpectrogram::compute (audio, session.getSampleRate());
    spectrogramImage = spectrogram.render (false);
}

void AudioLabContent::reset()
{
    stopTimer();
    // The session is emptied first because updateControls and applyViewTheme below ask it whether
    // a file and a result exist.
    session.reset();
    playButton.setButtonText ("Play");

    waveformPeaks.clear();
    spectrogram = {};
    spectrogramImage = {};
    thumbnail->clear();
    statusMessage = {};
    statusIsError = false;
    playheadShown = false;
    audioLabResultReady = false;

    processedToggle.setToggleState (false, juce::dontSendNotification);
    updateControls();
    applyViewTheme();
    repaint();
}

void AudioLabContent::process()
{
    // When the session declines, nothing in the window changes, and a message already shown stays.
    if (! session.process (AudioLabSession::secondsForLengthId (lengthBox.getSelectedId())))
        return;

    startTimer (timerIntervalMs);
    statusMessage = {};
    statusIsError = false;
    audioLabResultReady = false;
    // Renders the image as after an import, replacing one made for an earlier result, until
    // onRoomToneDone renders it with true.
    spectrogramImage = spectrogram.render (false);
    updateControls();
    repaintWindow();
    repaint();
}

void AudioLabContent::onRoomToneDone()
{
    audioLabResultReady = true;
    spectrogramImage = spectrogram.render (true);
    // The preview may be playing and needs the same timer for its playhead; timerCallback then
    // stops it later.
    if (! session.isPlaying())
        stopTimer();
    updateControls();
    repaintWindow();
    repaint();
}

void AudioLabContent::startExport()
{
    // The mode and the slider's value are read at the moment of the export, so later changes do
    // not touch one already started.
    const auto mode = exportModeSource != nullptr ? exportModeSource() : (int) LabExportJob::both;
    juce::String error;
    if (! session.startExport (exportFolder, mode, (float) denoiseSlider.getValue(), error))
    {
        // The session can refuse without a message; the status then keeps what it said before.
        if (error.isNotEmpty())
        {
            statusMessage = error;
            statusIsError = true;
        }
    }
    else
    {
        statusMessage = {};
        statusIsError = false;
    }
    updateControls();
    repaint();
}

void AudioLabContent::onExportDone (const LabExportJob::Result& result)
{
    if (result.ok)
    {
        // Said whether or not a file manager shows the folder: a desktop may have none.
        statusMessage = "Exported " + juce::String (result.written.size())
                        + (result.written.size() == 1 ? " file to " : " files to ") + result.folder.getFullPathName();
        statusIsError = false;
        platform::FileRevealer::reveal (result.folder);
    }
    else
    {
        statusMessage = "Export failed: " + result.error;
        statusIsError = true;
    }
    updateControls();
    repaint();
}

// Serves both the button and the space bar. The button changes to "Stop" only after the session
// has agreed to play, so its text does not announce a preview that never began.
void AudioLabContent::togglePlay()
{
    if (session.isPlaying())
    {
        stopPlayback();
        return;
    }

    if (const auto why = session.missingOutputReason(); why.isNotEmpty())
    {
        // Said as Record says it: nothing would be heard and the playhead would not move.
        statusMessage = "The preview could not start: there is no audio output. " + why;
        statusIsError = true;
        repaint();
        return;
    }

    if (! session.togglePlay())
        return;

    playheadShown = true;
    playButton.setButtonText ("Stop");
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
    repaint();
}

// The timer is left running, since an import or processing may still need it; timerCallback stops
// it when nothing does.
void AudioLabContent::stopPlayback()
{
    session.stopPlayback();
    playButton.setButtonText ("Play");
}

void AudioLabContent::timerCallback()
{
    // Tested first, so that a preview at its end counts as stopped in the test below, and the
    // timer can stop in this same tick. The repaint at the end still shows the final state.
    if (session.isPlaying() && session.getPreviewSource().hasReachedEnd())
        stopPlayback();

    // Cutting at the mark first keeps percentages from piling up: "Importing a.wav ... 41%"
    // becomes "Importing a.wav" and then "Importing a.wav ... 42%".
    if (session.isImporting())
        statusMessage = statusMessage.upToFirstOccurrenceOf (" ...", false, false) + " ... "
                        + juce::String (juce::roundToInt (session.getImportProgress() * 100.0f)) + "%";

    if (! session.isPlaying() && ! session.isProcessing() && ! session.isImporting())
        stopTimer();

    repaint();
}

// Derives each state from the session, so it must be called after any change there. The colours
// come last because they depend on which controls are enabled.
void AudioLabContent::updateControls()
{
    const bool loaded = session.hasFile();
    const bool ready = session.isResultReady();

    processButton.setEnabled (loaded && ! session.isProcessing());
    exportButton.setEnabled (ready && ! session.isExporting());
    resetButton.setEnabled (loaded);
    playButton.setEnabled (loaded);
    processedToggle.setEnabled (ready);
    colourButtons();
}

// The colours are stored in the components and do not follow the enabled state or the theme by
// themselves, so updateControls and applyViewTheme both call this.
void AudioLabContent::colourButtons()
{
    // Disabled buttons are drawn in the foreground at a third of its strength, so they read as unavailable.
    auto textFor = [this] (const juce::Component& c)
    { return c.isEnabled() ? themeForeground : themeForeground.withMultipliedAlpha (0.35f); };

    for (auto* b : { &importButton, &processButton, &exportButton, &resetButton, &playButton })
    {
        b->setColour (juce::TextButton::textColourOffId, textFor (*b));
        b->setColour (juce::TextButton::textColourOnId, themeBackground);
    }

    for (auto* t : { &waveformToggle, &holoToggle, &spectroToggle, &processedToggle })
    {
        t->setColour (juce::ToggleButton::textColourId, textFor (*t));
        t->setColour (juce::ToggleButton::tickColourId, textFor (*t));
    }
}

//==============================================================================
void AudioLabContent::setViewMode (AudioLabView view)
{
    viewMode = view;
    auto& toggle = view == AudioLabView::waveform  ? waveformToggle
                   : view == AudioLabView::holoPsr ? holoToggle
                                                   : spectroToggle;
    // Keeps the toggle in step when the view is set by something other than a click. No
    // notification is sent, or the click handler would call this method again.
    toggle.setToggleState (true, juce::dontSendNotification);
    applyViewTheme();
    repaint();
}

void AudioLabContent::applyViewTheme()
{
    // The waveform view has the paper colours; the other two views share the holo pair.
    const bool paper = viewMode == AudioLabView::waveform;
    const juce::Colour fg = paper ? ThemeColours::ink.colour() : AudioLabViewPainter::holoInk;
    const juce::Colour bg = paper ? ThemeColours::white.colour() : AudioLabViewPainter::holoBackground;

    // The flags are set before repaintWindow at the end, so the window is redrawn with the new
    // values.
    audioLabHoloView = viewMode == AudioLabView::holoPsr;
    audioLabSpectroView = viewMode == AudioLabView::spectro;
    audioLabResultReady = session.isResultReady();

    themeForeground = fg;
    themeBackground = bg;
    colourButtons();

    lengthBox.setColour (juce::ComboBox::textColourId, fg);
    lengthBox.setColour (juce::ComboBox::arrowColourId, fg);
    lengthBox.setColour (juce::ComboBox::backgroundColourId, bg);
    denoiseLabel.setColour (juce::Label::textColourId, fg);
    denoiseSlider.setColour (juce::Slider::thumbColourId, fg);
    denoiseSlider.setColour (juce::Slider::textBoxTextColourId, fg);
    // withAlpha takes either a byte or a float, so a plain int would be ambiguous. 0x33 is 51 of
    // 255, or 20 %, and 0x4C below is 76 of 255, about 30 %.
    denoiseSlider.setColour (juce::Slider::trackColourId, fg.withAlpha ((juce::uint8) 0x33));
    denoiseSlider.setColour (juce::Slider::textBoxOutlineColourId, fg.withAlpha ((juce::uint8) 0x4C));
    denoiseSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    repaintWindow();
}

// The frame and title bar lie outside this component, so its own repaint() does not reach them.
// Does nothing while the component is in no document window.
void AudioLabContent::repaintWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->repaint();
}

//==============================================================================
juce::Rectangle<int> AudioLabContent::viewAreaFor (int width, int height) noexcept
{
    // The controls take 72 px, the status bar 30, and a margin of 4 px surrounds the view: 800 x
    // 600 gives x 4, y 76, width 792, height 490. At a height of 50 the controls take all 50, and
    // the view's height is clamped to 0 instead of going negative.
    const auto top = std::min (height, 72);
    const auto bottom = std::min (height - top, 30);
    return { 4, top + 4, std::max (width - 8, 0), std::max (height - top - bottom - 8, 0) };
}

juce::Rectangle<int> AudioLabContent::statusBarFor (int width, int height) noexcept
{
    const auto h = std::min (height, 30);
    return { 0, height - h, width, h };
}

juce::Colour AudioLabContent::channelColour (int channel) noexcept
{
    return AudioLabViewPainter::channelColour (channel);
}

void AudioLabContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto inner = std::max (w - 16, 0);

    // First row: four 72-px slots from x 8, shrinking when the window is narrow.
    const auto rowHeight = std::max (std::min (h, 40) - 8, 0);
    // Three gaps of 4 px lie between the four slots. At a width of 800, inner is 784 and the slots
    // keep 72 px, starting at 8, 84, 160 and 236; at 200, inner is 184 and each slot shrinks to
    // 43.
    const auto slot = std::min (72, std::max (0, (inner - 3 * 4) / 4));
    int x = 8;
    for (auto* b : { &importButton, &processButton, &exportButton, &resetButton })
    {
        b->setBounds (x + 2, 4, std::max (slot - 4, 0), rowHeight);
        x += slot + 4;
    }

    // Right-aligned view toggles, each at least 80 px and wide enough for its text after the tick box, then the
    // length box; the length box gives way before it would cover the first row.
    int right = w - 8;
    // Placed from the right edge leftwards, so the list runs in the reverse of the order seen on
    // screen.
    for (auto* t : { &spectroToggle, &holoToggle, &waveformToggle })
    {
        const auto font = VeldranixLookAndFeel::getToggleTextFont (*t, t->getButtonText());
        // A text 60 px wide gives 60 + 26 + 6 = 92; one of 40 px would give 72 and is raised to
        // 80.
        const auto width = std::max (80, (int) std::ceil (font.getStringWidthFloat (t->getButtonText())) + 26 + 6);
        t->setBounds (right - width, 8, width, 24);
        right -= width + 4;
    }
    const auto firstRowEnd = resetButton.getRight() + 8;
    // With the first row ending at 314 and right at 504, the box starts at 418 and is 80 px wide.
    // With right at 380 it would start at 294, so it is held at 314 and narrows to 60.
    const auto boxX = std::max (firstRowEnd, right - 6 - 80);
    lengthBox.setBounds (boxX, 8, std::max (0, right - 6 - boxX), 24);

    // Second row: Play, Processed, the "Denoise" label's room, then the slider.
    const auto y2 = std::min (h, 40) + 2;
    // In a tall window the row runs from y 42 to 70, inside the 72 px that viewAreaFor keeps for
    // the controls.
    const auto h2 = std::max (0, std::min (h - std::min (h, 40) - 4, 28));
    playButton.setBounds (10, y2, 56, h2);
    processedToggle.setBounds (8 + 60 + 4 + 2, y2, 96, h2);
    // The last 60 px are the room for the label, which puts the slider at x 244.
    const auto sliderX = 8 + 60 + 4 + 100 + 12 + 60;

    // the attached label takes the width of its text in its own font: give it the font it is drawn in, so that
    // "Denoise" is not cut
    denoiseLabel.setFont (getLookAndFeel().getLabelFont (denoiseLabel));
    denoiseSlider.setBounds (sliderX, y2, std::max (0, 8 + inner - sliderX), h2);
}

//==============================================================================
void AudioLabContent::mouseDown (const juce::MouseEvent& e)
{
    // A message cut at its end opens whole on a click on the status bar.
    const auto statusBar = statusBarFor (getWidth(), getHeight());
    if (statusBar.contains (e.getPosition()))
    {
        // A click on the bar ends here either way, so it never moves the playhead; only a message
        // that is cut opens.
        if (statusMessage.isNotEmpty() && ! AudioLabViewPainter::statusShownWhole (statusMessage, statusBar))
            showWholeStatus();
        return;
    }

    const auto area = viewAreaFor (getWidth(), getHeight());
    if (! session.hasFile() || ! area.contains (e.getPosition()))
        return;

    const auto channels = session.getNumChannels();
    // The view's height is split into equal bands, one per channel: with two channels, y 76 and
    // height 490, a click at y 400 gives 324 / 490 * 2 = 1.32, so channel 1. A mono recording has
    // no channel to choose, and the click moves the playhead instead.
    if (e.mods.isPopupMenu() && channels >= 2 && area.getHeight() > 0)
    {
        const auto index = juce::jlimit (
            0, channels - 1, (int) ((float) (e.y - area.getY()) / (float) area.getHeight() * (float) channels));
        session.toggleSelectedChannel (index);
        repaint();
        return;
    }

    movePlayheadTo ((float) e.x);
    playheadShown = true;
    repaint();
}

void AudioLabContent::mouseDrag (const juce::MouseEvent& e)
{
    // The position is not tested against the view, so a drag may run past its edges;
    // movePlayheadTo clamps it to the start or end.
    if (! session.hasFile())
        return;
    movePlayheadTo ((float) e.x);
    repaint();
}

void AudioLabContent::movePlayheadTo (float x)
{
    const auto area = viewAreaFor (getWidth(), getHeight());
    // A window too narrow for a view has width 0, which the division below must not meet.
    if (area.getWidth() <= 0)
        return;
    // The 4 is the view's left edge from viewAreaFor and must change with it. In a view 792 px
    // wide, x 400 gives 396 / 792 = 0.5, the middle of the recording.
    const auto fraction = juce::jlimit (0.0, 1.0, (double) (x - 4.0f) / (double) area.getWidth());
    session.setPosition ((juce::int64) ((double) session.getLengthInSamples() * fraction));
}

void AudioLabContent::showWholeStatus() { showWholeText (*this, "Status", statusMessage); }

// Returning true marks the key as used. Without a file, or with one of these modifiers held, the
// space bar is passed on for others to handle.
bool AudioLabContent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && session.hasFile())
    {
        togglePlay();
        return true;
    }
    return false;
}

//==============================================================================
void AudioLabContent::paint (juce::Graphics& g)
{
    // Built afresh for each paint from the present members, so a change shows once repaint() is
    // called. The order of the calls is the order of the layers: the progress overlay and the
    // playhead lie over the view.
    const AudioLabViewPainter painter { session,          viewMode,      *thumbnail,    waveformPeaks,
                                        spectrogramImage, statusMessage, statusIsError, playheadShown };
    painter.paintBackground (g, getLocalBounds());

    const auto area = viewAreaFor (getWidth(), getHeight());
    painter.drawView (g, area);
    painter.drawProgressOverlay (g, area);
    painter.drawPlayhead (g, area);
    painter.drawStatusBar (g, statusBarFor (getWidth(), getHeight()));
}

} // namespace veldranix::audio_lab
