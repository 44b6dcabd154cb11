#include "metering/FirstFreeFile.h"

juce::File firstFreeFile (const juce::File& file)
{
    if (! file.exists())
        return file;

    const auto folder = file.getParentDirectory();
    const auto name = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int suffix = 2;; ++suffix)
    {
        auto candidate = folder.getChildFile (name + "_" + juce::String (suffix) + extension);

        if (! candidate.exists())
            return candidate;
    }
}
