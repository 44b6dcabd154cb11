#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** An exclusive lock on a folder among the processes of this machine, held while the object lives
    and given up with it (or with the process, however it ends).

    The lock is taken on the folder itself (flock on the opened folder), so nothing is written into
    it or beside it. A folder that a swap (swapFolderIntoPlace) replaced while this process waited
    is no longer the one its path names: the lock is then taken again on the folder that now stands
    there, until the folder locked is the folder of the path. */
class FolderLock
{
public:
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    /** Takes the lock of the folder, waiting as long as another holder keeps it; whileWaiting (when
        given) is called once when the folder turns out to be held. makeFolder (when given) makes
        the folder, or says why it cannot be made, before each attempt (a swap stopped between its
        renames may have left no folder for a moment). Null with the reason in error when the
        folder could not be made or opened. */
    static std::unique_ptr<FolderLock> take (const juce::File& folder,
                                             const std::function<bool (juce::String& error)>& makeFolder,
                                             const std::function<void()>& whileWaiting, juce::String& error);

    const juce::File& getFolder() const noexcept { return folder; }

private:
    FolderLock (const juce::File& lockedFolder, int descriptor) : folder (lockedFolder), fd (descriptor) {}

    juce::File folder;
    int fd = -1;
};

} // namespace veldranix::audio_doctor
