#include "audio_files/AudioFileFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace veldranix::audio_files
{

juce::String AudioFileFormats::readableWildcards()
{
    // The readers' own format set decides what is offered, so a chooser never offers a format
    // that would only fail after it was chosen.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::StringArray patterns;
    patterns.addTokens (formats.getWildcardForAllFormats(), ";,", {});
    patterns.trim();
    patterns.removeEmptyStrings();
    patterns.removeDuplicates (true);

    juce::StringArray both (patterns);
    for (const auto& pattern : patterns)
        both.addIfNotAlreadyThere (pattern.toUpperCase());
    return both.joinIntoString (";");
}

juce::String AudioFileFormats::unsupportedFormatMessage (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    juce::String format;
    if (extension == ".m4a" || extension == ".m4b" || extension == ".aac" || extension == ".alac")
        format = "M4A (AAC/ALAC)";
    else if (extension == ".caf")
        format = "CAF";
    else
        return {};

    return format + " audio is not supported on this platform: there is no decoder for it here.";
}

} // namespace veldranix::audio_files
