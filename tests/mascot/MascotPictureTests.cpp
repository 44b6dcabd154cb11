// Pictures of the mascot in a real window (under Xvfb) for review: both skins, the reactions, the prompt panel,
// the result card in both languages and the shattered vial, at the editor's size (280 x 360) and at 2x.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "style/ThemeColours.h"
#include "tests/common/PixelDifference.h"
#include "tests/mascot/MascotTestProcessor.h"

namespace
{
using veldranix::test::differingPixels;

/** A window holding the mascot on the program's cream background. */
class Stage : public juce::Component
{
public:
    Stage() : mascot (mascottest::ProcessorEnvironment::get())
    {
        mascot.stopTimer(); // the test drives the ticks with its own clock
        // Both clocks read the member now through this, so the mascot's time stands still until
        // ticks() moves it on, however long the test really takes. The Stage must not be copied or
        // moved once these are set.
        mascot.millisecondCounter = [this] { return now; };
        mascot.hiResMilliseconds = [this] { return (double) now; };
        addAndMakeVisible (mascot);
        setSize (300, 380);
        // Leaves a cream margin of 10 pixels on each side: 10 + 280 + 10 = 300 across and 10 + 360
        // + 10 = 380 down.
        mascot.setBounds (10, 10, 280, 360);
        addToDesktop (0);
        setVisible (true);
    }

    // Takes the window off the desktop while the mascot and the clock its callbacks read still
    // exist, since members are destroyed only after this body.
    ~Stage() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (ThemeColours::cream); }

    // Runs n ticks of 16 ms each with the same level on both channels, so ticks (40) is 640 ms of
    // the mascot's time. The clock moves before the input is built, so the first tick of a new
    // Stage runs at 100016.
    void ticks (int n, float peakDb = -90.0f, bool recording = false)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16;
            // Starts from the mascot's own input and overwrites level, recording, pointer and
            // window position, so that the pictures do not depend on where the real pointer or
            // window is.
            auto in = mascot.makeTickInput();
            in.peakLeftDb = in.peakRightDb = peakDb;
            in.recording = recording;
            in.pointer = { 200.0f, 60.0f };
            in.screenPosition = lastScreen;
            mascot.tick (in);
        }
    }

    /** Writes the window at scale 1 and 2 into build/test-output/mascot/<name>.png and <name>@2x.png. */
    void shoot (const juce::String& name)
    {
        // Lets messages already posted be handled before the picture is taken. The mascot's clock
        // does not move here, so a state set by hand just before shoot() has no tick to run out
        // in.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("mascot");
        // A failed ASSERT leaves only shoot(): the test is marked as failed, but its caller goes
        // on with the next step.
        ASSERT_TRUE (folder.createDirectory());
        for (float scale : { 1.0f, 2.0f })
        {
            // The image is 300 x 380 pixels at scale 1 and 600 x 760 at scale 2.
            const auto image = createComponentSnapshot (getLocalBounds(), true, scale);
            auto file = folder.getChildFile (name + (scale > 1.0f ? "@2x" : "") + ".png");
            // FileOutputStream writes on at the end of an existing file, so a picture from an
            // earlier run has to go first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
    }

    /** The window as it is painted now, at scale 1. */
    juce::Image picture()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return createComponentSnapshot (getLocalBounds(), true, 1.0f);
    }

    /** Pixels of the mascot's area that differ from the background: a blank picture is a fault. */
    int drawnPixels()
    {
        const auto image = picture();
        int n = 0;
        // Goes over the whole window, 114000 pixels. The margin is the same cream and adds nothing
        // to the count.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != ThemeColours::cream.colour())
                    ++n;
        return n;
    }

    HoloPiboComponent mascot;
    juce::uint32 now = 100000;
    juce::Point<int> lastScreen;
};

// A readable stereo file with its peak just under full scale. The other results are made from it
// by changing single fields.
FileLoudnessResult stereoResult()
{
    FileLoudnessResult r;
    r.readable = true;
    r.peakDbfs = -0.3f;
    r.maxMomentaryLufs = -8.7f;
    r.maxShortTermLufs = -10.2f;
    r.integratedLufs = -14.1f;
    r.channelCount = 2;
    r.measuredSeconds = 183.0;
    return r;
}

FileLoudnessResult surroundResult()
{
    auto r = stereoResult();
    // Six channels together with a centre level above -99 make the card show its centre cell, and
    // truncated adds the note about the first 10 minutes.
    r.channelCount = 6;
    r.centreChannelLufs = -19.6f;
    r.truncated = true;
    return r;
}

void openCard (Stage& stage, const FileLoudnessResult& r)
{
    // The analysing state without a thread: the result arrives as the thread would post it.
    stage.mascot.panelState = 3;
    // Progress and target are set to the same value, so the panel has no transition left to run
    // when the result comes in.
    stage.mascot.transitionProgress = stage.mascot.transitionTarget = 1.0f;
    stage.mascot.handleAnalysisResult (r);
    stage.ticks (3);
}

// One Stage per skin passes through all the reactions in turn, so each step takes back what it set
// before the next begins. A new reaction put in between must do the same.
TEST (MascotPictures, BothSkinsIdleAndReacting)
{
    for (int skin : { HoloPiboState::tobik, HoloPiboState::pibo })
    {
        const juce::String name = skin == HoloPiboState::tobik ? "tobik" : "pibo";
        Stage stage;
        stage.mascot.characterSkin = skin;
        stage.ticks (40);
        // About 4 percent of the window's pixels: enough to tell a drawn mascot from an empty
        // picture without fixing its exact shape.
        EXPECT_GT (stage.drawnPixels(), 5000);
        stage.shoot (name + "_idle");

        stage.ticks (60, -2.0f);
        stage.shoot (name + "_loud_input");

        stage.ticks (120, -6.0f, true);
        // Set after the ticks and cleared after the picture: shoot() runs no tick, so the flag
        // still holds when the window is painted.
        stage.mascot.paintAsRecording = true;
        stage.shoot (name + "_recording");
        stage.mascot.paintAsRecording = false;
        stage.ticks (1, -90.0f, false);

        stage.mascot.shakeLevel = 95.0f;
        stage.mascot.noseToggled = true; // Tobik shows reactions in its alternative look
        stage.ticks (40);
        // dizzy is not set here but must come out of the ticks with the raised shakeLevel. Without
        // this check the picture could show an ordinary face under the wrong name.
        ASSERT_TRUE (stage.mascot.dizzy);
        stage.shoot (name + "_dizzy");
        stage.mascot.shakeLevel = 0.0f;
        stage.ticks (40);

        stage.mascot.clickReaction = true;
        stage.mascot.clickReactionTicks = 50;
        stage.shoot (name + "_happy");
        stage.mascot.noseToggled = false;
        stage.ticks (60);
    }
}

TEST (MascotPictures, PromptPanelAndAnalysis)
{
    for (int skin : { HoloPiboState::tobik, HoloPiboState::pibo })
    {
        const juce::String name = skin == HoloPiboState::tobik ? "tobik" : "pibo";
        Stage stage;
        stage.mascot.characterSkin = skin;
        // Starts the opening of the panel in state 1 and lets 12 ticks, 192 ms, carry it to the
        // state named in nextPanelState. The check after them stops the test if the panel has not
        // arrived.
        stage.mascot.transitionTarget = 1.0f;
        stage.mascot.panelState = 1;
        stage.mascot.nextPanelState = 2;
        stage.ticks (12);
        ASSERT_EQ (stage.mascot.panelState, 2);
        stage.mascot.fileDragHover = true;
        stage.shoot (name + "_prompt_panel");

        stage.mascot.fileDragHover = false;
        // Puts the panel into its analysing state directly. No file is given and no analysis is
        // started here, so no result comes to replace the picture.
        stage.mascot.panelState = 3;
        stage.ticks (20);
        stage.shoot (name + "_analysing");
    }
}

TEST (MascotPictures, ResultCards)
{
    struct Case
    {
        const char* name;
        int skin;
        FileLoudnessResult result;
        bool chinese;
    };
    // All four start unreadable, which is the default. The one left as it is gets the general
    // note, while falseHeader and lowRate carry a problem text of their own, long enough to try
    // the card's layout.
    FileLoudnessResult unreadable, silence, falseHeader, lowRate;
    silence.readable = true;
    falseHeader.problem = "The audio file's header is damaged or false: its \"bext\" chunk declares 2147483648 bytes, "
                          "but only 814 bytes of the file follow it.";
    lowRate.problem = "The sample rate of 3000 Hz is too low to measure loudness: the loudness filter needs at least "
                      "3364 Hz.";
    silence.channelCount = 3;
    const Case cases[] = {
        { "card_silence_en", HoloPiboState::pibo, silence, false },
        { "card_stereo_zh", HoloPiboState::tobik, stereoResult(), true },
        { "card_stereo_en", HoloPiboState::tobik, stereoResult(), false },
        { "card_6ch_zh", HoloPiboState::tobik, surroundResult(), true },
        { "card_6ch_en", HoloPiboState::pibo, surroundResult(), false },
        { "card_6ch_pibo_zh", HoloPiboState::pibo, surroundResult(), true },
        { "card_unreadable_zh", HoloPiboState::tobik, unreadable, true },
        { "card_unreadable_en", HoloPiboState::pibo, unreadable, false },
        { "card_false_header_en", HoloPiboState::tobik, falseHeader, false },
        { "card_low_rate_zh", HoloPiboState::pibo, lowRate, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new Stage for each card, so no panel state or animation is carried over from the card
        // before.
        Stage stage;
        stage.mascot.characterSkin = c.skin;
        stage.mascot.cardLabelsInChinese = c.chinese;
        openCard (stage, c.result);
        ASSERT_EQ (stage.mascot.panelState, 4);
        stage.shoot (c.name);
    }
}

TEST (MascotPictures, VialShatteredAndDraining)
{
    Stage stage;
    auto clipped = stereoResult();
    // 0.4 dBFS is above full scale, and the check below expects this peak to start the burst.
    clipped.peakDbfs = 0.4f;
    openCard (stage, clipped);
    ASSERT_TRUE (stage.mascot.burstActive);
    // With the three ticks of openCard() the first picture is taken 144 ms after the result, and
    // the second, 30 ticks later, at 624 ms.
    stage.ticks (6);
    stage.shoot ("tobik_vial_shattered");
    stage.ticks (30);
    stage.shoot ("tobik_vial_shattered_late");

    Stage pibo;
    pibo.mascot.characterSkin = HoloPiboState::pibo;
    openCard (pibo, stereoResult());
    pibo.mascot.panelState = 5;
    pibo.mascot.tiltTarget = 2.0943952f;
    pibo.ticks (14);
    pibo.shoot ("pibo_card_closing");
}

// The rewind and video screens take the place of the glowing eyes: each is a picture of its own (its waveform bars
// and icon), and the eyes come back when the work is done.
TEST (MascotPictures, RewindAndVideoScreens)
{
    for (int skin : { HoloPiboState::tobik, HoloPiboState::pibo })
    {
        const juce::String name = skin == HoloPiboState::tobik ? "tobik" : "pibo";
        SCOPED_TRACE (name);
        Stage stage;
        stage.mascot.characterSkin = skin;
        stage.mascot.noseToggled = true;
        stage.ticks (60);
        // The reference for the comparisons below. No tick runs after it, so the mascot's clock is
        // the same in all the pictures and the differences come from the fields set in between.
        const auto face = stage.picture();

        // The fixed seed gives the same bars in every run and for both skins. nextFloat() is below
        // 1, so the rewind bars lie from 0.2 to 0.9 and the video bars from 0.05 to 0.6.
        juce::Random random (3);
        for (int i = 0; i < 150; ++i)
            stage.mascot.rewindWaveform.push_back ({ 0.2f + 0.7f * random.nextFloat(), random.nextInt() });
        stage.mascot.rewindReaction = true;
        stage.mascot.rewindReactionTicks = 60;
        stage.shoot (name + "_rewind");
        const auto rewind = stage.picture();
        EXPECT_GT (differingPixels (face, rewind), 500);
        stage.mascot.rewindReaction = false;

        for (int i = 0; i < 200; ++i)
            stage.mascot.videoWaveform.push_back ({ 0.05f + 0.55f * random.nextFloat(), random.nextInt() });
        stage.mascot.videoBusy = true;
        stage.shoot (name + "_video");
        const auto video = stage.picture();
        EXPECT_GT (differingPixels (face, video), 500);
        // Both screens may differ from the face and still be the same picture, so they are
        // compared with each other too.
        EXPECT_GT (differingPixels (rewind, video), 500);

        // with the work done the eyes come back
        stage.mascot.videoBusy = false;
        stage.mascot.videoWaveform.clear();
        // Asks for a clear return to the face, not an exact one: if the video screen changed 4000
        // pixels, fewer than 1000 may still differ.
        EXPECT_LT (differingPixels (face, stage.picture()), differingPixels (face, video) / 4);
    }
}
} // namespace
