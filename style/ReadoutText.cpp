#include "style/ReadoutText.h"

namespace veldranix
{

juce::String readoutNumber (double value, int decimals)
{
    auto text = juce::String (value, juce::jmax (1, decimals));

    // a minus before nothing but zeros says that something below zero was rounded away
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);

    return text;
}

} // namespace veldranix
