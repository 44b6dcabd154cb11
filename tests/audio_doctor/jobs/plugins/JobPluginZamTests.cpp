// Jobs rendering through real plug-ins (zam-plugins VST3 bundles): a delay whose group
// delay must equal its set time, a reverb that leaves a tail and a compressor that lowers a
// loud source, all three slots of one headless job.
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
/** Median delay (ms) of the group-delay points between lowHz and highHz. */
double medianDelayMs (const std::vector<CurvePoint>& curve, float lowHz, float highHz)
{
    std::vector<float> values;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
            values.push_back (p.y);
    if (values.empty())
        return -1000.0;
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}
} // namespace

TEST (JobPluginZam, DelayReverbAndCompressorInOneJob)
{
    for (const auto* name : { "ZamDelay", "ZamVerb", "ZamComp" })
        if (! juce::File (zamBundle (name)).isDirectory())
            GTEST_SKIP() << "zam-plugins are not installed";

    constexpr double delayMs = 20.0;
    JobFixture fixture ("zam");
    AudioDoctorJobRunner runner;
    juce::var response;
    const auto ok =
        fixture.run (R"({"sessionId": "zam", "export": {"width": 640, "height": 420}, "views": ["group_delay"],
        "thesisFigures": [{"template": "group_delay_combo", "sources": ["dryA", "wetA", "wetB"]}],
        "sources": {"dryA": {"generateSignal": {"type": "white_noise", "seconds": 1.5, "levelDb": -6, "seed": 7}}},
        "render": {"tailSeconds": 1},
        "pluginA": {"path": )"
                         + q (zamBundle ("ZamDelay")) + R"(, "params": [
            {"name": "Time", "value": )"
                         + juce::String ((delayMs - 1.0) / 7999.0, 12) + R"(},
            {"name": "Dry/Wet", "value": 1}, {"name": "Feedback", "value": 0}]},
        "pluginB": {"path": )"
                         + q (zamBundle ("ZamVerb")) + R"(},
        "pluginC": {"path": )"
                         + q (zamBundle ("ZamComp")) + R"(, "params": [
            {"name": "Threshold", "value": 0.5}, {"name": "Ratio", "value": 1}]}})",
                     runner, response);
    ASSERT_TRUE (ok) << juce::JSON::toString (response);

    for (int slot = 0; slot < 3; ++slot)
    {
        ASSERT_TRUE (runner.getPluginRecord (slot).rendered) << slot;
        ASSERT_NE (runner.getAsset (AudioDoctorJobRunner::wetAIndex + slot), nullptr) << slot;
    }

    // The delay: the measured group delay is the set time.
    const auto& delayed = *runner.getAsset (AudioDoctorJobRunner::wetAIndex);
    ASSERT_FALSE (delayed.groupDelay.empty());
    EXPECT_NEAR (medianDelayMs (delayed.groupDelay, 200.0f, 10000.0f), delayMs, 0.5);

    // The reverb: energy after the dry audio and a valid reverb measurement.
    const auto& verb = *runner.getAsset (AudioDoctorJobRunner::wetBIndex);
    const auto dryLength = runner.getAsset (AudioDoctorJobRunner::dryAIndex)->buffer.getNumSamples();
    EXPECT_GT (verb.buffer.getNumSamples(), dryLength);
    EXPECT_GT (verb.buffer.getRMSLevel (0, dryLength, 4800), 1.0e-4f);

    // The compressor: the route reports an apparent attenuation.
    juce::DynamicObject routing;
    jobWetRouteToVar (runner, routing, "wetC", runner.getAsset (AudioDoctorJobRunner::wetCIndex),
                      runner.getPluginRecord (2));
    const auto attenuation = routing.getProperty ("wetC")["apparentAttenuation"];
    EXPECT_TRUE ((bool) attenuation["valid"]);
    EXPECT_LT ((double) attenuation["meanDeltaDb"], -3.0);

    // The manifest objects name each plug-in, with its captured state and changed parameters.
    const auto delayObject = jobPluginToVar (runner.getPlugin (0), runner.getPluginRecord (0));
    EXPECT_EQ (delayObject["name"].toString(), "ZamDelay");
    EXPECT_EQ (delayObject["renderChannelMode"].toString(), "dual_mono"); // a mono plug-in, one instance per channel
    EXPECT_EQ (jobPluginToVar (runner.getPlugin (1), runner.getPluginRecord (1))["renderChannelMode"].toString(),
               "stereo");
    EXPECT_EQ (runner.getPluginRecord (2).channelMode, "dual_mono"); // ZamComp: mono as well
    // Both channels of the mono delay's WET carry the delayed source.
    EXPECT_GT (delayed.buffer.getRMSLevel (1, 0, dryLength), 0.5f * delayed.buffer.getRMSLevel (0, 0, dryLength));
    EXPECT_TRUE ((bool) delayObject["stateCaptured"]);
    EXPECT_GE (delayObject["changedParameters"].size(), 2);
    EXPECT_EQ (jobPluginToVar (runner.getPlugin (1), runner.getPluginRecord (1))["name"].toString(), "ZamVerb");

    // The appendix names the chain of all three slots, and the summary has a section per WET.
    const auto out = fixture.outDir ("zam");
    const auto appendix = juce::StringArray::fromLines (out.getChildFile ("appendix_table.csv").loadFileAsString());
    ASSERT_GE (appendix.size(), 2);
    EXPECT_TRUE (appendix[1].contains (R"x(,"A: ZamDelay (VST3) | B: ZamVerb (VST3) | C: ZamComp (VST3)",)x"))
        << appendix[1];
    const auto summary = out.getChildFile ("job_summary.md").loadFileAsString();
    for (const auto* heading : { "## WET A\r\n", "## WET B\r\n", "## WET C\r\n" })
        EXPECT_TRUE (summary.contains (heading)) << heading;
    EXPECT_EQ (jobPluginToVar (runner.getPlugin (2), runner.getPluginRecord (2))["name"].toString(), "ZamComp");
}

// DPF plug-ins show their processing set-up as parameters ("Sample Rate", "Buffer Size"). A job's manifest lists the
// set-up its render used, in every slot and at every rate: ZamVerb in three slots of a 48 kHz job and in one slot of a
// 44.1 kHz job (the first slot of a job once listed 44100 and 1024, the set-up the framework gives every new instance,
// at 48 kHz). The WET is the one a render of the same DRY through a fresh instance gives, sample for sample.
TEST (JobPluginZam, AReverbReportsTheSetUpItRendersAt)
{
    if (! juce::File (zamBundle ("ZamVerb")).isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    for (const auto rate : { 48000, 44100 })
    {
        SCOPED_TRACE (rate);
        const auto session = "setup_" + juce::String (rate);
        const auto slots = rate == 48000 ? 3 : 1;
        juce::String slotsText;
        for (int slot = 0; slot < slots; ++slot)
            slotsText << R"(, "plugin)" << juce::String::charToString ((juce::juce_wchar) ('A' + slot))
                      << R"(": {"path": )" << q (zamBundle ("ZamVerb"))
                      << R"(, "params": [{"name": "Room", "value": 0.5}]})";
        JobFixture fixture (session);
        AudioDoctorJobRunner runner;
        juce::var response;
        ASSERT_TRUE (fixture.run (R"({"sessionId": )" + q (session) + R"(, "export": {"width": 640, "height": 420},
            "views": ["spectrum"], "render": {"tailSeconds": 0.5},
            "sources": {"dryA": {"generateSignal": {"type": "white_noise", "seconds": 0.5, "levelDb": -12, "seed": 3,
                                                    "sampleRate": )"
                                      + juce::String (rate) + "}}}" + slotsText + "}",
                                  runner, response))
            << juce::JSON::toString (response);

        for (int slot = 0; slot < slots; ++slot)
        {
            SCOPED_TRACE (slot);
            ASSERT_TRUE (runner.getPluginRecord (slot).rendered);
            const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetAIndex + slot);
            ASSERT_NE (wet, nullptr);
            ASSERT_EQ (wet->sampleRate, (double) rate);

            const auto object = jobPluginToVar (runner.getPlugin (slot), runner.getPluginRecord (slot));
            int setUpEntries = 0;
            for (const auto* list : { "changedParameters", "parameters" })
                for (const auto& parameter : *object[list].getArray())
                {
                    const auto name = parameter["name"].toString();
                    const auto shown = parameter["displayValue"].toString().getDoubleValue();
                    if (name == "Sample Rate")
                        EXPECT_EQ (shown, (double) rate) << list;
                    else if (name == "Buffer Size")
                        EXPECT_EQ (shown, (double) offlineRenderBlockSize) << list;
                    else
                        continue;
                    ++setUpEntries;
                }
            EXPECT_EQ (setUpEntries, 4); // both in both lists: they differ from their defaults (0)

            // The job's WET is a fresh instance's render of the same DRY and state.
            juce::MemoryBlock state;
            juce::String error;
            ASSERT_TRUE (runner.getPlugin (slot).captureState (state, error)) << error;
            const auto* dry = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
            ASSERT_NE (dry, nullptr);
            const auto direct = runner.getPlugin (slot).renderOffline (*dry, &state, 0.5);
            ASSERT_TRUE (direct.error.isEmpty()) << direct.error;
            EXPECT_EQ (maxDifference (direct.asset.buffer, wet->buffer), 0.0f);
        }
    }
}
