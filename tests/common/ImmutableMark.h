#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::test
{

/** Marks a file or folder immutable (chattr +i) for the life of the object, so that nothing can
    remove, rename or change it, not even root. Marking needs root and a file system that keeps the
    mark: without them isMarked() is false, for the test to skip with cannotMarkReason. */
class ImmutableMark
{
public:
    explicit ImmutableMark (const juce::File& fileToMark) : file (fileToMark) { marked = chattr ("+i"); }
    ~ImmutableMark()
    {
        if (marked)
            chattr ("-i");
    }

    ImmutableMark (const ImmutableMark&) = delete;
    ImmutableMark& operator= (const ImmutableMark&) = delete;

    bool isMarked() const noexcept { return marked; }
    const juce::File& getFile() const noexcept { return file; }

    static constexpr const char* cannotMarkReason =
        "marking a file immutable (chattr +i) needs root and a file system that keeps the mark";

private:
    bool chattr (const char* change) const
    {
        juce::ChildProcess process;
        return process.start (juce::StringArray { "chattr", change, file.getFullPathName() }, 0)
               && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    juce::File file;
    bool marked = false;
};

} // namespace veldranix::test
