// The audio edit dialog without a window: the keys and buttons against the cursor, the request Send
// hands over, the mouse mapping of the waveform panel, the silent preview on an injected clock, and
// the waveform it draws.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/workspace/AudioEditComponent.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
Asset sine (double seconds)
{
    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = seconds;
    return generateSignal (spec);
}

/** A dialog on a generated sine, with its sends recorded and the mouse driven by times. */
struct Editor
{
    std::vector<std::pair<int, juce::var>> sent;
    AudioEditComponent editor;

    explicit Editor (Asset asset, int slot = dryB)
        : editor (
            slot, std::move (asset),
            [this] (int s, const juce::var& edit) {
        sent.push_back ({ s, edit });
            },
            WorkspacePalette::dark())
    {
    }

    juce::MouseEvent mouseAt (float x, bool dragged = false)
    {
        const juce::Point<float> position (x, editor.getWaveformArea().getCentreY());
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                 now, position, now, 1, dragged);
    }

    /** The x that the panel maps to a time. */
    float xOf (double seconds) const
    {
        const auto panel = editor.getWaveformArea();
        return panel.getX() + 14.0f + (float) (seconds / editor.getDurationSeconds()) * (panel.getWidth() - 28.0f);
    }

    void click (double seconds)
    {
        const auto e = mouseAt (xOf (seconds));
        editor.mouseDown (e);
        editor.mouseUp (e);
    }

    void key (char c) { EXPECT_TRUE (editor.keyPressed (juce::KeyPress (c, {}, (juce::juce_wchar) c))) << c; }
};
} // namespace

TEST (AudioEditDialog, KeysAndSendHandOverTheEditRequest)
{
    Editor e (sine (5.0));
    ASSERT_DOUBLE_EQ (e.editor.getDurationSeconds(), 5.0);
    EXPECT_EQ (e.editor.statusText(),
               "trim 0.000s -> 5.000s | fade 0 / 0 ms | A trim head, S trim tail, D fade in, F fade out");

    e.click (1.0);
    e.key ('a');
    e.click (4.0);
    e.key ('S');
    e.key ('d');
    e.key ('F');
    EXPECT_FALSE (e.editor.keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (e.editor.statusText(),
               "trim 1.000s -> 4.000s | fade 8 / 35 ms | A trim head, S trim tail, D fade in, F fade out");

    e.editor.send();
    ASSERT_EQ (e.sent.size(), 1u);
    EXPECT_EQ (e.sent[0].first, (int) dryB);
    const auto& edit = e.sent[0].second;
    ASSERT_TRUE (edit.isObject());
    EXPECT_EQ (edit.getDynamicObject()->getProperties().size(), 5);
    EXPECT_NEAR ((double) edit["trimStartS"], 1.0, 1.0e-4);
    EXPECT_NEAR ((double) edit["trimEndS"], 4.0, 1.0e-4);
    EXPECT_DOUBLE_EQ ((double) edit["fadeInMs"], 8.0);
    EXPECT_DOUBLE_EQ ((double) edit["fadeOutMs"], 35.0);
    EXPECT_TRUE (edit["snapToZeroCrossing"].isBool());
    EXPECT_TRUE ((bool) edit["snapToZeroCrossing"]);

    // The same values through the buttons; each Send hands over the current values.
    const auto pressButton = [&e] (const juce::String& id)
    {
        for (auto* child : e.editor.getChildren())
            if (child->getComponentID() == id)
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    return button->onClick();
        FAIL() << id;
    };
    e.click (2.0);
    pressButton ("trimHeadButton");
    pressButton ("sendButton");
    ASSERT_EQ (e.sent.size(), 2u);
    EXPECT_NEAR ((double) e.sent[1].second["trimStartS"], 2.0, 1.0e-4);
    EXPECT_NEAR ((double) e.sent[1].second["trimEndS"], 4.0, 1.0e-4);
}

TEST (AudioEditDialog, TrimPointsNeverCross)
{
    {
        SCOPED_TRACE ("S with the cursor before the trim start ends the range at its start");
        Editor e (sine (2.0));
        e.click (1.5);
        e.key ('a');
        e.click (0.5);
        e.key ('s');
        EXPECT_NEAR (e.editor.getTrimStart(), 1.5, 1.0e-4);
        EXPECT_DOUBLE_EQ (e.editor.getTrimEnd(), e.editor.getTrimStart());
    }
    {
        SCOPED_TRACE ("A with the cursor beyond the trim end starts the range at its end");
        Editor e (sine (2.0));
        e.click (0.8);
        e.key ('s');
        e.click (1.6);
        e.key ('a');
        EXPECT_NEAR (e.editor.getTrimEnd(), 0.8, 1.0e-4);
        EXPECT_DOUBLE_EQ (e.editor.getTrimStart(), e.editor.getTrimEnd());
    }
}

TEST (AudioEditDialog, ThePanelEdgesMapToTheStartAndTheEnd)
{
    Editor e (sine (3.0));
    const auto panel = e.editor.getWaveformArea();
    ASSERT_GT (panel.getWidth(), 100.0f);

    struct Case
    {
        float x;
        double seconds;
    };
    const Case cases[] = {
        { panel.getX() + 1.0f, 0.0 }, { panel.getX() + 13.5f, 0.0 },     { panel.getX() + 14.0f, 0.0 },
        { panel.getCentreX(), 1.5 },  { panel.getRight() - 14.0f, 3.0 }, { panel.getRight() - 1.0f, 3.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (e.editor.timeAtX (c.x), c.seconds, 1.0e-6) << c.x;

    // A press outside the panel is ignored; a drag selects and moves the cursor; a drag to the left
    // leaves the selection in order.
    e.click (1.0);
    const auto outside = e.mouseAt (panel.getX() - 5.0f);
    juce::MouseEvent above (outside.source, { panel.getCentreX(), panel.getY() - 4.0f }, outside.mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &e.editor, &e.editor, outside.eventTime, outside.mouseDownPosition,
                            outside.mouseDownTime, 1, false);
    e.editor.mouseDown (above);
    e.editor.mouseUp (above);
    EXPECT_NEAR (e.editor.getCursor(), 1.0, 1.0e-4);

    e.editor.mouseDown (e.mouseAt (e.xOf (2.0)));
    e.editor.mouseDrag (e.mouseAt (e.xOf (0.5), true));
    EXPECT_NEAR (e.editor.getCursor(), 0.5, 1.0e-4);
    e.editor.mouseUp (e.mouseAt (e.xOf (0.5), true));
    EXPECT_NEAR (e.editor.getSelectionStart(), 0.5, 1.0e-4);
    EXPECT_NEAR (e.editor.getSelectionEnd(), 2.0, 1.0e-4);

    // Start goes to 0 s, not to the trim start.
    e.click (1.0);
    e.key ('a');
    e.editor.moveCursorToStart();
    EXPECT_EQ (e.editor.getCursor(), 0.0);
}

TEST (AudioEditDialog, ThePreviewRunsToTheTrimEndAndStops)
{
    Editor e (sine (2.0));
    e.click (0.5);
    e.key ('a');
    e.click (1.0);
    e.key ('s');

    // From the trim start it runs with the clock and stops at the trim end, back at the trim start.
    e.click (0.5);
    e.editor.togglePlay();
    ASSERT_TRUE (e.editor.isPlaying());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    e.editor.advancePreview (start + 200.0);
    EXPECT_NEAR (e.editor.getCursor(), 0.7, 0.05);
    EXPECT_TRUE (e.editor.isPlaying());
    e.editor.advancePreview (start + 600.0);
    EXPECT_FALSE (e.editor.isPlaying());
    EXPECT_NEAR (e.editor.getCursor(), 0.5, 1.0e-4);

    // Already past the trim end: the first tick stops it.
    e.click (1.5);
    e.editor.togglePlay();
    e.editor.advancePreview (juce::Time::getMillisecondCounterHiRes() + 16.0);
    EXPECT_FALSE (e.editor.isPlaying());
    EXPECT_NEAR (e.editor.getCursor(), 0.5, 1.0e-4);

    // Play, then Pause.
    e.editor.togglePlay();
    EXPECT_TRUE (e.editor.isPlaying());
    e.editor.togglePlay();
    EXPECT_FALSE (e.editor.isPlaying());
}

TEST (AudioEditDialog, TheWaveformShowsTheChannelMean)
{
    // Left +0.8, right -0.4: the mean is +0.2 everywhere; a bar from the centre up by 0.2 * 0.45 * h.
    Asset asset;
    asset.name = "dc";
    asset.buffer.setSize (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        asset.buffer.setSample (0, i, 0.8f);
        asset.buffer.setSample (1, i, -0.4f);
    }
    asset.analyse();

    Editor e (std::move (asset));
    // The waveform is read on a worker of the dialog's own.
    for (int waited = 0; ! e.editor.isWaveformRead() && waited < 60000; waited += 5)
        juce::Thread::sleep (5);
    ASSERT_TRUE (e.editor.isWaveformRead());
    juce::Image image (juce::Image::ARGB, e.editor.getWidth(), e.editor.getHeight(), true);
    {
        juce::Graphics g (image);
        e.editor.paintEntireComponent (g, false);
    }

    const auto panel = e.editor.getWaveformArea();
    const auto centre = panel.getCentreY();
    const auto top = centre - 0.2f * 0.45f * panel.getHeight();
    const int x = (int) panel.getCentreX();
    const auto inside = image.getPixelAt (x, (int) (centre - 0.5f * (centre - top)));
    const auto above = image.getPixelAt (x, (int) top - 4);
    EXPECT_GT (inside.getBlue(), 180) << inside.toDisplayString (true);
    EXPECT_GT (inside.getGreen(), 150) << inside.toDisplayString (true);
    EXPECT_LT (above.getGreen(), 60) << above.toDisplayString (true);

    // A source without samples: an empty panel, markers still drawn, nothing breaks.
    Asset empty;
    empty.name = "nothing";
    Editor none (std::move (empty));
    EXPECT_EQ (none.editor.getDurationSeconds(), 0.0);
    EXPECT_TRUE (none.editor.isWaveformRead());
    juce::Image blank (juce::Image::ARGB, none.editor.getWidth(), none.editor.getHeight(), true);
    juce::Graphics g (blank);
    none.editor.paintEntireComponent (g, false);
    none.key ('s');
    none.editor.send();
    EXPECT_EQ (none.sent.size(), 1u);
}
