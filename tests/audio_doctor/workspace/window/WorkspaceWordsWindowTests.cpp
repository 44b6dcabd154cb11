// What the workspace says in a real window under Xvfb: a render whose WET no display position shows, the
// legends of the Envelope and Group Delay charts, a status line too long for its row, and an export of a zoomed
// view; screenshots in test-output/workspace for review.

#include "WorkspaceWindowSupport.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
// The asset comes straight from the signal generator, so the tests need no audio files. Only type,
// length and frequency are set, and other spec fields keep their defaults. The caller owns the
// result and moves it into a source slot.
std::unique_ptr<Asset> generated (const char* type, double seconds, double frequencyHz = 1000.0)
{
    GeneratedSignalSpec spec;
    spec.type = type;
    spec.seconds = seconds;
    spec.frequencyHz = frequencyHz;
    return std::make_unique<Asset> (generateSignal (spec));
}

// Switches the view through its combo box, as a user would. The enum value doubles as the item id,
// so the two numberings must stay equal. The synchronous notification runs the box's listeners
// before the call returns; JUCE sends none if that id is already selected.
void showView (WorkspaceWindow& w, AnalysisView view)
{
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) view, juce::sendNotificationSync);
    WorkspaceWindow::settle (100);
}

using TempFolder = veldranix::test::ScopedTempFolder;
} // namespace

TEST (WorkspaceWordsWindow, ARenderWithTheDrysOnDisplaySaysWhereItsWetIs)
{
    for (int theme : { 1, 2 })
    {
        SCOPED_TRACE (theme);
        // Declared before the window, so it is destroyed after it. Both are new for each theme, so
        // the second pass starts without the first one's WET.
        TempFolder base;
        WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, base.folder);
        w.content->revealFile = nullptr;
        w.find<juce::ComboBox> ("themeBox").setSelectedId (theme, juce::sendNotificationSync);
        auto& state = w.content->getState();

        state.sources[dryA] = generated ("impulse", 1.0);
        state.sources[dryB] = generated ("pink_noise", 1.0);
        state.sources[dryC] = generated ("sine", 1.0, 440.0);
        // All three positions hold a DRY, so the render into wetA below has nowhere to appear. The
        // state is filled directly, not through the controls, hence the updateButtonStates call by
        // hand before the view is chosen.
        state.displaySlots = { dryA, dryB, dryC };
        juce::String error;
        ASSERT_TRUE (state.hostedPlugins[pluginA].loadFromFile (juce::File (VELDRANIX_TEST_LATENCY_VST3), error))
            << error;
        w.content->updateButtonStates();
        showView (w, AnalysisView::groupDelay);

        w.content->renderSlotHandler (pluginA);
        // The wait looks at the busy flag alone, so it relies on the handler having raised the
        // flag before it returns. A flag raised later would end the wait at once, with wetA still
        // null.
        ASSERT_TRUE (pumpWorkUntil ([&state] { return ! state.renderBusy.load(); }));
        ASSERT_NE (state.sources[wetA], nullptr);
        EXPECT_TRUE (w.content->getStatusText().endsWith (
            "WET A is ready but not displayed: show it at Display 2 or 3 (Bus button)"))
            << w.content->getStatusText();
        WorkspaceWindow::settle (150);
        saveScreenshot (w.snapshot(), theme == 1 ? "workspace_words_group_delay_wet_ready_dark.png"
                                                 : "workspace_words_group_delay_wet_ready_light.png");

        // The three DRY envelopes with their legend.
        showView (w, AnalysisView::envelope);
        saveScreenshot (w.snapshot(), theme == 1 ? "workspace_words_envelope_legend_dark.png"
                                                 : "workspace_words_envelope_legend_light.png");

        // WET A at display 2: its curve and a legend entry for it alone.
        state.displaySlots = { dryA, wetA, dryC };
        // Display 2 was changed in the state behind the controls' back, so they are updated and a
        // repaint is requested before the view goes from Envelope back to Group Delay.
        w.content->updateButtonStates();
        w.content->repaint();
        showView (w, AnalysisView::groupDelay);
        saveScreenshot (w.snapshot(), theme == 1 ? "workspace_words_group_delay_legend_dark.png"
                                                 : "workspace_words_group_delay_legend_light.png");
    }
}

TEST (WorkspaceWordsWindow, ALongStatusWrapsAndShortensItsPathNotItsEnd)
{
    TempFolder base;
    WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, base.folder);
    w.content->getState().sources[dryA] = generated ("pink_noise", 1.0);
    w.content->updateButtonStates();

    const juce::String text ("Opened Audio Doctor project: Mix.clz | DRY A was read from outside the project folder: "
                             "/home/researcher/Documents/thesis/chapter4/recordings/session_2024_11_03/close_mics/"
                             "DRY_A_kick_room_left.wav (saving the project copies it in)");
    w.content->setStatusText (text);
    EXPECT_EQ (w.content->getStatusText(), text) << "the text itself stays whole";
    WorkspaceWindow::settle (100);

    // The layout is computed again here with the label's own font and inner width, because
    // getStatusText gives only the unshortened text.
    auto& line = w.find<StatusLine> ("statusLabel");
    const auto font = line.getLookAndFeel().getLabelFont (line);
    const auto width =
        (float) line.getLookAndFeel().getLabelBorderSize (line).subtractedFrom (line.getLocalBounds()).getWidth();
    const auto lines = StatusLine::layOut (text, 2,
                                           [&] (const juce::String& l, int count)
                                           {
        // Two lines must share the row, so each gets at most half its height less half a pixel. In
        // a row 20 high a font of 13 shrinks to 9.5; in one 30 high the limit is 14.5 and it stays
        // 13.
        const auto f =
            count <= 1 ? font : font.withHeight (juce::jmin (font.getHeight(), (float) line.getHeight() / 2.0f - 0.5f));
        return f.getStringWidthFloat (l) <= width;
    });
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].endsWith ("(saving the project copies it in)")) << lines[1];
    // The file name may land on either line, so both are searched. The joining space means a name
    // split between them would fail.
    EXPECT_TRUE (lines.joinIntoString (" ").contains ("DRY_A_kick_room_left.wav"));

    const auto shot = w.snapshot();
    saveScreenshot (shot, "workspace_words_long_status.png");
    // The label's bounds are relative to its parent, so this crop fits only while that parent is
    // what the snapshot covers, at one pixel per unit.
    saveScreenshot (shot.getClippedImage (line.getBounds().expanded (8, 4)), "workspace_words_long_status_row.png");
}

TEST (WorkspaceWordsWindow, AnExportOfAZoomedViewSaysTheFiguresShowTheFullRange)
{
    TempFolder base;
    WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, base.folder);
    w.content->revealFile = nullptr;
    w.content->getState().sources[dryA] = generated ("pink_noise", 2.0);
    w.content->updateButtonStates();

    struct Case
    {
        AnalysisView view;
        std::function<void (AnalysisViewZoom&)> zoom;
        const char* note; // empty: none
    };
    // Each view is paired with a zoom that matters to it and one that doesn't: a frequency zoom
    // brings a note for the spectrum but none for the envelope. Time zoom is in seconds, so 0.5 to
    // 1.0 of the two-second noise reads 0.50-1.00 s.
    const Case cases[] = {
        { AnalysisView::spectrum, [] (AnalysisViewZoom&) {}, "" },
        { AnalysisView::spectrum, [] (AnalysisViewZoom& z) { z.setFrequencyView (200.0f, 2000.0f); },
          ". The exported figures show 20.0 Hz-20.0 kHz, not the zoom on screen (200 Hz-2.00 kHz)." },
        { AnalysisView::envelope, [] (AnalysisViewZoom& z) { z.setFrequencyView (200.0f, 2000.0f); }, "" },
        { AnalysisView::envelope, [] (AnalysisViewZoom& z) { z.timeZoomStart = 0.5f; z.timeZoomEnd = 1.0f; },
          ". The exported figures show the whole length, not the zoom on screen (0.50-1.00 s)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.view);
        // One window serves all the cases, so the zoom left by the previous one has to go first.
        w.content->getViewZoom().reset();
        c.zoom (w.content->getViewZoom());
        showView (w, c.view);
        exportAndWait (*w.content);
        const auto status = w.content->getStatusText();
        EXPECT_TRUE (status.startsWith ("Exported Dark/Light: ")) << status;
        // The words searched for occur in both notes, so either one appearing by mistake fails the
        // case.
        if (juce::String (c.note).isEmpty())
            EXPECT_FALSE (status.contains ("exported figures show")) << status;
        else
            EXPECT_TRUE (status.endsWith (c.note)) << status;
    }

    // The window still shows the last case, the envelope zoomed in time, with its note in the
    // status line.
    WorkspaceWindow::settle (100);
    saveScreenshot (w.snapshot(), "workspace_words_zoomed_export.png");
}
