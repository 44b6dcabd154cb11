/*
 * Reads loosely typed values out of parsed JSON and converts numbers within defined limits.
 * jsonValue does the lookup for the other json functions, which take its void result as a missing
 * value; a JSON null is void too, so both cases look alike to them. The numeric conversions work
 * without the lookup and deal with not-a-number before they limit or cast.
 */
#include "audio_doctor/export/JsonValues.h"

#include <cmath>
#include <limits>

namespace veldranix::audio_doctor
{

juce::var jsonValue (const juce::var& object, const juce::String& key)
{
    if (auto* dynamic = object.getDynamicObject())
    {
        // An Identifier must not be built from an empty string, so an empty key gets a placeholder
        // name, which the next test keeps from being looked up.
        const juce::Identifier id (key.isEmpty() ? juce::String ("_") : key);
        if (key.isNotEmpty() && dynamic->hasProperty (id))
            return dynamic->getProperty (id);
    }

    return {};
}

bool jsonHas (const juce::var& object, const juce::String& key)
{
    const auto value = jsonValue (object, key);
    return ! value.isVoid() && ! value.isUndefined();
}

juce::String jsonString (const juce::var& object, const juce::String& key, const juce::String& fallback)
{
    const auto value = jsonValue (object, key);
    if (value.isVoid() || value.isUndefined())
        return fallback;

    return value.toString();
}

double jsonDouble (const juce::var& object, const juce::String& key, double fallback)
{
    const auto value = jsonValue (object, key);
    if (value.isVoid() || value.isUndefined())
        return fallback;

    return varToDouble (value);
}

bool varToFlag (const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool> (value);

    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto number = static_cast<double> (value);
        // Not-a-number compares as different from zero, so it needs its own test to count as
        // false.
        return number != 0.0 && ! std::isnan (number);
    }

    if (value.isString())
    {
        const auto text = value.toString().trim().toLowerCase();
        if (text == "true" || text == "yes")
            return true;

        // The integer value of a text: its leading integer digits.
        return textIntegerIsNonZero (text);
    }

    return false;
}

bool jsonFlag (const juce::var& object, const juce::String& key, bool fallback)
{
    const auto value = jsonValue (object, key);
    if (value.isVoid() || value.isUndefined())
        return fallback;

    return varToFlag (value);
}

int clampToInt (double value, int lo, int hi, int fallback)
{
    if (std::isnan (value))
        return fallback;

    if (value <= static_cast<double> (lo))
        return lo;

    if (value >= static_cast<double> (hi))
        return hi;

    // Only values strictly between lo and hi get here. The cast cuts toward zero: 2.9 gives 2 and
    // -2.9 gives -2.
    return static_cast<int> (value);
}

float toClampedFloat (double value)
{
    constexpr double largest = static_cast<double> (std::numeric_limits<float>::max());
    // Infinity has to leave before the limit below, which would make it finite; 1e39 does reach
    // the limit and becomes about 3.4e38.
    if (std::isnan (value) || std::isinf (value))
        return static_cast<float> (value);
    return static_cast<float> (juce::jlimit (-largest, largest, value));
}

int truncateToInt (double value)
{
    return clampToInt (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
}

} // namespace veldranix::audio_doctor
