/*
 * Decides whether a JSON value can serve as a number, and formats the job's time stamp. Texts are
 * judged by their whole content, not by a leading number.
 */
#include "audio_doctor/jobs/JobJson.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace veldranix::audio_doctor
{

bool isNumericJobValue (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return true;

    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
        return true;

    if (! value.isString())
        return false;

    const auto text = value.toString().trim().toStdString();
    if (text.empty())
        return false;

    const char first = text[0];
    const bool startsLikeNumber = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    // strtod also takes words such as "inf" and "nan", so a text that begins with a letter is
    // refused first.
    if (! startsLikeNumber)
        return false;

    char* end = nullptr;
    std::strtod (text.c_str(), &end);
    // The whole text must be used up: "1e3" passes, while "12 dB" stops at the blank and fails.
    return end != nullptr && *end == '\0';
}

juce::String jobTimeStamp (const juce::Time& time) { return time.formatted ("%Y%m%d_%H%M%S"); }

} // namespace veldranix::audio_doctor
