// Mutated plug-in slot objects through the pure steps of the plug-in step: every one ends
// with a result (no crash, no runaway allocation), and a refused state leaves no bytes.
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobPluginReader.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
// Builds a random JSON-like value by calling itself for list elements and object properties. The
// depth argument grows by one per level and is what ends the recursion.
juce::var randomValue (juce::Random& random, int depth = 0)
{
    static const char* const texts[] = {
        "",           "3.AEMA", "4000000000.A", "-1.AA",    ".",          "1.",
        "12",         "auto",   "Gain",         "param_00", "param_0",    "0",
        "9999999999", "dryA",   "DRY B",        "wetC",     "../x.state", "\xe6\xb7\xb7\xe5\x90\x88",
        "1e999",      "nan",    " 2.5 "
    };
    // Cases 5 and 6 are the containers. From depth 3 on only 0 to 4 can be drawn, so a value
    // started at depth 1 holds containers at depths 1 and 2 and plain values at depth 3.
    switch (random.nextInt (depth > 2 ? 5 : 7))
    {
        case 0:
            return {};
        case 1:
            return random.nextBool();
        case 2:
            // From -1 up to just under 3, so values fall below, inside and above the 0 to 1 range
            // of a normalised parameter.
            return random.nextDouble() * 4.0 - 1.0;
        case 3:
            // Finite as a double, but mostly far beyond what a float or an integer can hold.
            return (random.nextBool() ? 1.0e300 : -1.0e300) * random.nextDouble();
        case 4:
            // One text holds bytes outside ASCII, so the array must be read as UTF-8.
            return juce::String (juce::CharPointer_UTF8 (texts[random.nextInt ((int) std::size (texts))]));
        case 5:
        {
            juce::Array<juce::var> list;
            for (int i = random.nextInt (4); --i >= 0;)
                list.add (randomValue (random, depth + 1));
            return list;
        }
        default:
        {
            static const char* const keys[] = { "id",        "name",        "index",      "value",
                                                "statePath", "presetPath",  "preset",     "pluginStateBase64",
                                                "stateName", "inputs",      "input",      "mode",
                                                "slot",      "tailSeconds", "routingMode" };
            auto* object = new juce::DynamicObject();
            // Up to four draws; a key drawn twice keeps the later value, and an empty object is
            // possible.
            for (int i = random.nextInt (5); --i >= 0;)
                object->setProperty (keys[random.nextInt ((int) std::size (keys))], randomValue (random, depth + 1));
            return juce::var (object);
        }
    }
}
} // namespace

TEST (JobPluginFuzz, MutatedSlotsRoutingAndParameters)
{
    // Loaded once for all rounds, so parameter changes carry over from one round to the next.
    HostedPlugin gain;
    juce::String error;
    ASSERT_TRUE (gain.loadFromFile (juce::File (gainBundle()), error)) << error;

    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("job_plugins").getChildFile ("fuzz");
    const JobPathResolver resolve = [&folder] (const juce::String& text)
    {
        if (text.trim().isEmpty())
            return juce::File();
        return juce::File::isAbsolutePath (text) ? juce::File (text) : folder.getChildFile (text);
    };

    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    juce::Random random (9103);
    for (int round = 0; round < 1500; ++round)
    {
        const auto slot = randomValue (random, 1);
        const auto job = randomValue (random, 1);

        // Fresh in each round: the checks on a refused state must not see bytes from an earlier
        // one.
        PluginStateSource state;
        juce::String cause;
        if (readPluginStateSource (readJobPluginState (slot), resolve, state, cause))
        {
            EXPECT_TRUE (cause.isEmpty());
            EXPECT_EQ (state.bytes, (std::int64_t) state.data.getSize());
            EXPECT_LE (state.data.getSize(), (size_t) 64);
        }
        else
        {
            EXPECT_TRUE (cause.isNotEmpty());
            EXPECT_FALSE (state.loaded);
            EXPECT_EQ (state.data.getSize(), (size_t) 0);
        }

        juce::String message;
        // A slot that is no list is wrapped as the single entry of one, so objects and plain
        // values also get tried as parameter entries.
        const auto params = slot.isArray() ? slot : juce::var (juce::Array<juce::var> { slot });
        if (applyJobPluginParameters (gain, readJobPluginParameters (params), message))
        {
            EXPECT_TRUE (message.isEmpty());
        }
        // Checked after a refusal too; NaN would fail both comparisons.
        for (const auto* parameter : gain.instance->getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);

        double tail = 0.0;
        if (readRenderTailSeconds (job, tail, message))
        {
            EXPECT_TRUE (tail >= 0.0 && tail <= 60.0);
        }

        const auto inputs = routedInputsForPlugin (job, "wetA");
        EXPECT_GE (inputs.size(), 1);
        for (const auto& key : inputs)
            EXPECT_TRUE (key == "dryA" || key == "dryB" || key == "dryC") << key;
        // Only has to return; the results carry no expectation.
        juce::ignoreUnused (jobRendersPluginSlot (job, "pluginB"), jobPluginPathText (slot));
    }
}
