#pragma once

#include "tests/common/UniqueTempFolder.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace veldranix::test
{

/** A small file system of its own: a tmpfs of the given size mounted on a fresh temporary folder
    for the life of the object, so that writes can run into a disk that fills up. Mounting needs
    root; without it (or when the mount is refused) isMounted() is false and getReason() says why,
    for the test to skip with that reason (GTEST_SKIP() << disk.getReason()). */
class SmallDisk
{
public:
    explicit SmallDisk (juce::int64 bytes) : folder (createUniqueTempFolder ("veldranix_small_disk_"))
    {
        if (::geteuid() != 0)
        {
            reason = "mounting a small tmpfs needs root (running as uid " + juce::String ((int) ::geteuid()) + ")";
            return;
        }
        const auto options = "size=" + juce::String (bytes);
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
        {
            reason = "could not mount a small tmpfs: " + juce::String (std::strerror (errno));
            return;
        }
        mounted = true;
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively();
    }

    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    bool isMounted() const noexcept { return mounted; }
    const juce::String& getReason() const noexcept { return reason; }
    const juce::File& getFolder() const noexcept { return folder; }

    juce::int64 freeBytes() const
    {
        struct statvfs info
        {
        };
        if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return -1;
        return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
    }

    /** Takes space with a filler file ("filler.bin" at the top) until about `bytes` stay free;
        a filler from before is removed first. */
    bool leaveFree (juce::int64 bytes)
    {
        releaseFiller();
        const auto take = freeBytes() - bytes;
        if (take <= 0)
            return take == 0;
        const auto fd = ::open (filler().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool ok = ::posix_fallocate (fd, 0, (off_t) take) == 0;
        ::close (fd);
        return ok;
    }

    void releaseFiller() { filler().deleteFile(); }

    juce::File filler() const { return folder.getChildFile ("filler.bin"); }

private:
    juce::File folder;
    juce::String reason;
    bool mounted = false;
};

} // namespace veldranix::test
