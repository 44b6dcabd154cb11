// The pure steps of a job's plug-in slots: routing, state sources, the tail, slot selection
// and the render input, without hosting any plug-in.
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/jobs/JobPluginReader.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

// Runs the job plug-in helpers on small JSON texts and compares results with tables of expected
// values, so a new rule usually means a new row. Each table loop prints the job text on failure,
// which is how a failing row is found. The routing, slot and tail tests need only parsed JSON. The
// state test also reads real files, which StateFiles writes and resolves. The render input test
// builds sine assets in memory and compares the mix sample by sample.
TEST (JobPluginRouting, ModesAndRoutedInputs)
{
    // The mode comes from the job's routingMode unless renderRouting carries its own mode or
    // routingMode, which wins: "controlled" outside and "mix" inside gives a mix. Case and outer
    // spaces do not matter, and an empty mode means mix. Outside mix mode only the first listed
    // input survives, so dryC,dryA becomes dryC. When an entry yields no usable input, the result
    // falls back to dryA, even for wetB.
    const struct
    {
        const char* job;
        const char* wet;
        bool mix;
        const char* inputs;
    } cases[] = {
        { "{}", "wetA", true, "dryA" },
        { R"({"renderRouting": {"wetA": {"inputs": ["dryA", "dryB"]}}})", "wetA", true, "dryA,dryB" },
        { R"({"routingMode": "controlled", "renderRouting": {"wetA": {"inputs": ["dryA", "dryB"]}}})", "wetA", false,
          "dryA" },
        { R"({"routingMode": "controlled", "renderRouting": {"mode": "mix", "wetA": {"inputs": ["dryB", "dryA"]}}})",
          "wetA", true, "dryB,dryA" },
        { R"({"renderRouting": {"routingMode": "One-To-One", "wetA": {"inputs": ["dryC", "dryA"]}}})", "wetA", false,
          "dryC" },
        { R"({"routingMode": " CONTROLLED "})", "wetB", false, "dryA" },
        { R"({"routingMode": ""})", "wetB", true, "dryA" },
        // A routing entry under the plug-in key is ignored.
        { R"({"renderRouting": {"pluginA": {"inputs": ["dryB"]}}})", "wetA", true, "dryA" },
        // WET keys and unknown names are dropped; a repeated input is not added twice.
        { R"({"renderRouting": {"wetC": {"inputs": ["wetB", "nothing", "DRY B"], "input": "dry_b"}}})", "wetC", true,
          "dryB" },
        { R"({"renderRouting": {"wetB": {"inputs": ["dryC"], "input": "dryA"}}})", "wetB", true, "dryC,dryA" },
        { R"({"renderRouting": {"wetB": {"input": 7}}})", "wetB", true, "dryA" },
        { R"({"renderRouting": {"wetB": "dryB"}})", "wetB", true, "dryA" },
    };

    for (const auto& c : cases)
    {
        const auto job = json (c.job);
        EXPECT_EQ (isMixRoutingMode (job), c.mix) << c.job;
        // Joining the list checks order, count and spelling at once: "DRY B" and "dry_b" must both
        // come back as the one key dryB.
        EXPECT_EQ (routedInputsForPlugin (job, c.wet).joinIntoString (","), juce::String (c.inputs)) << c.job;
    }
}

// Covers which slots a job renders, then how a plug-in's path text is picked and how its extension
// is checked.
TEST (JobPluginRender, SlotSelectionAndPaths)
{
    // A missing or empty slot, or a render value that is not an object, selects all three slots. A
    // slot may be given as a letter, a WET key or a plug-in name in either case. A name that fits
    // no plug-in slot, such as dryA, selects none rather than falling back to all.
    const struct
    {
        const char* job;
        bool a, b, c;
    } cases[] = {
        { "{}", true, true, true },
        { R"({"render": {}})", true, true, true },
        { R"({"render": {"slot": ""}})", true, true, true },
        { R"({"render": {"slot": "B"}})", false, true, false },
        { R"({"render": {"slot": "c"}})", false, false, true },
        { R"({"render": {"slot": "wetA"}})", true, false, false },
        { R"({"render": {"slot": "WET B"}})", false, true, false },
        { R"({"render": {"slot": "plugin c"}})", false, false, true },
        { R"({"render": {"slot": "dryA"}})", false, false, false },
        { R"({"render": "B"})", true, true, true },
    };

    for (const auto& c : cases)
    {
        const auto job = json (c.job);
        EXPECT_EQ (jobRendersPluginSlot (job, "pluginA"), c.a) << c.job;
        EXPECT_EQ (jobRendersPluginSlot (job, "pluginB"), c.b) << c.job;
        EXPECT_EQ (jobRendersPluginSlot (job, "pluginC"), c.c) << c.job;
    }

    EXPECT_EQ (jobPluginPathText (json (R"({"path": "a.vst3", "plugin_id_or_path": "b.vst3"})")), "a.vst3");
    // A null path counts as absent, so the second key is used; with both keys present, path wins.
    EXPECT_EQ (jobPluginPathText (json (R"({"path": null, "plugin_id_or_path": "b.vst3"})")), "b.vst3");
    // The name is not a substitute for a path: without either path key the text is empty.
    EXPECT_EQ (jobPluginPathText (json (R"({"name": "x"})")), "");
    EXPECT_EQ (wetKeyForPluginKey ("pluginC"), "wetC");

    juce::String error;
    // The extension is matched without regard to case. There is no skip here for a machine without
    // the plug-in, so the path has to pass on its text and not on what is on disk.
    EXPECT_TRUE (checkVst3BundlePath (juce::File ("/usr/lib/vst3/ZamVerb.VST3"), "x", error));
    // Three near misses: another extension, .vst3 in the middle of the name, and a folder called
    // vst3 that has no extension at all.
    for (const auto* path : { "/usr/lib/libc.so.6", "/tmp/plugin.vst3.so", "/usr/lib/vst3" })
    {
        EXPECT_FALSE (checkVst3BundlePath (juce::File (path), path, error)) << path;
        // The message quotes the text passed as the second argument, which is the path as the job
        // wrote it.
        EXPECT_EQ (error, "Plug-in path is not a .vst3 bundle: " + juce::String (path));
    }
    EXPECT_FALSE (checkVst3BundlePath (juce::File(), "", error));
}

TEST (JobPluginRender, TailSeconds)
{
    // Absent, null and "auto" in either case give the 1 second default, and a numeric string is
    // read as a number. Both limits are inclusive: 0 and 60 pass, while -0.5 and 60.01 fail. Text
    // that is no number and an array get a different message from a number out of range.
    const struct
    {
        const char* job;
        bool ok;
        double tail;
        const char* error;
    } cases[] = {
        { "{}", true, 1.0, "" },
        { R"({"render": {"tailSeconds": null}})", true, 1.0, "" },
        { R"({"render": {"tailSeconds": "AUTO"}})", true, 1.0, "" },
        { R"({"render": {"tailSeconds": 2.5}})", true, 2.5, "" },
        { R"({"render": {"tailSeconds": "3"}})", true, 3.0, "" },
        { R"({"render": {"tailSeconds": 0}})", true, 0.0, "" },
        { R"({"render": {"tailSeconds": 60}})", true, 60.0, "" },
        { R"({"render": {"tailSeconds": -0.5}})", false, 1.0,
          "Job value is out of range: render.tailSeconds (0 to 60 s)" },
        { R"({"render": {"tailSeconds": 60.01}})", false, 1.0,
          "Job value is out of range: render.tailSeconds (0 to 60 s)" },
        { R"({"render": {"tailSeconds": 1e308}})", false, 1.0,
          "Job value is out of range: render.tailSeconds (0 to 60 s)" },
        { R"({"render": {"tailSeconds": "long"}})", false, 1.0, "Job value is not a number: render.tailSeconds" },
        { R"({"render": {"tailSeconds": [1]}})", false, 1.0, "Job value is not a number: render.tailSeconds" },
    };

    for (const auto& c : cases)
    {
        // Starts at a value no row expects, so the comparison below proves that the tail is
        // written on every path. A refused value must leave the 1.0 default, not the rejected
        // number.
        double tail = -1.0;
        juce::String error;
        EXPECT_EQ (readRenderTailSeconds (json (c.job), tail, error), c.ok) << c.job;
        EXPECT_EQ (tail, c.tail) << c.job;
        EXPECT_EQ (error, juce::String (c.error)) << c.job;
    }
}

namespace
{
// A folder of small state files with known sizes, together with the path resolver that the state
// reader is given. The row expectations depend on these byte counts.
struct StateFiles
{
    juce::File folder {
        juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("job_plugins").getChildFile ("state_files")
    };

    StateFiles()
    {
        // Clears what an earlier run left behind, so missing.state is sure to be missing and the
        // sizes are exact.
        folder.deleteRecursively();
        folder.createDirectory();
        folder.getChildFile ("warm.state").replaceWithData ("\x01\x02\x03", 3);
        folder.getChildFile ("other.bin").replaceWithData ("\x09", 1);
        folder.getChildFile ("Hall.preset").replaceWithData ("\x07\x08", 2);
        // Made with create() because replaceWithData deletes the file when given zero bytes.
        folder.getChildFile ("empty.state").create();
        folder.getChildFile ("noext").replaceWithData ("\x05", 1);
        // The nested folders must exist before the preset is written, since writing a file does
        // not create its parents.
        folder.getChildFile ("Lunacy Audio").getChildFile ("BEAM").createDirectory();
        folder.getChildFile ("Lunacy Audio")
            .getChildFile ("BEAM")
            .getChildFile ("Pad.nodepreset")
            .replaceWithData ("\x01", 1);
    }

    // The returned function holds a pointer to this object, so the StateFiles must outlive every
    // use of it.
    JobPathResolver resolver() const
    {
        return [this] (const juce::String& text)
        {
            // Without this, an empty text would resolve to the folder itself instead of to no
            // file.
            if (text.isEmpty())
                return juce::File();
            return juce::File::isAbsolutePath (text) ? juce::File (text) : folder.getChildFile (text);
            };
    }
};
} // namespace

TEST (JobPluginState, SourcesLabelsAndErrors)
{
    StateFiles files;
    const auto full = [&] (const char* name) { return files.folder.getChildFile (name).getFullPathName(); };
    juce::MemoryBlock three ("\x01\x02\x03", 3);

    // A statePath beats a presetPath. A preset is loaded if it names an existing file; otherwise
    // it is only a label, as with "Warm Hall". A file's label is its name without extension, while
    // base64 data takes the preset, then stateName, then "base64_state". The base64 text needs its
    // byte count in front: 3 bytes are 24 bits, which four characters of six bits carry exactly. A
    // folder given as statePath counts as not found.
    const struct
    {
        const char* slot;
        bool ok;
        // Separate from ok: a slot with no state, or with just a preset name, succeeds and loads
        // nothing.
        bool loaded;
        const char* source;
        juce::String path;
        const char* label;
        std::int64_t bytes;
        const char* cause;
    } cases[] = {
        { R"({})", true, false, "", "", "", 0, "" },
        { R"({"statePath": "warm.state", "presetPath": "other.bin"})", true, true, "statePath", full ("warm.state"),
          "warm", 3, "" },
        { R"({"presetPath": "warm.state"})", true, true, "presetPath", full ("warm.state"), "warm", 3, "" },
        { R"({"preset": "warm.state"})", true, true, "preset", full ("warm.state"), "warm", 3, "" },
        { R"({"preset": "Warm Hall"})", true, false, "", "", "Warm Hall", 0, "" },
        { R"({"preset": "Warm Hall", "statePath": "noext"})", true, true, "statePath", full ("noext"), "noext", 1, "" },
        { R"({"statePath": "noext"})", true, true, "statePath", full ("noext"), "noext", 1, "" },
        { R"({"pluginStateBase64": "3.AEMA"})", true, true, "pluginStateBase64", "", "base64_state", 3, "" },
        { R"({"pluginStateBase64": "3.AEMA", "stateName": "mine"})", true, true, "pluginStateBase64", "", "mine", 3,
          "" },
        { R"({"pluginStateBase64": "3.AEMA", "preset": "Named", "stateName": "mine"})", true, true, "pluginStateBase64",
          "", "Named", 3, "" },
        { R"({"pluginStateBase64": "AEMA"})", false, false, "", "", "", 0, "pluginStateBase64 is not valid base64." },
        { R"({"pluginStateBase64": "-3.AEMA"})", false, false, "", "", "", 0,
          "pluginStateBase64 is not valid base64." },
        // A byte count that the characters cannot carry is refused, not allocated.
        { R"({"pluginStateBase64": "2000000000.AEMA"})", false, false, "", "", "", 0,
          "pluginStateBase64 is not valid base64." },
        { R"({"pluginStateBase64": "99999999999999999999.A"})", false, false, "", "", "", 0,
          "pluginStateBase64 is not valid base64." },
        { R"({"statePath": "missing.state"})", false, false, "", "", "", 0,
          "State/preset file not found: missing.state" },
        { R"({"statePath": "Lunacy Audio"})", false, false, "", "", "", 0,
          "State/preset file not found: Lunacy Audio" },
        // The third-party preset rule: only its preset extensions, only with a mention of it.
        { R"({"statePath": "Hall.preset", "name": "My BEAM pad"})", false, false, "", "", "", 0,
          "BEAM .preset/.nodepreset files are not native plugin state. Load the preset in BEAM, capture/export "
          "pluginStateBase64 or a VELDRANIX state file, then use that state for Job Runner." },
        { R"({"statePath": "Hall.preset", "plugin": "lunacy audio"})", false, false, "", "", "", 0,
          "BEAM .preset/.nodepreset files are not native plugin state. Load the preset in BEAM, capture/export "
          "pluginStateBase64 or a VELDRANIX state file, then use that state for Job Runner." },
        { R"({"statePath": "Lunacy Audio/BEAM/Pad.nodepreset"})", false, false, "", "", "", 0,
          "BEAM .preset/.nodepreset files are not native plugin state. Load the preset in BEAM, capture/export "
          "pluginStateBase64 or a VELDRANIX state file, then use that state for Job Runner." },
        { R"({"statePath": "Hall.preset", "name": "ZamVerb"})", true, true, "statePath", full ("Hall.preset"), "Hall",
          2, "" },
        { R"({"statePath": "warm.state", "name": "BEAM"})", true, true, "statePath", full ("warm.state"), "warm", 3,
          "" },
        { R"({"statePath": "empty.state"})", true, true, "statePath", full ("empty.state"), "empty", 0, "" },
    };

    for (const auto& c : cases)
    {
        PluginStateSource state;
        // Starts non-empty so that a successful read must clear it; rows that succeed expect an
        // empty cause.
        juce::String cause = "stale";
        EXPECT_EQ (readPluginStateSource (readJobPluginState (json (c.slot)), files.resolver(), state, cause), c.ok)
            << c.slot;
        EXPECT_EQ (cause, juce::String (c.cause)) << c.slot;
        EXPECT_EQ (state.loaded, c.loaded) << c.slot;
        EXPECT_EQ (state.source, juce::String (c.source)) << c.slot;
        EXPECT_EQ (state.path, c.path) << c.slot;
        EXPECT_EQ (state.label, juce::String (c.label)) << c.slot;
        EXPECT_EQ (state.bytes, c.bytes) << c.slot;
        // The reported count must equal the data held, also for the empty file, which is loaded
        // with 0 bytes.
        EXPECT_EQ ((std::int64_t) state.data.getSize(), c.bytes) << c.slot;
        // The hash is compared only when something was loaded; this includes the empty block.
        if (c.loaded)
        {
            EXPECT_EQ (state.hash, hashMemoryBlock (state.data)) << c.slot;
        }
    }

    // The text form decodes to the bytes it was made from.
    PluginStateSource state;
    juce::String cause;
    ASSERT_TRUE (readPluginStateSource (
        readJobPluginState (json (R"({"pluginStateBase64": ")" + three.toBase64Encoding() + "\"}")), files.resolver(),
        state, cause));
    EXPECT_EQ (state.data, three);
    EXPECT_EQ (state.hash, hashMemoryBlock (three));
}

TEST (JobPluginRenderInput, SingleMixedAndRates)
{
    const auto aShared = std::make_shared<Asset> (makeSineAsset (4800, 48000.0, 1000.0, 0.5f));
    const auto bShared = std::make_shared<Asset> (makeSineAsset (9600, 48000.0, 500.0, 0.25f));
    // Differs from the others in three ways at once: one channel, half the length of the shorter
    // one, and a rate half a hertz off.
    const auto monoShared = std::make_shared<Asset> (makeSineAsset (2400, 48000.5, 250.0, 0.8f, 1));
    const auto& a = *aShared;
    const auto& b = *bShared;
    auto& mono = *monoShared;
    // The mixed name checked below is built from the source keys, so this name must not appear in
    // it.
    mono.name = "mono";

    std::shared_ptr<Asset> input;
    juce::String cause;

    // One source: the source's own asset, shared rather than copied.
    ASSERT_TRUE (buildRenderInput ("wetA", { "dryB" }, { bShared }, input, cause));
    // Compares the pointers, so an equal copy would fail.
    EXPECT_EQ (input, bShared);
    EXPECT_EQ (input->name, b.name);
    EXPECT_EQ (input->buffer.getNumSamples(), 9600);
    EXPECT_EQ (input->stats.rmsDb, b.stats.rmsDb);

    // Two or three: equal gain, the longest length, a mono source feeding both sides.
    ASSERT_TRUE (buildRenderInput ("wetA", { "dryA", "dryB", "dryC" }, { aShared, bShared, monoShared }, input, cause))
        << cause;
    // The mix needs its own asset; writing into a source would change audio that other slots also
    // read.
    EXPECT_NE (input, aShared);
    EXPECT_NE (input, bShared);
    EXPECT_EQ (input->name, "WET A mixed input dryA+dryB+dryC");
    EXPECT_EQ (input->sourcePath, "mixed:dryA+dryB+dryC");
    // The 48000.5 of the mono source must not reach the result.
    EXPECT_EQ (input->sampleRate, 48000.0);
    EXPECT_EQ (input->buffer.getNumChannels(), 2);
    EXPECT_EQ (input->buffer.getNumSamples(), 9600);
    // The positions sit on both sides of each source's end: mono stops after 2399, the first sine
    // after 4799, and 9599 is the last sample of the mix.
    for (int i : { 0, 17, 2399, 2400, 4799, 4800, 9599 })
        for (int ch : { 0, 1 })
        {
            // The gain stays a third even where fewer sources still sound. At sample 17 all three
            // add up: (0.397 + 0.224 + 0.422) / 3 is about 0.348.
            float expected = b.buffer.getSample (ch, i) / 3.0f;
            if (i < 4800)
                expected += a.buffer.getSample (ch, i) / 3.0f;
            // Channel 0 is read for both sides because the mono source has no channel 1.
            if (i < 2400)
                expected += mono.buffer.getSample (0, i) / 3.0f;
            EXPECT_NEAR (input->buffer.getSample (ch, i), expected, 1.0e-6f) << i;
        }
    // 9600 samples at 48000 Hz last 0.2 s, a figure that is there only if the new asset was
    // analysed.
    EXPECT_GT (input->stats.durationSeconds, 0.19); // analysed

    // Rates 44100 and 48000 are refused; half a hertz apart are mixed (above).
    const auto other = std::make_shared<Asset> (makeSineAsset (4410, 44100.0, 1000.0, 0.5f));
    // The input still holds the earlier mix here, so the null check below shows that a refusal
    // clears it.
    EXPECT_FALSE (buildRenderInput ("wetB", { "dryA", "dryB" }, { aShared, other }, input, cause));
    EXPECT_EQ (cause, "Multi-input render currently requires matching sample rates.");
    EXPECT_EQ (input, nullptr);

    EXPECT_FALSE (buildRenderInput ("wetC", {}, {}, input, cause));
    EXPECT_EQ (cause, "No available dry input for WET C");
}
