/*
 * Checks the text that JsonTextWriter produces for numbers, layout, escapes and values that JSON
 * can't express. Documents are built with object(), turned into text with toText and compared with
 * a literal. Two of the tests also pass the text through pythonRoundTrip, whose reprint has to
 * equal what went in, so they need a python3 that can be started.
 */
#include <gtest/gtest.h>

#include "audio_doctor/export/JsonTextWriter.h"

#include <cstdio>

using veldranix::audio_doctor::JsonTextWriter;

namespace
{
// The returned var counts references and so becomes the owner of the raw pointer. DynamicObject
// keeps properties in the order they were first set, which the layout test relies on.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& m : members)
        o->setProperty (m.first, m.second);
    return juce::var (o);
}

/** Parses the text with Python's json module and prints it back canonically. */
juce::String pythonRoundTrip (const juce::String& text)
{
    const auto file = juce::File::createTempFile (".json");
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::ChildProcess python;
    // json.dumps puts a space after each comma and colon, as the writer does, so the two texts can
    // be compared directly. ensure_ascii=False keeps characters such as é from turning into
    // escapes.
    const juce::StringArray args { "python3", "-c",
                                   "import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8')), "
                                   "sort_keys=False, ensure_ascii=False))",
                                   file.getFullPathName() };
    if (! python.start (args))
        return "<python did not start>";
    // Reads to the end before waiting: a child that fills the output pipe would otherwise block
    // while this process waits for its exit.
    auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (10000);
    file.deleteFile();
    return output.trimEnd();
}
} // namespace

TEST (JsonTextWriter, RealsInTheShortestFormWithAtMostFifteenDecimals)
{
    const std::pair<double, const char*> cases[] = {
        { 364.0, "364.0" },
        { 48000.0, "48000.0" },
        { 0.5, "0.5" },
        { -6.0, "-6.0" },
        { 0.0, "0.0" },
        { 1e7, "1.0e7" },
        { 12345678901.0, "1.2345678901e10" },
        { 1234567.8901234567, "1.234567890123457e6" },
        { 123456.78901234567, "123456.7890123457" },
        { 1.2345678901234567, "1.234567890123457" },
        // Below 1 the framework would write 16 to 20 decimals: capped at 15.
        { 0.12345678901234567, "0.123456789012346" },
        { 0.0012345678901234567, "0.001234567890123" },
        { 0.0000012345678901234567, "1.234567890123457e-6" },
        // A value held in single precision shows its error once widened.
        { (double) 0.22f, "0.219999998807907" },
        { (double) 440.1f, "440.1000061035156" },
        { -3.7e-27, "-3.7e-27" },
    };

    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE (expected);
        EXPECT_EQ (JsonTextWriter::formatReal (value), expected);

        // Every form reads back as the value to the precision it was written with.
        const auto text = JsonTextWriter::formatReal (value);
        // The absolute term covers the limit of 15 decimals: 0.0012345678901234567 is written as
        // 0.001234567890123, about 4.6e-16 off, where the relative term alone would allow only
        // 1.2e-17.
        EXPECT_NEAR (std::strtod (text.toRawUTF8(), nullptr), value, std::abs (value) * 1e-14 + 1e-15);
    }

    for (double nonFinite : { std::nan (""), HUGE_VAL, -HUGE_VAL })
        EXPECT_EQ (JsonTextWriter::toText (nonFinite), "null");
}

TEST (JsonTextWriter, SingleLineLayoutInInsertionOrder)
{
    juce::Array<juce::var> list { 1, 2.5, "x" };
    const auto doc = object ({ { "status", "ok" },
                               { "schemaVersion", 1 },
                               { "big", (juce::int64) 9007199254740993LL },
                               { "flag", true },
                               { "none", juce::var() },
                               { "empty", object ({}) },
                               { "emptyList", juce::Array<juce::var>() },
                               { "list", list },
                               { "nested", object ({ { "a", -1 }, { "b", object ({ { "c", false } }) } }) } });

    // The big value is 2^53 + 1, which a double can't hold: a detour through double would print
    // 9007199254740992.
    EXPECT_EQ (JsonTextWriter::toText (doc),
               "{\"status\": \"ok\", \"schemaVersion\": 1, \"big\": 9007199254740993, \"flag\": true, \"none\": null, "
               "\"empty\": {}, \"emptyList\": [], \"list\": [1, 2.5, \"x\"], "
               "\"nested\": {\"a\": -1, \"b\": {\"c\": false}}}");
}

TEST (JsonTextWriter, TextIsUtf8WithOnlyTheRequiredEscapes)
{
    // The bell (7) has no short escape in JSON, and 0x1f is the last control character below the
    // space, so both need the four-digit form. The slash, the Chinese text and the emoji pass
    // through unchanged.
    const auto text = juce::String::fromUTF8 ("瞬态包络对比 / Transient \"Envelope\" C:\\path\n\t\r\b\f")
                      + juce::String::charToString (7) + juce::String::charToString (0x1f)
                      + juce::String::fromUTF8 ("é😀");

    const auto written = JsonTextWriter::toText (text);
    EXPECT_EQ (written, juce::String::fromUTF8 (
                            "\"瞬态包络对比 / Transient \\\"Envelope\\\" C:\\\\path\\n\\t\\r\\b\\f\\u0007\\u001fé😀\""));
    EXPECT_FALSE (written.contains ("\\a")); // not a JSON escape

    // An independent parser reads it back as the same text.
    const auto document = JsonTextWriter::toText (object ({ { "t", text } }));
    EXPECT_EQ (pythonRoundTrip (document), document);
}

TEST (JsonTextWriter, ValuesWithoutJsonFormStillGiveValidJson)
{
    juce::var undefinedValue = juce::var::undefined();
    juce::MemoryBlock bytes ("abc", 3);
    const auto doc = object ({ { "u", undefinedValue }, { "bin", juce::var (bytes) }, { "nan", std::nan ("") } });
    const auto text = JsonTextWriter::toText (doc);
    EXPECT_EQ (text, "{\"u\": null, \"bin\": null, \"nan\": null}");
    EXPECT_EQ (pythonRoundTrip (text), "{\"u\": null, \"bin\": null, \"nan\": null}");

    // Absurd nesting is cut off instead of overflowing the stack.
    juce::var deep = 1;
    for (int i = 0; i < 5000; ++i)
        deep = juce::Array<juce::var> { deep };
    const auto deepText = JsonTextWriter::toText (deep);
    // The only value inside the arrays is the number 1, so a null can come only from the cut.
    EXPECT_TRUE (deepText.contains ("null"));
    // Text with unbalanced brackets would not parse to an array, so the cut must still close the
    // levels it opened.
    EXPECT_TRUE (juce::JSON::parse (deepText).isArray());
}
