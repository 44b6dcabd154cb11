// The plug-in slots of the workspace in real windows (run under Xvfb): the bundle chooser, the load
// dialog, loading real VST3 bundles, the editor window with its gain and Render bar, and
// screenshots of each in test-output/workspace.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace veldranix::audio_doctor;

namespace
{
const juce::File gainBundle (VELDRANIX_TEST_GAIN_VST3);
const juce::File latencyBundle (VELDRANIX_TEST_LATENCY_VST3);
const juce::File blockBundle (VELDRANIX_TEST_BLOCK_VST3);
const juce::File systemVst3Folder ("/usr/lib/vst3");

using veldranix::audio_doctor::test::settle;
using Rig = veldranix::audio_doctor::test::WorkspaceWindowRig;

using veldranix::audio_doctor::test::save;

int rowNamed (PluginChooserOverlay& chooser, const juce::String& name)
{
    const auto& entries = chooser.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return (int) i;
    return -1;
}

/** A processor whose own editor comes without a size. */
struct UnsizedEditorProcessor : juce::AudioProcessor
{
    struct Editor final : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    };

    const juce::String getName() const override { return "Unsized"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new Editor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

TEST (PluginSlotWindows, ChooseConfirmAndLoad)
{
    Rig rig;
    auto& content = *rig.content;

    content.choosePlugin (0);
    auto* chooser = content.getPluginChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_EQ (chooser->getBounds(), content.getLocalBounds());
    EXPECT_EQ (content.getStatusText(), "Choose Plugin A from VST3 bundles.");

    // A folder keeps the chooser open and is remembered; Escape in the path field cancels.
    const auto pluginFolder = gainBundle.getParentDirectory();
    content.onPluginBundleChosen (0, pluginFolder);
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_EQ (content.getStatusText(), "Select one *.vst3 plugin bundle.");
    chooser->getPathEditor().onEscapeKey();
    EXPECT_FALSE (chooser->isVisible());
    EXPECT_EQ (content.getStatusText(), "Plugin selection cancelled.");

    // Reopened, the chooser starts in the remembered folder; a ".component" is not offered to the load.
    content.choosePlugin (0);
    EXPECT_EQ (chooser->getCurrentFolder(), pluginFolder);
    content.onPluginBundleChosen (0, pluginFolder.getChildFile ("Other.component"));
    EXPECT_EQ (content.getLoadConfirmWindow(), nullptr);
    EXPECT_EQ (content.getStatusText(), "Select one *.vst3 plugin bundle.");

    // Opening the bundle's row asks for confirmation.
    const auto row = rowNamed (*chooser, gainBundle.getFileName());
    ASSERT_GE (row, 0);
    EXPECT_TRUE (chooser->getEntries()[(size_t) row].isPluginBundle);
    chooser->openRow (row);
    EXPECT_FALSE (chooser->isVisible());
    auto* dialog = content.getLoadConfirmWindow();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "AUDIO DOCTOR PLUGIN LOAD");
    EXPECT_EQ (dialog->getWidth(), 640);
    EXPECT_EQ (dialog->getHeight(), 360);
    auto* confirm = dialog->getConfirmContent();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getBounds(), juce::Rectangle<int> (0, 0, 640, 360));
    EXPECT_EQ (confirm->getLoadButton().getBounds(), juce::Rectangle<int> (490, 282, 116, 40));
    EXPECT_EQ (confirm->getCancelButton().getBounds(), juce::Rectangle<int> (364, 282, 116, 40));

    // Two quick presses of Load load once.
    confirm->getLoadButton().onClick();
    confirm->getLoadButton().onClick();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getLoadConfirmWindow() == nullptr; }, 5000));
    settle (50);
    EXPECT_TRUE (rig.state().hostedPlugins[0].loaded);
    EXPECT_EQ (content.getStatusText(), "Plugin A loaded: Veldranix Test Gain (VST3)");
    ASSERT_NE (content.getPluginEditorWindow (0), nullptr);
    EXPECT_EQ (content.getPluginEditorWindow (0)->getName(), "Plugin A: Veldranix Test Gain (VST3)");
    EXPECT_NE (
        dynamic_cast<juce::GenericAudioProcessorEditor*> (content.getPluginEditorWindow (0)->getChrome()->getEditor()),
        nullptr);

    // Closing the dialog with its close button loads nothing.
    content.confirmPluginLoad (1, latencyBundle);
    ASSERT_NE (content.getLoadConfirmWindow(), nullptr);
    content.getLoadConfirmWindow()->closeButtonPressed();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getLoadConfirmWindow() == nullptr; }, 5000));
    EXPECT_FALSE (rig.state().hostedPlugins[1].loaded);

    // A tile of a loaded slot opens its editor again; an empty one opens the chooser.
    content.closePluginEditorWindow (0);
    auto* tileA = dynamic_cast<PluginInsertSlotComponent*> (content.findChildWithID ("insertSlotA"));
    auto* tileC = dynamic_cast<PluginInsertSlotComponent*> (content.findChildWithID ("insertSlotC"));
    ASSERT_NE (tileA, nullptr);
    ASSERT_NE (tileC, nullptr);
    EXPECT_TRUE (tileA->isLoaded());
    EXPECT_EQ (tileA->getPluginName(), "Veldranix Test Gain (VST3)");
    tileA->onClick();
    EXPECT_NE (content.getPluginEditorWindow (0), nullptr);
    EXPECT_EQ (content.getStatusText(), "Editing Plugin A: Veldranix Test Gain (VST3)");
    tileC->onClick();
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_EQ (content.getStatusText(), "Choose Plugin C from VST3 bundles.");
}

TEST (PluginSlotWindows, LoadingAnotherSlotParksAndAFailedLoadSaysWhatStays)
{
    Rig rig;
    auto& content = *rig.content;
    auto& state = rig.state();

    ASSERT_EQ (content.loadPluginIntoSlot (0, gainBundle), "");
    ASSERT_NE (content.getPluginEditorWindow (0), nullptr);
    juce::String error;
    ASSERT_TRUE (state.hostedPlugins[0].setParameter ("Gain", 0.8f, error)) << error;

    // Loading B closes A's editor and parks A with its state.
    ASSERT_EQ (content.loadPluginIntoSlot (1, latencyBundle), "");
    EXPECT_EQ (content.getPluginEditorWindow (0), nullptr);
    EXPECT_NE (content.getPluginEditorWindow (1), nullptr);
    EXPECT_EQ (state.hostedPlugins[0].instance, nullptr);
    EXPECT_EQ (content.getStatusText(), "Plugin B loaded: Veldranix Test Latency (VST3)");
    EXPECT_EQ (content.findChildWithID ("pluginsLabel") != nullptr
                   ? dynamic_cast<juce::Label*> (content.findChildWithID ("pluginsLabel"))->getText()
                   : juce::String(),
               "Plugins: A Veldranix Test Gain (VST3)    B Veldranix Test Latency (VST3)");

    // Reopening A's editor brings its state back and closes B's window.
    content.showPluginEditor (0);
    EXPECT_EQ (content.getPluginEditorWindow (1), nullptr);
    ASSERT_NE (state.hostedPlugins[0].instance, nullptr);
    EXPECT_NEAR (state.hostedPlugins[0].findParameter ("Gain")->getValue(), 0.8f, 1.0e-4f);

    // A bundle without a plug-in is refused, and A keeps its plug-in, its state and its window closes
    // only because every slot is parked for the attempt.
    const auto folder = veldranix::test::createUniqueTempFolder ("veldranix_plugin_windows_");
    const auto empty = folder.getChildFile ("Empty.vst3");
    ASSERT_TRUE (empty.createDirectory());
    const auto failure = content.loadPluginIntoSlot (0, empty);
    EXPECT_TRUE (failure.startsWith ("No VST3 plugin type found in selected package")) << failure;
    EXPECT_TRUE (content.getStatusText().endsWith (" | Plugin A keeps Veldranix Test Gain (VST3)."))
        << content.getStatusText();
    EXPECT_TRUE (state.hostedPlugins[0].loaded);

    // Not a ".vst3" bundle: refused before anything loads.
    const auto library = folder.getChildFile ("libsomething.so");
    ASSERT_TRUE (library.replaceWithText ("x"));
    EXPECT_EQ (content.loadPluginIntoSlot (2, library),
               "Plug-in path is not a .vst3 bundle: " + library.getFullPathName());
    EXPECT_FALSE (state.hostedPlugins[2].loaded);

    // A project being opened loads without an editor window.
    EXPECT_EQ (content.loadPluginIntoSlot (2, gainBundle, false), "");
    EXPECT_EQ (content.getPluginEditorWindow (2), nullptr);
    EXPECT_TRUE (state.hostedPlugins[2].loaded);
    folder.deleteRecursively();
}

TEST (PluginSlotWindows, EditorWindowGainAndRender)
{
    Rig rig;
    auto& content = *rig.content;
    auto& state = rig.state();
    std::vector<int> renders;
    content.renderSlotHandler = [&] (int slot) { renders.push_back (slot); };

    ASSERT_EQ (content.loadPluginIntoSlot (0, gainBundle), "");
    auto* window = content.getPluginEditorWindow (0);
    ASSERT_NE (window, nullptr);
    auto* chrome = window->getChrome();
    ASSERT_NE (chrome, nullptr);
    auto& field = chrome->getGainField();
    EXPECT_EQ (field.getText(), "0.0 dB");

    struct Case
    {
        const char* typed;
        const char* shown;
        double stored;
        const char* status; // empty: unchanged
    };
    const Case cases[] = {
        { "6", "+6.0 dB", 6.0, "Plugin A output gain set to +6.0 dB. Render A to apply." },
        { "6.0004", "+6.0 dB", 6.0, "" },
        { "-40", "-24.0 dB", -24.0, "Plugin A output gain set to -24.0 dB. Render A to apply." },
        { "abc", "-24.0 dB", -24.0, "" },
        { "-", "-24.0 dB", -24.0, "" },
        { "+3.5 dB", "+3.5 dB", 3.5, "Plugin A output gain set to +3.5 dB. Render A to apply." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A WET stands in for a render; only a real change of the gain deletes it.
        state.sources[wetA] = std::make_unique<Asset>();
        state.rendered[0] = true;
        content.setStatusText ("before");
        field.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (field.getText(), c.shown);
        EXPECT_DOUBLE_EQ (state.outputGainDb[0], c.stored);
        const bool changed = juce::String (c.status).isNotEmpty();
        EXPECT_EQ (content.getStatusText(), changed ? juce::String (c.status) : juce::String ("before"));
        EXPECT_EQ (state.sources[wetA] == nullptr, changed);
        EXPECT_EQ (state.rendered[0], ! changed);
    }

    chrome->getRenderButton().onClick();
    EXPECT_EQ (renders, std::vector<int> ({ 0 }));

    // The window opens again with the slot's gain; a new load resets it to 0 dB.
    content.showPluginEditor (0);
    EXPECT_EQ (content.getPluginEditorWindow (0)->getChrome()->getGainField().getText(), "+3.5 dB");
    ASSERT_EQ (content.loadPluginIntoSlot (0, gainBundle), "");
    EXPECT_EQ (state.outputGainDb[0], 0.0);
    EXPECT_EQ (content.getPluginEditorWindow (0)->getChrome()->getGainField().getText(), "0.0 dB");

    // The close button closes the window after the click.
    content.getPluginEditorWindow (0)->closeButtonPressed();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getPluginEditorWindow (0) == nullptr; }, 5000));
    EXPECT_NE (state.hostedPlugins[0].instance, nullptr);
}

TEST (PluginSlotWindows, AnEditorWithoutASizeGetsTheDefaultWindow)
{
    UnsizedEditorProcessor processor;
    double reported = 99.0;
    int renders = 0;
    PluginEditorWindow window (
        "Plugin A: Unsized (VST3)", PluginEditorWindow::createEditorFor (processor), WorkspacePalette::dark(), 1.5,
        [&] (double gain) { reported = gain; }, [&] { ++renders; });
    settle (50);

    auto* chrome = window.getChrome();
    ASSERT_NE (chrome, nullptr);
    EXPECT_EQ (window.getWidth(), 620);
    EXPECT_EQ (window.getHeight(), 406);
    EXPECT_EQ (chrome->getBounds().getWidth(), 620);
    EXPECT_EQ (chrome->getBounds().getHeight(), 406);
    EXPECT_EQ (chrome->getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 620, 360));
    EXPECT_EQ (chrome->getGainField().getBounds(), juce::Rectangle<int> (58, 367, 118, 32));
    EXPECT_EQ (chrome->getRenderButton().getBounds(), juce::Rectangle<int> (512, 367, 98, 32));
    EXPECT_EQ (chrome->getGainField().getText(), "+1.5 dB");

    chrome->getGainField().setText ("-3", juce::sendNotificationSync);
    EXPECT_EQ (reported, -3.0);
    chrome->getRenderButton().onClick();
    EXPECT_EQ (renders, 1);

    // The generic editor stands in for a processor without one of its own.
    struct NoEditor final : UnsizedEditorProcessor
    {
        bool hasEditor() const override { return false; }
    };
    NoEditor plain;
    auto generic = PluginEditorWindow::createEditorFor (plain);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.get()), nullptr);
}

TEST (PluginSlotWindows, Screenshots)
{
    for (int theme : { 1, 2 })
    {
        const juce::String themeName = theme == 1 ? "dark" : "light";
        Rig rig (theme);
        auto& content = *rig.content;

        // The chooser over the system's VST3 folder, one bundle selected.
        content.choosePlugin (theme == 1 ? 0 : 2);
        auto* chooser = content.getPluginChooser();
        ASSERT_NE (chooser, nullptr);
        if (systemVst3Folder.isDirectory())
        {
            chooser->setCurrentFolder (systemVst3Folder);
            ASSERT_FALSE (chooser->getEntries().empty());
            EXPECT_TRUE (chooser->getEntries().front().isParent);
            chooser->getList().selectRow (2);
        }
        settle (80);
        save (content.createComponentSnapshot (content.getLocalBounds()), "plugin_chooser_" + themeName + ".png");
        chooser->onCancel();

        // The load dialog.
        const auto bundle = systemVst3Folder.getChildFile ("ZamComp.vst3").exists()
                                ? systemVst3Folder.getChildFile ("ZamComp.vst3")
                                : gainBundle;
        content.confirmPluginLoad (theme == 1 ? 0 : 1, bundle);
        auto* dialog = content.getLoadConfirmWindow();
        ASSERT_NE (dialog, nullptr);
        settle (80);
        save (dialog->createComponentSnapshot (dialog->getLocalBounds()), "plugin_load_confirm_" + themeName + ".png");
        dialog->getConfirmContent()->getLoadButton().onClick();
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getLoadConfirmWindow() == nullptr; }, 5000));

        const juce::String letter = theme == 1 ? "A" : "B";
        EXPECT_EQ (content.getStatusText(),
                   "Plugin " + letter + " loaded: " + bundle.getFileNameWithoutExtension() + " (VST3)");
        auto* editor = content.getPluginEditorWindow (theme == 1 ? 0 : 1);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getHeight(),
                   editor->getChrome()->getEditor()->getHeight() + PluginEditorChromeComponent::barHeight);
        editor->getChrome()->getGainField().setText ("6", juce::sendNotificationSync);
        settle (600); // the plug-in's own editor draws in a window of its own
        auto grabbed = veldranix::test::grabScreenOf (*editor);
        EXPECT_TRUE (grabbed.isValid());
        if (grabbed.isValid())
            save (grabbed, "plugin_editor_" + bundle.getFileNameWithoutExtension() + "_" + themeName + ".png");
        save (content.createComponentSnapshot (content.getLocalBounds()),
              "plugin_loaded_workspace_" + themeName + ".png");
    }
}

TEST (PluginSlotWindows, ANarrowEditorKeepsTheBarWholeAndItsCaptionClear)
{
    // The blocking test plug-in's generic editor is narrower than the bar: the window is widened to the bar, the
    // window manager is told the bar's width as the least the user can make it, and the "Gain" caption stands
    // clear of the gain field.
    Rig rig;
    auto& content = *rig.content;
    ASSERT_EQ (content.loadPluginIntoSlot (0, blockBundle), "");
    auto* window = content.getPluginEditorWindow (0);
    ASSERT_NE (window, nullptr);
    auto* chrome = window->getChrome();
    ASSERT_NE (chrome, nullptr);
    ASSERT_NE (chrome->getEditor(), nullptr);
    settle (300);

    EXPECT_GE (window->getWidth(), PluginEditorChromeComponent::minimumWidth);
    EXPECT_EQ (chrome->getWidth(), window->getWidth());
    EXPECT_EQ (chrome->getEditor()->getWidth(), chrome->getWidth());
    EXPECT_EQ (chrome->getHeight(), chrome->getEditor()->getHeight() + PluginEditorChromeComponent::barHeight);

    // What the window manager holds the window to when the user drags its edge.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto nativeWindow = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    int leastWidth = 0;
    const auto held = veldranix::test::pumpUntil (
        [&]
        {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        XSizeHints hints {};
        long supplied = 0;
        if (XGetWMNormalHints (display, nativeWindow, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0)
            leastWidth = hints.min_width;
        XCloseDisplay (display);
        return leastWidth >= PluginEditorChromeComponent::minimumWidth;
        },
        5000);
    EXPECT_TRUE (held) << "the window manager is told a least width of " << leastWidth;

    // The editor growing or shrinking itself takes the window along, never below the bar's width.
    chrome->getEditor()->setSize (300, chrome->getEditor()->getHeight());
    EXPECT_EQ (chrome->getWidth(), PluginEditorChromeComponent::minimumWidth);

    // Left of the gain field, the columns next to it show only the bar: the caption's letters end before it.
    settle (100);
    const auto picture = chrome->createComponentSnapshot (chrome->getLocalBounds());
    const auto field = chrome->getGainField().getBounds();
    const auto bar = picture.getPixelAt (2, field.getCentreY());
    int inked = 0;
    for (int x = field.getX() - 4; x < field.getX(); ++x)
        for (int y = field.getY(); y < field.getBottom(); ++y)
            if (picture.getPixelAt (x, y) != bar)
                ++inked;
    EXPECT_EQ (inked, 0) << "the caption reaches the gain field";

    // And the caption is there: its letters show left of that gap.
    int captionInk = 0;
    for (int x = 10; x < field.getX() - 4; ++x)
        for (int y = field.getY(); y < field.getBottom(); ++y)
            if (picture.getPixelAt (x, y) != bar)
                ++captionInk;
    EXPECT_GT (captionInk, 20) << "no caption drawn";
    save (picture, "plugin_editor_narrow_bar.png");
}
