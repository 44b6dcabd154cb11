// Bundles that crash or hang while loading: each is test-loaded in a process of its own first,
// so the job ends with "Load pluginA failed: ..." and a response instead of dying with the
// plug-in. The truncated bundle is a copy of the in-tree gain plug-in cut to 30 % of its module.
// A bundle that loads is then loaded here from the description the probe reports.

#include "audio_doctor/engine/HostedPlugin.h"
#include "audio_doctor/engine/PluginBundleProbe.h"
#include "audio_doctor/engine/PluginSlotLoading.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
    /** A bundle whose module holds only the first 30 % of the gain plug-in's module: the
        system's loader maps it and dies with SIGBUS when it touches the missing part. */
    juce::File truncatedGainBundle (const juce::File& folder)
    {
        const juce::File module (VELDRANIX_TEST_GAIN_MODULE);
        juce::MemoryBlock bytes;
        module.loadFileAsData (bytes);

        const auto bundle = folder.getChildFile ("Truncated Gain.vst3");
        const auto copy = bundle.getChildFile ("Contents").getChildFile (module.getParentDirectory().getFileName())
                              .getChildFile ("Truncated Gain.so");
        copy.getParentDirectory().createDirectory();
        copy.replaceWithData (bytes.getData(), bytes.getSize() * 3 / 10);
        return bundle;
    }

    juce::File script (const juce::File& folder, const juce::String& name, const juce::String& body)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission (true);
        return file;
    }
} // namespace

TEST (JobPluginProbe, ATruncatedBundleEndsTheSlotWithAnErrorAndAResponse)
{
    JobFixture fixture ("probe_truncated");
    const auto bundle = truncatedGainBundle (fixture.folder);
    const auto expected = "Load pluginA failed: The plug-in crashed while loading in a test process (Bus error, signal 7): "
                          + bundle.getFullPathName();

    AudioDoctorJobRunner runner;
    juce::var response;
    const auto job = R"({"sessionId": "truncated", "generateSignal": {"type": "impulse", "seconds": 0.1},
                         "pluginA": {"path": "Truncated Gain.vst3"}, "pluginB": {"path": )" + q (gainBundle()) + "}}";
    EXPECT_FALSE (fixture.run (job, runner, response));
    EXPECT_EQ (response["error"].toString(), expected);
    EXPECT_TRUE (fixture.outDir ("truncated").getChildFile ("response.json").existsAsFile());
    // The slot after it still loads and renders.
    EXPECT_TRUE (runner.getPluginRecord (1).rendered);

   #ifdef VELDRANIX_EXECUTABLE
    // The program itself survives, prints the response and exits with 1.
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { VELDRANIX_EXECUTABLE, "--audio-doctor-job", fixture.jobFile.getFullPathName() }));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 1u);
    EXPECT_EQ (juce::JSON::parse (output)["error"].toString(), expected) << output;
   #endif
}

TEST (JobPluginProbe, ProbeOutcomes)
{
    JobFixture fixture ("probe_outcomes");
    const juce::File gain (gainBundle());
    juce::String error;

    // A sound bundle passes, nothing is kept between probes.
    EXPECT_TRUE (probePluginBundle (gain, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (probePluginBundle (gain, error)) << error;

    // The probe program's own failure message is passed on.
    const auto notABundle = fixture.folder.getChildFile ("Empty.vst3");
    notABundle.createDirectory();
    EXPECT_FALSE (probePluginBundle (notABundle, error));
    EXPECT_EQ (error, "No VST3 plugin type found in selected package: " + notABundle.getFullPathName());

    // A probe that hangs is stopped at the time-out; one that dies or fails without a word is
    // reported with the bundle's path; a missing probe program refuses every bundle.
    const auto hanging = script (fixture.folder, "hang.sh", "sleep 30");
    EXPECT_FALSE (probePluginBundle (gain, error, 300, hanging));
    EXPECT_EQ (error, "The plug-in did not finish loading within 0.3 s in a test process: " + gain.getFullPathName());

    const auto aborting = script (fixture.folder, "abort.sh", "kill -ABRT $$");
    EXPECT_FALSE (probePluginBundle (gain, error, 10000, aborting));
    EXPECT_EQ (error, "The plug-in crashed while loading in a test process (Aborted, signal 6): " + gain.getFullPathName());

    const auto silent = script (fixture.folder, "silent.sh", "exit 4");
    EXPECT_FALSE (probePluginBundle (gain, error, 10000, silent));
    EXPECT_EQ (error, "The plug-in failed to load in a test process (exit code 4): " + gain.getFullPathName());

    const auto missing = fixture.folder.getChildFile ("no-probe");
    EXPECT_FALSE (probePluginBundle (gain, error, 10000, missing));
    EXPECT_EQ (error, "The plug-in test loader is missing: " + missing.getFullPathName());
}

TEST (JobPluginProbe, TheSlotLoadsTheTypeTheProbeDescribedAsAScanHereWouldFindIt)
{
    for (const auto& path : { gainBundle(), zamBundle ("ZamComp") })
    {
        SCOPED_TRACE (path.toStdString());
        const juce::File bundle (path);
        if (! bundle.exists())
            continue;

        juce::String error;
        juce::PluginDescription probed;
        ASSERT_TRUE (probePluginBundle (bundle, error, defaultPluginProbeTimeoutMs, {}, &probed)) << error;

        HostedPlugin scanned, described;
        ASSERT_TRUE (scanned.loadFromFile (bundle, error)) << error;
        ASSERT_TRUE (described.loadDescribed (probed, error)) << error;

        // Every field a scan here gives, but the time of the scan.
        auto expected = scanned.getDescription();
        expected.lastInfoUpdateTime = probed.lastInfoUpdateTime;
        EXPECT_TRUE (probed.isDuplicateOf (expected));
        EXPECT_EQ (probed.createXml()->toString(), expected.createXml()->toString());

        // The same parameters and the same render. (Values are not compared: the plug-ins made
        // with DPF show the rate and block size their module last ran at as two parameters, and the
        // scan leaves the module at the rate of the instance made before.)
        const auto a = scanned.getParameters();
        const auto b = described.getParameters();
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].id, b[i].id);
            EXPECT_EQ (a[i].name, b[i].name);
        }

        const auto dry = makeSineAsset (48000, 48000.0, 440.0, 0.5f);
        const auto wetA = scanned.renderOffline (dry, nullptr, 0.5);
        const auto wetB = described.renderOffline (dry, nullptr, 0.5);
        ASSERT_TRUE (wetA.error.isEmpty() && wetB.error.isEmpty()) << wetA.error << wetB.error;
        ASSERT_EQ (wetA.asset.buffer.getNumSamples(), wetB.asset.buffer.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (wetA.asset.buffer.getReadPointer (ch), wetB.asset.buffer.getReadPointer (ch),
                                       sizeof (float) * (size_t) wetA.asset.buffer.getNumSamples()));
    }
}

TEST (JobPluginProbe, AProbeThatDescribesNoneOrAnotherBundleLeavesTheSlotToScan)
{
    JobFixture fixture ("probe_described");
    const juce::File gain (gainBundle());
    juce::String error;
    juce::PluginDescription probed;
    probed.name = "stale";

    juce::PluginDescription other;
    other.name = "Other";
    other.fileOrIdentifier = "/elsewhere/Other.vst3";
    const auto describesOther = script (fixture.folder, "other.sh", "printf '%s' '" + probeDescriptionText (other) + "'");
    EXPECT_TRUE (probePluginBundle (gain, error, 10000, describesOther, &probed)) << error;
    EXPECT_TRUE (probed.fileOrIdentifier.isEmpty());
    EXPECT_TRUE (probed.name.isEmpty());

    const auto saysNothing = script (fixture.folder, "quiet.sh", "exit 0");
    probed.name = "stale";
    EXPECT_TRUE (probePluginBundle (gain, error, 10000, saysNothing, &probed)) << error;
    EXPECT_TRUE (probed.name.isEmpty());
}

TEST (JobPluginProbe, DescriptionLines)
{
    juce::PluginDescription d;
    d.name = juce::String::fromUTF8 (u8"Gain = \"x\"\nline two \u00e9\u4e2d");
    d.descriptiveName = "";
    d.pluginFormatName = "VST3";
    d.category = "Fx|Dynamics";
    d.manufacturerName = "Maker";
    d.version = "1.2.3";
    d.fileOrIdentifier = "/usr/lib/vst3/A b.vst3";
    d.lastFileModTime = juce::Time (1700000000123);
    d.lastInfoUpdateTime = juce::Time (1700000009999);
    d.deprecatedUid = -123456789;
    d.uniqueId = 2147483647;
    d.isInstrument = true;
    d.numInputChannels = 2;
    d.numOutputChannels = 6;
    d.hasSharedContainer = true;
    d.hasARAExtension = false;
    const auto block = probeDescriptionText (d);

    juce::PluginDescription read;
    ASSERT_TRUE (readProbeDescription (block, read));
    EXPECT_EQ (read.createXml()->toString(), d.createXml()->toString());
    EXPECT_EQ (read.name, d.name);

    // What the plug-in printed around it is passed over; the last whole block counts.
    auto later = d;
    later.name = "Later";
    ASSERT_TRUE (readProbeDescription ("plug-in says hello\n" + block + probeDescriptionText (later) + "bye\n", read));
    EXPECT_EQ (read.name, "Later");

    const auto lines = juce::StringArray::fromLines (block.trimEnd());
    auto without = [&lines] (int index) { auto copy = lines; copy.remove (index); return copy.joinIntoString ("\n"); };
    auto replaced = [&lines] (int index, const juce::String& line) { auto copy = lines; copy.set (index, line); return copy.joinIntoString ("\n"); };
    auto field = [] (const juce::String& key, const juce::String& value) { return key + "=" + juce::Base64::toBase64 (value); };

    struct Broken { const char* what; juce::String text; };
    const Broken broken[] = {
        { "nothing", "" },
        { "no end line", without (lines.size() - 1) },
        { "a field missing", without (1) },
        { "a field twice", replaced (2, lines[1]) },
        { "not base64", replaced (1, "name=@@@") },
        { "no '='", replaced (1, "name") },
        { "a number with a letter", replaced (10, field ("deprecatedUid", "12a")) },
        { "a number too long", replaced (11, field ("uniqueId", "1234567890123456789")) },
        { "an id beyond int", replaced (11, field ("uniqueId", "2147483648")) },
        { "negative channels", replaced (13, field ("numInputChannels", "-1")) },
        { "a flag of 2", replaced (12, field ("isInstrument", "2")) },
        { "an empty number", replaced (8, field ("lastFileModTime", "")) },
    };
    for (const auto& b : broken)
    {
        SCOPED_TRACE (b.what);
        EXPECT_FALSE (readProbeDescription (b.text, read));
    }
}

TEST (JobPluginProbe, EditingReportLines)
{
    PluginEditingReport report;
    const char stateBytes[] = { 'V', 'C', '2', '!', 0, 1, 2, (char) 0xff };
    report.state.append (stateBytes, sizeof (stateBytes));

    ParameterInfo plain;
    plain.index = 0;
    plain.id = "param_0";
    plain.name = juce::String::fromUTF8 (u8"Gain, \"dB\" \u00e9\u4e2d");
    plain.label = "";
    plain.displayValue = "-6.0 dB";
    plain.valueText = "-6.0 dB";
    plain.normalizedValue = 0.125f;
    plain.defaultValue = -0.0f;
    ParameterInfo odd;
    odd.index = 7;
    odd.id = "1234";
    odd.name = "param_7";
    odd.nameUnavailable = true;
    odd.label = "a\nb";
    odd.normalizedValue = std::numeric_limits<float>::quiet_NaN();
    odd.defaultValue = 1.0f;
    report.parameters = { plain, odd };

    ChangedParameter changed;
    changed.index = 7;
    changed.id = odd.id;
    changed.name = "cut to forty";
    changed.nameUnavailable = true;
    changed.displayValue = "NaN";
    changed.valueText = "NaN";
    changed.normalizedValue = odd.normalizedValue;
    report.changedParameters = { changed };

    const auto block = probeEditingReportText (report);
    auto bitsOf = [] (float value) { juce::uint32 bits; std::memcpy (&bits, &value, 4); return bits; };

    PluginEditingReport read;
    ASSERT_TRUE (readProbeEditingReport ("plug-in says hello\n" + block + "bye\n", read));
    EXPECT_TRUE (read.reported);
    EXPECT_EQ (read.state, report.state);
    ASSERT_EQ (read.parameters.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& a = report.parameters[i];
        const auto& b = read.parameters[i];
        EXPECT_EQ (a.index, b.index);
        EXPECT_EQ (a.id, b.id);
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.label, b.label);
        EXPECT_EQ (a.displayValue, b.displayValue);
        EXPECT_EQ (a.valueText, b.valueText);
        EXPECT_EQ (a.nameUnavailable, b.nameUnavailable);
        EXPECT_EQ (bitsOf (a.normalizedValue), bitsOf (b.normalizedValue));
        EXPECT_EQ (bitsOf (a.defaultValue), bitsOf (b.defaultValue));
    }
    ASSERT_EQ (read.changedParameters.size(), 1u);
    EXPECT_EQ (read.changedParameters[0].name, changed.name);
    EXPECT_EQ (read.changedParameters[0].index, 7);
    EXPECT_TRUE (read.changedParameters[0].nameUnavailable);
    EXPECT_EQ (bitsOf (read.changedParameters[0].normalizedValue), bitsOf (changed.normalizedValue));

    // An empty report (no state, no parameters) is whole too.
    ASSERT_TRUE (readProbeEditingReport (probeEditingReportText ({}), read));
    EXPECT_TRUE (read.reported);
    EXPECT_EQ (read.state.getSize(), 0u);
    EXPECT_TRUE (read.parameters.empty());

    const auto lines = juce::StringArray::fromLines (block.trimEnd());
    auto without = [&lines] (int index) { auto copy = lines; copy.remove (index); return copy.joinIntoString ("\n"); };
    auto replaced = [&lines] (int index, const juce::String& line) { auto copy = lines; copy.set (index, line); return copy.joinIntoString ("\n"); };
    const auto parameterFields = juce::StringArray::fromTokens (lines[2].fromFirstOccurrenceOf ("=", false, false), ",", {});
    auto withField = [&] (int field, const juce::String& value)
    {
        auto copy = parameterFields;
        copy.set (field, value);
        return replaced (2, "parameter=" + copy.joinIntoString (","));
    };

    struct Broken { const char* what; juce::String text; };
    const Broken broken[] = {
        { "nothing", "" },
        { "no end line", without (lines.size() - 1) },
        { "no state line", without (1) },
        { "a state that is not a memory block's text", replaced (1, "state=@@@") },
        { "an unknown line", replaced (2, "other=1") },
        { "a parameter after the changed ones",
          juce::StringArray { lines[0], lines[1], lines[4], lines[2], lines[5] }.joinIntoString ("\n") },
        { "a field missing", withField (8, {}).upToLastOccurrenceOf (",", false, false) + "\n" + lines[lines.size() - 1] },
        { "not base64", withField (1, "@@@") },
        { "a negative index", withField (5, "-1") },
        { "value bits beyond 32 bits", withField (6, "4294967296") },
        { "a name flag of 2", withField (7, "2") },
    };
    for (const auto& b : broken)
    {
        SCOPED_TRACE (b.what);
        read.reported = true;
        EXPECT_FALSE (readProbeEditingReport (b.text, read));
        EXPECT_FALSE (read.reported);
    }
}

TEST (JobPluginProbe, ASlotLoadedFromTheProbesReportHoldsWhatALiveSlotHoldsAndStartsFreshWhenEdited)
{
    for (const auto& path : { gainBundle(), zamBundle ("ZamVerb") })
    {
        SCOPED_TRACE (path.toStdString());
        const juce::File bundle (path);
        if (! bundle.exists())
            continue;

        const auto probed = probePluginBundleOutcome (bundle);
        ASSERT_TRUE (probed.loaded) << probed.message;
        ASSERT_TRUE (probed.editing.reported);

        // A slot made live here, as every slot was before the report.
        juce::String error;
        HostedPlugin live, reported;
        ASSERT_TRUE (live.loadDescribed (probed.described, error)) << error;
        ASSERT_TRUE (loadCheckedPluginBundle (reported, bundle, path, error, &probed)) << error;
        EXPECT_TRUE (reported.loaded);
        EXPECT_EQ (reported.instance, nullptr);

        // The values a plug-in shows but the host cannot set (those made with DPF show the rate and
        // block size their module last ran at, which earlier tests of this process may have changed)
        // are compared by name only.
        std::vector<bool> settable;
        for (auto* parameter : live.instance->getParameters())
            settable.push_back (parameter->isAutomatable());

        auto expectSameSlots = [&settable] (HostedPlugin& a, HostedPlugin& b)
        {
            juce::MemoryBlock stateA, stateB;
            juce::String captureError;
            ASSERT_TRUE (a.captureState (stateA, captureError)) << captureError;
            ASSERT_TRUE (b.captureState (stateB, captureError)) << captureError;
            EXPECT_EQ (stateA, stateB);

            const auto parametersA = a.getRecordedParameters();
            const auto parametersB = b.getRecordedParameters();
            ASSERT_EQ (parametersA.size(), parametersB.size());
            ASSERT_FALSE (parametersA.empty());
            for (size_t i = 0; i < parametersA.size(); ++i)
            {
                EXPECT_EQ (parametersA[i].id, parametersB[i].id);
                EXPECT_EQ (parametersA[i].name, parametersB[i].name);
                EXPECT_EQ (parametersA[i].defaultValue, parametersB[i].defaultValue);
                if (! settable[i])
                    continue;
                EXPECT_EQ (parametersA[i].displayValue, parametersB[i].displayValue);
                EXPECT_EQ (parametersA[i].normalizedValue, parametersB[i].normalizedValue);
            }
            ASSERT_EQ (a.changedParameters.size(), b.changedParameters.size());
            for (size_t i = 0; i < a.changedParameters.size(); ++i)
            {
                EXPECT_EQ (a.changedParameters[i].name, b.changedParameters[i].name);
                if (settable[(size_t) a.changedParameters[i].index])
                {
                    EXPECT_EQ (a.changedParameters[i].displayValue, b.changedParameters[i].displayValue);
                }
            }
        };
        expectSameSlots (live, reported);
        EXPECT_EQ (reported.instance, nullptr);

        // An edit makes the reported slot's instance, fresh as the live one was made.
        const auto last = (int) live.getParameters().size() - 1;
        ASSERT_TRUE (live.setParameter (juce::String (last), 0.7f, error)) << error;
        ASSERT_TRUE (reported.setParameter (juce::String (last), 0.7f, error)) << error;
        EXPECT_NE (reported.instance, nullptr);
        expectSameSlots (live, reported);

        // Both render the same from their captured states.
        auto renderCaptured = [] (HostedPlugin& slot)
        {
            juce::MemoryBlock state;
            juce::String captureError;
            slot.captureState (state, captureError);
            return slot.renderOffline (makeSineAsset (24000, 48000.0, 440.0, 0.5f), &state, 0.25);
        };
        const auto wetLive = renderCaptured (live);
        const auto wetReported = renderCaptured (reported);
        ASSERT_TRUE (wetLive.error.isEmpty() && wetReported.error.isEmpty()) << wetLive.error << wetReported.error;
        ASSERT_EQ (wetLive.asset.buffer.getNumSamples(), wetReported.asset.buffer.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (wetLive.asset.buffer.getReadPointer (ch), wetReported.asset.buffer.getReadPointer (ch),
                                       sizeof (float) * (size_t) wetLive.asset.buffer.getNumSamples()));
    }

    // Without a probe got ahead (as a project opens) the slot is made live at once.
    juce::String error;
    HostedPlugin opened;
    ASSERT_TRUE (loadCheckedPluginBundle (opened, juce::File (gainBundle()), gainBundle(), error)) << error;
    EXPECT_NE (opened.instance, nullptr);
}
