// Whole jobs with plug-in slots, run in this process through AudioDoctorJobRunner: renders
// through the in-tree test plug-ins, state round trips through the manifest's text form,
// mixed routing, every error of the plug-in step, and real zam-plugins bundles.
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
/** Small, fast figures: the plug-in tests are about audio, not pictures. */
const juce::String smallExport = R"("export": {"width": 640, "height": 420}, "views": ["spectrum"])";

// Builds the text of one source object, to be spliced after a "dryA" or "dryB" key. The rate
// defaults to 48000, and the sample counts checked below rest on that: 0.5 s is 24000 samples and
// 1 s is 48000. Only the mismatched-rate case passes another rate.
juce::String sineSource (double hz, double levelDb, double seconds, double rate = 48000.0)
{
    return R"({"generateSignal": {"type": "sine", "frequencyHz": )" + juce::String (hz) + R"(, "levelDb": )"
           + juce::String (levelDb) + R"(, "seconds": )" + juce::String (seconds) + R"(, "sampleRate": )"
           + juce::String (rate) + "}}";
}

/** Gain parameter value for a gain in dB (the test plug-in's range is -24..+24 dB). */
double gainValue (double db) { return (db + 24.0) / 48.0; }

// Scans the list in order and returns the first item whose key holds the value, comparing both as
// text. A value that is not an array, or a list without a match, gives a void var, so callers
// check isObject() before they read from the result.
juce::var findByKey (const juce::var& list, const juce::String& key, const juce::String& value)
{
    if (auto* items = list.getArray())
        for (const auto& item : *items)
            if (item[juce::Identifier (key)].toString() == value)
                return item;
    return {};
}
} // namespace

// One job is checked from three sides: the runner's assets and records, the objects built from
// them by jobWetRouteToVar and jobPluginToVar, and the manifest and summary on disk. The later
// parts reuse the wet asset and the record fetched near the top, so the runner must outlive them
// all.
TEST (JobPluginRun, ControlledGainRenderAndItsManifestObjects)
{
    JobFixture fixture ("controlled_gain");
    AudioDoctorJobRunner runner;
    juce::var response;
    // Both sources are listed as inputs of wetA although controlled routing renders only dryA;
    // that gap is what the route checks below look for. The chain is given as a number and the
    // gain as a normalized value: -6 dB becomes (-6 + 24) / 48 = 0.375.
    const auto ok = fixture.run (R"({"sessionId": "gain", )" + smallExport + R"(,
        "sources": {"dryA": )" + sineSource (1000, -12, 1.0)
                                     + R"(, "dryB": )" + sineSource (300, -6, 1.0) + R"(},
        "routingMode": "controlled",
        "renderRouting": {"wetA": {"inputs": ["dryA", "dryB"], "chain": 12}},
        "render": {"tailSeconds": 0.5},
        "pluginA": {"path": )" + q (gainBundle())
                                     + R"(, "params": [{"name": "Gain", "value": )" + juce::String (gainValue (-6.0))
                                     + R"(}]}})",
                                 runner, response);
    ASSERT_TRUE (ok) << juce::JSON::toString (response);
    EXPECT_EQ (response["status"].toString(), "ok");

    // getAsset gives a null pointer for an asset the job did not make, as for WET B below, so
    // these three are asserted before anything is read through them.
    const auto* dry = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
    const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetAIndex);
    const auto* reference = runner.getAsset (AudioDoctorJobRunner::referenceAIndex);
    ASSERT_NE (dry, nullptr);
    ASSERT_NE (wet, nullptr);
    ASSERT_NE (reference, nullptr);
    EXPECT_EQ (runner.getAsset (AudioDoctorJobRunner::wetBIndex), nullptr);

    // Controlled routing: only DRY A, rendered 6 dB down, the input plus the 0.5 s tail long.
    EXPECT_EQ (reference->name, dry->name);
    // An exact comparison: the reference must hold the dry samples themselves, with nothing of
    // dryB mixed in.
    EXPECT_EQ (maxDifference (reference->buffer, dry->buffer), 0.0f);
    // The tail of 0.5 s at 48000 Hz adds 24000 samples to the 48000 of the input, 72000 in all.
    EXPECT_EQ (wet->buffer.getNumSamples(), dry->buffer.getNumSamples() + 24000);
    EXPECT_EQ (wet->name, "WET A " + dry->name + " -> Veldranix Test Gain");
    const auto expectedGain = juce::Decibels::decibelsToGain (-6.0f);
    // The sample positions must stay below the dry length of 48000, because the dry buffer has no
    // samples for the tail. Comparing equal positions also needs a render without delay, which the
    // latency check below confirms.
    for (int i : { 100, 1234, 40000 })
        EXPECT_NEAR (wet->buffer.getSample (0, i), dry->buffer.getSample (0, i) * expectedGain, 1.0e-5f);
    EXPECT_FALSE (wet->groupDelay.empty());

    const auto& record = runner.getPluginRecord (0);
    EXPECT_TRUE (record.rendered);
    EXPECT_EQ (record.description.name, "Veldranix Test Gain");
    EXPECT_EQ (record.latencySamples, 0);
    EXPECT_EQ (record.tailSeconds, 0.5);
    EXPECT_FALSE (record.stateLoaded);
    // Slot B has no plug-in in this job, yet its record can be read: it is not rendered and its
    // name is empty.
    EXPECT_FALSE (runner.getPluginRecord (1).rendered);
    EXPECT_TRUE (runner.getPluginRecord (1).description.name.isEmpty());

    // The route: what fed the render and how the WET's level differs from it.
    juce::DynamicObject routing;
    // The route is stored in the routing object as a property named by the third argument, so the
    // same object can take another route later, as it does for wetB.
    jobWetRouteToVar (runner, routing, "wetA", wet, record);
    const auto route = routing.getProperty ("wetA");
    // The route lists what was actually rendered, not what the job asked for: dryB is gone.
    EXPECT_EQ (juce::JSON::toString (route["inputs"], true), R"(["dryA"])");
    EXPECT_EQ (route["chain"].toString(), "12");
    EXPECT_EQ (route["mixMode"].toString(), "single_input_rendered");
    EXPECT_TRUE ((bool) route["rendered"]);
    EXPECT_EQ ((double) route["tailSeconds"], 0.5);
    const auto attenuation = route["apparentAttenuation"];
    EXPECT_TRUE ((bool) attenuation["valid"]);
    // The difference is measured from the audio, so it is allowed 0.1 dB around the -6 dB that was
    // set.
    EXPECT_NEAR ((double) attenuation["meanDeltaDb"], -6.0, 0.1);

    // The same objects in the job's manifest file, and WET A's section in the summary.
    const auto out = fixture.outDir ("gain");
    // The manifest is read back from disk, so the checks from here on cover what was written and
    // not only what the runner holds in memory.
    const auto manifest = juce::JSON::parse (out.getChildFile ("manifest.json"));
    EXPECT_EQ (manifest["renderRouting"]["mode"].toString(), "controlled");
    // The route in memory is written to text, parsed and written once more before the comparison.
    // Both sides have then been through one parse, so a number whose type or last digits change on
    // the way through text does not count as a difference.
    EXPECT_EQ (JsonTextWriter::toText (manifest["renderRouting"]["wetA"]),
               JsonTextWriter::toText (juce::JSON::parse (JsonTextWriter::toText (route))));
    EXPECT_EQ (manifest["pluginA"]["name"].toString(), "Veldranix Test Gain");
    EXPECT_EQ (manifest["pluginA"]["changedParameters"].size(), 1);
    EXPECT_TRUE ((bool) manifest["pluginA"]["stateCaptured"]);
    // An unused slot is written as an empty object and is not left out of the manifest. A missing
    // key would give a null pointer here.
    EXPECT_EQ (manifest["pluginB"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ (manifest["wetA"]["name"].toString(), wet->name);
    EXPECT_TRUE (
        out.getChildFile ("job_summary.md").loadFileAsString().contains ("## WET A\r\n- name: `" + wet->name + "`"));

    // With no WET the route is still written: the chain falls back to a name made for the slot,
    // and the attenuation is left out because there is no render to measure.
    jobWetRouteToVar (runner, routing, "wetB", nullptr, runner.getPluginRecord (1));
    EXPECT_EQ (routing.getProperty ("wetB")["chain"].toString(), "pluginChainB");
    EXPECT_FALSE (routing.getProperty ("wetB").hasProperty ("apparentAttenuation"));

    // The plug-in object: identity, the render, the captured state and the changed Gain.
    const auto plugin = jobPluginToVar (runner.getPlugin (0), record);
    auto* object = plugin.getDynamicObject();
    ASSERT_NE (object, nullptr);
    fixture.folder.getChildFile ("pluginA.json").replaceWithText (juce::JSON::toString (plugin));
    juce::StringArray keys;
    for (const auto& p : object->getProperties())
        keys.add (p.name.toString());
    // A JUCE dynamic object keeps its properties in the order they were set, so this pins the
    // order of the keys as well as their names. Adding, renaming or moving a key in jobPluginToVar
    // means changing this list too.
    EXPECT_EQ (keys.joinIntoString (","),
               "name,manufacturer,format,identifier,latencySamples,tailSeconds,stateLoaded,stateSource,statePath,"
               "stateHash,stateBytes,stateLabel,stateCaptured,currentStateHash,currentStateBytes,pluginStateBase64,"
               "parameters,changedParameters,renderChannelMode");
    EXPECT_EQ (plugin["renderChannelMode"].toString(), "stereo");
    EXPECT_EQ (plugin["format"].toString(), "VST3");
    EXPECT_EQ (plugin["identifier"].toString(), record.description.createIdentifierString());
    EXPECT_TRUE ((bool) plugin["stateCaptured"]);
    juce::MemoryBlock state;
    // This is JUCE's own text form of a memory block, the byte count, a dot and then the encoded
    // data, so a general base64 decoder will not read it.
    ASSERT_TRUE (state.fromBase64Encoding (plugin["pluginStateBase64"].toString()));
    // The hash and the size describe the decoded bytes, not the text that carries them.
    EXPECT_EQ (plugin["currentStateHash"].toString(), hashMemoryBlock (state));
    EXPECT_EQ ((juce::int64) plugin["currentStateBytes"], (juce::int64) state.getSize());

    const auto changed = plugin["changedParameters"];
    // Only Gain was moved from its default, so the list of changes has exactly one entry.
    ASSERT_EQ (changed.size(), 1);
    EXPECT_EQ (changed[0]["name"].toString(), "Gain");
    EXPECT_NEAR ((double) changed[0]["normalizedValue"], gainValue (-6.0), 1.0e-6);
    // An entry in the list of changes carries no default; that value is found only in the full
    // parameter list, matched here by name and then by id.
    EXPECT_FALSE (changed[0].hasProperty ("defaultValue"));
    const auto gain = findByKey (plugin["parameters"], "name", "Gain");
    ASSERT_TRUE (gain.isObject());
    EXPECT_EQ (gain["id"].toString(), changed[0]["id"].toString());
    // The default of 0.5 is 0 dB on this range: (0 + 24) / 48.
    EXPECT_NEAR ((double) gain["defaultValue"], 0.5, 1.0e-6);
}

// Three runs of the same job text with different slot settings. The first sets a parameter by
// index, the second loads the state the first one wrote, and the third sets the parameter by the
// id the first one wrote. Both later WETs must equal the first sample for sample. The session id
// is the same in all three, so each run has a fixture of its own.
TEST (JobPluginRun, StateAndParameterIdsRoundTripThroughTheManifestObjects)
{
    JobFixture first ("round_trip_first");
    AudioDoctorJobRunner runnerA;
    juce::var response;
    // The extras are placed straight after the path value, so they must begin with a comma and
    // must not close the slot object; the lambda adds the closing braces.
    const auto job = [] (const juce::String& slotExtras)
    {
        return R"({"sessionId": "rt", )" + smallExport + R"(, "sources": {"dryA": )" + sineSource (440, -10, 0.5)
               + R"(}, "render": {"tailSeconds": 0}, "pluginA": {"path": )" + q (gainBundle()) + slotExtras + "}}";
    };
    // The value must differ from the default. Otherwise there would be no changed parameter to
    // carry over, and an untouched plug-in would produce the same audio as the later runs.
    ASSERT_TRUE (first.run (job (R"(, "params": [{"index": 0, "value": 0.2}])"), runnerA, response))
        << juce::JSON::toString (response);
    // The state as the first job's manifest file wrote it.
    const auto manifest = juce::JSON::parse (first.outDir ("rt").getChildFile ("manifest.json"));
    const auto pluginA = manifest["pluginA"];
    const auto text = pluginA["pluginStateBase64"].toString();
    ASSERT_TRUE (text.isNotEmpty());

    // The state text alone: loaded, the same hash, the same audio.
    JobFixture second ("round_trip_second");
    AudioDoctorJobRunner runnerB;
    ASSERT_TRUE (second.run (job (R"(, "pluginStateBase64": )" + q (text)), runnerB, response))
        << juce::JSON::toString (response);
    // The record's state fields describe the state that was loaded, while the currentState fields
    // of the plug-in object describe the one captured from the plug-in in this run. Comparing both
    // with the first job covers loading and then saving again.
    const auto& record = runnerB.getPluginRecord (0);
    EXPECT_TRUE (record.stateLoaded);
    EXPECT_EQ (record.stateSource, "pluginStateBase64");
    EXPECT_EQ (record.stateLabel, "base64_state");
    EXPECT_EQ (record.stateHash, pluginA["currentStateHash"].toString());
    // The var converts to juce::int64, which can be a different type from std::int64_t of the same
    // width, hence the two casts.
    EXPECT_EQ (record.stateBytes, (std::int64_t) (juce::int64) pluginA["currentStateBytes"]);
    const auto pluginB = jobPluginToVar (runnerB.getPlugin (0), record);
    EXPECT_EQ (pluginB["currentStateHash"].toString(), pluginA["currentStateHash"].toString());
    // No tolerance here: both runs should hold the same parameter value, so any difference means
    // the state lost something.
    EXPECT_EQ (maxDifference (runnerA.getAsset (AudioDoctorJobRunner::wetAIndex)->buffer,
                              runnerB.getAsset (AudioDoctorJobRunner::wetAIndex)->buffer),
               0.0f);

    // The parameter ids the manifest writes set the same parameters again.
    const auto changed = pluginA["changedParameters"];
    ASSERT_EQ (changed.size(), 1);
    const auto id = changed[0]["id"].toString();
    EXPECT_TRUE (id.isNotEmpty());
    JobFixture third ("round_trip_third");
    AudioDoctorJobRunner runnerC;
    // Nine decimals are needed for the exact comparison below. Floats near 0.2 lie about 1.5e-8
    // apart, so text rounded to 1e-9 still reads back as the same float, while fewer digits could
    // land on a neighbour.
    ASSERT_TRUE (third.run (job (R"(, "params": [{"id": )" + q (id) + R"(, "value": )"
                                 + juce::String ((double) changed[0]["normalizedValue"], 9) + "}]"),
                            runnerC, response))
        << juce::JSON::toString (response);
    EXPECT_EQ (maxDifference (runnerA.getAsset (AudioDoctorJobRunner::wetAIndex)->buffer,
                              runnerC.getAsset (AudioDoctorJobRunner::wetAIndex)->buffer),
               0.0f);
    const auto parameters = pluginA["parameters"];
    ASSERT_GE (parameters.size(), 1);
    // Each id from the manifest must lead to the very parameter object at the index listed beside
    // it. Pointers are compared, so two parameters with equal values cannot be mistaken for each
    // other.
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (runnerC.getPlugin (0).findParameter (parameters[i]["id"].toString()),
                   runnerC.getPlugin (0).instance->getParameters()[(int) parameters[i]["index"]])
            << parameters[i]["id"].toString();
}

// The route names its sources in two ways, dryA in the "inputs" list and dryB as "DRY B" under
// "input", and both end up in the mix. The slot's bundle is given here under "plugin_id_or_path"
// instead of "path".
TEST (JobPluginRun, MixRoutingSumsTheDrySourcesAtEqualGain)
{
    JobFixture fixture ("mix");
    AudioDoctorJobRunner runner;
    juce::var response;
    ASSERT_TRUE (fixture.run (R"({"sessionId": "mix", )" + smallExport + R"(,
        "sources": {"dryA": )" + sineSource (1000, -12, 1.0)
                                  + R"(, "dryB": )" + sineSource (250, -12, 0.5) + R"(},
        "renderRouting": {"wetB": {"inputs": ["dryA"], "input": "DRY B"}},
        "render": {"tailSeconds": "auto"},
        "pluginB": {"plugin_id_or_path": )"
                                  + q (gainBundle()) + R"(}})",
                              runner, response))
        << juce::JSON::toString (response);

    const auto* a = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
    const auto* b = runner.getAsset (AudioDoctorJobRunner::dryBIndex);
    const auto* reference = runner.getAsset (AudioDoctorJobRunner::referenceBIndex);
    const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetBIndex);
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (wet, nullptr);
    EXPECT_EQ (runner.getAsset (AudioDoctorJobRunner::wetAIndex), nullptr); // slot A not used
    EXPECT_EQ (reference->name, "WET B mixed input dryA+dryB");
    EXPECT_EQ (reference->sourcePath, "mixed:dryA+dryB");
    // The mix is as long as its longest input: dryA has 48000 samples and dryB 24000.
    EXPECT_EQ (reference->buffer.getNumSamples(), 48000);
    // The positions lie on both sides of sample 24000, where dryB ends: 23999 is the last one with
    // both sources and 24000 the first with dryA alone.
    for (int i : { 10, 5000, 23999, 24000, 47999 })
    {
        // Two inputs get a gain of 1/2 each, and dryA stays at a half after dryB has run out
        // rather than rising to full level. The condition also keeps the test from reading past
        // the end of dryB's buffer.
        const auto expected =
            0.5f * a->buffer.getSample (1, i) + (i < 24000 ? 0.5f * b->buffer.getSample (1, i) : 0.0f);
        EXPECT_NEAR (reference->buffer.getSample (1, i), expected, 1.0e-6f) << i;
        EXPECT_NEAR (wet->buffer.getSample (1, i), expected, 1.0e-5f) << i; // 0 dB gain
    }
    EXPECT_EQ (wet->buffer.getNumSamples(), 48000 + 48000); // "auto": 1 s tail
    // "WET B" appears twice because the render's name is built around the name of its input, and
    // the mixed input's own name already begins with it.
    EXPECT_EQ (wet->name, "WET B WET B mixed input dryA+dryB -> Veldranix Test Gain");

    juce::DynamicObject routing;
    jobWetRouteToVar (runner, routing, "wetB", wet, runner.getPluginRecord (1));
    EXPECT_EQ (juce::JSON::toString (routing.getProperty ("wetB")["inputs"], true), R"(["dryA", "dryB"])");
    EXPECT_EQ (routing.getProperty ("wetB")["mixMode"].toString(), "mixed_then_rendered");
}

// Three slots hold three different test plug-ins and only B is chosen. The records of A and C must
// show that they were loaded but not rendered, and their WETs must be missing.
TEST (JobPluginRun, RenderSlotChoiceLoadsEverySlotAndRendersOne)
{
    JobFixture fixture ("render_slot_b");
    AudioDoctorJobRunner runner;
    juce::var response;
    // The slot choice is a lower-case letter, and the parameter is written "gain" although the
    // plug-in calls it "Gain"; the single changed parameter checked below shows that the name was
    // still matched.
    ASSERT_TRUE (fixture.run (R"({"sessionId": "slot", )" + smallExport + R"(, "sources": {"dryA": )"
                                  + sineSource (500, -12, 0.5) + R"(}, "render": {"slot": "b", "tailSeconds": 0},
        "pluginA": {"path": )" + q (gainBundle())
                                  + R"(, "params": [{"name": "gain", "value": 1}]},
        "pluginB": {"path": )" + q (latencyBundle())
                                  + R"(},
        "pluginC": {"path": )" + q (echoBundle())
                                  + R"(}})",
                              runner, response))
        << juce::JSON::toString (response);

    EXPECT_EQ (runner.getAsset (AudioDoctorJobRunner::wetAIndex), nullptr);
    EXPECT_NE (runner.getAsset (AudioDoctorJobRunner::wetBIndex), nullptr);
    EXPECT_EQ (runner.getAsset (AudioDoctorJobRunner::wetCIndex), nullptr);
    EXPECT_FALSE (runner.getPluginRecord (0).rendered);
    EXPECT_EQ (runner.getPluginRecord (0).description.name, "Veldranix Test Gain");
    EXPECT_TRUE (runner.getPluginRecord (1).rendered);
    EXPECT_EQ (runner.getPluginRecord (1).latencySamples, 64);
    EXPECT_FALSE (runner.getPluginRecord (2).rendered);

    // A slot that did not render reports no latency or tail, and still its state and parameters.
    const auto pluginA = jobPluginToVar (runner.getPlugin (0), runner.getPluginRecord (0));
    EXPECT_EQ ((int) pluginA["latencySamples"], 0);
    // The gain set on slot A is listed although A never rendered, so parameters are applied when a
    // slot is loaded and not as part of its render.
    EXPECT_EQ (pluginA["changedParameters"].size(), 1);
    juce::DynamicObject routing;
    jobWetRouteToVar (runner, routing, "wetB", runner.getAsset (AudioDoctorJobRunner::wetBIndex),
                      runner.getPluginRecord (1));
    EXPECT_EQ ((int) routing.getProperty ("wetB")["latencySamples"], 64);
}

TEST (JobPluginRun, EveryFailureOfThePlugInStep)
{
    // The folder is emptied first, so files left by an earlier run that stopped early cannot
    // affect the cases.
    const auto folder =
        juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("job_plugins").getChildFile ("failure_states");
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("empty.state").create();
    folder.getChildFile ("Hall.preset").replaceWithData ("\x01\x02", 2);
    const auto huge = folder.getChildFile ("huge.state");
    huge.create();
    // The file must exist before it can be resized, hence the create() above. It becomes
    // 1073741825 bytes, one more than 1 GiB, and the case that loads it expects the read to fail.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t (1) << 30) + 1); // sparse

    // Gives the full path already quoted for JSON, so a case can join it into its text as it is.
    const auto path = [&] (const char* name) { return q (folder.getChildFile (name).getFullPathName()); };
    const auto gain = q (gainBundle());
    const juce::String beamMessage =
        "BEAM .preset/.nodepreset files are not native plugin state. Load the preset in BEAM, "
        "capture/export pluginStateBase64 or a VELDRANIX state file, then use that state for Job Runner.";

    // Each slots text is a run of top-level job members that closes its own objects; it can also
    // bring routing, render settings or sources. The error is compared in full, so a reworded
    // message must be changed here as well. The case with several failing slots must stay last,
    // because the check at the end of the loop finds it by position.
    const struct
    {
        juce::String slots;
        juce::String error;
    } cases[] = {
        { R"("pluginA": {"path": "/nonexistent/Nothing.vst3"})",
          "Load pluginA failed: No VST3 plugin type found in selected package: /nonexistent/Nothing.vst3" },
        { R"("pluginB": {"path": "/usr/bin/true"})",
          "Load pluginB failed: Plug-in path is not a .vst3 bundle: /usr/bin/true" },
        { R"("pluginA": {"path": )" + gain + R"(, "statePath": "missing.state"})",
          "Load pluginA state failed: State/preset file not found: missing.state" },
        { R"("pluginA": {"path": )" + gain + R"(, "name": "beam", "presetPath": )" + path ("Hall.preset") + "}",
          "Load pluginA state failed: " + beamMessage },
        { R"("pluginA": {"path": )" + gain + R"(, "statePath": )" + path ("huge.state") + "}",
          "Load pluginA state failed: Could not read state/preset file: "
              + folder.getChildFile ("huge.state").getFullPathName() },
        { R"("pluginC": {"path": )" + gain + R"(, "pluginStateBase64": "no dot here"})",
          "Load pluginC state failed: pluginStateBase64 is not valid base64." },
        { R"("pluginA": {"path": )" + gain + R"(, "statePath": )" + path ("empty.state") + "}",
          "Apply pluginA state failed: Plugin state is empty." },
        { R"("pluginA": {"path": )" + gain + R"(, "params": [{"name": "Gain", "value": 0.1}, {"name": "Drive"}]})",
          "Set pluginA parameter failed: Plugin parameter not found: Drive" },
        { R"("pluginA": {"path": )" + gain + R"(, "params": [{"name": "Gain", "value": 0.1}, {"value": 0.5}]})",
          "Set pluginA parameter failed: params[1] has no id, name or index." },
        { R"("pluginC": {"path": )" + gain
              + R"(}, "renderRouting": {"wetC": {"inputs": ["dryB"]}}, "routingMode": "controlled")",
          "Render pluginC input failed: No available dry input for WET C" },
        { R"("pluginA": {"path": )" + gain + R"(}, "sources": {"dryA": )" + sineSource (1000, -12, 0.5, 44100.0)
              + R"(, "dryB": )" + sineSource (1000, -12, 0.5)
              + R"(}, "renderRouting": {"wetA": {"inputs": ["dryA", "dryB"]}})",
          "Render pluginA input failed: Multi-input render currently requires matching sample rates." },
        { R"("pluginA": {"path": )" + gain + R"(}, "render": {"tailSeconds": 61})",
          "Job value is out of range: render.tailSeconds (0 to 60 s)" },
        // Several failing slots: the last message stays; the slot between still renders.
        { R"("pluginA": {"path": )" + gain + R"(, "params": [{"id": "nope"}]}, "pluginB": {"path": )" + gain
              + R"(}, "pluginC": {"path": "C.vst3"})",
          "Load pluginC failed: No VST3 plugin type found in selected package: {jobFolder}/C.vst3" },
    };

    int index = 0;
    for (const auto& c : cases)
    {
        // The index moves on here, so in the rest of the loop body it is one past the current
        // case. The first case runs as fail0 with index already 1.
        const auto session = "fail" + juce::String (index++);
        JobFixture fixture ("failure_" + session);
        AudioDoctorJobRunner runner;
        juce::var response;
        auto job = "{\"sessionId\": " + q (session) + ", " + smallExport + ", " + c.slots;
        // A case that brings its own sources must not get a second "sources" key, so the default
        // sine is added only when the text has none.
        if (! c.slots.contains ("\"sources\""))
            job << R"(, "sources": {"dryA": )" << sineSource (1000, -12, 0.5) << "}";
        job << "}";

        // Relative bundle paths are taken under the job's folder, and the message names them in full.
        const auto expectedError = c.error.replace ("{jobFolder}", fixture.folder.getFullPathName());
        EXPECT_FALSE (fixture.run (job, runner, response)) << job;
        EXPECT_EQ (response["status"].toString(), "error") << job;
        EXPECT_EQ (response["error"].toString(), expectedError) << job;

        // A failed job still leaves its response on disk, with the same error as the one returned
        // in memory.
        const auto written = fixture.outDir (session).getChildFile ("response.json");
        ASSERT_TRUE (written.existsAsFile()) << job;
        EXPECT_EQ (juce::JSON::parse (written.loadFileAsString())["error"].toString(), expectedError);
        // No manifest is left after a failure, not even in the last case, where slot B did render.
        EXPECT_FALSE (fixture.outDir (session).getChildFile ("manifest.json").exists());

#ifdef VELDRANIX_EXECUTABLE
        // The same job through the program: the response on standard output and exit code 1.
        written.deleteFile();
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (
            juce::StringArray { VELDRANIX_EXECUTABLE, "--doctor-job=" + fixture.jobFile.getFullPathName() }));
        // The output is read to its end before the wait. A program that fills the pipe while
        // nobody reads it would block, and waiting first could then run into the timeout.
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (60000));
        EXPECT_EQ (process.getExitCode(), 1u) << job;
        // The whole output must parse as one JSON object. JUCE's ChildProcess collects standard
        // error along with standard output by default, so a stray log line on either would break
        // this.
        EXPECT_EQ (juce::JSON::parse (output)["error"].toString(), expectedError) << output;
        // The response written by the run in this process was deleted before the program started,
        // so this file can only come from the program.
        EXPECT_TRUE (written.existsAsFile());
#endif

        // True only for the last case, since the index was already raised above. A failure in slot
        // A must not stop slot B from rendering, nor may the later failure in slot C take B's WET
        // away.
        if (index == (int) std::size (cases))
        {
            EXPECT_NE (runner.getAsset (AudioDoctorJobRunner::wetBIndex), nullptr);
            EXPECT_TRUE (runner.getPluginRecord (1).rendered);
        }
    }
    // An assertion that returns early skips this line; the next run then removes the file when it
    // empties the folder.
    huge.deleteFile();
}

#ifdef VELDRANIX_EXECUTABLE
// Covers the other way of passing a job, with the option and the path as two arguments, where the
// failure cases above use "--doctor-job=" with the path joined on.
TEST (JobPluginRun, TheExecutableExitsWithOneOnAPlugInFailure)
{
    JobFixture fixture ("executable");
    // The job file is written directly because nothing runs in this process: the program alone
    // reads it. The session id must match the folder name looked up at the end.
    fixture.jobFile.replaceWithText (R"({"sessionId": "exe", "sources": {"dryA": )" + sineSource (1000, -12, 0.5)
                                     + R"(}, "pluginA": {"path": "/usr/lib/vst3/ZamVerb.so"}})");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray { VELDRANIX_EXECUTABLE, "--audio-doctor-job", fixture.jobFile.getFullPathName() }));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 1u);
    const auto response = juce::JSON::parse (output);
    EXPECT_EQ (response["error"].toString(),
               "Load pluginA failed: Plug-in path is not a .vst3 bundle: /usr/lib/vst3/ZamVerb.so");
    EXPECT_TRUE (fixture.outDir ("exe").getChildFile ("response.json").existsAsFile());
}
#endif

// The job asks for no tail at all, so the whole tail in the WET comes from what the plug-in
// reports.
TEST (JobPluginRun, APlugInsOwnTailReplacesTheJobsTail)
{
    JobFixture fixture ("echo_tail");
    AudioDoctorJobRunner runner;
    juce::var response;
    ASSERT_TRUE (fixture.run (
        R"({"sessionId": "echo", )" + smallExport + R"(, "sources": {"dryA": )" + sineSource (500, -12, 0.5)
            + R"(}, "render": {"tailSeconds": 0}, "pluginC": {"path": )" + q (echoBundle()) + "}}",
        runner, response))
        << juce::JSON::toString (response);

    const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetCIndex);
    ASSERT_NE (wet, nullptr);
    // 0.5 s of input is 24000 samples and 3.5 s of tail is 168000, so the WET has 192000.
    EXPECT_EQ (wet->buffer.getNumSamples(), 24000 + 168000); // the echo reports 3.5 s
    EXPECT_EQ (runner.getPluginRecord (2).tailSeconds, 3.5);
    const auto manifest = juce::JSON::parse (fixture.outDir ("echo").getChildFile ("manifest.json"));
    EXPECT_EQ ((double) manifest["pluginC"]["tailSeconds"], 3.5);
    EXPECT_EQ ((double) manifest["renderRouting"]["wetC"]["tailSeconds"], 3.5);
    // Slot A is not used in this job, yet the manifest still has a route for it, with a tail of
    // zero.
    EXPECT_EQ ((double) manifest["renderRouting"]["wetA"]["tailSeconds"], 0.0);
}

// Slots A and B each take one source and slot C takes both, so the shared input and the mixed one
// are covered in one job. Slot B loads ZamComp, so this test needs zam-plugins to be installed.
TEST (JobPluginRun, ASingleSourceIsRenderedFromItsOwnAssetWithTheBytesOfACopy)
{
    // A normal run renders a single routed source where it is and keeps it as the render
    // reference; a reference run renders from a copy. The WETs must not differ by a bit.
    const auto jobText = R"({"sessionId": "shared_input", )" + smallExport + R"(,
        "sources": {"dryA": )"
                         + sineSource (700, -9, 1.0) + R"(, "dryB": )" + sineSource (90, -3, 0.5) + R"(},
        "renderRouting": {"wetA": {"inputs": ["dryA"]}, "wetB": {"inputs": ["dryB"]}, "wetC": {"inputs": ["dryA", "dryB"]}},
        "render": {"tailSeconds": 0.25},
        "pluginA": {"path": )"
                         + q (gainBundle()) + R"(, "params": [{"name": "Gain", "value": )"
                         + juce::String (gainValue (-4.5)) + R"(}]},
        "pluginB": {"path": )"
                         + q (zamBundle ("ZamComp")) + R"(},
        "pluginC": {"path": )"
                         + q (gainBundle()) + R"(}})";

    JobFixture normalFixture ("shared_input_normal"), referenceFixture ("shared_input_reference");
    AudioDoctorJobRunner normal, reference;
    // The mode has to be set before the run, since it decides how the render inputs are made.
    reference.setReferenceRun (true);
    juce::var response;
    ASSERT_TRUE (normalFixture.run (jobText, normal, response)) << juce::JSON::toString (response);
    ASSERT_TRUE (referenceFixture.run (jobText, reference, response)) << juce::JSON::toString (response);

    // The letter is added to the index of the first asset of each kind, which relies on the A, B
    // and C indices following one another for dry, reference and WET assets alike.
    for (int letter = 0; letter < 3; ++letter)
    {
        SCOPED_TRACE (letter);
        const auto* normalReference = normal.getAsset (AudioDoctorJobRunner::referenceAIndex + letter);
        const auto* copiedReference = reference.getAsset (AudioDoctorJobRunner::referenceAIndex + letter);
        ASSERT_NE (normalReference, nullptr);
        ASSERT_NE (copiedReference, nullptr);

        if (letter < 2)
        {
            // Shared in the normal run, a copy in the reference run.
            EXPECT_EQ (normalReference, normal.getAsset (AudioDoctorJobRunner::dryAIndex + letter));
            // Pointers are compared here, not samples: equal audio in a separate asset is exactly
            // what the reference run must have.
            EXPECT_NE (copiedReference, reference.getAsset (AudioDoctorJobRunner::dryAIndex + letter));
        }
        else
        {
            // A mix is a new asset in both.
            EXPECT_NE (normalReference, normal.getAsset (AudioDoctorJobRunner::dryAIndex));
            EXPECT_NE (normalReference, normal.getAsset (AudioDoctorJobRunner::dryBIndex));
        }
        EXPECT_EQ (normalReference->name, copiedReference->name);
        // Shared or copied, the input must hold the same samples; without this, a difference
        // between the WETs could come from the input and not from the render.
        EXPECT_EQ (maxDifference (normalReference->buffer, copiedReference->buffer), 0.0f);

        const auto* normalWet = normal.getAsset (AudioDoctorJobRunner::wetAIndex + letter);
        const auto* copiedWet = reference.getAsset (AudioDoctorJobRunner::wetAIndex + letter);
        ASSERT_NE (normalWet, nullptr);
        ASSERT_NE (copiedWet, nullptr);
        EXPECT_EQ (normalWet->name, copiedWet->name);
        // The sizes are asserted first because the loop below takes its channel and sample counts
        // from the normal WET and uses them to read both buffers.
        ASSERT_EQ (normalWet->buffer.getNumChannels(), copiedWet->buffer.getNumChannels());
        ASSERT_EQ (normalWet->buffer.getNumSamples(), copiedWet->buffer.getNumSamples());
        // Comparing bytes is stricter than a largest difference of zero: 0.0 and -0.0 are equal as
        // floats but differ in their sign bit.
        for (int ch = 0; ch < normalWet->buffer.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (normalWet->buffer.getReadPointer (ch), copiedWet->buffer.getReadPointer (ch),
                                    sizeof (float) * (size_t) normalWet->buffer.getNumSamples()),
                       0)
                << ch;
        EXPECT_EQ (normalWet->stats.rmsDb, copiedWet->stats.rmsDb);
    }
    // ZamComp's slot reports dual mono, whereas the test gain plug-in is reported as stereo in the
    // first test, so the byte comparison above covers both ways of feeding the channels.
    EXPECT_EQ (normal.getPluginRecord (1).channelMode, "dual_mono");
}
