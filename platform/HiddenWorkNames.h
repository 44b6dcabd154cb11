#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace veldranix::platform
{

/** Names of the hidden files and folders that saves and exports work in before their results
    take their final places, and the tidying of those that a killed process left behind.

    A name is "." + stem + "." + purpose + "-" + the process token + "-" + eight hex digits, for
    example ".Mix.clz.saving-4242.1234567-0a1b2c3d". The process token is the process id and the
    process's start time ("<pid>.<start>", the start time as the system counts it since boot), so a
    name says which process made it, and a process that has ended is told from a later one that got
    the same id. A name is abandoned when the process it names no longer runs (ended, killed, or a
    zombie that waits for its parent); only such names are ever removed, so a save or export that is
    still running, in this process or another, keeps everything it works in. */
class HiddenWorkNames
{
public:
    /** The token of this process: "<pid>.<start time>". */
    static juce::String processToken();

    /** True when the process a token names is running (the same id with the same start time, and
        not a zombie). A token that does not parse names no running process. */
    static bool isProcessRunning (const juce::String& token);

    /** A new name for this process (random last part). The stem is cut to at most 120 bytes of UTF-8
        (at a character boundary) so that the name stays within the file system's limit. */
    static juce::String make (const juce::String& stem, const juce::String& purpose);

    /** A child of folder named by make() that does not exist yet. */
    static juce::File freshChild (const juce::File& folder, const juce::String& stem, const juce::String& purpose);

    /** The parts of a name made by make(); nothing for any other name. */
    struct Parts
    {
        juce::String stem, purpose, token;
    };
    static std::optional<Parts> parse (const juce::String& name);

    /** The entries of folder (not its subfolders) named by make() for one of the purposes, and for
        the stem when one is given (compared as make() cuts it), whose process no longer runs; in
        name order. */
    static juce::Array<juce::File> findAbandoned (const juce::File& folder, const juce::StringArray& purposes,
                                                  const juce::String& stem = {});

    /** Removes what findAbandoned finds (a folder with its content; a symbolic link itself, never what
        it leads to). Returns the entries that were removed. */
    static juce::Array<juce::File> removeAbandoned (const juce::File& folder, const juce::StringArray& purposes,
                                                    const juce::String& stem = {});

    /** The stem as make() puts it into a name. */
    static juce::String cutStem (const juce::String& stem);
};

} // namespace veldranix::platform
