/*
 * Builds the texts of refusals and checks nothing itself: the caller decides that one applies and
 * passes the numbers. Three of them go through falseHeader and share its opening, while
 * tooManyChannels names a limit of the program instead.
 */
#include "audio_files/ReadMessages.h"

#include "audio_files/CheckedAudioFile.h"

namespace veldranix::audio_files
{

juce::String ReadMessages::falseHeader (const juce::String& what)
{
    return "The audio file's header is damaged or false: " + what;
}

juce::String ReadMessages::tooManyChannels (std::int64_t channels)
{
    // The limit comes from CheckedAudioFile, so the text follows a change there.
    return "The audio file declares " + juce::String (channels) + " channels; at most "
           + juce::String (CheckedAudioFile::maxChannels) + " can be read.";
}

juce::String ReadMessages::declaresMoreThanTheFileCanHold (std::int64_t samples, std::int64_t fileBytes)
{
    return falseHeader ("it declares " + juce::String (samples) + " samples, more than the file's "
                        + juce::String (fileBytes) + " bytes can hold.");
}

juce::String ReadMessages::impossibleRate (double rate)
{
    // The cast drops the fraction, 6000000.7 reading as 6000000, and needs a rate that fits 64
    // unsigned bits.
    return falseHeader ("it declares a sample rate of " + juce::String ((juce::uint64) rate) + " Hz; no audio file's "
                        + "rate lies above " + juce::String ((juce::int64) maxSampleRate) + " Hz.");
}

juce::String ReadMessages::endsEarly (std::int64_t declared, std::int64_t held)
{
    return falseHeader ("it declares " + juce::String (declared) + " frames, but the file holds only "
                        + juce::String (held) + "; it may have been cut short.");
}

} // namespace veldranix::audio_files
