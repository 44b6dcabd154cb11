#include "platform/FileAttributes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veldranix::platform
{

namespace
{
    bool statPath (const juce::String& path, struct stat& info)
    {
        if (! FileAttributes::isAbsolutePath (path))
            return false;
        return ::stat (path.toRawUTF8(), &info) == 0;
    }
}

bool FileAttributes::isAbsolutePath (const juce::String& path)
{
    return path.startsWithChar ('/');
}

bool FileAttributes::exists (const juce::String& path)
{
    struct stat info {};
    return statPath (path, info);
}

bool FileAttributes::isDirectory (const juce::String& path)
{
    struct stat info {};
    return statPath (path, info) && S_ISDIR (info.st_mode);
}

bool FileAttributes::isFile (const juce::String& path)
{
    struct stat info {};
    return statPath (path, info) && S_ISREG (info.st_mode);
}

std::int64_t FileAttributes::fileSize (const juce::String& path)
{
    struct stat info {};
    if (! statPath (path, info) || ! S_ISREG (info.st_mode))
        return -1;
    return static_cast<std::int64_t> (info.st_size);
}

bool FileAttributes::readBlocks (const juce::String& path, size_t blockSize,
                                 const std::function<void (const std::uint8_t*, size_t)>& callback)
{
    if (! isFile (path) || blockSize == 0)
        return false;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;

    std::vector<std::uint8_t> block (blockSize);
    bool ok = true;

    for (;;)
    {
        const auto got = ::read (fd, block.data(), blockSize);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        callback (block.data(), static_cast<size_t> (got));
    }

    ::close (fd);
    return ok;
}

} // namespace veldranix::platform
