// What the Audio Lab window shows the moment work starts or cannot start: Process on a long take shows its step
// and a running bar in the status bar before the job has measured anything, and Play without an audio output
// stays "Play" and says why, as Record does; a status too long for its two lines opens whole on a click.
// Screenshots go to build/test-output/audio_lab/ for review.
#include "audio_lab/AudioLabContent.h"
#include "audio_lab/AudioLabViewPainter.h"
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
// createDirectory() succeeds when the folder already exists, so the helper can be called for each
// screenshot without a check.
juce::File outputFolder()
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("audio_lab");
    folder.createDirectory();
    return folder;
}

// The ASSERT macros return from this helper only. A failed write marks the test as failed, but the
// calling test carries on with its next line.
void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = outputFolder().getChildFile (name + ".png");
    // A FileOutputStream opens an existing file at its end. Without the delete, a second run would
    // put the new PNG behind the old one's bytes, and viewers would go on showing the old picture.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

/** Pixels of the image's area within a small distance of the colour. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The distance is the sum of the three channel differences, and alpha is ignored.
            // Against 0xFF4A9EFF (74, 158, 255), a pixel of (80, 150, 250) is 6 + 8 + 5 = 19 away
            // and counts, while one that is 8 off in each channel reaches 24 and does not. This
            // lets slightly blended edge pixels count too.
            if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                    + std::abs (p.getBlue() - colour.getBlue())
                < 24)
                ++count;
        }
    return count;
}

/** An output device that opens without hardware and runs no callbacks. */
class SilentOutputDevice : public juce::AudioIODevice
{
public:
    SilentOutputDevice() : juce::AudioIODevice ("Test Speakers", "Test Output") {}
    // Closing here stops a device that is deleted while it plays, so its callback still hears
    // audioDeviceStopped().
    ~SilentOutputDevice() override { close(); }
    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        // The requested outputs are kept because getActiveOutputChannels() reports them back to
        // the device manager. The inputs, sample rate and buffer size are ignored: the getters
        // give 48000 Hz and 512 samples whatever was asked for.
        activeOutputs = outputs;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    // The callback is told that the device is about to start, and nothing more: no thread asks it
    // for audio. Playback can therefore be seen to start and stop, but its position is not moved
    // on by this device.
    void start (juce::AudioIODeviceCallback* c) override
    {
        callback = c;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    void stop() override
    {
        // The pointer is cleared before the callback is told, so isPlaying() is already false
        // inside audioDeviceStopped(). A second stop(), such as the one close() makes, finds null
        // and does nothing.
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};

// Once added to an AudioDeviceManager, this type offers a single output, "Test Speakers", and no
// inputs. The manager can then open a device on a machine that has no sound hardware.
class SilentOutputType : public juce::AudioIODeviceType
{
public:
    SilentOutputType() : juce::AudioIODeviceType ("Test Output") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray { "Test Speakers" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // As input the device has no index, which matches the empty input list of
        // getDeviceNames().
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The caller owns the new device. A name other than "Test Speakers" gives null, so the name
    // set in the device setup has to match exactly.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Test Speakers" ? new SilentOutputDevice() : nullptr;
    }
};
} // namespace

// Both views run through the same sequence: import, start, snapshot at once, snapshot again half a
// second later, then wait for the result. The first snapshot depends on no message loop running
// between process() and the picture.
TEST (AudioLabWorkSigns, ProcessShowsItsStepAndARunningBarBeforeTheJobHasMeasuredAnything)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_process_signs_");
    // Ten minutes of stereo noise: finding its quiet parts takes the job a while before its first step is done.
    const auto take = folder.getChildFile ("long_take.wav");
    {
        juce::ChildProcess sox;
        ASSERT_TRUE (
            sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", take.getFullPathName(),
                                           "synth", "600", "pinknoise", "gain", "-12" }));
        // The exit code is not looked at; the check that the file exists stands for it. The sox
        // command has to be on the machine's path, and it gets five minutes to write the take.
        sox.waitForProcessToFinish (300000);
        ASSERT_TRUE (take.existsAsFile());
    }

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices;
    for (auto view : { AudioLabView::waveform, AudioLabView::holoPsr })
    {
        // A new content for each view keeps the first view's finished result out of the second
        // run. The window is declared after the content, so it is destroyed first and does not
        // outlive the component it shows.
        AudioLabContent content (folder.getChildFile ("recordings"), &devices);
        LabWindow window (content, lookAndFeel);
        content.setViewMode (view);
        ASSERT_TRUE (content.importFile (take));
        // Messages left over from showing the window and importing are handled here, before the
        // job starts, because none may run between process() and the first snapshot.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        content.process();
        // No message has run since: the job is still running whatever it has done so far.
        ASSERT_TRUE (content.getSession().isProcessing());
        EXPECT_EQ (content.getSession().getProcessStep(), "Finding the quiet parts");
        const auto shot = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
        const auto name =
            juce::String (view == AudioLabView::waveform ? "20_process_started_waveform" : "21_process_started_holo");
        writePng (shot, name);

        // The status bar's right part (the file's details take the left three fifths) shows the step and the bar.
        const auto bar = AudioLabContent::statusBarFor (content.getWidth(), content.getHeight()).reduced (8, 2);
        // The cut uses whole numbers: a status bar 680 wide becomes 664 after the reduction, the
        // details take 664 * 3 / 5 = 398, and 266 remain for the step and bar.
        const auto right = bar.withTrimmedLeft (bar.getWidth() * 3 / 5);
        EXPECT_GT (pixelsNear (shot, right, juce::Colour (0xFF4A9EFF)), 150) << name;

        // Half a second later the bar has moved and the step is still told.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        // A fast machine may finish within the half second. The second look is then skipped, since
        // there is no running bar left to find.
        if (content.getSession().isProcessing())
        {
            const auto later = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
            EXPECT_GT (pixelsNear (later, right, juce::Colour (0xFF4A9EFF)), 150) << name;
        }

        // The waited time is counted in nominal 20 ms slices, so the loop gives up after 15000
        // rounds, about five minutes. The result is asserted afterwards, which turns a timeout
        // into a failure instead of a hang.
        for (int waited = 0; ! content.getSession().isResultReady() && waited < 300000; waited += 20)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (content.getSession().isResultReady());
        EXPECT_TRUE (content.getSession().getProcessStep().isEmpty());
    }
    folder.deleteRecursively();
}

TEST (AudioLabWorkSigns, PlayWithoutAnOutputStaysStoppedAndSaysWhy)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_play_no_output_");
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (
        veldranix::audio_lab::test::writeTestWav (take, veldranix::audio_lab::test::testTake (2, 48000 * 4), 48000.0));

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices; // no device open
    AudioLabContent content (folder.getChildFile ("recordings"), &devices);
    LabWindow window (content, lookAndFeel);
    content.setViewMode (AudioLabView::waveform);
    ASSERT_TRUE (content.importFile (take));

    // triggerClick() only posts a message, so the button's action happens inside the dispatch loop
    // that follows. Checking straight after the click would see the old state.
    content.playButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (content.playButton.getButtonText(), "Play");
    EXPECT_FALSE (content.getSession().isPlaying());
    EXPECT_TRUE (content.getStatusIsError());
    EXPECT_EQ (content.getStatusMessage(),
               "The preview could not start: there is no audio output. No audio device is open.");
    writePng (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f), "22_play_without_output");

    // With an output open, Play plays and the button says Stop.
    devices.addAudioDeviceType (std::make_unique<SilentOutputType>());
    devices.setCurrentAudioDeviceType ("Test Output", true);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Test Speakers";
    setup.inputDeviceName = {};
    setup.useDefaultOutputChannels = true;
    // setAudioDeviceSetup() returns an error text, and an empty one means that the device opened.
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (content.getSession().missingOutputReason().isEmpty());
    content.playButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (content.playButton.getButtonText(), "Stop");
    EXPECT_TRUE (content.getSession().isPlaying());
    content.playButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (content.playButton.getButtonText(), "Play");
    devices.closeAudioDevice();
    folder.deleteRecursively();
}

TEST (AudioLabWorkSigns, AStatusTooLongForItsTwoLinesOpensWholeOnAClick)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_long_status_");
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (
        veldranix::audio_lab::test::writeTestWav (take, veldranix::audio_lab::test::testTake (2, 48000 * 4), 48000.0));
    // An export folder whose path is longer than the status bar's two lines.
    auto exports = folder;
    // Each level adds a 39-character name and a separator, so the eight levels lengthen the path
    // by 320 characters.
    for (int i = 0; i < 8; ++i)
        exports = exports.getChildFile ("a_rather_long_folder_name_for_exports_" + juce::String (i));
    ASSERT_TRUE (exports.createDirectory());

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices;
    AudioLabContent content (exports, &devices);
    LabWindow window (content, lookAndFeel);
    content.setViewMode (AudioLabView::waveform);
    ASSERT_TRUE (content.importFile (take));
    content.lengthBox.setSelectedId (1);
    content.process();
    for (int waited = 0; ! content.getSession().isResultReady() && waited < 60000; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    content.setExportModeSource ([] { return 1; });
    content.startExport();
    for (int waited = 0; content.getSession().isExporting() && waited < 60000; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // This has to hold before going on, since the checks below need the long path to be the text
    // in the status bar.
    ASSERT_EQ (content.getStatusMessage(), "Exported 2 files to " + exports.getFullPathName());

    const auto bar = AudioLabContent::statusBarFor (content.getWidth(), content.getHeight());
    // The pair shows both answers of statusShownWhole() for the same bar: the long path does not
    // fit, a short one does.
    EXPECT_FALSE (AudioLabViewPainter::statusShownWhole (content.getStatusMessage(), bar));
    EXPECT_TRUE (AudioLabViewPainter::statusShownWhole ("Exported 2 files to /home/ann/Music", bar));
    writePng (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f), "23_long_status_cut");

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = bar.getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly with a made-up event, so no real pointer is needed. The
    // position is in the content's own coordinates, as is the rectangle from statusBarFor().
    content.mouseDown (
        juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &content, &content, now, at, now, 1, false));
    juce::AlertWindow* shown = nullptr;
    for (int waited = 0; shown == nullptr && waited < 3000; waited += 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // The content hands out no pointer to the window it opens, so the desktop's top-level
        // components are searched after each slice, for up to about three seconds.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (w->isShowing())
                    shown = w;
    }
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getName(), "Status");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    writePng (shown->createComponentSnapshot (shown->getLocalBounds(), true, 1.0f), "24_long_status_whole");
    // Leaving the modal state lets the alert go away, and the loop below handles that while the
    // content still exists.
    shown->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    folder.deleteRecursively();
}

// Every step of a room-tone job is shown whole beside a bar of its own in the window's status bar (680 wide), in the
// paper and the dark theme: the label drawn in its place covers the same pixels as the same text drawn with room to
// spare, and the bar keeps its width. The strips go to 24_process_steps.png for review.
TEST (AudioLabWorkSigns, EveryStepOfTheJobIsShownWholeBesideItsBar)
{
    VeldranixLookAndFeel lookAndFeel;
    // No component is involved here, so fonts are resolved through the default look and feel. It
    // points at a local object and has to be reset before the test ends.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Moving the bar to y = 0 makes its rectangle fit a strip image that is only as high as the
    // bar.
    const auto bar = AudioLabContent::statusBarFor (680, 520).withY (0);
    const auto box = bar.reduced (8, 2);
    const auto right = box.withTrimmedLeft (box.getWidth() * 3 / 5);
    const juce::Colour blue (0xFF4A9EFF);
    // Eight rows: two themes times four progress values.
    juce::Image sheet (juce::Image::RGB, bar.getWidth(), bar.getHeight() * 8, true);

    int row = 0;
    for (const auto paper : { true, false })
        for (const auto progress : { 0.0f, 0.1f, 0.15f, 0.2f })
        {
            const auto ink = paper ? ThemeColours::ink.colour() : AudioLabViewPainter::holoInk;
            const auto background = paper ? ThemeColours::white.colour() : AudioLabViewPainter::holoBackground;
            const auto step = AudioLabSession::stepAt (progress);
            const auto label = step + " ...";
            const juce::Font font (12.0f);
            const auto places = AudioLabViewPainter::stepPlaces (right, font, label);
            EXPECT_GE (places.bar.getWidth(), (float) AudioLabViewPainter::minStepBarWidth) << step;

            // As the window draws it, with the file's details on the left.
            juce::Image strip (juce::Image::RGB, bar.getWidth(), bar.getHeight(), true);
            {
                juce::Graphics g (strip);
                g.fillAll (background);
                g.setFont (font);
                g.setColour (ink);
                g.drawText ("take_with_a_long_name.wav | 48000 Hz | 2 ch | 60:00",
                            box.withWidth (box.getWidth() * 3 / 5), juce::Justification::centredLeft, true);
                AudioLabViewPainter::drawStepAndBar (g, right, step, ink, 0.5);
            }
            // The same text with all the room it could want.
            juce::Image whole (juce::Image::RGB, bar.getWidth() + 400, bar.getHeight(), true);
            {
                juce::Graphics g (whole);
                g.fillAll (background);
                g.setFont (font);
                g.setColour (blue);
                // The text starts at the same place and in the same font as in the strip, so its
                // edge pixels blend alike and the two counts can be compared exactly.
                g.drawText (label, places.label.withWidth (1000), juce::Justification::centredLeft, false);
            }
            // Without this, a label that drew nothing would pass the next check as 0 equal to 0.
            EXPECT_GT (pixelsNear (whole, whole.getBounds(), blue), 50) << step;
            // Only the label's rectangle is counted in the strip, which keeps the blue of the bar
            // out. A label cut short or ended with dots would give a different count.
            EXPECT_EQ (pixelsNear (strip, places.label, blue), pixelsNear (whole, whole.getBounds(), blue))
                << "\"" << label << "\" is cut in its " << places.label.getWidth() << " px";

            juce::Graphics (sheet).drawImageAt (strip, 0, row++ * bar.getHeight());
        }
    writePng (sheet, "24_process_steps");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
