#pragma once

#include "audio_lab/AudioLabSession.h"
#include "audio_lab/AudioLabView.h"
#include "audio_lab/LabSpectrogram.h"
#include "audio_lab/PreviewAudioSource.h"
#include "style/ProgramFileChooser.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace veldranix::audio_lab
{

/** The content of the "AUDIO LAB" window: imports one recording, shows it as a waveform, Holo-PSR bars or a
    spectrogram, makes room tone of 10 to 120 s in the background, exports the clean and room-tone WAV files and
    previews the recording on the audio device from the playhead, optionally one channel alone.

    The rules live in AudioLabSession (import, jobs, export, preview hand-over); this component composes the
    controls, forwards their events, keeps the view data and paints. Message thread only; its 50 ms timer runs
    while a job or the preview runs and only repaints (and stops a preview that has reached its end).

    Mouse: a click or drag in the view moves the playhead; a right click (or Ctrl-click) on a file of two or
    more channels solos the channel under the pointer, and again clears the solo. Space starts and stops the
    preview.
*/
class AudioLabContent : public juce::Component, private juce::Timer
{
public:
    using PreviewAudioSource = audio_lab::PreviewAudioSource;

    /** recordingFolder: where exports go when it exists. deviceManager plays the preview and is not owned; with
        null the window opens and owns a device manager of its own (no inputs, two outputs). */
    AudioLabContent (const juce::File& recordingFolder, juce::AudioDeviceManager* deviceManager);
    ~AudioLabContent() override;

    /** Where the export mode comes from (1 both, 2 clean only, 3 room tone only); read at every Export.
        Until set, exports write both files. */
    void setExportModeSource (std::function<int()> source);

    /** Reads a file here and now; false (the message in the status bar) when refused. */
    bool importFile (const juce::File& file);
    /** Reads a file as the Import button's chooser does: on the session's import thread, which also computes the
        views, while the window keeps painting; the status bar shows "Importing <name> ... NN%" and the Import
        button reads "Cancel" until it ends. False when an import is already running. */
    bool importFileInBackground (const juce::File& file);
    /** The Process, Export, Reset and Play buttons. */
    void process();
    void startExport();
    void reset();
    void togglePlay();
    /** What a click on a view toggle does. */
    void setViewMode (AudioLabView view);
    AudioLabView getViewMode() const noexcept { return viewMode; }

    AudioLabSession& getSession() noexcept { return session; }
    /** The status bar's message (an import or export failure, or what was exported); empty when none. */
    const juce::String& getStatusMessage() const noexcept { return statusMessage; }
    bool getStatusIsError() const noexcept { return statusIsError; }
    /** Opens the status message whole in a window of the program's look (what a click on a cut one does). */
    void showWholeStatus();

    /** The rectangle the views draw in, and the status bar, for a component of this size. */
    static juce::Rectangle<int> viewAreaFor (int width, int height) noexcept;
    static juce::Rectangle<int> statusBarFor (int width, int height) noexcept;
    /** Colour of channel lane i in the Waveform view. */
    static juce::Colour channelColour (int channel) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::TextButton importButton { "Import" }, processButton { "Process" }, exportButton { "Export" },
        resetButton { "Reset" };
    juce::ToggleButton waveformToggle { "Waveform" }, holoToggle { "Holo-PSR" }, spectroToggle { "Spectro" };
    juce::ComboBox lengthBox;
    juce::Slider denoiseSlider;
    juce::Label denoiseLabel { {}, "Denoise" };
    juce::TextButton playButton { "Play" };
    juce::ToggleButton processedToggle { "Processed" };

private:
    void timerCallback() override;

    void launchImportChooser();
    void onRoomToneDone();
    void onExportDone (const LabExportJob::Result& result);
    void stopPlayback();
    void updateControls();
    void applyViewTheme();
    void colourButtons();
    void repaintWindow();
    void movePlayheadTo (float x);

    void computeViewData();

    /** The views of an imported recording, computed on the import thread. */
    struct ViewData
    {
        std::vector<float> waveformPeaks;
        LabSpectrogram spectrogram;
        juce::Image spectrogramImage;
        std::unique_ptr<juce::AudioThumbnail> thumbnail;
    };
    void onImportDone (bool imported, bool cancelled, const juce::String& error);
    /** Puts a recording's views in place after an import. */
    void installImported();

    std::unique_ptr<ProgramFileChooser> chooser;
    AudioLabView viewMode = AudioLabView::holoPsr;

    std::unique_ptr<juce::AudioDeviceManager> ownDeviceManager; // only without a given manager; outlives session
    AudioLabSession session;

    juce::AudioThumbnailCache thumbnailCache { 1 };
    std::unique_ptr<juce::AudioThumbnail> thumbnail;
    std::shared_ptr<ViewData> importedViews; // filled by the running import's thread, read after its end
    std::vector<float> waveformPeaks;
    LabSpectrogram spectrogram;
    juce::Image spectrogramImage;

    juce::File exportFolder;
    std::function<int()> exportModeSource;
    juce::String statusMessage;
    bool statusIsError = false;
    bool playheadShown = false;
    juce::Colour themeForeground, themeBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLabContent)
};

} // namespace veldranix::audio_lab
