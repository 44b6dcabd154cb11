#pragma once

#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace veldranix::audio_doctor::jobtest
{

/** A fresh folder under the test output folder, emptied first. */
inline juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("jobs").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** The hidden entries of a folder (the work of saves and exports), by name. */
inline juce::StringArray hiddenEntries (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    return names;
}

/** Writes a job file (text as given) into the folder. */
inline juce::File writeJob (const juce::File& folder, const juce::String& text, const juce::String& name = "job.json")
{
    auto file = folder.getChildFile (name);
    file.replaceWithText (text, false, false, "\n");
    return file;
}

struct JobRun
{
    bool ok = false;
    juce::String text;
    juce::var response;
    juce::String diagnostic; ///< the runner's words for standard error

    juce::String get (const char* key) const { return response.getProperty (key, {}).toString(); }
    juce::File outDir() const { return juce::File (get ("outDir")); }
};

inline JobRun runJob (const juce::File& jobFile)
{
    JobRun run;
    {
        AudioDoctorJobRunner runner;
        run.ok = runner.run (jobFile, run.text);
        run.diagnostic = runner.diagnostic();
    }
    run.response = juce::JSON::parse (run.text);
    return run;
}

inline JobRun runJobText (const juce::File& folder, const juce::String& text)
{
    return runJob (writeJob (folder, text));
}

/** The keys of a JSON object in order. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());
    return keys;
}

/** Runs a shell command; returns its exit code and fills its standard output. */
inline int runCommand (const juce::String& command, juce::String& output)
{
    output.clear();
    std::string collected;
    if (FILE* pipe = ::popen (command.toRawUTF8(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            collected.append (buffer, n);
        const int status = ::pclose (pipe);
        output = juce::String::fromUTF8 (collected.data(), (int) collected.size());
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return -1;
}

/** Runs a python3 script (given as text) with the arguments; returns its output, trimmed. */
inline juce::String python (const juce::String& script, const juce::StringArray& args = {})
{
    auto file = juce::File::createTempFile (".py");
    file.replaceWithText (script);
    // The system interpreter has numpy and scipy; any python3 on the path will do otherwise.
    const juce::File systemPython ("/usr/bin/python3");
    juce::String command = (systemPython.existsAsFile() ? systemPython.getFullPathName() : juce::String ("python3"))
                           + " " + file.getFullPathName().quoted();
    for (const auto& a : args)
        command << " " << a.quoted();
    juce::String output;
    runCommand (command + " 2>&1", output);
    file.deleteFile();
    return output.trim();
}

/** A named pipe (with no writer) at the file's place. */
inline juce::File makeFifo (const juce::File& file)
{
    file.deleteFile();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

/** A 108-byte WAV whose header declares 100 MB of 16-bit stereo. */
inline juce::File writeLyingWav (const juce::File& file)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (100000036);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (192000);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (100000000);
    for (int i = 0; i < 64; ++i)
        out.writeByte (0);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** The quick generated-signal source used by most tests. */
inline juce::String quickSignal (const juce::String& type = "impulse", double seconds = 0.5)
{
    return "{\"type\": \"" + type + "\", \"seconds\": " + juce::String (seconds) + "}";
}

} // namespace veldranix::audio_doctor::jobtest
