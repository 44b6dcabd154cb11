// Bundles that crash or hang while loading: each is test-loaded in a process of its own first,
// so the job ends with "Load pluginA failed: ..." and a response instead of dying with the
// plug-in. The truncated bundle is a copy of the in-tree gain plug-in cut to 30 % of its module.

#include "audio_doctor/engine/PluginBundleProbe.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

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
