#pragma once

// What the tests that hold the program's numbers against independent readings share: running a program (python3 with
// numpy for the readings, command-line tools for reference files) with its arguments passed directly, never through a
// shell; raw samples for numpy; a cache of slow readings kept whole or not at all; and the random families' draws and
// printed worst cases.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace veldranix::test
{

/** Runs a program with the given arguments; returns its standard output and error, and sets ok
    to whether it ran and exited with 0. */
inline juce::String run (const juce::StringArray& arguments, bool& ok)
{
    juce::ChildProcess process;
    ok = false;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    const auto output = process.readAllProcessOutput();
    ok = process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    return output;
}

/** Runs a python3 script (numpy and scipy available) with the arguments; returns its standard
    output and error, and sets ok as run() does. The system interpreter is preferred. */
inline juce::String runPython (const juce::String& script, const juce::StringArray& arguments, bool& ok)
{
    const juce::File systemPython ("/usr/bin/python3");
    juce::StringArray command { systemPython.existsAsFile() ? systemPython.getFullPathName() : juce::String ("python3"),
                                "-c", script };
    command.addArray (arguments);
    return run (command, ok);
}

/** Writes the first channel of a buffer as raw little-endian float32 samples (numpy.fromfile). */
inline bool writeRawFloats (const juce::File& file, const juce::AudioBuffer<float>& buffer, int channel = 0)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk()
           && out.write (buffer.getReadPointer (channel), sizeof (float) * (size_t) buffer.getNumSamples());
}

/** Raw little-endian float32 values (what numpy's tofile writes). */
inline std::vector<float> readFloat32s (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> values (data.getSize() / sizeof (float));
    std::memcpy (values.data(), data.getData(), values.size() * sizeof (float));
    return values;
}

/** Where a cache entry (a file or a folder) is made before it is moved into place: beside it, under a name of its
    own, so that runs in parallel never write into one another's. */
inline juce::File cacheEntryBeingMade (const juce::File& cache)
{
    return cache.getSiblingFile (cache.getFileName() + ".making"
                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

/** Moves a cache entry made beside its place into it; when another run has put one there first, that one stays and
    this one goes. */
inline void moveCacheEntryIntoPlace (const juce::File& made, const juce::File& cache)
{
    if (! made.moveFileTo (cache))
        made.deleteRecursively();
}

/** Keeps text (a slow truth, read again by later runs) in a cache file whole or not at all: written beside it, then
    moved into place. */
inline bool keepInCache (const juce::File& cache, const juce::String& text)
{
    if (! cache.getParentDirectory().createDirectory())
        return false;
    const auto made = cacheEntryBeingMade (cache);
    if (! made.replaceWithText (text))
        return false;
    moveCacheEntryIntoPlace (made, cache);
    return true;
}

/** A draw between lo and hi on a logarithmic scale. */
inline double logUniform (std::mt19937_64& g, double lo, double hi)
{
    return std::exp (std::uniform_real_distribution<double> (std::log (lo), std::log (hi)) (g));
}

/** A whole number from the environment (a family's seed or size), or fallback. */
inline std::uint64_t numberFromEnvironment (const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? std::strtoull (text, nullptr, 10) : fallback;
}

/** The worst case of a relation over a family's draws, in dB; each case beyond the limit is printed when the
    environment holds verboseVariable. */
struct Worst
{
    Worst (const char* what, double allowed, const char* verboseVariable)
        : relation (what), limit (allowed), verbose (std::getenv (verboseVariable) != nullptr)
    {
    }
    const char* relation;
    double limit;
    bool verbose;
    int cases = 0, failures = 0;
    double error = 0.0;
    juce::String where;

    void add (double e, const juce::String& name)
    {
        ++cases;
        failures += std::abs (e) > limit ? 1 : 0;
        if (std::abs (e) > limit && verbose)
            std::printf ("  %s: %+.3f dB at %s\n", relation, e, name.toRawUTF8());
        if (std::abs (e) > std::abs (error) || where.isEmpty())
        {
            error = e;
            where = name;
        }
    }
    void print() const
    {
        std::printf ("%-50s %7d readings, %4d beyond %.2f dB, worst %+8.3f dB at %s\n", relation, cases, failures,
                     limit, error, where.toRawUTF8());
    }
};

} // namespace veldranix::test
