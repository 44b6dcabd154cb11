// Numbers and flags read from outside text: the framework's own conversion is the reference
// wherever it is safe; long exponents and the most negative integers must read without
// undefined behaviour.

#include "audio_doctor/engine/TextNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace veldranix::audio_doctor;

TEST (TextNumbers, TextToDoubleFollowsTheFrameworksRule)
{
    for (const auto* text : { "0",    "1.5",     "  -2.25e3xyz", "+7",
                              ".5",   "5.",      "1e",           "1e+",
                              "3e-2", "-0",      "abc",          "",
                              "-",    ".",       "12.34.56",     "\t42 ",
                              "1E5",  "0001.25", "-.75",         "123456789012345678901234567890" })
    {
        SCOPED_TRACE (text);
        EXPECT_DOUBLE_EQ (textToDouble (text), juce::String (text).getDoubleValue());
    }

    EXPECT_TRUE (std::isnan (textToDouble ("NaN")));
    EXPECT_TRUE (std::isnan (textToDouble (" -nan")));
    EXPECT_EQ (textToDouble ("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (textToDouble ("-Infinity"), -std::numeric_limits<double>::infinity());

    // Exponents longer than an int, which the framework's reader accumulates with overflow.
    EXPECT_EQ (textToDouble ("1e99999999999999999999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (textToDouble ("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (textToDouble ("1e-99999999999999999999"), 0.0);
}

TEST (TextNumbers, FlagsAndVarConversions)
{
    const struct
    {
        juce::var value;
        bool flag;
        double number;
    } cases[] = {
        { true, true, 1.0 },
        { false, false, 0.0 },
        { 0, false, 0.0 },
        { -3, true, -3.0 },
        { 0.25, true, 0.25 },
        { juce::var ((juce::int64) 1 << 40), true, 1099511627776.0 },
        { "true", true, 0.0 },
        { " TRUE ", true, 0.0 },
        { "yes", true, 0.0 },
        { "0", false, 0.0 },
        { "00012", true, 12.0 },
        { "-2147483648", true, -2147483648.0 }, // the framework's integer reader overflows here
        { "-9223372036854775808", true, -9223372036854775808.0 },
        { "0.5", false, 0.5 }, // the leading integer is 0
        { "", false, 0.0 },
        { juce::var(), false, 0.0 },
        { juce::var (juce::Array<juce::var> { 1 }), true, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.toString());
        EXPECT_EQ (varToBool (c.value), c.flag);
        if (! c.value.isString() || c.value.toString().length() < 10)
        {
            EXPECT_EQ (varToBool (c.value), static_cast<bool> (c.value));
        }
        EXPECT_DOUBLE_EQ (varToDouble (c.value), c.number);
    }
}
