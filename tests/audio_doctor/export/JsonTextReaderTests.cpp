// The JSON reader for outside text: the framework's own reader is the reference for every text
// it handles safely; hostile texts (deep nesting, long numbers, text ending mid-value) must fail
// or read cleanly instead of crashing.

#include "audio_doctor/export/JsonTextReader.h"
#include "audio_doctor/export/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace veldranix::audio_doctor;

namespace
{
/** The same value, type for type (int, int64, double, text, bool, void, arrays, objects with
        their member order). */
void expectSameValue (const juce::var& a, const juce::var& b, const std::string& where)
{
    ASSERT_EQ (a.isInt(), b.isInt()) << where;
    ASSERT_EQ (a.isInt64(), b.isInt64()) << where;
    ASSERT_EQ (a.isDouble(), b.isDouble()) << where;
    ASSERT_EQ (a.isString(), b.isString()) << where;
    ASSERT_EQ (a.isBool(), b.isBool()) << where;
    ASSERT_EQ (a.isVoid(), b.isVoid()) << where;
    ASSERT_EQ (a.isArray(), b.isArray()) << where;
    ASSERT_EQ (a.getDynamicObject() != nullptr, b.getDynamicObject() != nullptr) << where;

    if (a.isDouble())
        EXPECT_DOUBLE_EQ ((double) a, (double) b) << where;
    else if (auto* arrayA = a.getArray())
    {
        auto* arrayB = b.getArray();
        ASSERT_EQ (arrayA->size(), arrayB->size()) << where;
        for (int i = 0; i < arrayA->size(); ++i)
            expectSameValue (arrayA->getReference (i), arrayB->getReference (i),
                             where + "[" + std::to_string (i) + "]");
    }
    else if (auto* objectA = a.getDynamicObject())
    {
        const auto& propsA = objectA->getProperties();
        const auto& propsB = b.getDynamicObject()->getProperties();
        ASSERT_EQ (propsA.size(), propsB.size()) << where;
        for (int i = 0; i < propsA.size(); ++i)
        {
            ASSERT_EQ (propsA.getName (i), propsB.getName (i)) << where;
            expectSameValue (*propsA.getVarPointerAt (i), *propsB.getVarPointerAt (i),
                             where + "." + propsA.getName (i).toString().toStdString());
        }
    }
    else
        EXPECT_TRUE (a == b) << where << ": " << a.toString() << " vs " << b.toString();
}

juce::String nested (const juce::String& open, int depth) { return juce::String::repeatedString (open, depth); }
} // namespace

TEST (JsonTextReader, ReadsWhatTheFrameworkReadsAsTheFrameworkReadsIt)
{
    const char* const texts[] = {
        R"({"a": 1, "b": -2, "c": 2147483647, "d": 2147483648, "e": -2147483648, "f": 9223372036854775807})",
        R"({"real": 1.5, "exp": 2e3, "neg": -0.25, "E": 1E-2, "point": 3., "zero": 0, "lead": 007})",
        R"(["x", 'single "quoted"', "esc \"\\\/\b\f\n\r\t\a \q", "\u00e9\u6df7\u0041", "raw é 混", ""])",
        R"({"t": true, "f": false, "n": null, "o": {}, "a": [], "deep": {"x": [1, [2, [3, {"y": null}]]]}})",
        R"({"dup": 1, "other": 2, "dup": "replaced in place"})",
        R"(  [1 , 2,3 , ]  )",
        R"({"minus space": - 5, "blanks":
            [	1	]})",
        "[]",
        "{}",
        R"([1e308, -1e-300, 123456789012345678, 0.1])",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        juce::var framework, ours;
        ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text), framework).wasOk());
        const auto result = JsonTextReader::parse (text, std::strlen (text), ours);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        expectSameValue (ours, framework, "root");
        EXPECT_EQ (JsonTextWriter::toText (ours), JsonTextWriter::toText (framework));
    }
}

TEST (JsonTextReader, RefusesMalformedTextWithTheFrameworksMessages)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        { "{'single': 1}", "1:2: error: Expected a property name in double-quotes" },
        { "{\"a\" 1}", "1:6: error: Expected ':'" },
        { "{\"a\": 1 \"b\": 2}", "1:9: error: Expected ',' or '}'" },
        { "[1 2]", "1:4: error: Expected ',' or ']'" },
        { "[1x]", "1:3: error: Syntax error in number" },
        { "[tru]", "1:2: error: Syntax error" },
        { "[\"\\u12g4\"]", "1:4: error: Syntax error in unicode escape sequence" },
        { "[\"open", "1:7: error: Unexpected EOF in string constant" },
        { "{\"a\": 1,", "1:2: error: Unexpected EOF in object declaration" },
        { "[1,", "1:2: error: Unexpected EOF in array declaration" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::var ours;
        const auto result = JsonTextReader::parse (juce::String (c.text), ours);
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_TRUE (ours.isVoid());

        juce::var framework;
        EXPECT_TRUE (juce::JSON::parse (juce::String (c.text), framework).failed());
    }
}

TEST (JsonTextReader, ReadsJsonWhereTheFrameworkRefusesOrIgnoresIt)
{
    // Refused where the framework takes them: text after the value, no value at all, a form feed as a blank.
    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {
        { "  [1 , 2,3 ]  trailing text", "1:15: error: Text after the end of the JSON value" },
        { "{\"a\": 1}}", "1:9: error: Text after the end of the JSON value" },
        { "[] []", "1:4: error: Text after the end of the JSON value" },
        { "{} /* comment */", "1:4: error: Text after the end of the JSON value" },
        { "", "1:1: error: The text holds no JSON value" },
        { " \n\t ", "2:3: error: The text holds no JSON value" },
        { "[\f1]", "1:2: error: Syntax error" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.text);
        juce::var ours;
        const auto result = JsonTextReader::parse (c.text, std::strlen (c.text), ours);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_TRUE (ours.isVoid());
    }

    // Read where the framework refuses them: a single value as the root, an empty member name, a NUL
    // escape (which text cannot hold: it reads as the replacement character), and escaped surrogate
    // pairs as the one character they stand for (a lone surrogate is no character either).
    juce::var value;
    ASSERT_TRUE (JsonTextReader::parse (juce::String ("\"text\""), value).wasOk());
    EXPECT_EQ (value.toString(), "text");
    ASSERT_TRUE (JsonTextReader::parse (juce::String (" -12.5 "), value).wasOk());
    EXPECT_DOUBLE_EQ ((double) value, -12.5);
    ASSERT_TRUE (JsonTextReader::parse (juce::String ("null"), value).wasOk());
    EXPECT_TRUE (value.isVoid());
    ASSERT_TRUE (JsonTextReader::parse (juce::String ("{\"\": 1, \"b\": 2}"), value).wasOk());
    EXPECT_EQ ((int) value["b"], 2);
    ASSERT_TRUE (
        JsonTextReader::parse (juce::String ("[\"nul \\u0000 end\", \"\\ud834\\udd1e\", \"\\udd1e\\ud834\"]"), value)
            .wasOk());
    EXPECT_EQ (value[0].toString(), juce::String (juce::CharPointer_UTF8 ("nul \xef\xbf\xbd end")));
    EXPECT_EQ (value[1].toString(), juce::String (juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e")));
    EXPECT_EQ (value[2].toString(), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd\xef\xbf\xbd")));

    // One leading byte-order mark is skipped; a second is text.
    const char marked[] = "\xef\xbb\xbf{\"a\": 1}";
    ASSERT_TRUE (JsonTextReader::parse (marked, sizeof (marked) - 1, value).wasOk());
    EXPECT_EQ ((int) value["a"], 1);
    const char twice[] = "\xef\xbb\xbf\xef\xbb\xbf{\"a\": 1}";
    EXPECT_TRUE (JsonTextReader::parse (twice, sizeof (twice) - 1, value).failed());
}

TEST (JsonTextReader, HostileTextFailsOrReadsCleanly)
{
    const auto readsAs = [] (const juce::String& text, juce::var& value)
    { return JsonTextReader::parse (text, value).wasOk(); };
    juce::var value;

    // Nesting: 200 levels are read, 201 are not, in arrays, objects and after single-quoted
    // text that holds a double quote (which the framework's own reader would take 60000 deep).
    EXPECT_TRUE (readsAs (nested ("[", 200) + nested ("]", 200), value));
    EXPECT_FALSE (readsAs (nested ("[", 201) + nested ("]", 201), value));
    EXPECT_FALSE (readsAs (nested ("{\"a\":", 201) + "1" + nested ("}", 201), value));
    EXPECT_FALSE (readsAs ("['\"', " + nested ("[", 60000), value));
    EXPECT_EQ (JsonTextReader::parse ("['\"', " + nested ("[", 60000), value).getErrorMessage(),
               "1:206: error: Nesting too deep");

    // Integers beyond 64 bits become reals with the right value and sign.
    ASSERT_TRUE (
        readsAs ("[12345678901234567890123, -98765432109876543210, 9223372036854775808, 18446744073709551616]", value));
    EXPECT_TRUE (value[0].isDouble());
    EXPECT_DOUBLE_EQ ((double) value[0], 1.2345678901234567890123e22);
    EXPECT_DOUBLE_EQ ((double) value[1], -9.8765432109876543210e19);
    EXPECT_DOUBLE_EQ ((double) value[2], 9223372036854775808.0);
    EXPECT_DOUBLE_EQ ((double) value[3], 18446744073709551616.0);
    ASSERT_TRUE (readsAs ("[" + juce::String::repeatedString ("9", 5000) + "]", value));
    EXPECT_TRUE (std::isinf ((double) value[0]));

    // Exponents of any length, which overflow the framework's reader.
    ASSERT_TRUE (readsAs ("[1e99999999999999999999, 1e-99999999999999999999, -2.5E+0000000000000000000003]", value));
    EXPECT_EQ ((double) value[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ ((double) value[1], 0.0);
    EXPECT_DOUBLE_EQ ((double) value[2], -2500.0);

    // A text that ends in the middle of a value ends there, never after it.
    for (const auto* text : { "[-", "[- ", "[\"\\", "[\"\\u12", "{\"a\":", "{\"a", "[1e", "[1.", "[t" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (readsAs (text, value));
    }

    // A "-" must be followed by a number.
    EXPECT_FALSE (readsAs ("[-x]", value));
    EXPECT_FALSE (readsAs ("[-]", value));

    // Bytes after a NUL are not read.
    const char withNul[] = "[1]\0[[[[";
    EXPECT_TRUE (JsonTextReader::parse (withNul, sizeof (withNul) - 1, value).wasOk());
    EXPECT_EQ ((int) value[0], 1);
}

TEST (JsonTextReader, DistinctNamesAreLimited)
{
    JsonTextReader::Limits limits;
    limits.maxDistinctNames = 3;
    juce::var value;

    // Repeats of a name count once.
    EXPECT_TRUE (
        JsonTextReader::parse (juce::String (R"([{"a":1,"b":2},{"a":3,"c":4},{"b":5}])"), value, limits).wasOk());
    EXPECT_EQ ((int) value[1]["c"], 4);
    EXPECT_EQ (JsonTextReader::parse (juce::String (R"({"a":1,"b":2,"c":3,"d":4})"), value, limits).getErrorMessage(),
               "1:21: error: Too many distinct property names");
}

TEST (JsonTextReader, InvalidUtf8IsReadAsTheFrameworkReadsIt)
{
    const char bytes[] = "{\"name\": \"a\xff\xfe b\", \"n\": 1}";
    juce::var ours, framework;
    ASSERT_TRUE (JsonTextReader::parse (bytes, sizeof (bytes) - 1, ours).wasOk());
    ASSERT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) sizeof (bytes) - 1), framework).wasOk());
    EXPECT_EQ (ours["name"].toString(), framework["name"].toString());
    EXPECT_EQ ((int) ours["n"], 1);
}
