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

    const auto realFolder = platform::FileAttributes::realPath (path);
    const auto realContainer = platform::FileAttributes::realPath (container.getFullPathName());
    const bool inside = realFolder.isNotEmpty() && realContainer.isNotEmpty()
                        && (realFolder == realContainer
                            || realFolder.startsWith (realContainer.trimCharactersAtEnd ("/") + "/"));
    if (! inside)
    {
        error = "Output folder leads outside " + container.getFullPathName() + ": " + path;
        return false;
    }

    error = {};
    return true;
}

} // namespace veldranix::audio_doctor
