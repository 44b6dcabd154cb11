// Closing the program's Audio Doctor window closes every window its workspace opened: a plug-in's editor and the
// workspace's dialogs do not stay on the screen behind it, with a render of that plug-in running and without one. The close is asked for as a
// window manager asks (WM_DELETE_WINDOW), and what stays mapped is asked of the X server.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PluginEditorWindow.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

#include <set>

using shelltest::ShellWindow;
using namespace veldranix::audio_doctor;

namespace
{
unsigned long nativeOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

/** The top-level windows the X server shows now, by id. */
std::set<unsigned long> mappedWindows()
{
    std::set<unsigned long> ids;
    for (const auto& window : xprobe::topLevelWindows())
        if (window.mapped)
            ids.insert (window.id);
    return ids;
}

/** The names of the windows shown now that were not shown before. */
juce::String newlyShown (const std::set<unsigned long>& before)
{
    juce::StringArray names;
    for (const auto& window : xprobe::topLevelWindows())
        if (window.mapped && before.count (window.id) == 0)
            names.add ("\"" + juce::String (window.name) + "\"");
    return names.joinIntoString (", ");
}
} // namespace

TEST (AudioDoctorClose, ClosingTheWindowClosesThePluginEditorItOpenedWithAndWithoutARender)
{
    for (const bool rendering : { false, true })
    {
        SCOPED_TRACE (rendering ? "during a render" : "without a render");
        ShellWindow shell;
        const auto shownBefore = mappedWindows();

        shell.editor->openAudioDoctorWindow();
        auto* doctor = shell.editor->getAudioDoctorWindow();
        auto* content = doctor != nullptr ? dynamic_cast<AudioDoctorContent*> (doctor->getContentComponent()) : nullptr;
        ASSERT_NE (content, nullptr);

        // A second of sine in DRY A, the blocking plug-in in slot A with its editor open (as a load opens it).
        GeneratedSignalSpec sine;
        sine.type = "sine";
        sine.seconds = 1.0;
        content->getState().sources[dryA] = std::make_unique<Asset> (generateSignal (sine));
        ASSERT_EQ (content->loadPluginIntoSlot (0, juce::File (VELDRANIX_TEST_BLOCK_VST3)), "");
        auto* pluginWindow = content->getPluginEditorWindow (0);
        ASSERT_NE (pluginWindow, nullptr);
        const auto doctorId = nativeOf (*doctor), editorId = nativeOf (*pluginWindow);
        ASSERT_TRUE (veldranix::test::pumpUntil (
            [&]
            {
            const auto shown = mappedWindows();
            return shown.count (doctorId) > 0 && shown.count (editorId) > 0;
            },
            20000))
            << "the workspace and the plug-in's editor never showed";

        if (! rendering)
        {
            // The workspace's dialogs go with it too.
            content->showBusRoutingWindow();
            content->openGenerateWindow();
            ASSERT_NE (content->getBusRoutingWindow(), nullptr);
            ASSERT_NE (content->getGenerateWindow(), nullptr);
            const auto routingId = nativeOf (*content->getBusRoutingWindow()),
                       generateId = nativeOf (*content->getGenerateWindow());
            ASSERT_TRUE (veldranix::test::pumpUntil (
                [&]
                {
                const auto shown = mappedWindows();
                return shown.count (routingId) > 0 && shown.count (generateId) > 0;
                },
                20000))
                << "the dialogs never showed";
        }
        else
        {
            // The plug-in holds the render's first block for five seconds: the close comes while the render is in it.
            content->renderPluginSlot (0);
            ASSERT_TRUE (content->getRenderer().isBusy()) << content->getStatusText();
        }

        const auto asked = juce::Time::getMillisecondCounterHiRes();
        xprobe::requestClose (doctorId);
        const auto closed = veldranix::test::pumpUntil ([&] { return newlyShown (shownBefore).isEmpty(); }, 20000);
        const auto closeMs = juce::Time::getMillisecondCounterHiRes() - asked;
        EXPECT_TRUE (closed) << "still shown 20 s after the close: " << newlyShown (shownBefore);
        EXPECT_EQ (content->getPluginEditorWindow (0), nullptr);
        EXPECT_EQ (content->getBusRoutingWindow(), nullptr);
        EXPECT_EQ (content->getGenerateWindow(), nullptr);
        EXPECT_FALSE (doctor->isVisible());
        if (rendering)
        {
            // Answered while the plug-in still held the render: the close waited for nothing.
            EXPECT_LT (closeMs, 4000.0);
            EXPECT_TRUE (content->getRenderer().isBusy());
        }

        // The workspace keeps what it holds: opened again, it shows the same plug-in, whose editor opens again.
        EXPECT_TRUE (content->getState().hostedPlugins[0].loaded);
        EXPECT_NE (content->getState().getSource (dryA), nullptr);
        shell.editor->openAudioDoctorWindow();
        if (! rendering)
        {
            content->showPluginEditor (0);
            ASSERT_NE (content->getPluginEditorWindow (0), nullptr);
            const auto reopenedId = nativeOf (*content->getPluginEditorWindow (0));
            EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return mappedWindows().count (reopenedId) > 0; }, 20000));
        }

        // The render ends by itself once the plug-in lets go (the workspace is not torn down under it).
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return ! content->getRenderer().isBusy(); }, 60000));
    }
}
