// A plug-in program chosen through its program parameter is what renders and what the report lists:
// ZamComp (zam-plugins) loads a program's values into its controller, and a job that sets the
// program must render with those values, as a job that sets the same values one by one does, with a
// captured state that holds them.
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
juce::String compressorJob (const juce::String& session, const juce::String& params)
{
    return R"({"sessionId": ")" + session + R"(", "export": {"width": 640, "height": 420}, "views": [],
        "sources": {"dryA": {"generateSignal": {"type": "sine", "frequencyHz": 1000, "levelDb": -6, "seconds": 1}}},
        "pluginA": {"path": )"
           + q (zamBundle ("ZamComp")) + R"(, "params": )" + params + "}}";
}

float peakDb (const Asset& asset)
{
    return juce::Decibels::gainToDecibels (asset.buffer.getMagnitude (0, asset.buffer.getNumSamples()), -200.0f);
}

} // namespace

TEST (JobPluginProgram, AProgramChosenThroughItsParameterIsWhatRendersAndWhatTheReportLists)
{
    if (! juce::File (zamBundle ("ZamComp")).isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    // The untouched compressor, and its parameter 2 ("Current Program", its program-change parameter) at 0.8.
    JobFixture fixture ("program");
    AudioDoctorJobRunner untouched, programmed, byName;
    juce::var response;
    ASSERT_TRUE (fixture.run (compressorJob ("untouched", "[]"), untouched, response))
        << juce::JSON::toString (response);
    ASSERT_TRUE (fixture.run (compressorJob ("program", R"([{"index": 2, "value": 0.8}])"), programmed, response))
        << juce::JSON::toString (response);

    const auto programObject = jobPluginToVar (programmed.getPlugin (0), programmed.getPluginRecord (0));
    const auto untouchedObject = jobPluginToVar (untouched.getPlugin (0), untouched.getPluginRecord (0));
    const auto* changed = programObject["changedParameters"].getArray();
    ASSERT_NE (changed, nullptr);
    ASSERT_GE (changed->size(), 3) << juce::JSON::toString (programObject["changedParameters"]);

    // The same values set one by one, by name (the program parameter itself left out).
    juce::Array<juce::var> values;
    const auto programName = programmed.getPlugin (0).getParameters()[2].name;
    for (const auto& entry : *changed)
        if (entry["name"].toString() != programName)
            values.add (json (R"({"name": )" + q (entry["name"].toString()) + R"(, "value": )"
                              + juce::String ((double) entry["normalizedValue"], 9) + "}"));
    ASSERT_TRUE (
        fixture.run (compressorJob ("by_name", juce::JSON::toString (juce::var (values), true)), byName, response))
        << juce::JSON::toString (response);

    const auto& dry = *programmed.getAsset (AudioDoctorJobRunner::dryAIndex);
    const auto& programWet = *programmed.getAsset (AudioDoctorJobRunner::wetAIndex);
    const auto& byNameWet = *byName.getAsset (AudioDoctorJobRunner::wetAIndex);

    // The values set by name move the WET (the independent truth of what the program's values do), and
    // the program renders the same WET.
    EXPECT_GT (std::abs (peakDb (byNameWet) - peakDb (dry)), 3.0f) << peakDb (byNameWet) << " against " << peakDb (dry);
    EXPECT_LT (maxDifference (programWet.buffer, byNameWet.buffer), 1.0e-5f)
        << "program WET peak " << peakDb (programWet) << " dB, by name " << peakDb (byNameWet) << " dB";

    // The state the report gives is not the untouched plug-in's, and a plug-in given it holds every value the
    // report lists (but the program's own: the state keeps a program's values, not which program they came from).
    EXPECT_NE (programObject["currentStateHash"].toString(), untouchedObject["currentStateHash"].toString());
    juce::MemoryBlock state;
    ASSERT_TRUE (pluginStateFromText (programObject["pluginStateBase64"].toString(), state));
    HostedPlugin restored;
    juce::String message;
    ASSERT_TRUE (restored.loadFromFile (zamBundle ("ZamComp"), message)) << message;
    ASSERT_TRUE (applyPluginStateBytes (restored, state, message)) << message;
    const auto restoredParameters = restored.getParameters();
    for (const auto& entry : *changed)
    {
        const auto index = (int) entry["index"];
        if (index == 2)
            continue;
        ASSERT_LT (index, (int) restoredParameters.size());
        EXPECT_NEAR (restoredParameters[(size_t) index].normalizedValue, (double) entry["normalizedValue"], 1.0e-4)
            << entry["name"].toString();
    }

    // A program and then one of its values changed: the change holds over the program.
    AudioDoctorJobRunner programThenMakeup, byNameThenMakeup;
    ASSERT_TRUE (fixture.run (
        compressorJob ("program_makeup", R"([{"index": 2, "value": 0.8}, {"name": "Makeup", "value": 0}])"),
        programThenMakeup, response))
        << juce::JSON::toString (response);
    values.add (json (R"({"name": "Makeup", "value": 0})"));
    ASSERT_TRUE (fixture.run (compressorJob ("by_name_makeup", juce::JSON::toString (juce::var (values), true)),
                              byNameThenMakeup, response))
        << juce::JSON::toString (response);
    const auto& lowered = *programThenMakeup.getAsset (AudioDoctorJobRunner::wetAIndex);
    EXPECT_LT (maxDifference (lowered.buffer, byNameThenMakeup.getAsset (AudioDoctorJobRunner::wetAIndex)->buffer),
               1.0e-5f)
        << "program then makeup 0: WET peak " << peakDb (lowered) << " dB";
    EXPECT_GT (maxDifference (lowered.buffer, programWet.buffer), 0.1f) << "the makeup change was lost";
}
