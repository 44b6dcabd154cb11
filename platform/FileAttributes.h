#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace veldranix::platform
{

/** Existence, kind and size of a path, and block-wise reading, without
    juce::File: the text may be anything (a relative path, or a tag such as
    "generated:sine"), and only an absolute path ever reaches the file system. */
class FileAttributes
{
public:
    /** True when the text is an absolute path of this platform. */
    static bool isAbsolutePath (const juce::String& path);
    static bool exists (const juce::String& path);
    static bool isDirectory (const juce::String& path);
    static bool isFile (const juce::String& path);
    /** Size in bytes of a regular file, or -1 when it is not one. */
    static std::int64_t fileSize (const juce::String& path);

    /** Reads a regular file from start to end in blocks of blockSize bytes and
        hands each to the callback. False when the path is not an absolute path
        of a readable regular file or a read fails part-way. */
    static bool readBlocks (const juce::String& path, size_t blockSize,
                            const std::function<void (const std::uint8_t* data, size_t size)>& callback);

    /** Reads a whole regular file of at most maxBytes into data. The kind and size are taken
        from the opened file itself, so a device, a named pipe or a socket is refused without
        blocking or reading from it. False (data empty) when the path is not an absolute path
        of a readable regular file, the file is larger than maxBytes, or a read fails. */
    static bool readRegularFile (const juce::String& path, std::int64_t maxBytes, juce::MemoryBlock& data);

    /** Opens a regular file as a stream, checked as readRegularFile checks it (on the opened file,
        without blocking on a named pipe). The stream's length is the size found at opening. Null
        when the path is not an absolute path of a readable regular file. */
    static std::unique_ptr<juce::InputStream> openRegularFile (const juce::String& path);

    /** The path with every symbolic link, "." and ".." resolved (the path must exist); empty
        when it cannot be resolved. */
    static juce::String realPath (const juce::String& path);

    /** True when path is folder or lies inside it once the symbolic links, "." and ".." of both are
        resolved (both must exist); false when either cannot be resolved. */
    static bool isWithin (const juce::String& path, const juce::String& folder);
};

} // namespace veldranix::platform
