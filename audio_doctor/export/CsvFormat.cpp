#include "audio_doctor/export/CsvFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace veldranix::audio_doctor
{

namespace
{
    bool needsQuoting (const juce::String& text) { return text.containsAnyOf (",\"\r\n"); }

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

    void writeDigitPair (std::uint32_t value, char* out) noexcept
    {
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        std::memcpy (out, pairs + 2 * value, 2);
    }

    /** Writes a count of millionths as the whole units, the point and six decimals. */
    char* writeMillionths (std::uint64_t millionths, char* out) noexcept
    {
        const auto whole = millionths / 1000000;
        const auto fraction = (std::uint32_t) (millionths % 1000000);

        if (whole < 1000000)
        {
            // Six digits at fixed places and only the significant ones kept, without a branch
            // per digit: the tables' values have from one to five whole digits in any order.
            const auto units = (std::uint32_t) whole;
            char digits[16] {};
            writeDigitPair (units / 10000, digits + 2);
            writeDigitPair (units / 100 % 100, digits + 4);
            writeDigitPair (units % 100, digits + 6);

            const int numDigits =
                1 + (units >= 10) + (units >= 100) + (units >= 1000) + (units >= 10000) + (units >= 100000);
            std::memcpy (out, digits + 8 - numDigits, 8);
            out += numDigits;
        }
        else
        {
            out = std::to_chars (out, out + 20, whole).ptr;
        }

        *out++ = '.';
        writeDigitPair (fraction / 10000, out);
        writeDigitPair (fraction / 100 % 100, out + 2);
        writeDigitPair (fraction % 100, out + 4);
        return out + 6;
    }
} // namespace

juce::String csvQuoted (const juce::String& text) { return "\"" + text.replace ("\"", "\"\"") + "\""; }

juce::String csvField (const juce::String& text) { return needsQuoting (text) ? csvQuoted (text) : text; }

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

    return writeMillionths (roundedMillionths (magnitude), out);
}

juce::String formatCsvReal (double value)
{
    char text[maxCsvRealChars];
    return juce::String (text, (size_t) (writeCsvReal (value, text) - text));
}

juce::String formatCsvInt (juce::int64 value) { return juce::String (value); }

juce::String formatCsvFlag (bool value) { return value ? "1" : "0"; }

} // namespace veldranix::audio_doctor
