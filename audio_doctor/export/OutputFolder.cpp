/*
 * Makes folders for output and reports a failure as text. prepareOutputFolderWithin makes the
 * folder first and then tests what is there; makeFolderInside tests its base first and makes only
 * the child.
 */
#include "audio_doctor/export/OutputFolder.h"

#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

bool prepareOutputFolderWithin (const juce::File& folder, const juce::File& container, juce::String& error)
{
    const auto path = folder.getFullPathName();

    // A folder that another process made (or swapped into place) between the look and the making is as good as one
    // made here.
    if (! folder.existsAsFile() && ! folder.exists())
        folder.createDirectory();
    // The result of createDirectory is not looked at; what stands at the path now decides.
    if (folder.existsAsFile() || ! folder.isDirectory())
    {
        error = "Could not create output directory: " + path;
        return false;
    }

    if (! platform::FileAttributes::isWithin (path, container.getFullPathName()))
    {
        error = "Output folder leads outside " + container.getFullPathName() + ": " + path;
        return false;
    }

    error = {};
    return true;
}

bool makeFolderInside (const juce::File& base, const juce::String& name, juce::File& folder, juce::String& error)
{
    // Set before the checks, so the caller has the path even when false is returned.
    folder = base.getChildFile (name);
    error = {};
    if (base.getFullPathName().isEmpty() || ! base.isDirectory())
    {
        error = base.getFullPathName() + (base.exists() ? " is not a folder" : " does not exist");
        return false;
    }
    if (folder.isDirectory())
        return true;
    // createDirectory also makes missing parents, which is why base had to be checked before this.
    if (const auto made = folder.createDirectory(); made.failed() || ! folder.isDirectory())
    {
        error = "could not make " + folder.getFullPathName() + (made.failed() ? ": " + made.getErrorMessage() : "");
        return false;
    }
    return true;
}

} // namespace veldranix::audio_doctor
