// Bundles that crash or hang while loading: each is test-loaded in a process of its own first,
// so the job ends with "Load pluginA failed: ..." and a response instead of dying with the
// plug-in. The truncated bundle is a copy of the in-tree gain plug-in cut to 30 % of its module.
// A bundle that loads is then loaded here from the description the probe reports.

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/PluginBundleProbe.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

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
    const auto copy = bundle.getChildFile ("Contents")
                          .getChildFile (module.getParentDirectory().getFileName())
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
    const auto expected =
        "Load pluginA failed: The plug-in crashed while loading in a test process (Bus error, signal 7): "
        + bundle.getFullPathName();

    AudioDoctorJobRunner runner;
    juce::var response;
    const auto job = R"({"sessionId": "truncated", "generateSignal": {"type": "impulse", "seconds": 0.1},
                         "pluginA": {"path": "Truncated Gain.vst3"}, "pluginB": {"path": )"
                     + q (gainBundle()) + "}}";
    EXPECT_FALSE (fixture.run (job, runner, response));
    EXPECT_EQ (response["error"].toString(), expected);
    EXPECT_TRUE (fixture.outDir ("truncated").getChildFile ("response.json").existsAsFile());
    // The slot after it still loads and renders.
    EXPECT_TRUE (runner.getPluginRecord (1).rendered);

#ifdef VELDRANIX_EXECUTABLE
    // The program itself survives, prints the response and exits with 1.
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray { VELDRANIX_EXECUTABLE, "--audio-doctor-job", fixture.jobFile.getFullPathName() }));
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
    EXPECT_EQ (error,
               "The plug-in crashed while loading in a test process (Aborted, signal 6): " + gain.getFullPathName());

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
    const auto describesOther =
        script (fixture.folder, "other.sh", "printf '%s' '" + probeDescriptionText (other) + "'");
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
    auto without = [&lines] (int index)
    {
        auto copy = lines;
        copy.remove (index);
        return copy.joinIntoString ("\n");
    };
    auto replaced = [&lines] (int index, const juce::String& line)
    {
        auto copy = lines;
        copy.set (index, line);
        return copy.joinIntoString ("\n");
    };
    auto field = [] (const juce::String& key, const juce::String& value)
    { return key + "=" + juce::Base64::toBase64 (value); };

    struct Broken
    {
        const char* what;
        juce::String text;
    };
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
