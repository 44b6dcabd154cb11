#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace veldranix
{

/** Trims the text, drops one double quote or apostrophe at each end (the two
    need not match) and trims again. */
juce::String unquoteArgument (const juce::String& text);

/** True when any argument (untrimmed) equals "--audio-doctor-job" or
    "--doctor-job", or begins with "--audio-doctor-job=" or "--doctor-job=":
    such a start always runs in a process of its own. */
bool isJobCommandLine (const juce::StringArray& processArguments);

/** The job file named by a command line, or nothing when it holds no usable
    job option. The tokens are the process's own arguments, or, only when there
    are none, the command line split at blanks with double-quoted stretches
    kept whole. The exact forms ("--audio-doctor-job" before "--doctor-job",
    path in the next token) win over the "=" forms. A path that does not name
    an existing file is joined with the following tokens (up to one beginning
    with "--"), which rebuilds paths with blanks that the split cut apart.
    Relative paths resolve against the working folder. */
std::optional<juce::File> findJobFileOnCommandLine (const juce::StringArray& processArguments,
                                                    const juce::String& commandLine);

/** True for an Audio Doctor project path: an existing "project.json" (any case), an existing ".clz" or
    ".veldranixdoctor" file or folder, or such a folder that a save which did not finish left set aside (the
    open puts it back). */
bool isProjectPath (const juce::File& f);

/** An Audio Doctor project named by a command line: a project path as
    isProjectPath takes it; tokens may be joined with blanks to rebuild paths
    that contain them. An empty File when there is none. */
juce::File findProjectPathOnCommandLine (const juce::String& commandLine, const juce::StringArray& processArguments);

/** A project that a command line names but that is not there: the first path (tokens joined with blanks as
    above) that ends in ".clz" or ".veldranixdoctor" or names a "project.json" and that is no project path
    (isProjectPath). An empty File when the command line names an existing project or none. */
juce::File findMissingProjectPathOnCommandLine (const juce::String& commandLine,
                                                const juce::StringArray& processArguments);

/** What a start says of a project it was asked to open that is not there: "Audio Doctor project not found: "
    followed by the full path. */
juce::String missingProjectMessage (const juce::File& project);

/** A path text as a file: absolute as it stands, relative against the
    working folder; empty text gives an empty File. */
juce::File fileFromCommandLinePath (const juce::String& path);

} // namespace veldranix
