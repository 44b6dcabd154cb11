// The generate dialog without a window: what Generate hands over at once, the rows each signal kind
// shows and how they are labelled, the event times of a CST event, the slider fields, and that the
// workspace's generated DRY equals the job runner's signal of the same description.

#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/jobs/JobSources.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/GenerateSignalComponent.h"
#include "tests/audio_doctor/workspace/ComponentLookup.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
using veldranix::audio_doctor::test::findChild;

// Records what the dialog hands over. The callbacks capture this object and write to the list and
// the counter, which are therefore declared before the dialog and outlive it.
struct Dialog
{
    std::vector<std::pair<SourceSlot, GeneratedSignalSpec>> applied;
    int closes = 0;
    GenerateSignalComponent dialog { WorkspacePalette::dark(),
                                     [this] (SourceSlot slot, const GeneratedSignalSpec& spec) {
        applied.push_back ({ slot, spec });
                                    },
                                     [this] { ++closes; } };

    void selectKind (int id)
    {
        // The synchronous notification makes the dialog react to the new kind before this returns,
        // so callers can check rows and labels without running the message loop.
        findChild<juce::ComboBox> (dialog, "signalBox").setSelectedId (id, juce::sendNotificationSync);
    }
    // Controls are found by component id, the row name plus a suffix: "start" gives "startSlider"
    // and "startLabel".
    juce::Slider& slider (const char* row) { return findChild<juce::Slider> (dialog, juce::String (row) + "Slider"); }
    juce::Label& label (const char* row) { return findChild<juce::Label> (dialog, juce::String (row) + "Label"); }
};
} // namespace

TEST (GenerateSignalDialog, GenerateAtOnceHandsOverAnImpulseForDryAAndThenCloses)
{
    Dialog d;
    EXPECT_EQ (d.dialog.getWidth(), 760);
    EXPECT_EQ (d.dialog.getHeight(), 720);

    // Calling the handler directly runs it within this statement, so the recorded request can be
    // checked on the next line without dispatching messages.
    findChild<juce::TextButton> (d.dialog, "generateButton").onClick();
    ASSERT_EQ (d.applied.size(), 1u);
    const auto& [slot, spec] = d.applied[0];
    EXPECT_EQ (slot, dryA);
    EXPECT_EQ (spec.type, "impulse");
    EXPECT_DOUBLE_EQ (spec.levelDb, -6.0);
    EXPECT_DOUBLE_EQ (spec.seconds, 2.0);
    EXPECT_EQ (spec.seed, 4432);
    EXPECT_EQ (spec.preset, "thesis_default");
    EXPECT_DOUBLE_EQ (spec.sampleRate, 48000.0);
    EXPECT_EQ (spec.channels, 2);
    EXPECT_FALSE (spec.invert);

    // The close is posted, not called inside the click.
    EXPECT_EQ (d.closes, 0);
    // The callback arrives only once messages are dispatched, after the button's handler has
    // returned. The wait is limited to 2000 ms.
    EXPECT_TRUE (veldranix::test::pumpUntil ([&d] { return d.closes == 1; }, 2000));

    // Close posts the same callback and generates nothing.
    findChild<juce::TextButton> (d.dialog, "closeButton").onClick();
    EXPECT_TRUE (veldranix::test::pumpUntil ([&d] { return d.closes == 2; }, 2000));
    // Still the single request from the Generate click.
    EXPECT_EQ (d.applied.size(), 1u);
}

TEST (GenerateSignalDialog, EachKindShowsItsRowsUnderItsLabels)
{
    // Rows: frequency, start, end labels ("" hidden), then phase, harmonics, rolloff shown.
    struct Case
    {
        int id;
        const char* type;
        const char* frequency;
        const char* start;
        const char* end;
        bool phase, harmonics, rolloff;
    };
    // The same slider serves several meanings under different labels: for id 7 the frequency row
    // reads "Body Hz" and the end row "Bright Hz", while the start row between them is hidden.
    const Case cases[] = {
        { 1, "sine", "Frequency", "", "", true, false, false },
        { 2, "harmonic_series", "Frequency", "", "", true, true, true },
        { 3, "white_noise", "", "", "", false, false, false },
        { 4, "pink_noise", "", "", "", false, false, false },
        { 5, "impulse", "", "", "", false, false, false },
        { 6, "click", "", "", "", false, false, false },
        { 7, "transient_burst", "Body Hz", "", "Bright Hz", false, false, false },
        { 8, "sweep", "", "Start Hz", "End Hz", true, false, false },
        { 9, "charge_riser", "", "Start Hz", "End Hz", false, true, true },
        { 10, "shot_impact", "Body Hz", "", "Bright Hz", false, false, false },
        { 11, "tail_decay", "Fund Hz", "", "", false, false, false },
        { 12, "cst_event", "", "Start Hz", "End Hz", false, false, false },
        { 13, "harmonic_fusion_test", "Fund A", "", "Fund B", false, true, true },
        { 14, "band_limited_noise", "", "Low Hz", "High Hz", false, false, false },
    };

    // One dialog goes through all the kinds in turn, so a row hidden by one kind must reappear for
    // a later one, and a label must not keep the text of the kind before.
    Dialog d;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        d.selectKind (c.id);
        EXPECT_EQ (d.dialog.buildSignalSpec().type, c.type);

        // Slider and label have to be shown or hidden together. The text is compared only for a
        // shown row; what a hidden label says is left open.
        const auto expectRow = [&d] (const char* row, bool shown, const juce::String& text)
        {
            EXPECT_EQ (d.slider (row).isVisible(), shown) << row;
            EXPECT_EQ (d.label (row).isVisible(), shown) << row;
            if (shown)
            {
                EXPECT_EQ (d.label (row).getText(), text) << row;
            }
        };
        // An empty text begins with its terminating zero, so the test of the first character means
        // "this row is hidden".
        expectRow ("frequency", *c.frequency != 0, c.frequency);
        expectRow ("start", *c.start != 0, c.start);
        expectRow ("end", *c.end != 0, c.end);
        expectRow ("phase", c.phase, "Phase");
        expectRow ("harmonics", c.harmonics, "Harmonics");
        expectRow ("rolloff", c.rolloff, "Rolloff");
        // These rows belong to every kind. Each label is compared with its own text, so in effect
        // only the visibility is checked.
        for (const auto* always : { "level", "duration", "seed" })
            expectRow (always, true, d.label (always).getText());
        EXPECT_TRUE (findChild<juce::ToggleButton> (d.dialog, "invertToggle").isVisible());

        // Shown rows follow each other without gaps, whatever is hidden between them.
        int previousBottom = -1;
        // The names are listed from top to bottom, as the gap check needs. Hidden rows are skipped
        // without touching the previous bottom, so for an impulse the seed row must start 6 px
        // below the duration row. The first visible row has no predecessor and is not checked.
        for (const auto* row :
             { "level", "duration", "frequency", "start", "end", "phase", "harmonics", "rolloff", "seed" })
            if (d.slider (row).isVisible())
            {
                if (previousBottom >= 0)
                {
                    EXPECT_EQ (d.label (row).getY(), previousBottom + 6) << row;
                }
                previousBottom = d.label (row).getBottom();
            }
    }

    // The ids just outside 1 to 14 fall back to the impulse.
    EXPECT_EQ (GenerateSignalComponent::signalTypeForId (0), "impulse");
    EXPECT_EQ (GenerateSignalComponent::signalTypeForId (15), "impulse");
}

TEST (GenerateSignalDialog, SlidersFillEveryFieldTheyFeed)
{
    Dialog d;
    d.selectKind (10); // shot impact: the Frequency row is hidden under "Body Hz"
    d.slider ("frequency").setValue (440.0);
    d.slider ("start").setValue (150.0);
    d.slider ("end").setValue (7000.0);
    d.slider ("phase").setValue (90.0); // hidden for this kind: still handed over
    d.slider ("harmonics").setValue (11.0);
    d.slider ("rolloff").setValue (3.5);
    d.slider ("seed").setValue (123.0);
    d.slider ("level").setValue (-12.3);
    d.slider ("duration").setValue (1.25);
    // No notification is sent, so the dialog has to read the toggle's state when it builds the
    // description.
    findChild<juce::ToggleButton> (d.dialog, "invertToggle").setToggleState (true, juce::dontSendNotification);
    findChild<juce::ComboBox> (d.dialog, "busBox").setSelectedId (3, juce::sendNotificationSync);

    // Slider::setValue notifies asynchronously by default and no messages are dispatched here, so
    // the description must come from the sliders' current values and not from their change
    // callbacks.
    const auto spec = d.dialog.buildSignalSpec();
    // One slider fills every field that any kind might read from it, whichever kind is selected.
    // Giving the three frequency sliders different values shows a field wired to the wrong one.
    for (auto value : { spec.frequencyHz, spec.bodyHz, spec.fundamentalHz, spec.fundamentalAHz })
        EXPECT_DOUBLE_EQ (value, 440.0);
    for (auto value : { spec.startHz, spec.noiseBandLowHz })
        EXPECT_DOUBLE_EQ (value, 150.0);
    for (auto value : { spec.endHz, spec.crackHz, spec.fundamentalBHz, spec.noiseBandHighHz })
        EXPECT_DOUBLE_EQ (value, 7000.0);
    EXPECT_DOUBLE_EQ (spec.phaseDegrees, 90.0);
    EXPECT_EQ (spec.harmonicCount, 11);
    EXPECT_DOUBLE_EQ (spec.harmonicRolloffDb, 3.5);
    EXPECT_EQ (spec.seed, 123);
    // -12.3 has no exact binary form, hence the tolerance. Values such as 3.5 and 1.25 do and are
    // compared exactly.
    EXPECT_NEAR (spec.levelDb, -12.3, 1.0e-9);
    EXPECT_DOUBLE_EQ (spec.seconds, 1.25);
    EXPECT_TRUE (spec.invert);
    // The bus box ids count from 1, so id 3 is the third DRY slot and id 2 the second.
    EXPECT_EQ (d.dialog.getTargetSlot(), dryC);

    findChild<juce::ComboBox> (d.dialog, "busBox").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (d.dialog.getTargetSlot(), dryB);
}

TEST (GenerateSignalDialog, CstEventTimesFollowTheDuration)
{
    struct Case
    {
        double seconds, shot, tail;
    };
    // The shot lies at 38 % of the duration and the tail 0.12 s later, but no later than 0.05 s
    // before the end. For 2 s that gives 0.76 and 0.88. For 0.2 s the shot is at 0.076 and the
    // tail would be at 0.196, so it is held at 0.15.
    const Case cases[] = {
        { 2.0, 0.76, 0.88 },
        { 0.1, 0.038, 0.05 },
        { 0.2, 0.076, 0.15 },
        { 30.0, 11.4, 11.52 },
    };

    Dialog d;
    d.selectKind (12);
    for (const auto& c : cases)
    {
        d.slider ("duration").setValue (c.seconds);
        const auto spec = d.dialog.buildSignalSpec();
        EXPECT_NEAR (spec.shotTimeSec, c.shot, 1.0e-12) << c.seconds;
        EXPECT_NEAR (spec.tailStartSec, c.tail, 1.0e-12) << c.seconds;
    }

    // Other kinds keep the description's own event times.
    d.selectKind (10);
    // The duration slider still stands at 30 s from the last case, so default times here show that
    // it does not affect them for this kind.
    const GeneratedSignalSpec defaults;
    EXPECT_DOUBLE_EQ (d.dialog.buildSignalSpec().shotTimeSec, defaults.shotTimeSec);
    EXPECT_DOUBLE_EQ (d.dialog.buildSignalSpec().tailStartSec, defaults.tailStartSec);
}

TEST (GenerateSignalDialog, TheGeneratedDryEqualsTheJobSignalOfTheSameDescription)
{
    const auto base = veldranix::test::createUniqueTempFolder ("veldranix_generate_");
    AudioDoctorContent workspace (base);

    Dialog d;
    // This replaces the recording callback, so requests go straight into the workspace and the
    // list of applied requests stays empty. The workspace is declared before the dialog and so
    // outlives the reference captured here.
    d.dialog.onApply = [&workspace] (SourceSlot slot, const GeneratedSignalSpec& spec)
    { workspace.generateIntoSlot (slot, spec); };
    d.slider ("duration").setValue (0.5);

    for (int kind = 1; kind <= 14; ++kind)
    {
        d.selectKind (kind);
        SCOPED_TRACE (d.dialog.buildSignalSpec().type);
        d.dialog.generate();

        // The slot is read without dispatching messages, so the signal has to be generated and
        // stored before generate() returns.
        const auto* generated = workspace.getState().getSource (dryA);
        ASSERT_NE (generated, nullptr);
        EXPECT_EQ (workspace.getStatusText(), "Generated DRY A: " + generated->name);

        // The job reads the description as the manifest writes it.
        const auto job = generateJobSignal (signalSpecToVar (d.dialog.buildSignalSpec()));
        EXPECT_EQ (generated->name, job.name);
        EXPECT_EQ (generated->sampleRate, job.sampleRate);
        // The sizes must match before the samples are compared, otherwise the byte comparison
        // could read past the end of the shorter buffer.
        ASSERT_EQ (generated->buffer.getNumChannels(), job.buffer.getNumChannels());
        ASSERT_EQ (generated->buffer.getNumSamples(), job.buffer.getNumSamples());
        // The channels are compared byte for byte, without tolerance, so even 0.0 against -0.0
        // would count as a difference.
        for (int ch = 0; ch < job.buffer.getNumChannels(); ++ch)
            ASSERT_EQ (std::memcmp (generated->buffer.getReadPointer (ch), job.buffer.getReadPointer (ch),
                                    sizeof (float) * (size_t) job.buffer.getNumSamples()),
                       0)
                << "channel " << ch;
        // The descriptions kept with both assets must agree as well, which equal samples alone
        // would not show.
        EXPECT_EQ (signalSpecHashId (generated->generatedSignalSpec), signalSpecHashId (job.generatedSignalSpec));
    }
    base.deleteRecursively();
}
