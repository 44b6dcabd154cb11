#pragma once

// The three readers of outside audio given one file: the job's loader, the Audio Lab's import and the mascot's
// analysis, each within a minute, and what each made of it.

#include "audio_doctor/engine/AudioFileIO.h"
#include "mascot/FileLoudnessMeter.h"
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace veldranix::test::readers
{

/** What one reader made of a file. */
struct Verdict
{
    bool read = false;
    juce::String message;   // why it was refused
    juce::int64 frames = 0; // what was read
    double rate = 0.0;
    double seconds = 0.0;       // what was measured (the mascot only)
    float lastMagnitude = 0.0f; // of the last 64 frames read (the Audio Lab only)
};

inline Verdict jobVerdict (const juce::File& file)
{
    veldranix::audio_doctor::Asset asset;
    Verdict v;
    v.read = veldranix::audio_doctor::loadAudioFileAsset (file, asset, v.message);
    v.frames = asset.buffer.getNumSamples();
    v.rate = asset.sampleRate;
    return v;
}

inline Verdict labVerdict (const juce::File& file)
{
    veldranix::audio_lab::test::PostedCalls calls;
    veldranix::audio_lab::AudioLabSession session (nullptr, calls.poster());
    Verdict v;
    v.read = session.importFile (file, v.message);
    v.frames = session.getLengthInSamples();
    v.rate = session.getSampleRate();
    if (v.read && v.frames > 0)
    {
        const auto& audio = session.getLoadedAudio();
        const int tail = (int) std::min<juce::int64> (64, v.frames);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            v.lastMagnitude = std::max (v.lastMagnitude, audio.getMagnitude (ch, (int) v.frames - tail, tail));
    }
    return v;
}

inline Verdict mascotVerdict (const juce::File& file)
{
    FileLoudnessResult result;
    FileLoudnessMeter::measureFile (file, result);
    Verdict v;
    v.read = result.readable;
    v.message = result.problem;
    v.seconds = result.measuredSeconds;
    return v;
}

/** The three verdicts. A reader that does not return within a minute is left running and its verdict says so
    ("hang"); the test then fails, and the run ends once the test is done (such a thread cannot be stopped). */
struct Verdicts
{
    Verdict job, lab, mascot;
};

inline bool aReaderHangs = false;

inline Verdict within (const std::function<Verdict()>& readFile)
{
    struct Shared
    {
        std::mutex lock;
        std::condition_variable doneSignal;
        bool done = false;
        Verdict verdict;
    };
    auto shared = std::make_shared<Shared>();
    std::thread reader (
        [shared, readFile]
        {
        auto verdict = readFile();
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->verdict = verdict;
        shared->done = true;
        shared->doneSignal.notify_all();
    });

    std::unique_lock<std::mutex> wait (shared->lock);
    if (! shared->doneSignal.wait_for (wait, std::chrono::seconds (60), [&] { return shared->done; }))
    {
        reader.detach();
        aReaderHangs = true;
        Verdict hung;
        hung.message = "hang";
        return hung;
    }
    wait.unlock();
    reader.join();
    return shared->verdict;
}

inline juce::String describe (const Verdict& v)
{
    return v.read ? "read " + juce::String (v.frames) : (v.message == "hang" ? juce::String ("hang") : "refused");
}

inline Verdicts readEverywhere (const juce::String& name, const juce::File& file)
{
    Verdicts v;
    v.job = within ([file] { return jobVerdict (file); });
    v.lab = within ([file] { return labVerdict (file); });
    v.mascot = within ([file] { return mascotVerdict (file); });
    v.mascot.frames = (juce::int64) std::llround (v.mascot.seconds * v.lab.rate);
    std::printf ("[ verdict  ] %s: job %s, Audio Lab %s, mascot %s\n", name.toRawUTF8(), describe (v.job).toRawUTF8(),
                 describe (v.lab).toRawUTF8(), describe (v.mascot).toRawUTF8());
    std::fflush (stdout);
    return v;
}

/** Ends the run when a reader was left hanging: its thread still runs. */
inline void endIfAReaderHangs()
{
    if (! aReaderHangs)
        return;
    std::fprintf (stderr, "A reader did not return within a minute; the run ends here.\n");
    std::fflush (stderr);
    std::_Exit (1);
}

/** Every reader refused the file with the same message, which begins with expected. */
inline void expectRefusedEverywhere (const juce::String& name, const juce::File& file, const juce::String& expected)
{
    const auto v = readEverywhere (name, file);
    EXPECT_FALSE (v.job.read);
    EXPECT_FALSE (v.lab.read);
    EXPECT_FALSE (v.mascot.read);
    EXPECT_TRUE (v.job.message.startsWith (expected)) << v.job.message;
    EXPECT_EQ (v.lab.message, v.job.message);
    EXPECT_EQ (v.mascot.message, v.job.message);
}

/** Makes each case's file (case.make) in a folder of its own under a new temporary folder and hands it to check,
    in order; a case whose tool could not make its file fails. Ends the run when a reader was left hanging. */
template <typename Case>
void forEachMadeFile (const juce::String& folderName, const std::vector<Case>& cases,
                      const std::function<void (const Case&, const juce::File&)>& check)
{
    ScopedTempFolder temp (folderName);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto folder = temp.folder.getChildFile (juce::String ((int) i));
        folder.createDirectory();
        const auto file = c.make (folder);
        if (file == juce::File())
        {
            ADD_FAILURE() << "sox, ffmpeg or lame could not make the file (scripts/setup installs them)";
            continue;
        }
        check (c, file);
    }
    endIfAReaderHangs();
}

/** Every reader read the file, all of them the same length (of an MP3, its encoded audio alone where its encoder
    recorded its delay and padding), which lies within two MP3 frames above the tone's. Where the file's audio runs
    to its end, the Audio Lab's last frames are audio, not silence put in their place. */
inline void expectReadEverywhere (const juce::String& name, const juce::File& file, juce::int64 toneFrames,
                                  juce::int64 jobFrames, bool audioAtTheEnd)
{
    const auto v = readEverywhere (name, file);
    ASSERT_TRUE (v.job.read) << v.job.message;
    ASSERT_TRUE (v.lab.read) << v.lab.message;
    ASSERT_TRUE (v.mascot.read) << v.mascot.message;
    EXPECT_GT (v.job.frames, 0);
    EXPECT_EQ (v.job.frames, v.lab.frames);
    EXPECT_EQ (v.job.rate, v.lab.rate);
    EXPECT_EQ (v.mascot.frames, v.lab.frames);
    if (toneFrames > 0)
    {
        EXPECT_GE (v.lab.frames, toneFrames);
        EXPECT_LE (v.lab.frames, toneFrames + 2 * 1152);
    }
    if (jobFrames > 0)
    {
        EXPECT_EQ (v.job.frames, jobFrames);
    }
    if (audioAtTheEnd)
    {
        EXPECT_GT (v.lab.lastMagnitude, 0.01f) << "the last frames read are silence";
    }
}

} // namespace veldranix::test::readers
