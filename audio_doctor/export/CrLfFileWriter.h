#pragma once

#include "platform/CheckedFileOutput.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veldranix::audio_doctor
{

/** Writes a text file piece by piece: UTF-8 as given, every line feed that does not follow a
    carriage return written as CR LF (also across pieces), through platform::CheckedFileOutput:
    into a hidden temporary file in the target's folder that replaces the target on commit() once
    every byte is checked on disk. Nothing is held in memory beyond the stream's buffer, so files
    of any size cost no more than their largest piece. Destroying the writer without a successful
    commit() removes the temporary file and leaves the target as it was. The folder is not
    created. */
class CrLfFileWriter
{
public:
    explicit CrLfFileWriter (const juce::File& target);
    ~CrLfFileWriter();

    CrLfFileWriter (const CrLfFileWriter&) = delete;
    CrLfFileWriter& operator= (const CrLfFileWriter&) = delete;

    const juce::File& getTarget() const noexcept { return out.getTarget(); }

    /** False when the temporary file could not be opened or a write has failed. */
    bool isOk() const noexcept { return out.isOk(); }

    /** lead + the target's path, with the system's reason in parentheses when one is known. */
    juce::String describeFailure (const juce::String& lead = "Could not write file: ") const
    {
        return out.describeFailure (lead);
    }

    /** Appends UTF-8 bytes. */
    void write (const char* utf8, size_t numBytes);

    /** Writes the rest, checks it on disk and moves the file over the target; false (target
        untouched) when anything failed. Call once. */
    bool commit() { return out.commit(); }

private:
    platform::CheckedFileOutput out;
    bool lastWasCarriageReturn = false;
};

} // namespace veldranix::audio_doctor
