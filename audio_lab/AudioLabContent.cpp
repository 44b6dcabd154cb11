#include "audio_lab/AudioLabContent.h"

#include "audio_lab/WaveformPeaks.h"
#include "platform/AudioFileFormats.h"
#include "platform/FileRevealer.h"
#include "style/AudioLabFlags.h"
#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"

#include <cmath>

namespace veldranix::audio_lab
{
namespace
{
constexpr int timerIntervalMs = 50;
constexpr int viewToggleGroup = 1001;

const juce::Colour holoInk { 0xFFD5D3DE };
const juce::Colour holoBackground { 0xFF1A1A24 };
const juce::Colour blueAccent { 0xFF4A9EFF };
const juce::Colour warmAccent { 0xFFFFB840 };
const juce::Colour playheadColour { 0xFFFF8C00 };

std::unique_ptr<juce::AudioDeviceManager> makeOwnDeviceManager (juce::AudioDeviceManager* given)
{
    if (given != nullptr)
        return nullptr;
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->initialiseWithDefaultDevices (0, 2);
    return manager;
}

/** minutes:seconds in two digits (whole seconds). */
juce::String minutesSeconds (juce::int64 seconds)
{
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

/** minutes:seconds.milliseconds, e.g. 1:05.250. */
juce::String playheadTime (double seconds)
{
    const auto ms = (juce::int64) std::floor (seconds * 1000.0);
    return juce::String (ms / 60000) + ":" + juce::String ((ms / 1000) % 60).paddedLeft ('0', 2) + "."
           + juce::String (ms % 1000).paddedLeft ('0', 3);
}
} // namespace

AudioLabContent::AudioLabContent (const juce::File& recordingFolder, juce::AudioDeviceManager* deviceManager)
    : ownDeviceManager (makeOwnDeviceManager (deviceManager)),
      session (deviceManager != nullptr ? deviceManager : ownDeviceManager.get()),
      thumbnail (std::make_unique<juce::AudioThumbnail> (512, session.getFormatManager(), thumbnailCache)),
      exportFolder (recordingFolder)
{
    for (auto* b : { &processButton, &exportButton, &resetButton, &playButton })
        b->setEnabled (false);
    processedToggle.setEnabled (false);

    for (auto* t : { &waveformToggle, &holoToggle, &spectroToggle })
        t->setRadioGroupId (viewToggleGroup);
    holoToggle.setToggleState (true, juce::dontSendNotification);

    lengthBox.addItem ("10 sec", 1);
    lengthBox.addItem ("30 sec", 2);
    lengthBox.addItem ("60 sec", 3);
    lengthBox.addItem ("120 sec", 4);
    lengthBox.setSelectedId (2, juce::dontSendNotification);

    denoiseSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    denoiseSlider.setRange (0.0, 1.0, 0.01);
    denoiseSlider.setValue (0.85, juce::dontSendNotification);
    denoiseSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 20);  // "0.85" whole in the program font
    denoiseSlider.setNumDecimalPlacesToDisplay (2);
    denoiseLabel.attachToComponent (&denoiseSlider, true);

    for (auto* c : std::initializer_list<juce::Component*> { &importButton, &processButton, &exportButton, &resetButton,
                                                              &waveformToggle, &holoToggle, &spectroToggle, &lengthBox,
                                                              &denoiseSlider, &playButton, &processedToggle })
        addAndMakeVisible (c);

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
    session.setBlend ((float) denoiseSlider.getValue());

    waveformToggle.onClick = [this] { if (waveformToggle.getToggleState()) setViewMode (AudioLabView::waveform); };
    holoToggle.onClick = [this] { if (holoToggle.getToggleState()) setViewMode (AudioLabView::holoPsr); };
    spectroToggle.onClick = [this] { if (spectroToggle.getToggleState()) setViewMode (AudioLabView::spectro); };

    session.onRoomToneDone = [this] { onRoomToneDone(); };
    session.onImportDone = [this] (bool imported, bool cancelled, const juce::String& error) { onImportDone (imported, cancelled, error); };
    session.onExportDone = [this] (const LabExportJob::Result& result) { onExportDone (result); };

    setWantsKeyboardFocus (true);
    applyViewTheme();
}

AudioLabContent::~AudioLabContent()
{
    audioLabHoloView = false;
    audioLabSpectroView = false;
    audioLabResultReady = false;
    stopTimer();
    session.onRoomToneDone = nullptr;
    session.onExportDone = nullptr;
    session.onImportDone = nullptr;
    // A running import computes views with this window's thumbnail cache: it ends before the cache goes.
    session.cancelImport();
    session.joinWorkers();
    // The session stops the preview, detaches it from the device and waits for its workers when it goes.
}

void AudioLabContent::setExportModeSource (std::function<int()> source)
{
    exportModeSource = std::move (source);
}

//==============================================================================
void AudioLabContent::launchImportChooser()
{
    chooser = std::make_unique<juce::FileChooser> ("Import Audio", juce::File(),
                                                   platform::AudioFileFormats::readableWildcards());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<AudioLabContent> (this)] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();
                              if (safe != nullptr && file != juce::File())
                                  safe->importFileInBackground (file);
                          });
}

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
    thumbnail->reset (audio.getNumChannels(), session.getSampleRate(), session.getLengthInSamples());
    thumbnail->addBlock (0, audio, 0, audio.getNumSamples());
    computeViewData();
    installImported();
    return true;
}

void AudioLabContent::installImported()
{
    processedToggle.setToggleState (false, juce::dontSendNotification);
    audioLabResultReady = false;
    updateControls();
    applyViewTheme();
    repaint();
}

bool AudioLabContent::importFileInBackground (const juce::File& file)
{
    // The thread reads the file and computes every view of it into data of its own, with a thumbnail of its own;
    // the window takes them over when the import has ended.
    auto views = std::make_shared<ViewData>();
    auto& formats = session.getFormatManager();
    auto& cache = thumbnailCache;
    const bool started = session.startImport (file, [views, &formats, &cache] (const juce::AudioBuffer<float>& audio, double rate)
    {
        views->waveformPeaks = computeWaveformPeaks (audio);
        views->spectrogram = LabSpectrogram::compute (audio);
        views->spectrogramImage = views->spectrogram.render (false);
        views->thumbnail = std::make_unique<juce::AudioThumbnail> (512, formats, cache);
        views->thumbnail->reset (audio.getNumChannels(), rate, audio.getNumSamples());
        views->thumbnail->addBlock (0, audio, 0, audio.getNumSamples());
    });
    if (! started)
        return false;

    importedViews = std::move (views);
    stopPlayback();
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
    auto views = std::move (importedViews);
    if (! imported)
    {
        statusMessage = cancelled ? juce::String ("Import cancelled. Nothing changed.") : error;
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
    if (views->thumbnail != nullptr)
        thumbnail = std::move (views->thumbnail);
    installImported();
}

void AudioLabContent::computeViewData()
{
    const auto& audio = session.getLoadedAudio();
    waveformPeaks = computeWaveformPeaks (audio);
    spectrogram = LabSpectrogram::compute (audio);
    spectrogramImage = spectrogram.render (false);
}

void AudioLabContent::reset()
{
    stopTimer();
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
    if (! session.process (AudioLabSession::secondsForLengthId (lengthBox.getSelectedId())))
        return;

    startTimer (timerIntervalMs);
    statusMessage = {};
    statusIsError = false;
    audioLabResultReady = false;
    spectrogramImage = spectrogram.render (false);
    updateControls();
    repaintWindow();
    repaint();
}

void AudioLabContent::onRoomToneDone()
{
    audioLabResultReady = true;
    spectrogramImage = spectrogram.render (true);
    if (! session.isPlaying())
        stopTimer();
    updateControls();
    repaintWindow();
    repaint();
}

void AudioLabContent::startExport()
{
    const auto mode = exportModeSource != nullptr ? exportModeSource() : (int) LabExportJob::both;
    juce::String error;
    if (! session.startExport (exportFolder, mode, (float) denoiseSlider.getValue(), error))
    {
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
        statusMessage = "Exported " + juce::String (result.written.size()) + (result.written.size() == 1 ? " file to " : " files to ")
                        + result.folder.getFullPathName();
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

void AudioLabContent::togglePlay()
{
    if (session.isPlaying())
    {
        stopPlayback();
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

void AudioLabContent::stopPlayback()
{
    session.stopPlayback();
    playButton.setButtonText ("Play");
}

void AudioLabContent::timerCallback()
{
    if (session.isPlaying() && session.getPreviewSource().hasReachedEnd())
        stopPlayback();

    if (session.isImporting())
        statusMessage = statusMessage.upToFirstOccurrenceOf (" ...", false, false) + " ... "
                        + juce::String (juce::roundToInt (session.getImportProgress() * 100.0f)) + "%";

    if (! session.isPlaying() && ! session.isProcessing() && ! session.isImporting())
        stopTimer();

    repaint();
}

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

void AudioLabContent::colourButtons()
{
    // Disabled buttons are drawn in the foreground at a third of its strength, so they read as unavailable.
    auto textFor = [this] (const juce::Component& c) { return c.isEnabled() ? themeForeground : themeForeground.withMultipliedAlpha (0.35f); };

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
    auto& toggle = view == AudioLabView::waveform ? waveformToggle : view == AudioLabView::holoPsr ? holoToggle : spectroToggle;
    toggle.setToggleState (true, juce::dontSendNotification);
    applyViewTheme();
    repaint();
}

void AudioLabContent::applyViewTheme()
{
    const bool paper = viewMode == AudioLabView::waveform;
    const juce::Colour fg = paper ? ThemeColours::ink.colour() : holoInk;
    const juce::Colour bg = paper ? ThemeColours::white.colour() : holoBackground;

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
    denoiseSlider.setColour (juce::Slider::trackColourId, fg.withAlpha ((juce::uint8) 0x33));
    denoiseSlider.setColour (juce::Slider::textBoxOutlineColourId, fg.withAlpha ((juce::uint8) 0x4C));
    denoiseSlider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    repaintWindow();
}

void AudioLabContent::repaintWindow()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->repaint();
}

//==============================================================================
juce::Rectangle<int> AudioLabContent::viewAreaFor (int width, int height) noexcept
{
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
    static const juce::uint32 colours[] = { 0xFF1A1A1A, 0xFF8B2252, 0xFF2244AA, 0xFF228B44, 0xFFCC6600, 0xFF6633AA };
    return juce::Colour (colours[(size_t) (std::abs (channel) % 6)]);
}

void AudioLabContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto inner = std::max (w - 16, 0);

    // First row: four 72-px slots from x 8, shrinking when the window is narrow.
    const auto rowHeight = std::max (std::min (h, 40) - 8, 0);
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
    for (auto* t : { &spectroToggle, &holoToggle, &waveformToggle })
    {
        const auto font = VeldranixLookAndFeel::getToggleTextFont (*t, t->getButtonText());
        const auto width = std::max (80, (int) std::ceil (font.getStringWidthFloat (t->getButtonText())) + 26 + 6);
        t->setBounds (right - width, 8, width, 24);
        right -= width + 4;
    }
    const auto firstRowEnd = resetButton.getRight() + 8;
    const auto boxX = std::max (firstRowEnd, right - 6 - 80);
    lengthBox.setBounds (boxX, 8, std::max (0, right - 6 - boxX), 24);

    // Second row: Play, Processed, the "Denoise" label's room, then the slider.
    const auto y2 = std::min (h, 40) + 2;
    const auto h2 = std::max (0, std::min (h - std::min (h, 40) - 4, 28));
    playButton.setBounds (10, y2, 56, h2);
    processedToggle.setBounds (8 + 60 + 4 + 2, y2, 96, h2);
    const auto sliderX = 8 + 60 + 4 + 100 + 12 + 60;

    // the attached label takes the width of its text in its own font: give it the font it is drawn in, so that
    // "Denoise" is not cut
    denoiseLabel.setFont (getLookAndFeel().getLabelFont (denoiseLabel));
    denoiseSlider.setBounds (sliderX, y2, std::max (0, 8 + inner - sliderX), h2);
}

//==============================================================================
void AudioLabContent::mouseDown (const juce::MouseEvent& e)
{
    const auto area = viewAreaFor (getWidth(), getHeight());
    if (! session.hasFile() || ! area.contains (e.getPosition()))
        return;

    const auto channels = session.getNumChannels();
    if (e.mods.isPopupMenu() && channels >= 2 && area.getHeight() > 0)
    {
        const auto index = juce::jlimit (0, channels - 1,
                                         (int) ((float) (e.y - area.getY()) / (float) area.getHeight() * (float) channels));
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
    if (! session.hasFile())
        return;
    movePlayheadTo ((float) e.x);
    repaint();
}

void AudioLabContent::movePlayheadTo (float x)
{
    const auto area = viewAreaFor (getWidth(), getHeight());
    if (area.getWidth() <= 0)
        return;
    const auto fraction = juce::jlimit (0.0, 1.0, (double) (x - 4.0f) / (double) area.getWidth());
    session.setPosition ((juce::int64) ((double) session.getLengthInSamples() * fraction));
}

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
    const auto bounds = getLocalBounds();

    switch (viewMode)
    {
        case AudioLabView::waveform:
        {
            g.fillAll (ThemeColours::cream);
            g.setColour (juce::Colour (0x0C000000));
            for (int x = 0; x < getWidth(); x += 16)
                g.fillRect (x, 0, 1, getHeight());
            for (int y = 0; y < getHeight(); y += 16)
                g.fillRect (0, y, getWidth(), 1);
            g.setColour (juce::Colour (0x18000000));
            for (int x = 0; x < getWidth(); x += 80)
                g.fillRect (x, 0, 1, getHeight());
            for (int y = 0; y < getHeight(); y += 80)
                g.fillRect (0, y, getWidth(), 1);
            g.setColour (juce::Colour (0x30000000));
            g.drawRect (bounds, 1);
            break;
        }
        case AudioLabView::holoPsr:
        {
            g.fillAll (holoBackground);
            g.setColour (juce::Colour (0x0FD5D3DE));
            for (int y = 0; y < getHeight(); y += 2)
                g.fillRect (0, y, getWidth(), 1);
            for (int x = 0; x < getWidth(); x += 3)
                g.fillRect (x, 0, 1, getHeight());
            break;
        }
        case AudioLabView::spectro:
            g.fillAll (juce::Colour (0xFF0A0A18));
            break;
    }

    const auto area = viewAreaFor (getWidth(), getHeight());
    switch (viewMode)
    {
        case AudioLabView::waveform: drawWaveformView (g, area); break;
        case AudioLabView::holoPsr:  drawHoloView (g, area); break;
        case AudioLabView::spectro:  drawSpectroView (g, area); break;
    }

    drawProgressOverlay (g, area);
    drawPlayhead (g, area);
    drawStatusBar (g, statusBarFor (getWidth(), getHeight()));
}

void AudioLabContent::drawEmptyViewMessage (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (viewMode == AudioLabView::waveform ? ThemeColours::mutedText.colour() : juce::Colour (0x4CD5D3DE));
    g.setFont (juce::Font (16.0f));
    g.drawText ("Import an audio file to begin", area, juce::Justification::centred, false);
}

void AudioLabContent::drawWaveformView (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0x30000000));
    g.drawRect (area, 1);

    const auto channels = thumbnail->getNumChannels();
    if (channels <= 0)
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    const auto total = thumbnail->getTotalLength();
    const auto laneHeight = area.getHeight() / channels;
    const auto selected = session.getSelectedChannel();
    const bool ready = session.isResultReady();
    auto lane = [&] (int i) { return juce::Rectangle<int> (area.getX(), area.getY() + laneHeight * i, area.getWidth(), laneHeight); };

    if (ready && selected < 0)
    {
        g.setColour (juce::Colour (0x994A9EFF));
        thumbnail->drawChannels (g, area, 0.0, total, 1.0f);
    }
    else
    {
        for (int i = 0; i < channels; ++i)
        {
            g.setColour (ready && i == selected ? juce::Colour (0x994A9EFF) : channelColour (i).withAlpha ((juce::uint8) 0xBF));
            thumbnail->drawChannel (g, lane (i), 0.0, total, i, 1.0f);
        }
    }

    if (selected >= 0 && selected < channels)
    {
        const auto r = lane (selected);
        const auto colour = channelColour (selected);
        g.setColour (colour.withAlpha ((juce::uint8) 0x1F));
        g.fillRect (r);
        g.setColour (colour.withAlpha ((juce::uint8) 0x99));
        g.drawRect (r.toFloat(), 1.5f);
        g.setColour (veldranix::withContrastAgainst (colour, ThemeColours::cream, 4.5f));   // its channel's hue, readable
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText ("Ch " + juce::String (selected + 1) + " Solo", r.getX() + 6, r.getY() + 2, r.getWidth() - 12,
                    r.getHeight() - 4, juce::Justification::topLeft, true);
    }
}

void AudioLabContent::drawHoloView (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (waveformPeaks.empty())
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    const auto n = (int) waveformPeaks.size();
    const auto half = (float) area.getHeight() / 2.0f;
    const auto centre = (float) area.getY() + half;
    const auto columns = area.getWidth() / 3;

    for (int i = 0; i < columns; ++i)
    {
        const auto x = (float) (area.getX() + 3 * i);
        const auto peak = waveformPeaks[(size_t) std::min ((int) ((juce::int64) i * n / columns), n - 1)];
        const auto segments = 1 + (int) (half * peak * 0.5f);

        for (int j = 0; j < segments; ++j)
        {
            const auto alpha = (juce::uint8) juce::roundToInt (255.0f * 0.25f * (1.0f - 0.5f * (float) j / (float) (segments + 1)));
            g.setColour (holoInk.withAlpha (alpha));
            g.fillRect (x, centre - 2.0f * (float) (j + 1), 2.5f, 1.5f);
            g.fillRect (x, centre + 2.0f * (float) j, 2.5f, 1.5f);
        }

        g.setColour (juce::Colour (0xB2D5D3DE));
        g.fillRect (x, centre - 2.0f * (float) segments, 2.5f, 1.5f);
        g.fillRect (x, centre + 2.0f * (float) segments, 2.5f, 1.5f);
    }

    g.setColour (juce::Colour (0x4CD5D3DE));
    g.fillRect ((float) area.getX(), centre, (float) area.getWidth(), 1.0f);
}

void AudioLabContent::drawSpectroView (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (! spectrogramImage.isValid())
    {
        drawEmptyViewMessage (g, area);
        return;
    }

    g.drawImage (spectrogramImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto rate = session.getSampleRate();
    if (rate > 0.0)
    {
        // Highest first; a label that would overprint the one above it (low frequencies crowd together at the
        // bottom of a linear scale) is left out, its line stays.
        auto labelsFreeFrom = (float) area.getY();
        for (auto f : { 20000, 10000, 5000, 2000, 1000, 500, 100 })
        {
            if ((double) f > rate / 2.0)
                continue;
            const auto y = (float) area.getY() + (float) area.getHeight() * (1.0f - (float) ((double) f / (rate / 2.0)));
            g.setColour (juce::Colour (0x1FD5D3DE));
            g.fillRect ((float) area.getX(), y, (float) area.getWidth(), 1.0f);

            const auto labelTop = std::min (y - 6.0f, (float) area.getBottom() - 12.0f);
            if (labelTop < labelsFreeFrom)
                continue;
            labelsFreeFrom = labelTop + 12.0f;
            g.setColour (juce::Colour (0xD9D5D3DE));
            g.setFont (juce::Font (11.0f));
            g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f),
                        juce::Rectangle<float> ((float) area.getRight() - 32.0f, labelTop, 28.0f, 12.0f),
                        juce::Justification::centredRight, false);
        }
    }

    g.setColour (juce::Colour (0x26D5D3DE));
    g.drawRect (area, 1);
}

void AudioLabContent::drawProgressOverlay (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto progress = session.getProgress();
    const bool ready = session.isResultReady();
    if (! session.hasFile() || (progress <= 0.0f && ! ready))
        return;

    const auto p = ready ? 1.0f : juce::jlimit (0.0f, 1.0f, progress);
    const auto channels = session.getNumChannels();
    const auto selected = session.getSelectedChannel();
    const bool spectro = viewMode == AudioLabView::spectro;
    const auto accent = spectro ? warmAccent : blueAccent;

    auto region = area;
    const bool laneRegion = viewMode == AudioLabView::waveform && selected >= 0 && selected < std::max (1, channels);
    if (laneRegion)
    {
        const auto laneHeight = area.getHeight() / std::max (1, channels);
        region = { area.getX(), area.getY() + laneHeight * selected, area.getWidth(), laneHeight };
    }

    const auto sweep = (float) region.getX() + (float) region.getWidth() * p;
    const auto tinted = region.toFloat().withRight (sweep);
    g.setColour (accent.withAlpha ((juce::uint8) 0x0F));
    g.fillRect (tinted);

    if (viewMode == AudioLabView::holoPsr && ! waveformPeaks.empty())
    {
        const auto n = (int) waveformPeaks.size();
        const auto half = (float) area.getHeight() / 2.0f;
        const auto centre = (float) area.getY() + half;
        const auto columns = area.getWidth() / 3;
        const auto lit = std::min (region.getWidth() / 3, (int) ((sweep - (float) region.getX()) / 3.0f));

        for (int i = 0; i < lit; ++i)
        {
            const auto x = (float) (area.getX() + 3 * i);
            const auto peak = waveformPeaks[(size_t) std::min ((int) ((juce::int64) i * n / std::max (1, columns)), n - 1)];
            const auto s = 1 + (int) (half * peak * 0.5f);
            g.setColour (juce::Colour (0xE64A9EFF));
            g.fillRect (x, centre - 2.0f * (float) s, 2.5f, 2.0f);
            g.fillRect (x, centre + 2.0f * (float) (s - 1), 2.5f, 2.0f);
            if (s > 1)
            {
                g.setColour (juce::Colour (0x4C4A9EFF));
                g.fillRect (x, centre - 2.0f * (float) (s - 1), 2.5f, 1.5f);
                g.fillRect (x, centre + 2.0f * (float) (s - 2), 2.5f, 1.5f);
            }
        }
    }
    else if (viewMode == AudioLabView::waveform && thumbnail->getNumChannels() > 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (tinted.toNearestInt());
        g.setColour (juce::Colour (0x804A9EFF));
        if (laneRegion)
            thumbnail->drawChannel (g, region, 0.0, thumbnail->getTotalLength(), selected, 1.0f);
        else
            thumbnail->drawChannels (g, area, 0.0, thumbnail->getTotalLength(), 1.0f);
    }

    if (p < 1.0f)
    {
        const auto top = (float) region.getY();
        const auto height = (float) region.getHeight();
        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x40), sweep, top,
                                                 accent.withAlpha ((juce::uint8) 0), sweep + 12.0f, top, false));
        g.fillRect (sweep - 6.0f, top, 12.0f, height);
        g.setColour (accent.withAlpha ((juce::uint8) 0xE6));
        g.fillRect (sweep - 1.0f, top, 2.0f, height);
    }
}

void AudioLabContent::drawPlayhead (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto length = session.getLengthInSamples();
    if (! session.hasFile() || length <= 0 || ! (playheadShown || session.isPlaying()))
        return;

    const auto position = std::min (session.getPosition(), length);
    const auto x = (float) area.getX() + (float) area.getWidth() * (float) ((double) position / (double) length);
    const auto top = (float) area.getY();

    // the playhead's orange, darkened on the cream waveform view as far as it needs to stand out
    const auto behind = viewMode == AudioLabView::waveform ? juce::Colour (ThemeColours::cream)
                      : viewMode == AudioLabView::holoPsr  ? holoBackground
                                                           : juce::Colour (0xFF0A0A18);
    const auto shownPlayhead = veldranix::withContrastAgainst (playheadColour, behind, 3.0f);

    juce::Path triangle;
    triangle.addTriangle (x - 4.0f, top, x + 4.0f, top, x, top + 7.0f);
    g.setColour (shownPlayhead);
    g.fillPath (triangle);
    g.setColour (shownPlayhead.withAlpha ((juce::uint8) 0xE6));
    g.fillRect (x - 0.5f, top + 7.0f, 1.5f, (float) area.getBottom() - (top + 7.0f));

    const auto rate = session.getSampleRate();
    if (rate > 0.0)
    {
        g.setColour (veldranix::withContrastAgainst (playheadColour, behind, 4.5f));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (playheadTime ((double) position / rate),
                    juce::Rectangle<float> (std::min ((float) area.getRight() - 48.0f, x + 3.0f), top + 9.0f, 46.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
}

void AudioLabContent::drawStatusBar (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto text = viewMode == AudioLabView::waveform ? ThemeColours::ink.colour() : holoInk;
    const auto box = area.reduced (8, 2);
    const auto leftWidth = box.getWidth() * 3 / 5;
    const auto right = box.withTrimmedLeft (leftWidth);
    const auto progress = session.getProgress();
    const auto showsProgress = session.hasFile() && progress > 0.0f && progress < 1.0f;
    g.setFont (juce::Font (12.0f));

    // A message longer than its place (an export's folder) takes the whole bar over the file's details, on two
    // smaller lines when one is not enough.
    if (! showsProgress && statusMessage.isNotEmpty() && g.getCurrentFont().getStringWidthFloat (statusMessage) > (float) right.getWidth())
    {
        g.setColour (statusIsError ? ThemeColours::red.colour() : blueAccent);
        if (g.getCurrentFont().getStringWidthFloat (statusMessage) <= (float) box.getWidth())
        {
            g.drawText (statusMessage, box, juce::Justification::centredRight, true);
        }
        else
        {
            g.setFont (juce::Font (11.0f));
            g.drawFittedText (statusMessage, box, juce::Justification::centredRight, 2, 1.0f);
        }
        return;
    }

    if (! session.hasFile())
    {
        g.setColour (text);
        g.drawText ("No file loaded", box.withWidth (statusMessage.isEmpty() ? box.getWidth() : box.getWidth() * 3 / 5),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        const auto rate = session.getSampleRate();
        const auto seconds = rate > 0.0 ? (juce::int64) ((double) session.getLengthInSamples() / rate) : 0;
        const auto info = juce::File (session.getLoadedPath()).getFileName() + " | " + juce::String ((juce::int64) rate)
                          + " Hz | " + juce::String (session.getNumChannels()) + " ch | " + minutesSeconds (seconds);
        g.setColour (text);
        g.drawText (info, box.withWidth (box.getWidth() * 3 / 5), juce::Justification::centredLeft, true);
    }

    if (showsProgress)
    {
        const auto bar = right.toFloat().withTrimmedLeft (2.0f).withWidth ((float) right.getWidth() - 4.0f).reduced (0.0f, 6.0f);
        g.setColour (text.withAlpha ((juce::uint8) 0x1A));
        g.fillRect (bar);
        g.setColour (blueAccent);
        g.fillRect (bar.withWidth (bar.getWidth() * progress));
        g.setColour (text.withAlpha ((juce::uint8) 0x4C));
        g.drawRect (bar, 1.0f);
    }
    else if (statusMessage.isNotEmpty())
    {
        g.setColour (statusIsError ? ThemeColours::red.colour() : blueAccent);
        g.drawText (statusMessage, right, juce::Justification::centredRight, true);
    }
    else if (session.isResultReady())
    {
        g.setColour (blueAccent);
        g.drawText ("Ready to export", right, juce::Justification::centredRight, true);
    }
}

} // namespace veldranix::audio_lab
