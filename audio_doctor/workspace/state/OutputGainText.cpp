/*
 * Turns typed gain text into a dB number in range, or hands back the previous gain when the text
 * holds no number.
 */
#include "audio_doctor/workspace/state/OutputGainText.h"

#include "audio_doctor/export/PluginRouteObjects.h"

namespace veldranix::audio_doctor
{

double parseOutputGainText (const juce::String& text, double previousGainDb)
{
    const auto kept = text.trim().toLowerCase().replace ("db", {}).retainCharacters ("0123456789+-.");
    if (kept.isEmpty() || kept == "-" || kept == "+")
        return previousGainDb;
    return clampOutputGainDb (kept.getDoubleValue());
}

} // namespace veldranix::audio_doctor
