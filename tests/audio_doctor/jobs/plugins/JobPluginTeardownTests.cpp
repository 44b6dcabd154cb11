// Every hosted instance of a real plug-in is taken down in the order the VST3 hosting rules ask
// (processing off, deactivate, disconnect, terminate, release, the component last): a zam-plugin
// (DPF) says on standard error when its component is deleted while an interface taken from it is
// still held, so a job through the program, with an editing and render instances of three
// zam-plugins, must leave standard error without such a word.
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

#ifdef VELDRANIX_EXECUTABLE
TEST (JobPluginTeardown, ZamPluginsAreReleasedWithoutAWarning)
{
    for (const auto* name : { "ZamComp", "ZamDelay", "ZamEQ2" })
        if (! juce::File (zamBundle (name)).isDirectory())
            GTEST_SKIP() << "zam-plugins are not installed";

    JobFixture fixture ("teardown");
    fixture.jobFile.replaceWithText (R"({"sessionId": "teardown", "views": [],
        "sources": {"dryA": {"generateSignal": {"type": "pink_noise", "seconds": 0.5, "levelDb": -12}}},
        "render": {"tailSeconds": 0.2},
        "pluginA": {"path": )" + q (zamBundle ("ZamComp"))
                                     + R"(, "params": [{"name": "Ratio", "value": 0.5}]},
        "pluginB": {"path": )" + q (zamBundle ("ZamDelay"))
                                     + R"(},
        "pluginC": {"path": )" + q (zamBundle ("ZamEQ2"))
                                     + "}}");

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (
        juce::StringArray { VELDRANIX_EXECUTABLE, "--audio-doctor-job", fixture.jobFile.getFullPathName() },
        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (120000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("\"status\": \"ok\"")) << output;
    EXPECT_FALSE (output.contains ("still active")) << output;
    EXPECT_FALSE (output.contains ("DPF warning")) << output;
}
#endif
