/*
 * Picks a file name that is not in use, trying the requested one first and then numbered siblings
 * of it.
 */
#include "metering/FirstFreeFile.h"

juce::File firstFreeFile (const juce::File& file, const std::function<bool (const juce::File&)>& taken)
{
    const auto isFree = [&taken] (const juce::File& candidate)
    { return ! candidate.exists() && (taken == nullptr || ! taken (candidate)); };

    if (isFree (file))
        return file;

    const auto folder = file.getParentDirectory();
    const auto name = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    // The loop has no upper limit and ends only at a free name, so taken must not claim every
    // candidate.
    for (int suffix = 2;; ++suffix)
    {
        auto candidate = folder.getChildFile (name + "_" + juce::String (suffix) + extension);

        if (isFree (candidate))
            return candidate;
    }
}
