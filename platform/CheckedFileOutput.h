#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace veldranix::platform
{

/** Writes a file whole or not at all: the one way the program puts a finished file in place.

    The bytes go to a hidden temporary file beside the target (a name of HiddenWorkNames with the
    purpose "writing", so that one a killed process left behind can be told from one in use). Every
    write is checked, a short write included; commit() writes what is buffered, syncs the file to
    the disk, checks that the file holds exactly the bytes written and only then renames it over the
    target. Until then the target is untouched, and destroying the writer without a successful
    commit() removes the temporary file. The folder is not created.

    A failure keeps the system's reason ("No space left on device"); describeFailure() names the
    target and that reason. One writer belongs to one thread. */
class CheckedFileOutput : public juce::OutputStream
{
public:
    explicit CheckedFileOutput (const juce::File& target, size_t bufferSize = 1 << 16);
    ~CheckedFileOutput() override;

    CheckedFileOutput (const CheckedFileOutput&) = delete;
    CheckedFileOutput& operator= (const CheckedFileOutput&) = delete;

    const juce::File& getTarget() const noexcept { return target; }

    /** False once anything has failed: the temporary file could not be made, or a write failed. */
    bool isOk() const noexcept { return ok; }

    /** The system's reason for the first failure, such as "No space left on device"; empty when
        nothing failed or no reason is known (a target that is a folder, a missing folder). */
    const juce::String& getFailureReason() const noexcept { return reason; }

    /** lead + the target's full path, followed by " (" + the reason + ")" when one is known. */
    juce::String describeFailure (const juce::String& lead = "Could not write file: ") const;

    /** Writes the rest, syncs, checks the size and moves the file over the target. False (target
        untouched, temporary file removed) when anything failed. Call once, after the last write. */
    bool commit();

    /** A stream that writes into this one, for writers that insist on owning their stream (the
        framework's audio format writers). It must be destroyed before commit(). */
    std::unique_ptr<juce::OutputStream> lend();

    /** The temporary file the bytes go to until commit(), for a writer that reads its work back. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Marks the output failed (a writer that found its own data wrong); the target is left alone. */
    void fail (const juce::String& why = {});

    // juce::OutputStream
    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeBuffer();
    void failWithErrno (int error);
    void closeAndRemove();

    juce::File target, temporary;
    int descriptor = -1;
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0, extent = 0;
    juce::String reason;
    bool ok = false, committed = false;
};

/** The text of a system error number, such as "No space left on device" for ENOSPC. */
juce::String systemErrorText (int error);

} // namespace veldranix::platform
