/*
 * Gathers bytes in a memory buffer, passes them to an exclusively created temporary file and
 * renames that file over the target at commit. Writes, seeks and lent streams all share one
 * buffer, one position and one descriptor, so they must follow one another in order. The flag ok
 * links the steps: the first failure clears it, nothing here sets it again, and later writes,
 * seeks and the rename are then refused. A caller may therefore write on without checking and
 * learn the outcome from commit().
 */
#include "platform/CheckedFileOutput.h"

#include "platform/HiddenWorkNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veldranix::platform
{

juce::String systemErrorText (int error)
{
    char text[256] = {};
    // The GNU form returns the text, which may or may not be the buffer.
    return juce::String (juce::CharPointer_UTF8 (::strerror_r (error, text, sizeof (text))));
}

// The buffer holds at least 4096 bytes, even for a requested size of 0; with an empty buffer the
// loop in write() would never advance.
CheckedFileOutput::CheckedFileOutput (const juce::File& targetFile, size_t bufferSize)
    : target (targetFile), buffer (juce::jmax ((size_t) 4096, bufferSize))
{
    const auto path = target.getFullPathName();
    // These returns leave ok false with no reason, so describeFailure() names only the path.
    if (path.isEmpty() || ! target.getParentDirectory().isDirectory() || target.isDirectory())
        return;

    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt)
    {
        temporary = HiddenWorkNames::freshChild (target.getParentDirectory(), target.getFileName(), "writing");
        // O_EXCL refuses a name that already exists; EEXIST leads to another name, any other error
        // ends the attempt.
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST)
        {
            failWithErrno (errno);
            temporary = juce::File();
            return;
        }
    }
    ok = descriptor >= 0;
}

CheckedFileOutput::~CheckedFileOutput()
{
    if (! committed)
        closeAndRemove();
}

juce::String CheckedFileOutput::describeFailure (const juce::String& lead) const
{
    return lead + target.getFullPathName() + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String());
}

void CheckedFileOutput::failWithErrno (int error) { fail (systemErrorText (error)); }

void CheckedFileOutput::fail (const juce::String& why)
{
    // The first known reason stays, since later errors may only follow from it.
    if (reason.isEmpty())
        reason = why;
    ok = false;
}

void CheckedFileOutput::closeAndRemove()
{
    if (descriptor >= 0)
        ::close (descriptor);
    descriptor = -1;
    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    temporary = juce::File();
}

bool CheckedFileOutput::writeBuffer()
{
    // write() may take fewer bytes than asked (a disk that fills up takes what still fits): the
    // rest is written again until the system answers with an error.
    size_t done = 0;
    while (ok && done < buffered)
    {
        const auto written = ::write (descriptor, buffer.data() + done, buffered - done);
        if (written < 0)
        {
            if (errno != EINTR)
                failWithErrno (errno);
            continue;
        }
        // No progress without an error would repeat forever; failing ends the loop.
        if (written == 0)
            fail();
        done += (size_t) written;
    }
    buffered = 0;
    return ok;
}

bool CheckedFileOutput::write (const void* data, size_t numBytes)
{
    if (! ok || committed)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        // A full buffer is written out only when more bytes arrive. With 4096 bytes of buffer, a
        // first write of 10000 puts 8192 into the file and leaves 1808 buffered.
        if (buffered == buffer.size() && ! writeBuffer())
            return false;

        const auto chunk = juce::jmin (numBytes, buffer.size() - buffered);
        std::memcpy (buffer.data() + buffered, bytes, chunk);
        buffered += chunk;
        bytes += chunk;
        numBytes -= chunk;
        position += (juce::int64) chunk;
        // Writing 100 bytes, seeking to 40 and writing 4 leaves position at 44 and extent at 100,
        // the size commit() expects.
        extent = juce::jmax (extent, position);
    }
    return true;
}

void CheckedFileOutput::flush()
{
    if (ok && ! committed)
        writeBuffer();
}

bool CheckedFileOutput::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old offset, so they must go out before the descriptor moves.
    if (! ok || committed || newPosition < 0 || ! writeBuffer())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
    {
        failWithErrno (errno);
        return false;
    }
    position = newPosition;
    return true;
}

std::unique_ptr<juce::OutputStream> CheckedFileOutput::lend()
{
    struct Lent : juce::OutputStream
    {
        explicit Lent (CheckedFileOutput& ownerToUse) : owner (ownerToUse) {}
        void flush() override { owner.flush(); }
        bool setPosition (juce::int64 newPosition) override { return owner.setPosition (newPosition); }
        juce::int64 getPosition() override { return owner.getPosition(); }
        bool write (const void* data, size_t numBytes) override { return owner.write (data, numBytes); }
        CheckedFileOutput& owner;
    };
    // The lent stream keeps no bytes itself; it holds a reference, so this object must outlive it.
    return std::make_unique<Lent> (*this);
}

bool CheckedFileOutput::commit()
{
    if (committed)
        return false;
    if (ok)
        writeBuffer();

    // The data reaches the disk before the name does; the system may report a full disk or a
    // failed device only now.
    if (ok && ::fsync (descriptor) != 0)
        failWithErrno (errno);

    struct stat info
    {
    };
    if (ok && ::fstat (descriptor, &info) != 0)
        failWithErrno (errno);
    else if (ok && (juce::int64) info.st_size != extent)
        fail();

    if (ok)
    {
        const auto closed = ::close (descriptor);
        // Cleared even when close fails, so that closeAndRemove() does not close the same number
        // twice.
        descriptor = -1;
        if (closed != 0)
            failWithErrno (errno);
    }

    if (ok && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        failWithErrno (errno);

    if (! ok)
    {
        closeAndRemove();
        return false;
    }

    committed = true;
    temporary = juce::File();
    return true;
}

} // namespace veldranix::platform
