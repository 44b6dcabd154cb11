/*
 * Answers questions about paths and reads regular files through POSIX calls, once a path is known
 * to start with a slash. The reading functions share one opening helper, which checks the kind and
 * takes the size from the opened descriptor. Whoever gets a descriptor from it owns it: the block
 * and whole-file readers close it themselves, while the stream closes it when destroyed.
 */
#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
        // stat follows symbolic links, so a link is judged by its target and a dangling one counts
        // as not existing.
        return ::stat (path.toRawUTF8(), &info) == 0;
    }
} // namespace

bool FileAttributes::isAbsolutePath (const juce::String& path) { return path.startsWithChar ('/'); }

bool FileAttributes::exists (const juce::String& path)
{
    struct stat info
    {
    };
    return statPath (path, info);
}

bool FileAttributes::isDirectory (const juce::String& path)
{
    struct stat info
    {
    };
    return statPath (path, info) && S_ISDIR (info.st_mode);
}

bool FileAttributes::isFile (const juce::String& path)
{
    struct stat info
    {
    };
    return statPath (path, info) && S_ISREG (info.st_mode);
}

std::int64_t FileAttributes::fileSize (const juce::String& path)
{
    struct stat info
    {
    };
    // An empty regular file gives 0, which keeps -1 distinct for a missing path, a folder or a
    // device.
    if (! statPath (path, info) || ! S_ISREG (info.st_mode))
        return -1;
    return static_cast<std::int64_t> (info.st_size);
}

namespace
{
    /** Opens a regular file for reading: O_NONBLOCK keeps the open of a named pipe from
        waiting for a writer, and the kind is checked on the opened file. -1 for anything else. */
    int openRegularFileDescriptor (const juce::String& path, std::int64_t& size)
    {
        if (! FileAttributes::isAbsolutePath (path))
            return -1;

        // O_CLOEXEC keeps the descriptor out of programs this process executes; O_NOCTTY keeps a
        // terminal device from becoming the controlling terminal before the kind check refuses it.
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return -1;

        struct stat info
        {
        };
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            return -1;
        }

        size = static_cast<std::int64_t> (info.st_size);
        return fd;
    }
} // namespace

bool FileAttributes::readRegularFile (const juce::String& path, std::int64_t maxBytes, juce::MemoryBlock& data)
{
    // Emptied first, so that the early returns below leave no old content behind.
    data.reset();

    std::int64_t size = 0;
    const int fd = openRegularFileDescriptor (path, size);
    if (fd < 0)
        return false;

    // Checked before anything is allocated. The last comparison matters where size_t is narrower
    // than 64 bits; a negative maxBytes refuses even an empty file.
    if (size < 0 || size > maxBytes || static_cast<std::uint64_t> (size) > std::numeric_limits<size_t>::max())
    {
        ::close (fd);
        return false;
    }

    try
    {
        // The new bytes are left unset, as the loop below either fills them all or the block is
        // dropped.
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
    // One read may deliver less than asked: for 10 bytes, reads of 6 and 4 finish the loop, while
    // 6 and then 0 means the file has shrunk, and the call fails.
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

namespace
{
    /** A stream over an opened regular file, of the length found at opening. */
    class RegularFileStream final : public juce::InputStream
    {
    public:
        // Takes over the descriptor: the caller must not close it afterwards.
        RegularFileStream (int descriptor, std::int64_t bytes) : fd (descriptor), size (bytes) {}
        ~RegularFileStream() override { ::close (fd); }

        juce::int64 getTotalLength() override { return size; }
        bool isExhausted() override { return position >= size; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Out-of-range positions are clamped rather than refused: 150 in a stream of 100 bytes
            // becomes 100, its end.
            position = juce::jlimit<juce::int64> (0, size, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            if (maxBytes <= 0 || position >= size)
                return 0;

            // Never asks beyond the length found at opening: at position 90 of 100, a request for
            // 64 bytes becomes 10.
            const auto wanted = static_cast<size_t> (std::min<std::int64_t> (maxBytes, size - position));
            size_t done = 0;
            while (done < wanted)
            {
                // pread takes its offset from position and leaves the descriptor's own alone, so
                // setPosition needs no seek.
                const auto got = ::pread (fd, static_cast<char*> (destination) + done, wanted - done,
                                          static_cast<off_t> (position + static_cast<std::int64_t> (done)));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += static_cast<size_t> (got);
            }
            position += static_cast<std::int64_t> (done);
            return static_cast<int> (done);
        }

    private:
        const int fd;
        const std::int64_t size;
        std::int64_t position = 0;
    };
} // namespace

std::unique_ptr<juce::InputStream> FileAttributes::openRegularFile (const juce::String& path)
{
    std::int64_t size = 0;
    const int fd = openRegularFileDescriptor (path, size);
    if (fd < 0)
        return {};
    return std::make_unique<RegularFileStream> (fd, size);
}

juce::String FileAttributes::realPath (const juce::String& path)
{
    if (! isAbsolutePath (path))
        return {};

    // Given a null buffer, realpath allocates the result with malloc, so it is freed here once the
    // string has been made from it.
    char* resolved = ::realpath (path.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (resolved);
    ::free (resolved);
    return result;
}

bool FileAttributes::isWithin (const juce::String& path, const juce::String& folder)
{
    const auto realFolder = realPath (folder);
    const auto realInner = realPath (path);
    if (realFolder.isEmpty() || realInner.isEmpty())
        return false;
    // The closing slash makes the match end at a whole folder name: "/data/ab" is not within
    // "/data/a". Trimming first keeps the root working, as "/" becomes empty and then "/" again
    // rather than "//".
    return realInner == realFolder || realInner.startsWith (realFolder.trimCharactersAtEnd ("/") + "/");
}

bool FileAttributes::readBlocks (const juce::String& path, size_t blockSize,
                                 const std::function<void (const std::uint8_t*, size_t)>& callback)
{
    if (blockSize == 0)
        return false;

    std::int64_t size = 0;
    const int fd = openRegularFileDescriptor (path, size);
    if (fd < 0)
        return false;

    // One buffer serves every block, so the callback must copy whatever it needs after it returns.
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
        // Stops at the end of the file, not at the size found at opening, so bytes appended
        // meanwhile are handed on too. An empty file succeeds without a callback.
        if (got == 0)
            break;
        // A block can be shorter than blockSize, and not only the last one, so the callback must
        // go by the size it is given.
        callback (block.data(), static_cast<size_t> (got));
    }

    ::close (fd);
    return ok;
}

} // namespace veldranix::platform
