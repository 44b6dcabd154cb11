#include "audio_doctor/export/FolderLock.h"

#include "audio_doctor/export/FolderSwap.h"
#include "platform/CheckedFileOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldranix::audio_doctor
{

namespace
{
    /** Whether the path still names the folder that is open. */
    bool pathNamesOpenFolder (const juce::File& folder, int fd)
    {
        struct stat opened = {}, named = {};
        return ::fstat (fd, &opened) == 0 && ::stat (folder.getFullPathName().toRawUTF8(), &named) == 0
               && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    int lockWaitingIfHeld (int fd, bool& waited, const std::function<void()>& whileWaiting)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK)
            return errno;
        if (! waited && whileWaiting)
            whileWaiting();
        waited = true;
        while (::flock (fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return errno;
        return 0;
    }
} // namespace

FolderLock::~FolderLock()
{
    if (fd >= 0)
        ::close (fd); // gives the lock up
}

std::unique_ptr<FolderLock> FolderLock::take (const juce::File& folder,
                                              const std::function<bool (juce::String& error)>& makeFolder,
                                              const std::function<void()>& whileWaiting, juce::String& error)
{
    const auto path = folder.getFullPathName();
    bool waited = false;
    int missing = 0;
    const auto giveUpWaitingForSwap = juce::Time::getMillisecondCounter() + 30000;
    for (;;)
    {
        // A folder made while another process's swap has the earlier one aside would stand in the
        // way of its second rename: the swap is let finish first.
        if (! folder.exists() && isFolderSwapUnderway (folder)
            && juce::Time::getMillisecondCounter() < giveUpWaitingForSwap)
        {
            juce::Thread::sleep (5);
            continue;
        }

        if (makeFolder && ! makeFolder (error))
            return nullptr;

        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
        {
            // Gone between its making and its opening: a swap of another process is between its renames.
            if (errno == ENOENT && ++missing < 1000)
                continue;
            error = "Could not lock folder " + path + ": " + platform::systemErrorText (errno);
            return nullptr;
        }

        if (const int failed = lockWaitingIfHeld (fd, waited, whileWaiting); failed != 0)
        {
            ::close (fd);
            error = "Could not lock folder " + path + ": " + platform::systemErrorText (failed);
            return nullptr;
        }

        if (pathNamesOpenFolder (folder, fd))
        {
            error = {};
            return std::unique_ptr<FolderLock> (new FolderLock (folder, fd));
        }
        ::close (fd); // replaced while this waited: the lock goes to the folder now in its place
    }
}

} // namespace veldranix::audio_doctor
