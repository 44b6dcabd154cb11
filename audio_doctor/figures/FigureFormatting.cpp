/*
 * Turns measured values into short figure text. Numbers with decimals go through toChars, while
 * whole tick and label numbers are built from integers. The other functions choose the decimals,
 * the unit and the text for values that have no number to show.
 */
#include "audio_doctor/figures/FigureFormatting.h"

#include <charconv>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    juce::String toChars (double value, std::chars_format format, int precision)
    {
        // std::to_chars never consults the locale, unlike printf and streams.
        char buffer[400];
        // The longest double in fixed notation has a sign and 309 digits, so 400 bytes leave room
        // for the few decimals used here; a result that doesn't fit gives an empty string.
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, precision);

        if (result.ec != std::errc())
            return {};

        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }
} // namespace

juce::String formatFixed (double value, int decimals)
{
    auto text = toChars (value, std::chars_format::fixed, juce::jmax (0, decimals));

    // a value that rounds to zero reads "0.0", never "-0.0"
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);

    return text;
}

juce::String formatBoundedDb (double value, double low, double high)
{
    if (! std::isfinite (value))
        return "n/a";

    // A value equal to either limit still prints as a number.
    if (value > high)
        return "> " + formatGeneral (high) + " dB";

    if (value < low)
        return "< " + formatGeneral (low) + " dB";

    return formatFixed (value, 1) + " dB";
}

juce::String formatGeneral (double value) { return toChars (value, std::chars_format::general, 6); }

juce::String formatMilliseconds (float ms) { return formatFixed (ms, std::abs (ms) >= 10.0f ? 1 : 2) + " ms"; }

juce::String formatFrequency (float hz)
{
    if (hz >= 1000.0f)
        return formatFixed (hz / 1000.0f, hz >= 10000.0f ? 1 : 2) + " kHz";

    // three significant digits: the averaged spectrum's points lie 0.3 % apart, so a fourth digit means nothing
    if (! std::isfinite (hz))
        return "n/a";

    // The test uses the rounded value: 99.96 becomes 100.0 and prints as "100 Hz", not "100.0 Hz".
    if (std::round (hz * 10.0f) / 10.0f < 100.0f)
        return formatFixed (hz, 1) + " Hz";

    return formatFixed (std::round (hz), 0) + " Hz";
}

juce::String formatDecaySeconds (float seconds)
{
    // NaN fails this comparison too, so it reads "n/a".
    if (seconds > 0.0f)
        return formatFixed (seconds, 2) + " s";

    return "n/a";
}

juce::String formatFrequencyTick (float hz)
{
    if (hz >= 1000.0f)
    {
        const auto k = hz / 1000.0f;
        const auto nearest = std::round (k);

        if (std::abs (k - nearest) <= 0.001f)
            return juce::String ((juce::int64) nearest) + "k";

        auto text = formatFixed (k, 1);

        // The dot stops this loop, so whole-number zeros survive: 10040 gives "10.0", then "10.",
        // then "10k".
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);

        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);

        return text + "k";
    }

    if (! std::isfinite (hz))
        return "0";

    // The cast drops the fraction, so 31.5 gives "31" where formatFrequencyLabel gives "32".
    return juce::String ((juce::int64) hz);
}

juce::String formatFrequencyLabel (float hz)
{
    if (! std::isfinite (hz))
        return "0";

    if (hz >= 1000.0f)
        return formatFixed (hz / 1000.0f, hz >= 10000.0f ? 0 : 1) + "k";

    return juce::String ((juce::int64) std::round (hz));
}

} // namespace veldranix::audio_doctor
