#include "audio_doctor/export/CsvFormat.h"

#include <charconv>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    bool needsQuoting (const juce::String& text)
    {
        return text.containsAnyOf (",\"\r\n");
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

juce::String formatCsvReal (double value)
{
    if (! std::isfinite (value))
    {
        const char* word = std::isnan (value) ? "nan" : "inf";
        return std::signbit (value) ? juce::String ("-") + word : juce::String (word);
    }

    // std::to_chars never consults the locale; 1.8e308 needs 309 integer digits + 7.
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 6);

    if (result.ec != std::errc())
        return "nan";

    return juce::String (buffer, (size_t) (result.ptr - buffer));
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
