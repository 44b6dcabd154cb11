#include "audio_doctor/export/CsvFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace veldranix::audio_doctor
{

namespace
{
    bool needsQuoting (const juce::String& text)
    {
        return text.containsAnyOf (",\"\r\n");
    }

    char* writeWord (const char* word, char* out) noexcept
    {
        while (*word != 0)
            *out++ = *word++;
        return out;
    }

    /** Below this magnitude a value times a million, rounded, fits 64 bits with room to spare. */
    constexpr double millionthsLimit = 1.0e12;

    /** A magnitude below millionthsLimit in whole millionths, rounded to nearest with ties to
        even on its exact binary value: the digits the C library's "%.6f" and std::to_chars give. */
    std::uint64_t roundedMillionths (double magnitude) noexcept
    {
        __extension__ typedef unsigned __int128 Wide;

        std::uint64_t bits = 0;
        std::memcpy (&bits, &magnitude, sizeof (bits));

        // magnitude = mantissa / 2^shift exactly.
        const int biasedExponent = (int) (bits >> 52) & 0x7ff;
        std::uint64_t mantissa = bits & ((std::uint64_t { 1 } << 52) - 1);
        int shift = 1074;
        if (biasedExponent != 0)
        {
            mantissa |= std::uint64_t { 1 } << 52;
            shift = 1075 - biasedExponent;
        }

        // The scaled mantissa stays below 2^73, so from a shift of 74 on the value is less than
        // half a millionth. Below millionthsLimit (< 2^40) the shift is at least 13.
        if (shift >= 74)
            return 0;

        const Wide scaled = (Wide) mantissa * 1000000u;
        auto whole = (std::uint64_t) (scaled >> shift);
        const Wide rest = scaled - ((Wide) whole << shift);
        const Wide half = (Wide) 1 << (shift - 1);

        if (rest > half || (rest == half && (whole & 1) != 0))
            ++whole;

        return whole;
    }
}

juce::String csvQuoted (const juce::String& text)
{
    return "\"" + text.replace ("\"", "\"\"") + "\"";
}

juce::String csvField (const juce::String& text)
{
    return needsQuoting (text) ? csvQuoted (text) : text;
}

char* writeCsvReal (double value, char* out) noexcept
{
    if (! std::isfinite (value))
    {
        if (std::signbit (value))
            *out++ = '-';
        return writeWord (std::isnan (value) ? "nan" : "inf", out);
    }

    const double magnitude = std::fabs (value);
    if (! (magnitude < millionthsLimit))
    {
        // std::to_chars never consults the locale; 1.8e308 needs 309 integer digits + 7.
        const auto result = std::to_chars (out, out + maxCsvRealChars, value, std::chars_format::fixed, 6);
        return result.ec == std::errc() ? result.ptr : writeWord ("nan", out);
    }

    if (std::signbit (value))
        *out++ = '-';

    const auto millionths = roundedMillionths (magnitude);
    out = std::to_chars (out, out + 20, millionths / 1000000).ptr;
    *out++ = '.';

    auto fraction = (std::uint32_t) (millionths % 1000000);
    for (int digit = 5; digit >= 0; --digit)
    {
        out[digit] = (char) ('0' + fraction % 10);
        fraction /= 10;
    }

    return out + 6;
}

juce::String formatCsvReal (double value)
{
    char text[maxCsvRealChars];
    return juce::String (text, (size_t) (writeCsvReal (value, text) - text));
}

juce::String formatCsvInt (juce::int64 value)
{
    return juce::String (value);
}

juce::String formatCsvFlag (bool value)
{
    return value ? "1" : "0";
}

} // namespace veldranix::audio_doctor
