// The Audio Lab in a real window: empty, after import, after the room-tone job and in each view; the controls
// follow the window's states, the mouse solos a lane and places the playhead. Screenshots go to
// build/test-output/audio_lab/ for review.
#include "audio_lab/AudioLabContent.h"
#include "style/AudioLabFlags.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/audio_lab/window/LabWindow.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_lab;
using veldranix::audio_lab::test::LabWindow;

namespace
{

juce::File outputFolder()
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("audio_lab");
    folder.createDirectory();
    return folder;
}

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// Tests the condition before the first pump, so one that already holds costs no time. The limit
// counts nominal 20 ms steps, not clock time: with 30000 the wait gives up when the count reaches
// 30020, after 1501 pumps and one last test of the condition.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 30000)
{
    for (int waited = 0; ! condition(); waited += 20)
    {
        if (waited > timeoutMs)
            return false;
        pumpMessages (20);
    }
    return true;
}

// Pumps for 60 ms first so that pending messages and repaints are handled before the snapshot. The
// old file is deleted because the output stream would append to it. A failed ASSERT here leaves
// only this helper; the calling test carries on.
void saveShot (juce::Component& window, const juce::String& name)
{
    pumpMessages (60);
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto file = outputFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

// Calls mouseDown on the target directly, with a made-up event whose position is in the target's
// own coordinates. No real pointer moves and no mouseUp or drag follows, so only what the
// component does on the press is exercised.
void click (juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                  at.toFloat(), now, 1, false);
    target.mouseDown (event);
}

// The values are filled by position in statesOf and in each expected list, so the order of these
// fields must stay in step with both: import, process, export, reset, play, processed.
struct EnabledStates
{
    bool import, process, exportButton, reset, play, processed;
};

EnabledStates statesOf (const AudioLabContent& c)
{
    return { c.importButton.isEnabled(), c.processButton.isEnabled(), c.exportButton.isEnabled(),
             c.resetButton.isEnabled(),  c.playButton.isEnabled(),    c.processedToggle.isEnabled() };
}

// Checks each control on its own with EXPECT, so one wrong state does not hide the others; the
// label tells which stage of the test failed.
void expectStates (const AudioLabContent& c, EnabledStates expected, const char* when)
{
    const auto s = statesOf (c);
    EXPECT_EQ (s.import, expected.import) << when;
    EXPECT_EQ (s.process, expected.process) << when;
    EXPECT_EQ (s.exportButton, expected.exportButton) << when;
    EXPECT_EQ (s.reset, expected.reset) << when;
    EXPECT_EQ (s.play, expected.play) << when;
    EXPECT_EQ (s.processed, expected.processed) << when;
}
} // namespace

TEST (AudioLabWindow, ImportProcessAndEveryViewOnScreen)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_window_");
    const auto take = folder.getChildFile ("interview_take.wav");
    // Phrases with a syllable-like envelope between two pauses of room noise.
    auto audio = veldranix::audio_lab::test::testTake (2, 48000 * 12);
    // The gain runs between 0.15 and 1. The rectified sine gives 3.1 humps a second, and the
    // slower factor swells and fades them over about 4.3 seconds. At t = 0 the sine is zero, so
    // the gain starts at 0.15. Both channels get the same gain.
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto t = (double) i / 48000.0;
        const auto envelope =
            (float) (0.15
                     + 0.85 * std::abs (std::sin (juce::MathConstants<double>::pi * 3.1 * t))
                           * (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.23 * t)));
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, audio.getSample (c, i) * envelope);
    }
    ASSERT_TRUE (veldranix::audio_lab::test::writeTestWav (take, audio, 48000.0));

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices; // no device opened: the preview is attached to nothing
    {
        // The window is built on the content and declared after it, so it is destroyed first.
        AudioLabContent content (folder.getChildFile ("recordings"), &devices);
        LabWindow window (content, lookAndFeel);

        EXPECT_EQ (content.getViewMode(), AudioLabView::holoPsr);
        EXPECT_TRUE (audioLabHoloView);
        EXPECT_EQ (content.lengthBox.getText(), "30 sec");
        EXPECT_DOUBLE_EQ (content.denoiseSlider.getValue(), 0.85);
        // With nothing loaded, Import is the one control that can be used.
        expectStates (content, { true, false, false, false, false, false }, "constructed");
        saveShot (window, "01_empty_holo");
        content.setViewMode (AudioLabView::waveform);
        saveShot (window, "02_empty_waveform");
        content.setViewMode (AudioLabView::spectro);
        saveShot (window, "03_empty_spectro");

        // A file no format reads: refused with its message, nothing else changes.
        const auto notAudio = folder.getChildFile ("notes.wav");
        ASSERT_TRUE (notAudio.replaceWithText ("text"));
        EXPECT_FALSE (content.importFile (notAudio));
        EXPECT_EQ (content.getStatusMessage(), "Unsupported or unreadable audio file.");
        expectStates (content, { true, false, false, false, false, false }, "refused import");

        ASSERT_TRUE (content.importFile (take));
        // A loaded file enables Process, Reset and Play, while Export and the processed toggle
        // wait for a result.
        expectStates (content, { true, true, false, true, true, false }, "imported");
        content.setViewMode (AudioLabView::holoPsr);
        saveShot (window, "04_imported_holo");
        content.setViewMode (AudioLabView::waveform);
        saveShot (window, "05_imported_waveform");
        content.setViewMode (AudioLabView::spectro);
        saveShot (window, "06_imported_spectro");

        // Picks the 10 second entry by its id: at 48 kHz the result below must hold 10 x 48000 =
        // 480000 samples.
        content.lengthBox.setSelectedId (1);
        content.process();
        // Process and Export are off while the job runs. The processed toggle is given its own
        // current state as the expected one, so this stage leaves it open.
        expectStates (content, { true, false, false, true, true, statesOf (content).processed }, "processing");
        // The job's result reaches the session while messages are pumped, so the test must keep
        // the loop running instead of sleeping.
        ASSERT_TRUE (pumpUntil ([&] { return content.getSession().isResultReady(); }));
        expectStates (content, { true, true, true, true, true, true }, "result ready");
        EXPECT_TRUE (audioLabResultReady);
        EXPECT_EQ (content.getSession().getRoomToneAudio().getNumSamples(), 480000);
        saveShot (window, "07_processed_spectro");
        content.setViewMode (AudioLabView::holoPsr);
        saveShot (window, "08_processed_holo");
        content.setViewMode (AudioLabView::waveform);
        saveShot (window, "09_processed_waveform");

        // Right click on the lower lane solos channel 2; a left click places the playhead at the middle.
        const auto area = AudioLabContent::viewAreaFor (content.getWidth(), content.getHeight());
        // 20 pixels above the bottom of the view lies in the lower of the two lanes. Channels
        // count from 0, so channel 2 is index 1.
        click (content, { area.getCentreX(), area.getBottom() - 20 },
               juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (content.getSession().getSelectedChannel(), 1);
        // The take is 12 seconds long, so the middle of the view must give sample 6 x 48000 =
        // 288000. The click lands in the upper lane, and the solo on channel 2 must survive it.
        click (content, { 4 + area.getWidth() / 2, area.getY() + 30 },
               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (content.getSession().getPosition(), 48000 * 6);
        EXPECT_EQ (content.getSession().getSelectedChannel(), 1);
        saveShot (window, "10_processed_waveform_solo_playhead");

        // Space is Play; with no output open it does not start and says why (AudioLabWorkSignsWindowTests plays
        // on an output).
        EXPECT_TRUE (content.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        // The key counts as handled even though playback fails, and the button must not be left in
        // its playing state.
        EXPECT_EQ (content.playButton.getButtonText(), "Play");
        EXPECT_TRUE (content.getStatusMessage().startsWith ("The preview could not start"))
            << content.getStatusMessage();
        // Space with Shift held is not the shortcut, so the content must let the key pass on.
        EXPECT_FALSE (
            content.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));

        // Export with the program's mode: room tone only, channel 2 soloed.
        content.setExportModeSource ([] { return 3; });
        // Export asks for its mode through the source set just above, so that has to be in place
        // first. The solo from the right click still holds and decides which channel is written.
        content.startExport();
        ASSERT_TRUE (pumpUntil ([&] { return ! content.getSession().isExporting(); }));
        EXPECT_EQ (content.getStatusMessage(),
                   "Exported 1 file to " + folder.getFullPathName()); // said, file manager or not
        // The file lands beside the imported take, and its name counts channels from 1: index 1
        // becomes ch2.
        EXPECT_TRUE (folder.getChildFile ("interview_take_ch2_roomtone.wav").existsAsFile());
        saveShot (window, "11_exported_waveform");

        // A take shorter than a spectrogram frame (10 ms of 1 kHz) shows its one column across the view.
        const auto shortTake = folder.getChildFile ("short_take.wav");
        juce::AudioBuffer<float> burst (2, 480);
        // fillSine takes the frequency in cycles per sample: 1000 / 48000 gives 48 samples a
        // cycle, so the 480 samples hold ten cycles.
        veldranix::audio_lab::test::fillSine (burst, 0, 480, 0.5f, 1000.0 / 48000.0);
        ASSERT_TRUE (veldranix::audio_lab::test::writeTestWav (shortTake, burst, 48000.0));
        ASSERT_TRUE (content.importFile (shortTake));
        content.setViewMode (AudioLabView::spectro);
        saveShot (window, "12_short_take_spectro");

        content.reset();
        // Reset must bring back the same states as a freshly built content, and clear the global
        // result flag with them.
        expectStates (content, { true, false, false, false, false, false }, "reset");
        EXPECT_FALSE (audioLabResultReady);
        content.setSize (680, 520);
    }

    // These flags are globals that outlive the content, so they are read after the block has
    // destroyed it: a closed Audio Lab must leave none of them set.
    EXPECT_FALSE (audioLabHoloView);
    EXPECT_FALSE (audioLabSpectroView);
    EXPECT_FALSE (audioLabResultReady);
    folder.deleteRecursively();
}

TEST (AudioLabWindow, ALongImportRunsOnItsThreadAndACancelKeepsTheLoadedFile)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_long_import_");
    const auto shortTake = folder.getChildFile ("short_take.wav");
    ASSERT_TRUE (veldranix::audio_lab::test::writeTestWav (
        shortTake, veldranix::audio_lab::test::testTake (2, 48000 * 2), 48000.0));

    // Twenty minutes of stereo pink noise made with sox.
    const auto longTake = folder.getChildFile ("long_take.wav");
    {
        juce::ChildProcess sox;
        // The arguments go in as a list, so a path with spaces needs no quoting. The 1200 is the
        // length in seconds.
        ASSERT_TRUE (
            sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                           longTake.getFullPathName(), "synth", "1200", "pinknoise", "gain", "-12" }));
        // Waits up to five minutes. Its return value is not used; the check that the file exists
        // catches a sox that failed to write one.
        sox.waitForProcessToFinish (300000);
        ASSERT_TRUE (longTake.existsAsFile());
    }

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices;
    {
        AudioLabContent content (folder.getChildFile ("recordings"), &devices);
        LabWindow window (content, lookAndFeel);
        content.setViewMode (AudioLabView::waveform);
        // This import is finished when the call returns, which gives the cancel below a known file
        // to keep.
        ASSERT_TRUE (content.importFile (shortTake));

        // A cancelled import leaves the file that was there, and says so.
        ASSERT_TRUE (content.importFileInBackground (longTake));
        EXPECT_FALSE (content.importFileInBackground (longTake)); // one at a time
        EXPECT_EQ (content.importButton.getButtonText(), "Cancel");
        EXPECT_TRUE (content.getStatusMessage().startsWith ("Importing long_take.wav ..."));
        // The same button now cancels. The click is posted, so it takes effect only in the pumping
        // that follows, and the import ends some time after that.
        content.importButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! content.getSession().isImporting(); }, 120000));
        EXPECT_EQ (content.getStatusMessage(), "Import cancelled. Nothing changed.");
        // Three things show a clean cancel: the message, the path of the earlier file, and the
        // button reading Import again.
        EXPECT_EQ (juce::File (content.getSession().getLoadedPath()), shortTake);
        EXPECT_EQ (content.importButton.getButtonText(), "Import");

        // The whole import: the window paints its percentage while the thread reads.
        ASSERT_TRUE (content.importFileInBackground (longTake));
        // Also stops when the import has ended, so a fast machine that passes 20 % between two
        // looks does not wait for the timeout.
        ASSERT_TRUE (pumpUntil (
            [&] { return content.getSession().getImportProgress() > 0.2f || ! content.getSession().isImporting(); },
            120000));
        // (the window's timer shows the percentage at its next tick, later on a busy machine)
        pumpUntil ([&] { return content.getStatusMessage().endsWith ("%") || ! content.getSession().isImporting(); },
                   10000);
        // The percentage can be checked only while the import still runs; once it has finished,
        // the status text is empty, as checked further down.
        if (content.getSession().isImporting())
        {
            EXPECT_TRUE (content.getStatusMessage().endsWith ("%")) << content.getStatusMessage();
            saveShot (window, "12_importing_long_take");
        }
        ASSERT_TRUE (pumpUntil ([&] { return ! content.getSession().isImporting(); }, 300000));
        EXPECT_EQ (juce::File (content.getSession().getLoadedPath()), longTake);
        // 1200 seconds at 48 kHz is 57600000 samples in each channel, so the whole file must have
        // been read.
        EXPECT_EQ (content.getSession().getLengthInSamples(), (juce::int64) 1200 * 48000);
        EXPECT_TRUE (content.getStatusMessage().isEmpty());
        EXPECT_TRUE (content.processButton.isEnabled());
        saveShot (window, "13_imported_long_take_waveform");
    }
    // The folder goes only after the block has destroyed the content, which had the long take
    // loaded from it.
    folder.deleteRecursively();
}
