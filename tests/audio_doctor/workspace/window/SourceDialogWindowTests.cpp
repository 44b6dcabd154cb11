// The generate and edit dialogs of the workspace in real windows (run under Xvfb): opening and closing
// them, clicks dispatched through the window system as a user's would be (the Send click included,
// which a sanitizer run checks for use after free), callbacks that come late, and screenshots of
// both dialogs in test-output/workspace.

#include "WorkspaceWindowRig.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "tests/common/PumpUntil.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{

using veldranix::audio_doctor::test::findChild;
using veldranix::audio_doctor::test::settle;

/** A workspace in a window, with helpers for its DRY sources. */
struct Rig : veldranix::audio_doctor::test::WorkspaceWindowRig
{
    using WorkspaceWindowRig::WorkspaceWindowRig;

    void generateSine (SourceSlot slot, double seconds)
    {
        GeneratedSignalSpec spec;
        spec.type = "sine";
        spec.frequencyHz = 220.0;
        spec.seconds = seconds;
        content->generateIntoSlot (slot, spec);
    }

    void fakeRender()
    {
        GeneratedSignalSpec spec;
        state().sources[wetA] = std::make_unique<Asset> (generateSignal (spec));
        state().renderReferences[pluginA] = std::make_unique<Asset> (generateSignal (spec));
        state().rendered[pluginA] = true;
    }
};

/** A press and release of the left button at a point of the component, dispatched by its window
        as the window system's events are. */
void clickAt (juce::Component& component, juce::Point<float> local)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto position = peer->globalToLocal (component.localPointToGlobal (local));
    const auto now = juce::Time::currentTimeMillis();
    const auto send = [peer, position] (juce::ModifierKeys mods, juce::int64 time)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, time);
    };
    send ({}, now);
    send (juce::ModifierKeys::leftButtonModifier, now + 1);
    send ({}, now + 60);
}

void clickButton (juce::Component& parent, const juce::String& id)
{
    auto& button = findChild<juce::Button> (parent, id);
    clickAt (button, button.getLocalBounds().getCentre().toFloat());
}

using veldranix::audio_doctor::test::save;

} // namespace

TEST (SourceDialogWindows, GenerateOpensOnceAndClosesAfterTheSignalArrived)
{
    Rig rig;
    rig.fakeRender();
    findChild<juce::Button> (*rig.content, "generateButton").triggerClick();
    settle();
    auto* window = rig.content->getGenerateWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "AUDIO DOCTOR GENERATE");
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isResizable());

    // Opening again brings the same window forward.
    rig.content->openGenerateWindow();
    EXPECT_EQ (rig.content->getGenerateWindow(), window);

    // Generate at once: an impulse at -6 dB, 2 s, seed 4432 in DRY A; the window goes after the click.
    clickButton (*window->getDialog(), "generateButton");
    const auto* generated = rig.state().getSource (dryA);
    ASSERT_NE (generated, nullptr);
    EXPECT_EQ (generated->generatedSignalSpec.type, "impulse");
    EXPECT_DOUBLE_EQ (generated->generatedSignalSpec.levelDb, -6.0);
    EXPECT_DOUBLE_EQ (generated->generatedSignalSpec.seconds, 2.0);
    EXPECT_EQ (generated->generatedSignalSpec.seed, 4432);
    EXPECT_EQ (generated->buffer.getNumSamples(), 96000);
    EXPECT_EQ (rig.content->getStatusText(),
               "Generated DRY A: " + generated->name + " | Discarded WET A: render again for the new DRY audio.");
    EXPECT_EQ (rig.state().getSource (wetA), nullptr);
    EXPECT_FALSE (rig.state().rendered[pluginA]);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&rig] { return rig.content->getGenerateWindow() == nullptr; }, 2000));
}

TEST (SourceDialogWindows, GenerateClosesWithoutGeneratingAndLateClosesHitNothing)
{
    Rig rig;

    // Close and the window's own close button: gone after the click, nothing generated.
    rig.content->openGenerateWindow();
    clickButton (*rig.content->getGenerateWindow()->getDialog(), "closeButton");
    EXPECT_TRUE (veldranix::test::pumpUntil ([&rig] { return rig.content->getGenerateWindow() == nullptr; }, 2000));
    rig.content->openGenerateWindow();
    rig.content->getGenerateWindow()->closeButtonPressed();
    EXPECT_TRUE (veldranix::test::pumpUntil ([&rig] { return rig.content->getGenerateWindow() == nullptr; }, 2000));
    EXPECT_FALSE (rig.state().anySourceLoaded());

    // A close made for the first window never closes the one that followed it.
    rig.content->openGenerateWindow();
    const auto firstClose = rig.content->getGenerateWindow()->onClose;
    firstClose();
    ASSERT_EQ (rig.content->getGenerateWindow(), nullptr);
    rig.content->openGenerateWindow();
    auto* second = rig.content->getGenerateWindow();
    firstClose();
    settle();
    EXPECT_EQ (rig.content->getGenerateWindow(), second);

    // Callbacks that come after the workspace is gone do nothing.
    const auto secondClose = second->onClose;
    const auto apply = second->getDialog()->onApply;
    second->getDialog()->generate(); // posts a close that finds no workspace
    rig.window.reset();
    apply (dryB, {});
    secondClose();
    settle();
}

TEST (SourceDialogWindows, EditSendAppliesTheEditAndClosesTheWindowAfterTheClick)
{
    Rig rig;
    rig.generateSine (dryA, 5.0);
    const auto name = rig.state().getSource (dryA)->name;
    rig.fakeRender();

    rig.content->handleEditMenuChoice (201);
    auto* window = rig.content->getEditWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "DRY A Editor");
    auto* editor = window->getEditor();
    ASSERT_NE (editor, nullptr);
    settle();

    // The cursor by mouse, the trims and fades by their keys and buttons, all through the window.
    const auto panel = editor->getWaveformArea();
    const auto xOf = [&panel] (double seconds)
    { return panel.getX() + 14.0f + (float) (seconds / 5.0) * (panel.getWidth() - 28.0f); };
    clickAt (*editor, { xOf (1.0), panel.getCentreY() });
    EXPECT_NEAR (editor->getCursor(), 1.0, 0.01);
    editor->getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    clickAt (*editor, { xOf (4.0), panel.getCentreY() });
    clickButton (*editor, "trimTailButton");
    clickButton (*editor, "fadeInButton");
    editor->getPeer()->handleKeyPress (juce::KeyPress ('f', {}, 'f'));
    EXPECT_NEAR (editor->getTrimStart(), 1.0, 0.01);
    EXPECT_NEAR (editor->getTrimEnd(), 4.0, 0.01);
    EXPECT_EQ (editor->getFadeInMs(), 8.0);
    EXPECT_EQ (editor->getFadeOutMs(), 35.0);

    // Send: the edit is made on the worker and lands once it is done; the window goes only after that, never inside
    // the click.
    clickButton (*editor, "sendButton");
    EXPECT_EQ (rig.content->getEditWindow(), window);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&rig] { return rig.content->getEditWindow() == nullptr; }, 60000));
    const auto* edited = rig.state().getSource (dryA);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->name, name + " edit");
    EXPECT_NEAR ((double) edited->buffer.getNumSamples() / edited->sampleRate, 3.0, 0.02);
    EXPECT_EQ (rig.content->getStatusText(),
               "DRY A edited and sent back. Render Plugin A/B/C again for fresh WET analysis.");
    EXPECT_EQ (rig.state().getSource (wetA), nullptr);
    EXPECT_FALSE (rig.state().rendered[pluginA]);
}

TEST (SourceDialogWindows, AFailedSendKeepsTheWindowAndTheSources)
{
    Rig rig;
    rig.generateSine (dryB, 1.0);
    rig.fakeRender();
    const auto* before = rig.state().getSource (dryB);
    ASSERT_TRUE (rig.base.getChildFile ("AudioDoctor_Editor_Derived").replaceWithText ("not a folder"));

    rig.content->openEditWindow (dryB);
    auto* window = rig.content->getEditWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "DRY B Editor");
    clickButton (*window->getEditor(), "sendButton");
    settle (200);

    EXPECT_TRUE (rig.content->getStatusText().startsWith ("Could not create derived audio file: "))
        << rig.content->getStatusText();
    EXPECT_EQ (rig.content->getEditWindow(), window);
    EXPECT_EQ (rig.state().getSource (dryB), before);
    EXPECT_EQ (before->buffer.getNumSamples(), 48000);
    EXPECT_NE (rig.state().getSource (wetA), nullptr);
    EXPECT_TRUE (rig.state().rendered[pluginA]);
}

TEST (SourceDialogWindows, AnEditWindowGoesWithTheSourceItShowsAndLateCallbacksHitNothing)
{
    Rig rig;
    rig.generateSine (dryA, 1.0);
    rig.generateSine (dryB, 1.0);

    // A new source in the edited slot closes its window; a change of another slot does not.
    rig.content->openEditWindow (dryA);
    rig.generateSine (dryB, 0.5);
    EXPECT_NE (rig.content->getEditWindow(), nullptr);
    rig.generateSine (dryA, 0.5);
    EXPECT_EQ (rig.content->getEditWindow(), nullptr);

    // Empty slots open nothing.
    rig.content->openEditWindow (dryC);
    rig.content->handleEditMenuChoice (203);
    rig.content->handleEditMenuChoice (211);
    EXPECT_EQ (rig.content->getEditWindow(), nullptr);

    // One window at a time; the first one's close and Send do nothing to the second.
    rig.content->openEditWindow (dryA);
    auto* first = rig.content->getEditWindow();
    const auto firstClose = first->onClose;
    const auto firstSend = first->getEditor()->onSend;
    rig.content->openEditWindow (dryB);
    auto* second = rig.content->getEditWindow();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "DRY B Editor");
    firstClose();
    auto cut = std::make_unique<juce::DynamicObject>();
    cut->setProperty ("trimEndS", 0.1);
    firstSend (dryA, juce::var (cut.release()));
    settle();
    EXPECT_EQ (rig.content->getEditWindow(), second);
    EXPECT_EQ (rig.state().getSource (dryA)->buffer.getNumSamples(), 24000);

    // After the workspace is gone its windows are gone, and their callbacks do nothing.
    const auto secondClose = second->onClose;
    const auto secondSend = second->getEditor()->onSend;
    rig.window.reset();
    secondClose();
    secondSend (dryB, juce::var());
    settle();
}

TEST (SourceDialogWindows, Screenshots)
{
    struct Kind
    {
        int id;
        const char* file;
    };
    const Kind kinds[] = { { 1, "sine" }, { 10, "shot_impact" }, { 12, "cst_event" } };

    for (int theme : { 1, 2 })
    {
        Rig rig (theme);
        const juce::String themeName (theme == 2 ? "light" : "dark");

        rig.content->openGenerateWindow();
        auto* dialog = rig.content->getGenerateWindow()->getDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->palette.isLight(), theme == 2);
        for (const auto& kind : kinds)
        {
            findChild<juce::ComboBox> (*dialog, "signalBox").setSelectedId (kind.id, juce::sendNotificationSync);
            settle (60);
            save (dialog->createComponentSnapshot (dialog->getLocalBounds()),
                  "generate_dialog_" + juce::String (kind.file) + "_" + themeName + ".png");
        }

        // The edit dialog keeps its one dark look in both workspace themes.
        GeneratedSignalSpec event;
        event.type = "cst_event";
        rig.content->generateIntoSlot (dryA, event);
        rig.content->openEditWindow (dryA);
        auto* editor = rig.content->getEditWindow()->getEditor();
        settle();
        const auto panel = editor->getWaveformArea();
        const auto xOf = [&panel] (double seconds)
        { return panel.getX() + 14.0f + (float) (seconds / 2.0) * (panel.getWidth() - 28.0f); };
        clickAt (*editor, { xOf (0.3), panel.getCentreY() });
        editor->trimHead();
        clickAt (*editor, { xOf (1.7), panel.getCentreY() });
        editor->trimTail();
        editor->setFadeIn();
        editor->setFadeOut();
        // A selection dragged from 0.6 s to 1.2 s, the cursor left at its end.
        auto* peer = editor->getPeer();
        const auto at = [peer, editor, &panel] (float x)
        { return peer->globalToLocal (editor->localPointToGlobal (juce::Point<float> (x, panel.getCentreY()))); };
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (xOf (0.6)),
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (xOf (1.2)),
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now + 30);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at (xOf (1.2)), {}, 1.0f, 0.0f,
                                now + 60);
        EXPECT_NEAR (editor->getSelectionStart(), 0.6, 0.01);
        EXPECT_NEAR (editor->getSelectionEnd(), 1.2, 0.01);
        settle (60);
        save (editor->createComponentSnapshot (editor->getLocalBounds()), "edit_dialog_" + themeName + ".png");
    }
}
