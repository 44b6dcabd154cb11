#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include <juce_core/juce_core.h>

#include <filesystem>

namespace veldranix::audio_doctor::job_plugin_test
{

inline juce::String gainBundle() { return VELDRANIX_TEST_GAIN_VST3; }
inline juce::String latencyBundle() { return VELDRANIX_TEST_LATENCY_VST3; }
inline juce::String echoBundle() { return VELDRANIX_TEST_ECHO_VST3; }
inline juce::String zamBundle (const juce::String& name) { return "/usr/lib/vst3/" + name + ".vst3"; }

/** A parsed JSON literal (tests write jobs as JSON text). */
inline juce::var json (const juce::String& text)
{
    juce::var value;
    const auto result = juce::JSON::parse (text, value);
    jassert (result.wasOk());
    juce::ignoreUnused (result);
    return value;
}

/** A stereo asset of a sine, analysed. */
inline Asset makeSineAsset (int length, double rate, double hz, float amplitude, int channels = 2)
{
    Asset a;
    a.name = "sine";
    a.sampleRate = rate;
    a.buffer.setSize (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            a.buffer.setSample (ch, i,
                                amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    a.analyse();
    return a;
}

/** The largest difference between two buffers' samples (a huge number when their shapes differ). */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 1.0e9f;
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

/** A job folder under the test output with one job file; run() runs it in this process. */
struct JobFixture
{
    juce::File folder;
    juce::File jobFile;

    explicit JobFixture (const juce::String& name)
        : folder (juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("job_plugins").getChildFile (name))
    {
        folder.deleteRecursively();
        // Also safe when another test process creates the same parent folder at the same moment.
        std::error_code ignored;
        std::filesystem::create_directories (folder.getFullPathName().toStdString(), ignored);
        jobFile = folder.getChildFile ("job.json");
    }

    /** Writes the job (JSON text) and runs it; returns the run's result. */
    bool run (const juce::String& jobText, AudioDoctorJobRunner& runner, juce::var& response)
    {
        jobFile.replaceWithText (jobText);
        juce::String text;
        const auto ok = runner.run (jobFile, text);
        response = juce::JSON::parse (text);
        return ok;
    }

    juce::File outDir (const juce::String& session) const
    {
        return folder.getChildFile ("AudioDoctor_Job_Exports").getChildFile (session);
    }
};

/** JSON text of a string value (for building job texts). */
inline juce::String q (const juce::String& text) { return juce::JSON::toString (juce::var (text)); }

} // namespace veldranix::audio_doctor::job_plugin_test
