// The plug-in slot: loading, failures, parameters, changed parameters, state and parking,
// against the in-tree test plug-ins and the zam-plugins bundles.
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "tests/audio_doctor/engine/hosting/FakePluginInstance.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
// Expected error when the given path is blank. It ends in a full stop, while the form with a path
// puts a colon and the path there instead, so the second text cannot be made by appending to this
// one.
const juce::String noTypeFound ("No VST3 plugin type found in selected package.");

/** The load failure names the bundle it could not load. */
juce::String noTypeFoundIn (const juce::String& path)
{
    // Both branches trim, so "   " expects the bare sentence and "/nonexistent/Other.vst3" expects
    // the sentence ending in ": /nonexistent/Other.vst3".
    return path.trim().isEmpty() ? noTypeFound : "No VST3 plugin type found in selected package: " + path.trim();
}

// Checks the fields of a slot that holds nothing, whether it is new, unloaded or left by a failed
// load. The saved state and the changed list count too: if either outlived its plug-in, it could
// be applied to or shown for the next one. The EXPECT macros let one run report each field that
// was left over.
void expectEmptySlot (const HostedPlugin& slot)
{
    EXPECT_FALSE (slot.loaded);
    EXPECT_EQ (slot.instance, nullptr);
    EXPECT_TRUE (slot.description.fileOrIdentifier.isEmpty());
    EXPECT_TRUE (slot.description.name.isEmpty());
    EXPECT_EQ (slot.savedState.getSize(), (size_t) 0);
    EXPECT_TRUE (slot.changedParameters.empty());
    EXPECT_EQ (slot.getDisplayName(), "No plugin loaded");
}

/** A scratch folder under the test output, emptied for each test. */
juce::File scratchFolder (const juce::String& name)
{
    // The folder is deleted before it is created, so files left by an earlier run cannot change a
    // result. Two tests that pass the same name would delete each other's files.
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("hosting").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace

// Calls on a slot without a plug-in must fail or return something empty instead of reaching
// through the null instance. The messages differ by need: ensureInstance and captureState want a
// loaded plug-in, while setParameter wants a live instance and so gives the same message here as
// on a parked slot.
TEST (HostedPlugin, EmptySlotReportsNothingLoaded)
{
    HostedPlugin slot;
    expectEmptySlot (slot);
    EXPECT_EQ (slot.formatManager.getNumFormats(), 1);
    EXPECT_EQ (slot.formatManager.getFormat (0)->getName(), "VST3");

    // Starts with old text so that the check below proves the failing call writes its own message.
    juce::String error ("stale");
    EXPECT_FALSE (slot.ensureInstance (error));
    EXPECT_EQ (error, "No plugin loaded.");

    // Starts with three bytes so that the size check proves a failed capture empties the block. A
    // caller that ignored the result would otherwise keep bytes that belong to no plug-in.
    juce::MemoryBlock state ("xyz", 3);
    EXPECT_FALSE (slot.captureState (state, error));
    EXPECT_EQ (error, "No plugin loaded.");
    EXPECT_EQ (state.getSize(), (size_t) 0);

    EXPECT_FALSE (slot.setParameter ("Gain", 0.5f, error));
    EXPECT_EQ (error, "No editable plugin instance.");
    EXPECT_TRUE (slot.getParameters().empty());
    EXPECT_EQ (slot.findParameter ("0"), nullptr);
    EXPECT_TRUE (slot.getDescription().name.isEmpty());

    // With nothing loaded these three must change nothing; parking, for one, must not mark the
    // slot as loaded or leave a saved state behind.
    slot.refreshChangedParameters();
    slot.park();
    slot.unload();
    expectEmptySlot (slot);
}

// A path can fail at different stages: it does not exist, it is no bundle, or its module cannot be
// opened. All of them must end in the same message with the path in it, and in an empty slot.
TEST (HostedPlugin, LoadFailuresLeaveTheSlotEmptyWithAClearError)
{
    const auto folder = scratchFolder ("load_failures");

    auto textFile = folder.getChildFile ("notes.vst3");
    textFile.replaceWithText ("this is not a plug-in");

    auto fakeBundle = folder.getChildFile ("Fake.vst3");
    // This is the folder layout of a VST3 bundle on 64-bit Linux, with the module named after the
    // bundle. The layout is therefore right and it is the module's content that cannot be loaded.
    fakeBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").replaceWithText ("garbage, not an ELF file");

    auto emptyBundle = folder.getChildFile ("Empty.vst3");
    emptyBundle.createDirectory();

    auto wav = folder.getChildFile ("tone.wav");
    wav.replaceWithText ("RIFF");

    auto plainFolder = folder.getChildFile ("NotABundle");
    plainFolder.createDirectory();

    const juce::File cases[] = {
        folder.getChildFile ("Missing.vst3"), // missing path
        juce::File ("/nonexistent/folder/Nothing.vst3"),
        textFile,    // a text file named like a bundle
        fakeBundle,  // a bundle whose module is not loadable
        emptyBundle, // a bundle without a module
        wav,         // not a bundle at all
        plainFolder,
    };

    for (const auto& file : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        // A new slot for each case keeps one failure from hiding or causing the next.
        HostedPlugin slot;
        juce::String error;
        EXPECT_FALSE (slot.loadFromFile (file, error));
        EXPECT_EQ (error, noTypeFoundIn (file.getFullPathName()));
        expectEmptySlot (slot);
    }
}

// The text overload of loadFromFile accepts an absolute path and refuses relative or blank text.
// The slot is loaded first, so the first refused text also has to clear a live plug-in; the later
// ones meet a slot that is already empty.
TEST (HostedPlugin, LoadsFromAPathTextOnlyWhenItIsAbsolute)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle().getFullPathName(), error)) << error;
    EXPECT_TRUE (slot.loaded);

    for (const auto* text : { "Veldranix Test Gain.vst3", "plugins/ZamVerb.vst3", "", "   " })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (slot.loadFromFile (juce::String (text), error));
        // The relative names are expected in the message just as given, not expanded against the
        // working directory. The two blank texts give the sentence without a path.
        EXPECT_EQ (error, noTypeFoundIn (text));
        expectEmptySlot (slot);
    }

    // The same bundle again (already in the slot's known list) and then another one.
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    EXPECT_EQ (slot.getDisplayName(), "Veldranix Test Gain (VST3)");
    ASSERT_TRUE (slot.loadFromFile (testLatencyBundle(), error)) << error;
    EXPECT_EQ (slot.getDisplayName(), "Veldranix Test Latency (VST3)");
    // The latency is read from the instance itself, which shows that the second plug-in replaced
    // the running one and not just the description behind the display name.
    EXPECT_EQ (slot.instance->getLatencySamples(), 64);
}

// A failed load does not fall back to the plug-in that was there before. Code that wants to keep
// the old one has to load it again.
TEST (HostedPlugin, FailingLoadOverALoadedSlotEmptiesIt)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    ASSERT_TRUE (slot.loaded);

    EXPECT_FALSE (slot.loadFromFile (juce::File ("/nonexistent/Other.vst3"), error));
    EXPECT_EQ (error, noTypeFoundIn ("/nonexistent/Other.vst3"));
    expectEmptySlot (slot);
}

// Pins what a fresh load gives: an instance ready for editing, the description, and parameter
// records at their defaults. Loading alone saves no state, so savedState stays empty until a
// capture or a park.
TEST (HostedPlugin, LoadsTheTestGainPluginWithItsParameters)
{
    HostedPlugin slot;
    juce::String error ("stale");
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (slot.loaded);
    ASSERT_NE (slot.instance, nullptr);
    EXPECT_EQ (slot.getDisplayName(), "Veldranix Test Gain (VST3)");
    EXPECT_EQ (slot.getDescription().name, "Veldranix Test Gain");
    EXPECT_EQ (slot.getDescription().fileOrIdentifier, testGainBundle().getFullPathName());
    EXPECT_EQ (slot.savedState.getSize(), (size_t) 0);
    EXPECT_TRUE (slot.changedParameters.empty());

    // Editing instances run at 48 kHz with 512-sample blocks in real-time mode.
    EXPECT_EQ (slot.instance->getSampleRate(), 48000.0);
    EXPECT_EQ (slot.instance->getBlockSize(), 512);
    EXPECT_FALSE (slot.instance->isNonRealtime());
    EXPECT_EQ (slot.instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (slot.instance->getTotalNumOutputChannels(), 2);

    // A JUCE-built VST3 shows its own parameter and the wrapper's "Bypass".
    const auto parameters = slot.getParameters();
    ASSERT_EQ (parameters.size(), (size_t) 2);
    EXPECT_EQ (parameters[0].index, 0);
    EXPECT_EQ (parameters[0].id, "param_0");
    EXPECT_EQ (parameters[0].name, "Gain");
    EXPECT_EQ (parameters[0].label, "dB");
    // The normalised range 0 to 1 covers -24 to 24 dB, as the clamping test shows at both ends, so
    // the default 0.5 is -24 + 0.5 * 48 = 0 dB.
    EXPECT_FLOAT_EQ (parameters[0].normalizedValue, 0.5f);
    EXPECT_FLOAT_EQ (parameters[0].defaultValue, 0.5f);
    EXPECT_FALSE (parameters[0].nameUnavailable);
    EXPECT_TRUE (parameters[0].displayValue.startsWith ("0.0")) << parameters[0].displayValue;
    EXPECT_EQ (parameters[0].valueText, parameters[0].displayValue);
    EXPECT_EQ (parameters[1].id, "param_1");
    EXPECT_EQ (parameters[1].name, "Bypass");

    EXPECT_EQ (slot.findParameter ("0"), slot.instance->getParameters()[0]);
}

// A query is trimmed and compared without regard to case. Digits inside the parameter count are a
// position; other text is tried as a report id, a name and the plug-in's own id. An unmatched
// query gives null, never a nearby parameter.
TEST (HostedPlugin, FindsParametersByIndexReportIdNameAndOwnId)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;

    auto* gain = slot.instance->getParameters()[0];
    auto* bypass = slot.instance->getParameters()[1];
    // The base parameter class has no getParameterID, so the plug-in's own id is reached through
    // JUCE's class for hosted parameters.
    auto* hostedGain = dynamic_cast<juce::HostedAudioProcessorParameter*> (gain);
    ASSERT_NE (hostedGain, nullptr);
    const auto ownGainId = hostedGain->getParameterID();
    ASSERT_TRUE (ownGainId.isNotEmpty());

    // "param_00" finds the gain because the digits after the prefix are read as a number, here 0.
    // "-1" is not made of digits alone, so it is no position, and no name or id matches it.
    const struct
    {
        juce::String query;
        juce::AudioProcessorParameter* expected;
    } cases[] = {
        { "0", gain },          { "1", bypass },      { " 1 ", bypass },   { "Gain", gain },      { "  GAIN  ", gain },
        { "bypass", bypass },   { "param_0", gain }, // the id written into reports and projects reads back
        { "PARAM_1", bypass },  { "param_00", gain }, { ownGainId, gain }, // the plug-in's own parameter id (digits beyond the count)
        { "2", nullptr }, // out-of-range digits fall through to names and ids
        { "param_2", nullptr }, { "", nullptr },      { "   ", nullptr },  { "Volume", nullptr }, { "-1", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        EXPECT_EQ (slot.findParameter (c.query), c.expected);
    }

    // Every id that getParameters reports finds its own parameter again.
    for (const auto& info : slot.getParameters())
        EXPECT_EQ (slot.findParameter (info.id), slot.instance->getParameters()[info.index]) << info.id;
}

// setParameter limits the value to 0 to 1, writes it to the plug-in and rebuilds the changed list.
// A parameter is listed while it is at least 0.0025 away from its default.
TEST (HostedPlugin, SetParameterClampsAndReportsChangedParameters)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    auto* gain = slot.instance->getParameters()[0];

    ASSERT_TRUE (slot.setParameter ("Gain", 1.7f, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FLOAT_EQ (gain->getValue(), 1.0f);
    ASSERT_EQ (slot.changedParameters.size(), (size_t) 1);
    EXPECT_EQ (slot.changedParameters[0].index, 0);
    EXPECT_EQ (slot.changedParameters[0].id, "param_0");
    EXPECT_EQ (slot.changedParameters[0].name, "Gain");
    EXPECT_EQ (slot.changedParameters[0].label, "dB");
    EXPECT_FLOAT_EQ (slot.changedParameters[0].normalizedValue, 1.0f);
    EXPECT_TRUE (slot.changedParameters[0].displayValue.startsWith ("24")) << slot.changedParameters[0].displayValue;
    EXPECT_EQ (slot.changedParameters[0].valueText, slot.changedParameters[0].displayValue);

    ASSERT_TRUE (slot.setParameter ("param_0", -0.2f, error)) << error;
    EXPECT_FLOAT_EQ (gain->getValue(), 0.0f);
    // Still one entry after a second edit: the list describes how the parameters stand now and is
    // not a history of edits.
    ASSERT_EQ (slot.changedParameters.size(), (size_t) 1);
    EXPECT_TRUE (slot.changedParameters[0].displayValue.startsWith ("-24")) << slot.changedParameters[0].displayValue;

    // Near the changed threshold (the exact boundary is checked on a fake instance).
    ASSERT_TRUE (slot.setParameter ("0", 0.5026f, error));
    // The default is 0.5, so 0.5026 is 0.0026 away and stays listed, while 0.5024 is 0.0024 away
    // and drops out.
    EXPECT_EQ (slot.changedParameters.size(), (size_t) 1);
    ASSERT_TRUE (slot.setParameter ("0", 0.5024f, error));
    EXPECT_TRUE (slot.changedParameters.empty());

    EXPECT_FALSE (slot.setParameter ("  Volume ", 0.3f, error));
    // The message repeats the query untrimmed, although the lookup itself ignores the spaces
    // around it.
    EXPECT_EQ (error, "Plugin parameter not found:   Volume ");

    // Comparisons with NaN are false, so a plain clamp cannot be relied on to bring it into range.
    // It has to be refused, and the gain keeps the 0.5024 set before.
    EXPECT_FALSE (slot.setParameter ("Gain", std::numeric_limits<float>::quiet_NaN(), error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_NEAR (gain->getValue(), 0.5024f, 1.0e-4f);
}

// Follows one gain value, 0.75, through capture, park and restore. Parking drops the instance but
// leaves the slot loaded, and savedState is what carries the value across; unloading drops both.
TEST (HostedPlugin, CaptureParkAndRestoreKeepTheState)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (testGainBundle(), error)) << error;
    ASSERT_TRUE (slot.setParameter ("Gain", 0.75f, error));

    juce::MemoryBlock state;
    ASSERT_TRUE (slot.captureState (state, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_GT (state.getSize(), (size_t) 0);
    // A capture also leaves a copy in the slot, which is the copy that a later restore starts
    // from.
    EXPECT_EQ (state, slot.savedState);

    // Parked: no instance, the state kept, capture hands it out without creating an instance.
    slot.park();
    EXPECT_TRUE (slot.loaded);
    EXPECT_EQ (slot.instance, nullptr);
    EXPECT_EQ (slot.getDisplayName(), "Veldranix Test Gain (VST3)");
    EXPECT_TRUE (slot.getParameters().empty());
    EXPECT_FALSE (slot.setParameter ("Gain", 0.1f, error));
    EXPECT_EQ (error, "No editable plugin instance.");

    juce::MemoryBlock parkedState;
    ASSERT_TRUE (slot.captureState (parkedState, error));
    EXPECT_EQ (parkedState, state);
    EXPECT_EQ (slot.instance, nullptr);

    // ensureInstance brings the instance back with the parameter restored, given once the
    // plug-in is prepared at the editing rate (no set-up at another rate rebuilds it once more).
    readPluginCalls (VELDRANIX_TEST_GAIN_MODULE, true);
    // The call log was emptied just before this, so what is read next comes from the restore
    // alone.
    ASSERT_TRUE (slot.ensureInstance (error)) << error;
    ASSERT_NE (slot.instance, nullptr);
    {
        std::vector<std::string> events;
        for (const auto& call : readPluginCalls (VELDRANIX_TEST_GAIN_MODULE, true))
            if (call.event == "prepare" || call.event == "setState")
                events.push_back (call.event);
        SCOPED_TRACE (::testing::PrintToString (events));
        // Must stop the test when it fails, since front() and back() on an empty vector are
        // undefined.
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.front(), "prepare");
        // The state has to come last. A prepare after it would mean the plug-in was set up again
        // once its parameters were already restored.
        EXPECT_EQ (events.back(), "setState");
    }
    EXPECT_NEAR (slot.instance->getParameters()[0]->getValue(), 0.75f, 1.0e-6f);
    EXPECT_EQ (slot.instance->getSampleRate(), 48000.0);
    // With an instance already present the call simply succeeds, so callers need not check first.
    EXPECT_TRUE (slot.ensureInstance (error));

    // Unload discards everything.
    slot.unload();
    juce::MemoryBlock after;
    EXPECT_FALSE (slot.captureState (after, error));
    expectEmptySlot (slot);
}

// The bundle test looks at the last extension of the name, in any case, and not at the disk: the
// paths here need not exist. The default folder, by contrast, must exist on the machine that runs
// the test.
TEST (HostedPlugin, Vst3BundleNamesAndDefaultFolder)
{
    const struct
    {
        const char* path;
        bool expected;
    } cases[] = {
        { "/usr/lib/vst3/ZamVerb.vst3", true },
        { "/tmp/Some Plugin.VST3", true },
        { "/tmp/x.Vst3", true },
        { "/tmp/plugins.vst3/readme.txt", false }, // ".vst3" only in a folder name
        { "/tmp/plugin.vst", false },
        { "/tmp/plugin.vst3.bak", false },
        { "/tmp/vst3", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isVst3Bundle (juce::File (c.path)), c.expected) << c.path;

    const auto folder = defaultVst3Folder();
    EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_EQ (parameterIdForIndex (0), "param_0");
    EXPECT_EQ (parameterIdForIndex (17), "param_17");
}

// Needs the three zam-plugins bundles under /usr/lib/vst3; a missing one fails the test instead of
// skipping it.
TEST (HostedPlugin, RealPluginsLoadWithParametersAndState)
{
    for (const auto* name : { "ZamDelay", "ZamVerb", "ZamComp" })
    {
        SCOPED_TRACE (name);
        HostedPlugin slot;
        juce::String error;
        ASSERT_TRUE (slot.loadFromFile (zamBundle (name), error)) << error;
        EXPECT_EQ (slot.getDisplayName(), juce::String (name) + " (VST3)");

        const auto parameters = slot.getParameters();
        ASSERT_GT (parameters.size(), (size_t) 3);
        for (const auto& info : parameters)
        {
            EXPECT_TRUE (info.name.isNotEmpty());
            EXPECT_TRUE (info.displayValue.isNotEmpty());
            EXPECT_GE (info.normalizedValue, 0.0f);
            EXPECT_LE (info.normalizedValue, 1.0f);
            EXPECT_EQ (slot.findParameter (info.id), slot.instance->getParameters()[info.index]);
        }

        // Setting one parameter by name shows up as changed and survives a park / restore.
        const juce::String parameterName = juce::String (name) == "ZamDelay"  ? "Feedback"
                                           : juce::String (name) == "ZamVerb" ? "Master level"
                                                                              : "Makeup";
        ASSERT_TRUE (slot.setParameter (parameterName, 0.6f, error)) << error;
        // The lambda runs at once and returns a pointer into the slot's own list, or null when the
        // name is not there.
        const auto* changed = [&]() -> const ChangedParameter*
        {
            for (const auto& c : slot.changedParameters)
                if (c.name == parameterName)
                    return &c;
            return nullptr;
        }();
        ASSERT_NE (changed, nullptr);
        // The index is copied because the pointer above is good only until the list is rebuilt,
        // and parking destroys the parameter objects. A position still finds the parameter in the
        // new instance.
        const auto changedIndex = changed->index;
        // The value is read back from the plug-in instead of reusing 0.6, so a plug-in that rounds
        // what it is given is still compared with what it really held.
        const auto setValue = slot.instance->getParameters()[changedIndex]->getValue();

        slot.park();
        ASSERT_GT (slot.savedState.getSize(), (size_t) 0);
        ASSERT_TRUE (slot.ensureInstance (error)) << error;
        EXPECT_NEAR (slot.instance->getParameters()[changedIndex]->getValue(), setValue, 1.0e-3f);
    }
}

// Covers what the records show when a plug-in gives poor data: no name, no value text, a very long
// name, or NaN. The fake instance is put straight into the slot's fields, so no bundle is
// involved.
TEST (HostedPlugin, ParameterRecordsFollowTheFallbackRules)
{
    HostedPlugin slot;
    auto fake = std::make_unique<FakePluginInstance> (2, 2, 0.0, 0);
    // Raw pointers are kept because the fake takes ownership just below. They stay valid for as
    // long as the slot holds that instance.
    auto* unnamed = new FakeParameter ("", 0.0f, "on");
    auto* mix = new FakeParameter ("Mix", 0.0f, "some text", " % ");
    auto* textless = new FakeParameter ("Drive", 0.0f);
    auto* longName = new FakeParameter (juce::String::repeatedString ("N", 100), 0.5f, "x");
    auto* broken = new FakeParameter ("Broken", 0.0f, "?");
    fake->addHostedParameter (std::unique_ptr<FakeParameter> (unnamed));
    fake->addHostedParameter (std::unique_ptr<FakeParameter> (mix));
    fake->addHostedParameter (std::unique_ptr<FakeParameter> (textless));
    fake->addHostedParameter (std::unique_ptr<FakeParameter> (longName));
    fake->addHostedParameter (std::unique_ptr<FakeParameter> (broken));
    unnamed->value = 0.0025f; // exactly the threshold: changed
    mix->value = 0.0024f;     // below it: unchanged
    textless->value = 0.25f;
    longName->value = 0.9f;
    broken->value = std::numeric_limits<float>::quiet_NaN(); // a NaN difference counts as changed

    slot.instance = std::move (fake);
    slot.loaded = true;
    slot.description.name = "Fake";
    slot.description.fileOrIdentifier = "fake";

    const auto parameters = slot.getParameters();
    ASSERT_EQ (parameters.size(), (size_t) 5);
    EXPECT_EQ (parameters[0].name, "param_0");
    EXPECT_EQ (parameters[0].id, "param_0");
    EXPECT_TRUE (parameters[0].nameUnavailable);
    EXPECT_EQ (parameters[1].label, "%");
    EXPECT_EQ (parameters[1].displayValue, "some text");
    // Without text from the plug-in the value is shown as a percentage: 0.25 becomes "25.0%".
    EXPECT_EQ (parameters[2].displayValue, "25.0%");
    EXPECT_EQ (parameters[2].valueText, "25.0%");
    // The name has 100 characters. The parameter record cuts it to 80, and the changed record
    // further down cuts it to 40.
    EXPECT_EQ (parameters[3].name.length(), 80);

    // The values were written straight into the fakes, past setParameter, so the changed list has
    // to be refreshed by hand.
    slot.refreshChangedParameters();
    // Positions 0, 2, 3 and 4 are listed. Position 1 is left out, because 0.0024 is under the
    // threshold of 0.0025.
    ASSERT_EQ (slot.changedParameters.size(), (size_t) 4);
    EXPECT_EQ (slot.changedParameters[0].index, 0);
    EXPECT_EQ (slot.changedParameters[0].name, "param_0");
    EXPECT_TRUE (slot.changedParameters[0].nameUnavailable);
    EXPECT_EQ (slot.changedParameters[1].index, 2);
    EXPECT_EQ (slot.changedParameters[1].displayValue, "25.0%");
    EXPECT_EQ (slot.changedParameters[2].index, 3);
    EXPECT_EQ (slot.changedParameters[2].name.length(), 40);
    EXPECT_EQ (slot.changedParameters[3].index, 4);

    // A digit query beyond the count looks for a parameter named by that digit.
    textless->name = "9";
    // With five parameters, "9" is no position and goes on to the names, while "3" in the next
    // check is one and is taken as such.
    EXPECT_EQ (slot.findParameter ("9"), textless);
    EXPECT_EQ (slot.findParameter ("3"), longName);

    // The parameter's own id is matched after its name.
    mix->ownId = "MixId";
    EXPECT_EQ (slot.findParameter (" mixid "), mix);
}

// The same text can mean two parameters. For "2", the calls by id reach position 0, whose own id
// is "2", while setParameter reaches position 2. Stored ids must therefore go through the calls by
// id, or the value would land on the wrong parameter.
TEST (HostedPlugin, AnIdIsThePluginsOwnIdBeforeAPosition)
{
    // Own ids that differ from the positions: position 0 carries id "2", position 2 id "0".
    auto fake = std::make_unique<FakePluginInstance> (2, 2, 0.0, 0);
    FakeParameter* parameters[3];
    const char* const ids[] = { "2", "7", "0" };
    for (int i = 0; i < 3; ++i)
    {
        // The names P0 to P2 match none of the ids, so no lookup here can succeed through a name
        // by chance.
        parameters[i] = new FakeParameter ("P" + juce::String (i), 0.0f);
        parameters[i]->ownId = ids[i];
        fake->addHostedParameter (std::unique_ptr<FakeParameter> (parameters[i]));
    }

    HostedPlugin slot;
    slot.instance = std::move (fake);
    slot.loaded = true;
    juce::String error;

    EXPECT_EQ (slot.findParameterById ("2"), parameters[0]);
    EXPECT_EQ (slot.findParameterById (" 0 "), parameters[2]);
    // findParameterById has no fallback, although position 1 exists. It is setParameterById that
    // goes on to the position, as checked below.
    EXPECT_EQ (slot.findParameterById ("1"), nullptr);

    ASSERT_TRUE (slot.setParameterById ("2", 0.75f, error)) << error;
    EXPECT_EQ (parameters[0]->getValue(), 0.75f);
    EXPECT_EQ (parameters[2]->getValue(), 0.0f);

    // An id that is no parameter's own id is then read as setParameter reads it (here a position).
    ASSERT_TRUE (slot.setParameterById ("1", 0.5f, error)) << error;
    EXPECT_EQ (parameters[1]->getValue(), 0.5f);
    // "9" is no own id, no position among three parameters and no name, so the fallback fails as
    // well.
    EXPECT_FALSE (slot.setParameterById ("9", 0.5f, error));
    EXPECT_EQ (error, "Plugin parameter not found: 9");

    // A position query keeps meaning the position.
    ASSERT_TRUE (slot.setParameter ("2", 0.25f, error)) << error;
    EXPECT_EQ (parameters[2]->getValue(), 0.25f);
}

// Shows the order of preference in configureStereoBuses: stereo main buses with the sidechain off,
// then stereo main buses with the sidechain as it was, then no change. The predicate given to each
// fake decides which layouts it accepts.
TEST (HostedPlugin, StereoBusesWithOrWithoutTheOtherBuses)
{
    using Set = juce::AudioChannelSet;

    // Accepts anything: main buses stereo, the sidechain disabled.
    {
        FakePluginInstance fake (nullptr);
        configureStereoBuses (fake);
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 0), Set::stereo());
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 1), Set::disabled());
        EXPECT_EQ (fake.getChannelLayoutOfBus (false, 0), Set::stereo());
    }

    // Needs its sidechain: main buses stereo, the sidechain kept.
    {
        // Refuses a layout whose second input bus is off, which rules out the first choice.
        FakePluginInstance fake ([] (const juce::AudioProcessor::BusesLayout& l)
                                 { return ! l.getChannelSet (true, 1).isDisabled(); });
        configureStereoBuses (fake);
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 0), Set::stereo());
        // Mono is the layout the sidechain started with, so it was kept and not widened to stereo
        // along with the main buses.
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 1), Set::mono());
        EXPECT_EQ (fake.getChannelLayoutOfBus (false, 0), Set::stereo());
    }

    // Mono only: the layout stays as it was.
    {
        FakePluginInstance fake ([] (const juce::AudioProcessor::BusesLayout& l)
                                 { return l.getMainOutputChannelSet() == Set::mono(); });
        configureStereoBuses (fake);
        // The input must still be mono too: a refused layout may not be applied in part, with
        // stereo in and mono out.
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 0), Set::mono());
        EXPECT_EQ (fake.getChannelLayoutOfBus (true, 1), Set::mono());
        EXPECT_EQ (fake.getChannelLayoutOfBus (false, 0), Set::mono());
    }
}
