#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <new>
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

namespace
{
    /** Opens a regular file for reading: O_NONBLOCK keeps the open of a named pipe from
        waiting for a writer, and the kind is checked on the opened file. -1 for anything else. */
    int openRegularFile (const juce::String& path, std::int64_t& size)
    {
        if (! FileAttributes::isAbsolutePath (path))
            return -1;

        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return -1;

        struct stat info {};
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            return -1;
        }

        size = static_cast<std::int64_t> (info.st_size);
        return fd;
    }
}

bool FileAttributes::readRegularFile (const juce::String& path, std::int64_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    std::int64_t size = 0;
    const int fd = openRegularFile (path, size);
    if (fd < 0)
        return false;

    if (size < 0 || size > maxBytes || static_cast<std::uint64_t> (size) > std::numeric_limits<size_t>::max())
    {
        ::close (fd);
        return false;
    }

    try
    {
        data.setSize (static_cast<size_t> (size), false);
    }
    catch (const std::bad_alloc&)
    {
        ::close (fd);
        data.reset();
        return false;
    }

    // Exactly the size found at opening: a file that grows meanwhile is read to that size,
    // one that shrinks fails.
    auto* destination = static_cast<char*> (data.getData());
    size_t done = 0;
    bool ok = true;
    while (done < static_cast<size_t> (size))
    {
        const auto got = ::read (fd, destination + done, static_cast<size_t> (size) - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = false;
            break;
        }
        done += static_cast<size_t> (got);
    }

    ::close (fd);
    if (! ok)
        data.reset();
    return ok;
}

juce::String FileAttributes::realPath (const juce::String& path)
{
    if (! isAbsolutePath (path))
        return {};

    char* resolved = ::realpath (path.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (resolved);
    ::free (resolved);
    return result;
}

bool FileAttributes::readBlocks (const juce::String& path, size_t blockSize,
                                 const std::function<void (const std::uint8_t*, size_t)>& callback)
{
    if (blockSize == 0)
        return false;

    std::int64_t size = 0;
    const int fd = openRegularFile (path, size);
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
