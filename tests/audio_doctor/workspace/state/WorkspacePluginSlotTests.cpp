// The workspace's plug-in slots without a window: loading real VST3 bundles (the in-tree test
// plug-ins and Debian's zam-plugins), refusals that keep the previous plug-in, parking, the
// output gain and the render record it clears.

#include "tests/audio_doctor/workspace/WorkspaceTestAssets.h"

#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/state/OutputGainText.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using veldranix::audio_doctor::test::makePlainAsset;

namespace
{
// Both paths are fixed when the tests are compiled, so the build has to define the two macros and
// produce the bundles before these tests can run.
const juce::File gainBundle (VELDRANIX_TEST_GAIN_VST3);
const juce::File latencyBundle (VELDRANIX_TEST_LATENCY_VST3);

/** A slot that has rendered: WET, reference, record and a gain. */
void giveRender (AudioDoctorWorkspaceState& state, int pluginSlot)
{
    // The WET lives among the sources, so the plug-in slot is translated by wetSlotOf; the other
    // records are indexed by the plug-in slot itself. Every value set here differs from its
    // cleared state, so a reset to null, false or 0 shows up.
    state.sources[(size_t) wetSlotOf ((PluginSlot) pluginSlot)] = makePlainAsset ("wet");
    state.renderReferences[(size_t) pluginSlot] = makePlainAsset ("reference");
    state.rendered[(size_t) pluginSlot] = true;
    state.renderLatencySamples[(size_t) pluginSlot] = 64;
    state.renderTailSeconds[(size_t) pluginSlot] = 2.0;
    state.outputGainDb[(size_t) pluginSlot] = 3.0;
}

// True only when the WET, its reference and the flag are all there. A false result therefore shows
// that at least one is gone; latency, tail and gain have to be checked on their own.
bool hasRender (const AudioDoctorWorkspaceState& state, int pluginSlot)
{
    return state.sources[(size_t) wetSlotOf ((PluginSlot) pluginSlot)] != nullptr
           && state.renderReferences[(size_t) pluginSlot] != nullptr && state.rendered[(size_t) pluginSlot];
}

float gainParameter (HostedPlugin& plugin)
{
    // Normalised parameter values lie in 0..1, so -1 can't be mistaken for a real reading and a
    // missing parameter fails the EXPECT_NEAR checks. Callers make sure of a live instance first,
    // by ensureInstance or a fresh load.
    auto* parameter = plugin.findParameter ("Gain");
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}
} // namespace

TEST (WorkspacePluginSlots, LoadFillsTheSlotAndClearsItsRender)
{
    AudioDoctorWorkspaceState state;
    // Slots A and B both start with a render, so the test can tell clearing the loaded slot from
    // clearing all of them.
    giveRender (state, 1);
    giveRender (state, 0);

    // The old text must be gone after a successful load: callers may reuse one error string, and
    // an empty one means success.
    juce::String error = "stale";
    ASSERT_TRUE (state.loadPluginIntoSlot (1, gainBundle, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    const auto& b = state.hostedPlugins[1];
    EXPECT_TRUE (b.loaded);
    EXPECT_NE (b.instance, nullptr);
    EXPECT_EQ (b.getDisplayName(), "Veldranix Test Gain (VST3)");
    // giveRender left 3.0 dB here, so 0.0 proves that the load resets the gain along with the
    // render.
    EXPECT_EQ (state.outputGainDb[1], 0.0);
    EXPECT_FALSE (hasRender (state, 1));
    EXPECT_EQ (state.renderLatencySamples[1], 0);
    EXPECT_EQ (state.renderTailSeconds[1], 0.0);

    // Slot A's render is not touched.
    EXPECT_TRUE (hasRender (state, 0));
    EXPECT_EQ (state.outputGainDb[0], 3.0);
    // Slot A has a render but no plug-in, and the line names loaded plug-ins only.
    EXPECT_EQ (state.pluginsLine(), "Plugins: B Veldranix Test Gain (VST3)");
}

TEST (WorkspacePluginSlots, RefusedLoadsKeepThePreviousPluginAndItsState)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("veldranix_plugin_slots_");
    ASSERT_TRUE (folder.isDirectory());
    // A directory with the right extension and nothing inside passes the path check and fails
    // later, at the search for a plug-in type.
    const auto emptyBundle = folder.getChildFile ("Empty.vst3");
    ASSERT_TRUE (emptyBundle.createDirectory());
    const auto library = folder.getChildFile ("plugin.so");
    ASSERT_TRUE (library.replaceWithText ("not a plug-in"));

    struct Case
    {
        juce::File bundle;
        juce::String errorStart;
    };
    // The first three paths fail on their name alone: a file with another extension, a path that
    // does not exist, and a real directory without the .vst3 ending. The last two have the right
    // ending but hold no plug-in, and an empty bundle and a missing one give the same message.
    // Only the start is compared, because the path message goes on after the colon.
    const Case cases[] = {
        { library, "Plug-in path is not a .vst3 bundle: " },
        { folder.getChildFile ("Synth.component"), "Plug-in path is not a .vst3 bundle: " },
        { folder, "Plug-in path is not a .vst3 bundle: " },
        { emptyBundle, "No VST3 plugin type found in selected package" },
        { folder.getChildFile ("Missing.vst3"), "No VST3 plugin type found in selected package" },
    };

    AudioDoctorWorkspaceState state;
    juce::String error;
    ASSERT_TRUE (state.loadPluginIntoSlot (0, gainBundle, error)) << error;
    // 0.75 is away from the plug-in's default of 0.5, so a silently recreated instance would be
    // noticed.
    ASSERT_TRUE (state.hostedPlugins[0].setParameter ("Gain", 0.75f, error)) << error;
    // This has to follow the load above, which clears the slot's render and sets its gain to 0.
    giveRender (state, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle.getFullPathName().toStdString());
        EXPECT_FALSE (state.loadPluginIntoSlot (0, c.bundle, error));
        EXPECT_TRUE (error.startsWith (c.errorStart)) << error;

        auto& a = state.hostedPlugins[0];
        EXPECT_TRUE (a.loaded);
        EXPECT_EQ (a.getDisplayName(), "Veldranix Test Gain (VST3)");
        // The parameter is read from a live instance. Whether the refused load left the old one
        // running or parked, ensureInstance must give back a plug-in that still holds 0.75.
        ASSERT_TRUE (a.ensureInstance (error)) << error;
        EXPECT_NEAR (gainParameter (a), 0.75f, 1.0e-4f);
        EXPECT_TRUE (hasRender (state, 0));
        EXPECT_EQ (state.outputGainDb[0], 3.0);
    }
    folder.deleteRecursively();
}

TEST (WorkspacePluginSlots, LoadWaitsForNoRenderAndSaysWhy)
{
    AudioDoctorWorkspaceState state;
    // The flag alone stands for a running render; no plug-in or source is needed for the refusal.
    state.renderBusy = true;
    juce::String error;
    EXPECT_FALSE (state.loadPluginIntoSlot (2, gainBundle, error));
    // The message names the slot by letter, so index 2 reads as C.
    EXPECT_EQ (error, "Plugin C was not loaded: a render is running. Load it again when the render has finished.");
    EXPECT_FALSE (state.hostedPlugins[2].loaded);

    // Plug-in slots run from 0 to 2, so 3 is out of range. The busy flag is still set, so the test
    // asks only for a refusal with some message and not for a certain wording.
    EXPECT_FALSE (state.loadPluginIntoSlot (3, gainBundle, error));
    EXPECT_FALSE (error.isEmpty());
}

TEST (WorkspacePluginSlots, ParkingKeepsOneLiveInstanceAndRestoresParameters)
{
    AudioDoctorWorkspaceState state;
    std::vector<int> closed;
    // The hook gets the index of the slot about to lose its instance. Collecting the indices lets
    // each step below compare the exact list, which also catches a second or an unexpected
    // release.
    state.beforePluginInstanceReleased = [&] (int slot)
    {
        // The editor closes while the instance is still there.
        EXPECT_NE (state.hostedPlugins[(size_t) slot].instance, nullptr);
        closed.push_back (slot);
    };

    juce::String error;
    ASSERT_TRUE (state.loadPluginIntoSlot (0, gainBundle, error)) << error;
    ASSERT_TRUE (state.hostedPlugins[0].setParameter ("Gain", 0.8f, error)) << error;

    // Loading B parks A: the hook runs once, for slot 0, and not for slot 1, which had nothing to
    // release. A stays loaded without an instance and keeps a saved state and the list of changed
    // parameters, from which its settings can be restored.
    ASSERT_TRUE (state.loadPluginIntoSlot (1, latencyBundle, error)) << error;
    EXPECT_EQ (closed, std::vector<int> ({ 0 }));
    EXPECT_EQ (state.hostedPlugins[0].instance, nullptr);
    EXPECT_TRUE (state.hostedPlugins[0].loaded);
    EXPECT_GT (state.hostedPlugins[0].savedState.getSize(), 0u);
    EXPECT_NE (state.hostedPlugins[1].instance, nullptr);
    ASSERT_EQ (state.hostedPlugins[0].changedParameters.size(), 1u);
    EXPECT_EQ (state.hostedPlugins[0].changedParameters[0].name, "Gain");

    // Working on A again parks B and brings A back with the value set before parking.
    closed.clear();
    // A has no instance at this point, so the call releases B only. It does not recreate A; that
    // happens in ensureInstance below.
    state.parkOtherPluginInstances (0);
    EXPECT_EQ (closed, std::vector<int> ({ 1 }));
    ASSERT_TRUE (state.hostedPlugins[0].ensureInstance (error)) << error;
    EXPECT_NEAR (gainParameter (state.hostedPlugins[0]), 0.8f, 1.0e-4f);
    EXPECT_EQ (state.hostedPlugins[1].instance, nullptr);

    // Reloading a loaded slot releases its old instance through the same hook.
    closed.clear();
    // B is already parked, so slot 0 is the only release. A reload starts over: the 0.8 carried
    // through parking is dropped and the value is back at 0.5.
    ASSERT_TRUE (state.loadPluginIntoSlot (0, gainBundle, error)) << error;
    EXPECT_EQ (closed, std::vector<int> ({ 0 }));
    EXPECT_NEAR (gainParameter (state.hostedPlugins[0]), 0.5f, 1.0e-4f); // a fresh instance at its default
}

TEST (WorkspacePluginSlots, OutputGainClampsAndClearsTheRenderOnlyOnAChange)
{
    struct Case
    {
        double start, requested, stored;
        bool changed;
    };
    // Finite requests are clamped to -24..+24 dB, while NaN and infinity become 0 dB, so infinity
    // does not end at 24. A difference as small as 0.0005 dB counts as no change and the old 3.0
    // stays stored. The clamp comes before the comparison: 100 becomes 24, equals the start value
    // and keeps the render.
    const Case cases[] = {
        { 0.0, 6.0, 6.0, true },
        { 0.0, -40.0, -24.0, true },
        { 0.0, 30.0, 24.0, true },
        { 3.0, std::numeric_limits<double>::quiet_NaN(), 0.0, true },
        { 3.0, std::numeric_limits<double>::infinity(), 0.0, true },
        { 3.0, 3.0005, 3.0, false },
        { 24.0, 100.0, 24.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " -> " << c.requested);
        AudioDoctorWorkspaceState state;
        giveRender (state, 2);
        // Written straight into the array, past setOutputGain, so the start value itself clears
        // nothing.
        state.outputGainDb[2] = c.start;

        EXPECT_EQ (state.setOutputGain (2, c.requested), c.changed);
        EXPECT_EQ (state.outputGainDb[2], c.stored);
        EXPECT_EQ (hasRender (state, 2), ! c.changed);
    }
}

TEST (WorkspacePluginSlots, ZamPluginsLoadUnderTheirBundleNames)
{
    const juce::File folder ("/usr/lib/vst3");
    // Only ZamComp is looked for; ZamDelay is expected to come with the same package. Machines
    // without it skip the test instead of failing.
    if (! folder.getChildFile ("ZamComp.vst3").exists())
        GTEST_SKIP() << "zam-plugins are not installed";

    AudioDoctorWorkspaceState state;
    juce::String error;
    ASSERT_TRUE (state.loadPluginIntoSlot (0, folder.getChildFile ("ZamComp.vst3"), error)) << error;
    ASSERT_TRUE (state.loadPluginIntoSlot (2, folder.getChildFile ("ZamDelay.vst3"), error)) << error;
    EXPECT_EQ (state.hostedPlugins[0].getDisplayName(), "ZamComp (VST3)");
    EXPECT_EQ (state.hostedPlugins[2].getDisplayName(), "ZamDelay (VST3)");
    // The empty slot B is left out, and four spaces separate the entries.
    EXPECT_EQ (state.pluginsLine(), "Plugins: A ZamComp (VST3)    C ZamDelay (VST3)");
    // Loading C parked A, yet A's name is still listed above: the slot's description outlives its
    // instance.
    EXPECT_EQ (state.hostedPlugins[0].instance, nullptr);
}

TEST (WorkspacePluginSlots, GainTextParsesAndFormats)
{
    struct Case
    {
        const char* typed;
        double previous, parsed;
        const char* shown;
    };
    // Spaces around the text, a plus sign and a dB suffix in either case are accepted, and numbers
    // are clamped to -24..+24. Text without a number keeps the previous gain, while a typed 0 is a
    // real value and replaces it. -0.01 is stored as typed but shown as 0.0 dB, without a minus
    // sign, because the display rounds to one decimal.
    const Case cases[] = {
        { "6", 0.0, 6.0, "+6.0 dB" },      { "+3.5 dB", 0.0, 3.5, "+3.5 dB" }, { " -12 DB ", 0.0, -12.0, "-12.0 dB" },
        { "-40", 0.0, -24.0, "-24.0 dB" }, { "99dB", 0.0, 24.0, "+24.0 dB" },  { "0", 5.0, 0.0, "0.0 dB" },
        { "-0.01", 5.0, -0.01, "0.0 dB" }, { "abc", 2.5, 2.5, "+2.5 dB" },     { "-", -7.0, -7.0, "-7.0 dB" },
        { "+", 1.0, 1.0, "+1.0 dB" },      { "", 1.0, 1.0, "+1.0 dB" },        { "dB", 1.0, 1.0, "+1.0 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto parsed = parseOutputGainText (c.typed, c.previous);
        EXPECT_DOUBLE_EQ (parsed, c.parsed);
        EXPECT_EQ (formatOutputGain (parsed), c.shown);
    }
}
