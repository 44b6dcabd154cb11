// The plug-in and WET route objects of export manifests, built from a plain description of a
// slot: presence rules, key order, gain texts, the state's text form and parameter fallbacks.
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "tests/audio_doctor/engine/hosting/FakePluginInstance.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
// Joins an object's property names in stored order, so one string comparison checks which keys are
// present and the order they are written in. A value that is not an object gives an empty string,
// which then fails the comparison instead of crashing.
juce::String keysOf (const juce::var& value)
{
    juce::StringArray keys;
    if (auto* object = value.getDynamicObject())
        for (const auto& p : object->getProperties())
            keys.add (p.name.toString());
    return keys.joinIntoString (",");
}

/** The state text as the format describes it, computed bit by bit (independent of the framework). */
juce::String referenceStateText (const juce::MemoryBlock& block)
{
    // A six-bit value is the index into these 64 characters: 0 gives '.', 1 gives 'A', 27 gives
    // 'a', 53 gives '0' and 63 gives '+'.
    static const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto bytes = (int) block.getSize();
    // Rounds up so that leftover bits get a character of their own: 3 bytes are 24 bits and take 4
    // characters, 1 byte takes (8 + 5) / 6 = 2.
    const auto characters = (8 * bytes + 5) / 6;
    // The text opens with the byte count in decimal and a dot. The count is needed to tell real
    // bytes from the padding bits of the last character.
    juce::String text (bytes);
    text << ".";
    for (int k = 0; k < characters; ++k)
    {
        int value = 0;
        for (int bit = 0; bit < 6; ++bit)
        {
            // Bits run least significant first, both within a byte and within a character. The
            // bytes 01 02 03 become "3.AHv.": bit 0 gives 1 ('A'), bit 9 is bit 3 of the second
            // character and gives 8 ('H'), bits 16 and 17 give 48 ('v'), and the rest is 0 ('.').
            const auto position = 6 * k + bit;
            const auto byte = position / 8;
            // Positions past the last byte count as zero bits, and the bound is tested before the
            // byte is read. A single byte ff therefore gives '+' for six set bits and 'C' (3) for
            // the remaining two.
            if (byte < bytes && ((((const juce::uint8*) block.getData())[byte] >> (position % 8)) & 1) != 0)
                value |= 1 << bit;
        }
        text << juce::String::charToString ((juce::juce_wchar) alphabet[value]);
    }
    return text;
}

/** A loaded slot around an in-process instance (empty state) with nine parameters; the
    eighth has no name. */
void loadFakeSlot (HostedPlugin& slot)
{
    auto fake = std::make_unique<hosting_test::FakePluginInstance> (2, 2, 0.0, 0);
    for (int i = 0; i < 9; ++i)
    {
        // Parameter 7 gets an empty name and parameter 3 an empty text, so each fallback has one
        // parameter that needs it. The raw pointer is owned by the unique_ptr made on the next
        // statement.
        auto* parameter = new hosting_test::FakeParameter (i == 7 ? juce::String() : "P" + juce::String (i), 0.5f,
                                                           i == 3 ? juce::String() : "t" + juce::String (i));
        fake->addHostedParameter (std::unique_ptr<juce::HostedAudioProcessorParameter> (parameter));
    }
    // The values are set by index, so all nine parameters must have been added already, and it
    // must happen before the move below, which leaves `fake` empty. This one ends 0.25 away from
    // the 0.5 given to every parameter.
    fake->getParameters()[7]->setValue (0.25f);
    fake->getParameters()[2]->setValue (0.5024f); // within 0.0025: unchanged
    fake->getParameters()[3]->setValue (0.503f);  // changed, no text of its own
    // The slot is filled by hand here and not through loadFromFile, so the description, the
    // instance and the loaded flag all have to be set for it to pass as a loaded plug-in.
    slot.description.name = "Fake";
    slot.description.manufacturerName = "Maker";
    slot.description.pluginFormatName = "Fake";
    slot.instance = std::move (fake);
    slot.loaded = true;
}
} // namespace

TEST (PluginRouteObjects, GainTextsAndFallbackIds)
{
    // The text is limited to 24 dB either way and rounded to one decimal, while NaN and infinity
    // read as 0.0 dB; infinity is not limited to +24. The plus sign follows the value before
    // rounding: 0.04 gives "+0.0 dB", but an exact zero has no sign.
    const struct
    {
        double gain;
        const char* text;
    } cases[] = {
        { 3.0, "+3.0 dB" },
        { -6.5, "-6.5 dB" },
        { 0.0, "0.0 dB" },
        { 30.0, "+24.0 dB" },
        { -100.0, "-24.0 dB" },
        { std::numeric_limits<double>::quiet_NaN(), "0.0 dB" },
        { std::numeric_limits<double>::infinity(), "0.0 dB" },
        { 0.04, "+0.0 dB" },
        { 12.26, "+12.3 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatOutputGain (c.gain), juce::String (c.text)) << c.gain;

    // The index is padded to at least two digits, and longer ones are kept whole.
    EXPECT_EQ (exportParameterFallbackId (7), "param_07");
    EXPECT_EQ (exportParameterFallbackId (123), "param_123");
    // An id that is empty or only the unpadded "param_7" is replaced by the padded fallback; an id
    // such as "cutoff" passes through unchanged.
    EXPECT_EQ (exportParameterId (7, "param_7"), "param_07");
    EXPECT_EQ (exportParameterId (7, ""), "param_07");
    EXPECT_EQ (exportParameterId (7, "cutoff"), "cutoff");
    EXPECT_EQ (routeLabelFor ({}), "none");
    EXPECT_EQ (routeLabelFor ({ "DRY A", "DRY C" }), "DRY A+DRY C");
}

TEST (PluginRouteObjects, StateTextForm)
{
    // The expected lengths are the prefix plus the characters: "3." and 4 for three bytes, "1."
    // and 2 for one byte.
    EXPECT_EQ (pluginStateToText (juce::MemoryBlock ("\x01\x02\x03", 3)).length(), 2 + 4);
    EXPECT_TRUE (pluginStateToText (juce::MemoryBlock ("\x01\x02\x03", 3)).startsWith ("3."));
    EXPECT_EQ (pluginStateToText (juce::MemoryBlock ("\xff", 1)).length(), 2 + 2);

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (44304);
    // Three bytes fill exactly four characters, so sizes 1 to 7 cover each possible remainder, and
    // 250 and 1001 add length prefixes of three and four digits.
    for (int size : { 1, 2, 3, 4, 5, 6, 7, 250, 1001 })
    {
        juce::MemoryBlock block ((size_t) size);
        for (int i = 0; i < size; ++i)
            ((juce::uint8*) block.getData())[i] = (juce::uint8) random.nextInt (256);
        EXPECT_EQ (pluginStateToText (block), referenceStateText (block)) << size;
    }
}

TEST (PluginRouteObjects, PluginObjectPresenceKeysAndParameters)
{
    // With neither a render nor a plug-in the slot has no object at all: the result is void, which
    // the writer turns into a JSON null.
    PluginSlotExport neverRendered;
    EXPECT_TRUE (pluginSlotToExportVar (neverRendered).isVoid());
    EXPECT_EQ (JsonTextWriter::toText (pluginSlotToExportVar (neverRendered)), "null");

    // Rendered, but the slot holds no plug-in now.
    PluginSlotExport emptySlot;
    // The rendered flag alone is enough to get an object. The slot pointer is set but holds no
    // instance, so the capture fails with a reason and there are no parameters to list.
    emptySlot.rendered = true;
    HostedPlugin nothing;
    emptySlot.plugin = &nothing;
    const auto orphan = pluginSlotToExportVar (emptySlot);
    EXPECT_FALSE ((bool) orphan["stateCaptured"]);
    EXPECT_EQ (orphan["stateCaptureError"].toString(), "No plugin loaded.");
    EXPECT_EQ (orphan["parameters"].size(), 0);

    // A plug-in with an empty state and parameters without name or text.
    HostedPlugin slot;
    loadFakeSlot (slot);
    PluginSlotExport fake;
    fake.plugin = &slot;
    fake.rendered = true;
    fake.description = slot.description;
    fake.latencySamples = 64;
    fake.tailSeconds = 2.5;
    fake.routeLabel = "DRY A+DRY C";
    fake.outputGainDb = 30.0;
    const auto object = pluginSlotToExportVar (fake);
    // When the capture fails, stateCaptureError stands where stateSource, stateHash, stateBytes
    // and pluginStateBase64 would be.
    EXPECT_EQ (keysOf (object),
               "name,inputSource,manufacturer,format,identifier,latencySamples,tailSeconds,outputGainDb,"
               "outputGainDisplay,stateCaptured,stateCaptureError,parameters,changedParameters");
    EXPECT_EQ (object["inputSource"].toString(), "DRY A+DRY C");
    // The number keeps the gain as given, 30 dB; only the display text is limited to 24 dB.
    EXPECT_EQ ((double) object["outputGainDb"], 30.0);
    EXPECT_EQ (object["outputGainDisplay"].toString(), "+24.0 dB");
    EXPECT_EQ (object["stateCaptureError"].toString(), "Plugin returned an empty state.");

    const auto parameters = object["parameters"];
    ASSERT_EQ (parameters.size(), 9);
    // The value and its text are each written under two keys, normalizedValue with normalisedValue
    // and displayValue with valueText, so a change to one has to reach the other.
    EXPECT_EQ (keysOf (parameters[0]), "index,id,name,label,normalizedValue,displayValue,nameUnavailable,valueText,"
                                       "normalisedValue,defaultValue");
    EXPECT_EQ (parameters[7]["id"].toString(), "param_07");
    EXPECT_EQ (parameters[7]["name"].toString(), "param_07");
    EXPECT_TRUE ((bool) parameters[7]["nameUnavailable"]);
    // With no text of its own, the value 0.503 is shown as a percentage with one decimal.
    EXPECT_EQ (parameters[3]["displayValue"].toString(), "50.3%");
    EXPECT_EQ (parameters[3]["valueText"].toString(), "50.3%");

    const auto changed = object["changedParameters"];
    // Of the three parameters that were moved, the one at 0.5024 is off by 0.0024 and is left out;
    // 0.503 (off by 0.003) and 0.25 are listed, in index order. The assertion also guards the
    // indexing below.
    ASSERT_EQ (changed.size(), 2);
    EXPECT_EQ ((int) changed[0]["index"], 3);
    EXPECT_EQ ((int) changed[1]["index"], 7);
    EXPECT_EQ (changed[1]["id"].toString(), "param_07");
    // An entry here has the keys of the full list except defaultValue.
    EXPECT_EQ (keysOf (changed[1]),
               "index,id,name,label,normalizedValue,displayValue,nameUnavailable,valueText,normalisedValue");
    EXPECT_EQ ((double) changed[1]["normalisedValue"], 0.25);

    // The ids written find the same parameters again.
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (slot.findParameter (parameters[i]["id"].toString()), slot.instance->getParameters()[i]) << i;
}

TEST (PluginRouteObjects, CapturedStateOfARealPlugin)
{
    HostedPlugin slot;
    juce::String error;
    ASSERT_TRUE (slot.loadFromFile (juce::File (gainBundle()), error)) << error;
    // Moves the one parameter off its default, which the check for a single changed parameter at
    // the end relies on.
    ASSERT_TRUE (slot.setParameter ("Gain", 0.75f, error));

    PluginSlotExport gain;
    gain.plugin = &slot;
    gain.rendered = true;
    gain.description = slot.description;
    gain.outputGainDb = -6.5;
    const auto object = pluginSlotToExportVar (gain);
    // A successful capture writes the four state keys and no stateCaptureError.
    EXPECT_EQ (keysOf (object),
               "name,inputSource,manufacturer,format,identifier,latencySamples,tailSeconds,outputGainDb,"
               "outputGainDisplay,stateCaptured,stateSource,stateHash,stateBytes,pluginStateBase64,"
               "parameters,changedParameters");
    // No routeLabel was set on this export, and an empty one is written as "none".
    EXPECT_EQ (object["inputSource"].toString(), "none");
    EXPECT_EQ (object["outputGainDisplay"].toString(), "-6.5 dB");
    EXPECT_EQ (object["stateSource"].toString(), "uiExportCurrentState");
    juce::MemoryBlock state;
    // Decodes the text back to bytes, because the hash and the byte count describe the state
    // itself and not its longer text form.
    ASSERT_TRUE (state.fromBase64Encoding (object["pluginStateBase64"].toString()));
    EXPECT_EQ (object["stateHash"].toString(), hashMemoryBlock (state));
    EXPECT_EQ ((juce::int64) object["stateBytes"], (juce::int64) state.getSize());
    EXPECT_EQ (slot.savedState, state); // the capture refreshed the slot's saved state
    EXPECT_EQ (object["changedParameters"].size(), 1);
}

TEST (PluginRouteObjects, WetRoutes)
{
    // Never rendered, routed from DRY A and DRY C with only DRY A loaded.
    WetRouteExport route;
    route.slotIndex = 0;
    // The inputs are the routed slots and the names are those of the loaded files, so the two
    // lists may differ in length.
    route.inputs = { "DRY A", "DRY C" };
    route.inputNames = { "kick.wav" };
    route.routeLabel = routeLabelFor (route.inputs);
    route.outputGainDb = 3.0;
    const auto first = wetRouteToVar (route);
    // Comparing the whole text fixes the key order and number format too. Two routed inputs make
    // the mode "mixed_then_rendered" although only one has a file name, and an unrendered route
    // has no apparentAttenuation.
    EXPECT_EQ (
        JsonTextWriter::toText (first),
        R"({"wet": "WET A", "input": "DRY A+DRY C", "rendered": false, "outputGainDb": 3.0, "outputGainDisplay": "+3.0 dB", )"
        R"("inputs": ["DRY A", "DRY C"], "inputNames": ["kick.wav"], "mixMode": "mixed_then_rendered"})");

    // Nothing routed; then a rendered WET with its reference 6 dB louder.
    WetRouteExport lone;
    lone.slotIndex = 2;
    // Slot index 2 becomes "WET C". An empty route still writes both lists, as empty arrays, and
    // takes the single-input mode.
    EXPECT_EQ (
        JsonTextWriter::toText (wetRouteToVar (lone)),
        R"({"wet": "WET C", "input": "none", "rendered": false, "outputGainDb": 0.0, "outputGainDisplay": "0.0 dB", )"
        R"("inputs": [], "inputNames": [], "mixMode": "single_input_rendered"})");

    const auto reference = makeSineAsset (48000, 48000.0, 1000.0, 0.5f);
    const auto wet = makeSineAsset (48000, 48000.0, 1000.0, 0.25f);
    lone.rendered = true;
    lone.wet = &wet;
    lone.reference = &reference;
    const auto rendered = wetRouteToVar (lone);
    EXPECT_TRUE ((bool) rendered["apparentAttenuation"]["valid"]);
    // The delta is WET against reference, so a quieter WET reads negative: 20 * log10(0.25 / 0.5)
    // = -6.02 dB.
    EXPECT_NEAR ((double) rendered["apparentAttenuation"]["meanDeltaDb"], -6.02, 0.05);
}

// One writer gives the plug-in object of the export manifest, the job manifest and the project: each form keeps its
// keys and order, the members they share hold the same values, and a state that cannot be captured is told the same
// way in all three.
TEST (PluginRouteObjects, EachFormOfThePluginObjectKeepsItsKeysAndOrder)
{
    struct Form
    {
        PluginObjectForm form;
        const char* withState;
        const char* withoutState;
    };
    // The job form has two sets of state keys. Its stateHash and stateBytes stay when the capture
    // fails, and only currentStateHash, currentStateBytes and pluginStateBase64 give way to the
    // error.
    const Form forms[] = {
        { PluginObjectForm::workspaceExport,
          "name,inputSource,manufacturer,format,identifier,latencySamples,tailSeconds,outputGainDb,outputGainDisplay,"
          "stateCaptured,stateSource,stateHash,stateBytes,pluginStateBase64,parameters,changedParameters",
          "name,inputSource,manufacturer,format,identifier,latencySamples,tailSeconds,outputGainDb,outputGainDisplay,"
          "stateCaptured,stateCaptureError,parameters,changedParameters" },
        { PluginObjectForm::job,
          "name,manufacturer,format,identifier,latencySamples,tailSeconds,stateLoaded,stateSource,statePath,stateHash,"
          "stateBytes,stateLabel,stateCaptured,currentStateHash,currentStateBytes,pluginStateBase64,parameters,"
          "changedParameters,renderChannelMode",
          "name,manufacturer,format,identifier,latencySamples,tailSeconds,stateLoaded,stateSource,statePath,stateHash,"
          "stateBytes,stateLabel,stateCaptured,stateCaptureError,parameters,changedParameters,renderChannelMode" },
        { PluginObjectForm::project,
          "slot,name,manufacturer,format,identifier,fileOrIdentifier,outputGainDb,outputGainDisplay,rendered,"
          "latencySamples,tailSeconds,stateCaptured,stateHash,stateBytes,pluginStateBase64,parameters,"
          "changedParameters",
          "slot,name,manufacturer,format,identifier,fileOrIdentifier,outputGainDb,outputGainDisplay,rendered,"
          "latencySamples,tailSeconds,stateCaptured,stateCaptureError,parameters,changedParameters" },
    };

    HostedPlugin gain;
    juce::String error;
    ASSERT_TRUE (gain.loadFromFile (juce::File (gainBundle()), error)) << error;
    ASSERT_TRUE (gain.setParameter ("Gain", 0.75f, error));
    HostedPlugin emptyState;
    loadFakeSlot (emptyState);

    // The same full set of values goes to each form, which writes only what it has keys for:
    // slotLetter appears in the project form, inputSource in the workspace export and
    // renderChannelMode in the job form. The values point to the plug-in, which must outlive them.
    const auto valuesFor = [] (HostedPlugin& plugin)
    {
        PluginObjectValues values;
        values.plugin = &plugin;
        values.description = plugin.description;
        values.slotLetter = "B";
        values.inputSource = "DRY A";
        values.rendered = true;
        values.latencySamples = 32;
        values.tailSeconds = 1.5;
        values.outputGainDb = -3.0;
        values.stateSource = "job";
        values.renderChannelMode = "stereo";
        return values;
    };

    // Filled in the order of `forms`, so 0 is the workspace export, 1 the job and 2 the project.
    // The indexes below depend on that order.
    std::vector<juce::var> captured;
    for (const auto& f : forms)
    {
        const auto withState = pluginObjectToVar (f.form, valuesFor (gain));
        EXPECT_EQ (keysOf (withState), f.withState);
        captured.push_back (withState);

        const auto withoutState = pluginObjectToVar (f.form, valuesFor (emptyState));
        EXPECT_EQ (keysOf (withoutState), f.withoutState);
        EXPECT_EQ (withoutState["stateCaptureError"].toString(), "Plugin returned an empty state.");
    }

    // What the forms share is the same.
    for (const auto* key : { "name", "manufacturer", "format", "identifier", "latencySamples", "tailSeconds",
                             "pluginStateBase64", "parameters", "changedParameters" })
    {
        // Comparing the written JSON checks nested lists by their content and key order.
        EXPECT_EQ (JsonTextWriter::toText (captured[0][key]), JsonTextWriter::toText (captured[1][key])) << key;
        // The two parameter lists are compared between the workspace export and the job only; the
        // project's are not held to the same text.
        if (juce::String (key) != "parameters" && juce::String (key) != "changedParameters")
        {
            EXPECT_EQ (JsonTextWriter::toText (captured[0][key]), JsonTextWriter::toText (captured[2][key])) << key;
        }
    }
    // The captured state's hash is the job form's currentStateHash, not its stateHash, while the
    // project form uses the plain key.
    EXPECT_EQ (captured[0]["stateHash"], captured[1]["currentStateHash"]);
    EXPECT_EQ (captured[0]["stateHash"], captured[2]["stateHash"]);
    EXPECT_EQ (captured[1]["stateSource"].toString(), "job");
    EXPECT_EQ (captured[2]["slot"].toString(), "B");
}
