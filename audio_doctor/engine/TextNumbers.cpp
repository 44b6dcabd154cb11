/*
 * Turns text and framework variants into numbers and flags. The text readers skip blanks and a
 * sign themselves; for a real, scanUnsignedReal then collects a checked token of digits, point and
 * exponent, and only that token reaches the library's converter. Flags need no value, just a
 * search for a non-zero digit. The one thing kept between calls is the locale handle.
 */
#include "audio_doctor/engine/TextNumbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace veldranix::audio_doctor
{

namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
    bool isBlank (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    /** Reals are read in the "C" locale, whatever the process's locale says about decimal points. */
    double parseRealText (const std::string& text)
    {
        // Made on the first call and kept for the life of the process; the language lets one
        // thread initialise it even when several parse at once.
        static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", nullptr);
        if (cLocale != nullptr)
            return strtod_l (text.c_str(), nullptr, cLocale);
        return std::strtod (text.c_str(), nullptr);
    }

    bool startsWithWord (const char* p, const char* end, const char* word)
    {
        // Setting bit 0x20 lowers an ASCII letter, so word must be given in lower case. Only the
        // prefix is compared: "Infinity" matches "inf".
        for (; *word != 0; ++word, ++p)
            if (p >= end || (*p | 0x20) != *word)
                return false;
        return true;
    }
} // namespace

double scanUnsignedReal (const char* begin, const char* end, const char** stop)
{
    std::string token;
    auto p = begin;
    bool point = false, digit = false;

    while (p < end && (isDigit (*p) || (*p == '.' && ! point)))
    {
        point = point || *p == '.';
        digit = digit || *p != '.';
        token += *p++;
    }

    if (! digit)
    {
        *stop = begin;
        return 0.0;
    }

    // The exponent is tried on q and joined to the token only once it has a digit: "2e+3" reads
    // 2000, while "2e+" reads 2 and leaves *stop at the "e".
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        auto q = p + 1;
        std::string exponent ("e");
        if (q < end && (*q == '+' || *q == '-'))
            exponent += *q++;
        if (q < end && isDigit (*q))
        {
            while (q < end && isDigit (*q))
                exponent += *q++;
            token += exponent;
            p = q;
        }
    }

    *stop = p;
    return parseRealText (token);
}

double textToDouble (const juce::String& text)
{
    auto p = text.toRawUTF8();
    const auto end = p + text.getNumBytesAsUTF8();

    while (p < end && isBlank (*p))
        ++p;

    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';

    if (startsWithWord (p, end, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (startsWithWord (p, end, "inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    const char* stop = nullptr;
    const auto value = scanUnsignedReal (p, end, &stop);
    return negative ? -value : value;
}

bool textIntegerIsNonZero (const juce::String& text)
{
    auto p = text.toRawUTF8();
    const auto end = p + text.getNumBytesAsUTF8();

    while (p < end && isBlank (*p))
        ++p;
    if (p < end && *p == '-')
        ++p;

    // The first non-zero digit decides, so nothing is accumulated that could overflow, however
    // long the text: "-007" is true, "0.5" false because the point ends the digits.
    for (; p < end && isDigit (*p); ++p)
        if (*p != '0')
            return true;

    return false;
}

double varToDouble (const juce::var& value)
{
    if (value.isString())
        return textToDouble (value.toString());

    if (value.isBool())
        return static_cast<bool> (value) ? 1.0 : 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble())
        return static_cast<double> (value);

    return 0.0;
}

bool varToBool (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();
        const auto trimmed = text.trim();
        return trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes") || textIntegerIsNonZero (text);
    }

    // Every other kind converts safely in the framework.
    return static_cast<bool> (value);
}

} // namespace veldranix::audio_doctor
