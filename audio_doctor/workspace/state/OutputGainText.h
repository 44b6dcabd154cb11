#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The output gain a typed text asks for: trimmed, lower-cased, every "db" removed and only the
    characters "0123456789+-." kept; nothing left, or a lone sign, gives the previous gain, anything
    else its number clamped to -24..+24 dB ("+3.5 dB" gives 3.5, "-30" gives -24, "abc" the
    previous gain). */
double parseOutputGainText (const juce::String& text, double previousGainDb);

} // namespace veldranix::audio_doctor
