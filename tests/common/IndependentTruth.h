#pragma once

// What the tests that hold the program's numbers against independent readings share: running a program (python3 with
// numpy for the readings, command-line tools for reference files) with its arguments passed directly, never through a
// shell; raw samples for numpy; a cache of slow readings kept whole or not at all; and the random families' draws and
// printed worst cases.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <string>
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

/** A whole number from the environment (a family's seed or size), or fallback. */
inline std::uint64_t numberFromEnvironment (const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && *text != 0 ? std::strtoull (text, nullptr, 10) : fallback;
}

/** A family's seed and size, from <prefix>_SEED and <prefix>_DRAWS where the environment gives them, printed so that
    a run can be repeated; a failing case is printed as it is found when <prefix>_VERBOSE is set. */
struct FamilyChoice
{
    std::uint64_t seed = 0;
    int count = 0;
    std::string verboseVariable;
};

inline FamilyChoice familyChoice (const char* family, const std::string& prefix, std::uint64_t seed, int count)
{
    FamilyChoice choice;
    choice.seed = numberFromEnvironment ((prefix + "_SEED").c_str(), seed);
    choice.count = static_cast<int> (numberFromEnvironment ((prefix + "_DRAWS").c_str(), (std::uint64_t) count));
    choice.verboseVariable = prefix + "_VERBOSE";
    std::printf ("%s: seed %llu, %d draws (%s_SEED and %s_DRAWS choose others)\n", family,
                 static_cast<unsigned long long> (choice.seed), choice.count, prefix.c_str(), prefix.c_str());
    return choice;
}

/** Runs work (index) for every index below count on threads threads at once, each index once. */
template <typename Work>
void forEachIndexOnThreads (size_t count, int threads, Work&& work)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::future<void>> running;
    for (int t = 0; t < threads; ++t)
        running.push_back (std::async (std::launch::async,
                                       [&]
                                       {
            for (size_t i = next++; i < count; i = next++)
                work (i);
        }));
    for (auto& r : running)
        r.get();
}

/** FNV-1a over numbers and samples' bits: with a script's text, the key of a cache of its readings of the sounds. */
struct SoundsHash
{
    std::uint64_t value = 1469598103934665603ull;

    void add (std::uint64_t v) noexcept
    {
        value ^= v;
        value *= 1099511628211ull;
    }
    void addSamples (const float* samples, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, samples + i, sizeof bits);
            add (bits);
        }
    }
    /** The key of the script's readings of the sounds hashed. */
    juce::String keyWith (const juce::String& script) const
    {
        return juce::String::toHexString (static_cast<juce::int64> (value)) + "-"
               + juce::String::toHexString (script.hashCode64());
    }
};

/** A sound numpy reads: written as name.l (and name.r for a second channel) in raw float32, listed as
    "<folder>/name|rate". */
struct SoundForNumpy
{
    juce::String name;
    const juce::AudioBuffer<float>* buffer = nullptr;
    double rate = 0.0;
};

/** numpy's readings of sounds, kept in the folder cache: when it is not complete, the sounds are written into a
    folder made beside it, listed a line each in list.txt, and the script, run on the list, writes its readings
    beside them (named from each name); then the samples go and the folder is moved into place whole. An error text,
    empty when the readings are there. */
inline juce::String keepNumpyReadings (const juce::File& cache, const juce::String& script,
                                       const std::vector<SoundForNumpy>& sounds)
{
    if (cache.getChildFile ("complete").existsAsFile())
        return {};
    if (! cache.getParentDirectory().createDirectory())
        return "cannot make " + cache.getParentDirectory().getFullPathName();
    const auto making = cacheEntryBeingMade (cache);
    if (! making.createDirectory())
        return "cannot make " + making.getFullPathName();
    juce::String list;
    for (const auto& sound : sounds)
    {
        const auto base = making.getChildFile (sound.name);
        for (int ch = 0; ch < std::min (2, sound.buffer->getNumChannels()); ++ch)
            if (! writeRawFloats (base.withFileExtension (ch == 0 ? "l" : "r"), *sound.buffer, ch))
                return "cannot write " + base.getFullPathName();
        list << base.getFullPathName() << "|" << sound.rate << "\n";
    }
    if (! making.getChildFile ("list.txt").replaceWithText (list))
        return "cannot write the list";
    bool ok = false;
    const auto output = runPython (script, { making.getChildFile ("list.txt").getFullPathName() }, ok);
    if (! ok)
    {
        making.deleteRecursively();
        return output.isEmpty() ? juce::String ("python3 failed") : output;
    }
    for (const auto& f : making.findChildFiles (juce::File::findFiles, false, "*.l;*.r"))
        f.deleteFile();
    if (! making.getChildFile ("complete").replaceWithText ("numpy"))
        return "cannot finish " + making.getFullPathName();
    moveCacheEntryIntoPlace (making, cache);
    return {};
}

/** A sound of a family stored three ways: as drawn (at its rate, after and before its silence), at the other rate
    after and before the other silence, and at its rate after and before the other silence. */
template <typename Reading>
struct StoredThreeWays
{
    Reading primary, other, otherSilence;
};

/** Each draw (with rate, lead, tail, otherRate, otherLead and otherTail) read three ways by readingOf (draw, rate,
    lead, tail), three draws at a time. */
template <typename Draw, typename ReadingOf>
auto readThreeWays (const std::vector<Draw>& draws, ReadingOf&& readingOf)
{
    using Reading = decltype (readingOf (draws.front(), 0.0, 0.0, 0.0));
    std::vector<StoredThreeWays<Reading>> results (draws.size());
    forEachIndexOnThreads (draws.size(), 3,
                           [&] (size_t i)
                           {
        const auto& d = draws[i];
        results[i].primary = readingOf (d, d.rate, d.lead, d.tail);
        results[i].other = readingOf (d, d.otherRate, d.otherLead, d.otherTail);
        results[i].otherSilence = readingOf (d, d.rate, d.otherLead, d.otherTail);
    });
    return results;
}

/** The name of storage pass (0: as drawn, 1: at the other rate) of sound i for numpy. */
inline juce::String storedSoundName (size_t i, int pass)
{
    return "sound" + juce::String ((int) i) + "_" + juce::String (pass);
}

/** The file of numpy's reading of that storage, its name ending in what. */
inline juce::File numpyReadingFile (const juce::File& readings, size_t i, int pass, const char* what)
{
    return readings.getChildFile (storedSoundName (i, pass) + what);
}

/** numpy's readings of each sound's first two storages (readings with a buffer and a rate), sound<i>_0 and
    sound<i>_1 in a folder under the tests' output folder named by all they depend on (their samples, rates and
    channels, and the script); the folder, or an empty one with error set when they could not be made. */
template <typename Reading>
juce::File numpyReadingsOfTwoStorages (const juce::String& area, const juce::String& script,
                                       const std::vector<StoredThreeWays<Reading>>& results, juce::String& error)
{
    SoundsHash hash;
    std::vector<SoundForNumpy> sounds;
    for (size_t i = 0; i < results.size(); ++i)
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto& reading = pass == 0 ? results[i].primary : results[i].other;
            hash.add (static_cast<std::uint64_t> (reading.rate));
            hash.add (static_cast<std::uint64_t> (reading.buffer.getNumChannels()));
            for (int ch = 0; ch < reading.buffer.getNumChannels(); ++ch)
                hash.addSamples (reading.buffer.getReadPointer (ch), (size_t) reading.buffer.getNumSamples());
            sounds.push_back ({ storedSoundName (i, pass), &reading.buffer, reading.rate });
        }
    const auto cache = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile (area).getChildFile (hash.keyWith (script));
    error = keepNumpyReadings (cache, script, sounds);
    return error.isEmpty() ? cache : juce::File();
}

/** A draw between lo and hi on a logarithmic scale. */
inline double logUniform (std::mt19937_64& g, double lo, double hi)
{
    return std::exp (std::uniform_real_distribution<double> (std::log (lo), std::log (hi)) (g));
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
