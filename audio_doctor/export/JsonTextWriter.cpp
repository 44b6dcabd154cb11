/*
 * Turns a juce::var tree into a single line of JSON text. toText opens one memory stream and hands
 * it to write, which walks the tree recursively and appends to that stream. Text and keys go
 * through quoteText and reals through formatReal, which picks fixed or scientific notation by
 * magnitude and lets shortenNumberText strip the padding. The functions keep no state between
 * calls; the stream and the depth count are handed down the recursion.
 */
#include "audio_doctor/export/JsonTextWriter.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int maximumDecimalPlaces = 15;

    // Deeper structures are written as null rather than risking the stack; no
    // document the program builds comes near this.
    constexpr int maximumDepth = 512;

    /** Drops the zeros a fixed-width number text carries: trailing zeros of the
        fraction (keeping one digit after the point), the exponent's plus sign
        and its leading zeros, and an exponent of zero. */
    juce::String shortenNumberText (const juce::String& text)
    {
        auto mantissa = text;
        juce::String exponent;

        const int e = text.indexOfAnyOf ("eE");
        if (e >= 0)
        {
            mantissa = text.substring (0, e);
            exponent = text.substring (e + 1);
        }

        // Zeros are padding only after a point: without this test 100 would shrink to 1. With it,
        // 1.500 becomes 1.5, while 2.000 is first cut to a bare "2." and then completed to 2.0.
        if (mantissa.containsChar ('.'))
        {
            mantissa = mantissa.trimCharactersAtEnd ("0");
            if (mantissa.endsWithChar ('.'))
                mantissa << '0';
        }

        if (exponent.isEmpty())
            return mantissa;

        const bool negative = exponent.startsWithChar ('-');
        // For 1.000000000000000e+07 the exponent text +07 becomes 7, giving 1.0e7; an exponent of
        // -06 keeps its sign and becomes -6.
        auto digits = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
        if (digits.isEmpty())
            return mantissa;

        return mantissa + "e" + (negative ? "-" : "") + digits;
    }

    // Chooses the decimals so that integer and fraction digits together come to about 16: 123.456
    // has three integer digits and gets 13 places. formatReal caps the result at
    // maximumDecimalPlaces, so magnitudes below 10 end up with 15.
    int decimalPlacesFor (double absValue)
    {
        if (absValue < 1.0)
        {
            if (absValue >= 1.0e-3)
            {
                if (absValue >= 1.0e-1)
                    return 16;
                if (absValue >= 1.0e-2)
                    return 17;
                return 18;
            }
            if (absValue >= 1.0e-4)
                return 19;
            return 20;
        }
        if (absValue < 1.0e3)
        {
            if (absValue < 1.0e1)
                return 15;
            if (absValue < 1.0e2)
                return 14;
            return 13;
        }
        if (absValue < 1.0e4)
            return 12;
        if (absValue < 1.0e5)
            return 11;
        return 10;
    }

    void writeEscapedUnit (juce::MemoryOutputStream& out, unsigned int code)
    {
        out << "\\u" << juce::String::toHexString ((int) code).paddedLeft ('0', 4);
    }
} // namespace

juce::String JsonTextWriter::formatReal (double value)
{
    if (! std::isfinite (value))
        return "null";

    const double absValue = std::abs (value);

    if (absValue >= 1.0e6 || absValue <= 1.0e-5)
    {
        // Zero also passes the small-magnitude test, so it is answered here. Negative zero
        // compares equal to zero, and signbit is what keeps its minus sign.
        if (value == 0.0)
            return std::signbit (value) ? "-0.0" : "0.0";
        return shortenNumberText (juce::String (value, maximumDecimalPlaces, true));
    }

    // Whole numbers in this range need one decimal only, so 364 gives 364.0 and still reads as a
    // real.
    if (std::floor (value) == value)
        return juce::String (value, 1);

    const int places = juce::jmin (maximumDecimalPlaces, decimalPlacesFor (absValue));
    return shortenNumberText (juce::String (value, places));
}

juce::String JsonTextWriter::quoteText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out << '"';

    // Walks code points rather than bytes, so a multi-byte character reaches the switch as one
    // value.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                // The delete character 0x7f is escaped like the control characters below 0x20.
                if (c < 0x20 || c == 0x7f)
                    writeEscapedUnit (out, (unsigned int) c);
                else if (c >= 0xd800 && c <= 0xdfff)
                    out << "\\ufffd"; // a lone surrogate has no UTF-8 form
                else
                    out << juce::String::charToString (c);
                break;
        }
    }

    out << '"';
    return out.toUTF8();
}

void JsonTextWriter::write (juce::MemoryOutputStream& out, const juce::var& value, int depth)
{
    // The root has depth 0, so a value at depth 512 is still written and one at 513 becomes null.
    // The callers still close their brackets, which keeps the text well formed.
    if (depth > maximumDepth)
    {
        out << "null";
        return;
    }

    if (value.isString())
    {
        out << quoteText (value.toString());
    }
    else if (value.isBool())
    {
        out << (static_cast<bool> (value) ? "true" : "false");
    }
    else if (value.isInt() || value.isInt64())
    {
        // Both integer widths go through int64 and not through double, so large 64-bit values keep
        // their exact digits.
        out << juce::String (static_cast<juce::int64> (value));
    }
    else if (value.isDouble())
    {
        out << formatReal (static_cast<double> (value));
    }
    else if (const auto* array = value.getArray())
    {
        if (array->isEmpty())
        {
            out << "[]";
            return;
        }

        out << '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";
            write (out, array->getReference (i), depth + 1);
        }
        out << ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        if (properties.isEmpty())
        {
            out << "{}";
            return;
        }

        out << '{';
        for (int i = 0; i < properties.size(); ++i)
        {
            if (i > 0)
                out << ", ";
            out << quoteText (properties.getName (i).toString()) << ": ";
            write (out, properties.getValueAt (i), depth + 1);
        }
        out << '}';
    }
    else
    {
        out << "null";
    }
}

juce::String JsonTextWriter::toText (const juce::var& value)
{
    juce::MemoryOutputStream out;
    write (out, value, 0);
    return out.toUTF8();
}

} // namespace veldranix::audio_doctor
