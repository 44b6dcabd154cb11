#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace veldranix::audio_doctor
{

/** Writes a text file piece by piece: UTF-8 as given, every line feed that does not follow a
    carriage return written as CR LF (also across pieces), into a hidden temporary file in the
    target's folder that replaces the target on commit(). Nothing is held in memory beyond the
    stream's buffer, so files of any size cost no more than their largest piece. Destroying the
    writer without a successful commit() removes the temporary file and leaves the target as
    it was. The folder is not created. */
class CrLfFileWriter
{
public:
    explicit CrLfFileWriter (const juce::File& target);
    ~CrLfFileWriter();

    CrLfFileWriter (const CrLfFileWriter&) = delete;
    CrLfFileWriter& operator= (const CrLfFileWriter&) = delete;

    /** False when the temporary file could not be opened or a write has failed. */
    bool isOk() const noexcept { return ok; }

    /** Appends UTF-8 bytes. */
    void write (const char* utf8, size_t numBytes);

    /** Flushes, checks the size written and moves the file over the target; false (target
        untouched) when anything failed. Call once. */
    bool commit();

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<juce::FileOutputStream> out;
    juce::int64 bytesWritten = 0;
    bool lastWasCarriageReturn = false;
    bool ok = false;
};

} // namespace veldranix::audio_doctor
