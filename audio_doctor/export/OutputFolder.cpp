#include "audio_doctor/export/OutputFolder.h"

#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

bool prepareOutputFolderWithin (const juce::File& folder, const juce::File& container, juce::String& error)
{
    const auto path = folder.getFullPathName();

    if (folder.existsAsFile() || (! folder.exists() && ! folder.createDirectory().wasOk()) || ! folder.isDirectory())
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

} // namespace veldranix::audio_doctor
