// The Audio Lab's room-tone job on a ten-minute stereo 48 kHz take: quiet segments, noise spectrum, quiet level
// and 120 s of stereo room tone. x_realtime is the take's duration over the job's wall time (target: 50 or more).
//
// AudioLabCancel: the window's wait when Reset (/0), an import of another file (/1) or the end of the window (/2, as
// at a quit) comes 3 s into Process on a 60 minute stereo 48 kHz file (made with sox in a temporary folder), and
// when Reset comes 1 s into the export of that file (/3): freeze_ms is how long the call kept the message thread
// (goal: at most 250 ms), cancel_ms how long until the cancelled task's thread had ended (goal: 250 ms), job_s how
// long the whole room-tone job takes when it is let run (what a wait for it would cost).
//
// AudioLabImportCancel: how long the import of a 60 minute stereo 48 kHz Ogg Vorbis file (made with sox) takes to end
// after its cancel, asked at 15 points drawn over its read: cancel_median_ms and cancel_max_ms (goal: 100 ms).
#include "audio_lab/AudioLabSession.h"
#include "audio_lab/RoomToneSynthesis.h"
#include "tests/audio_lab/LabSessionTestSupport.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int takeSeconds = 600;
constexpr int totalFrames = takeSeconds * 48000;

/** Ten minutes of a spoken take: a room-noise floor 55 dB down throughout, and loud tone-and-noise phrases
        of one to six seconds separated by pauses of half a second to three seconds. */
const juce::AudioBuffer<float>& take()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, totalFrames);
        juce::Random random (4711);
        int i = 0;
        bool phrase = false;
        double phase = 0.0;

        while (i < totalFrames)
        {
            const auto seconds = phrase ? 1.0 + 5.0 * random.nextDouble() : 0.5 + 2.5 * random.nextDouble();
            const auto end = std::min (totalFrames, i + (int) (seconds * rate));
            const auto frequency = 150.0 + 300.0 * random.nextDouble();

            for (; i < end; ++i)
            {
                phase += 2.0 * M_PI * frequency / rate;
                const auto voice = phrase ? 0.3 * std::sin (phase) * (0.6 + 0.4 * std::sin (phase * 0.013)) : 0.0;
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, i, (float) (voice + 0.0018 * (2.0 * random.nextDouble() - 1.0)));
            }
            phrase = ! phrase;
        }
        return b;
    }();
    return buffer;
}

void BM_AudioLabRoomToneJob (benchmark::State& state)
{
    const auto& recording = take();

    for (auto _ : state)
    {
        auto roomTone = veldranix::audio_lab::makeRoomTone (recording, rate, 120.0f);
        benchmark::DoNotOptimize (roomTone.getReadPointer (0));
    }

    state.counters["x_realtime"] =
        benchmark::Counter ((double) takeSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_AudioLabRoomToneJob)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

namespace
{
using veldranix::audio_lab::AudioLabSession;

double seconds() { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

/** A folder with a 60 minute stereo file of quiet room noise and a one-second file, made once. */
struct LongFiles
{
    LongFiles()
    {
        folder = juce::File::createTempFile ("veldranix_lab_cancel");
        folder.createDirectory();
        for (const auto& [file, length] : { std::pair { longFile(), "3600" }, std::pair { shortFile(), "1" } })
        {
            juce::ChildProcess sox;
            made =
                made
                && sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", "-b", "16",
                                                  file.getFullPathName(), "synth", length, "pinknoise", "gain", "-40" })
                && sox.waitForProcessToFinish (600000) && sox.getExitCode() == 0;
        }
    }
    ~LongFiles() { folder.deleteRecursively(); }

    juce::File longFile() const { return folder.getChildFile ("hour.wav"); }
    juce::File shortFile() const { return folder.getChildFile ("second.wav"); }

    juce::File folder;
    bool made = true;
};

void BM_AudioLabCancel (benchmark::State& state)
{
    static const LongFiles files;
    if (! files.made)
    {
        state.SkipWithError ("sox could not make the files");
        return;
    }

    double freeze = 0.0, cancel = 0.0, job = 0.0;
    for (auto _ : state)
    {
        veldranix::audio_lab::test::PostedCalls posted;
        auto session = std::make_unique<AudioLabSession> (nullptr, posted.poster());
        juce::String error;
        if (! session->importFile (files.longFile(), error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        // The whole job (what a wait for it costs, and the result the export writes).
        auto start = seconds();
        if (state.range (0) == 0 || state.range (0) == 3)
        {
            session->process (30.0f);
            while (! session->isResultReady())
            {
                posted.runPending();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            job = seconds() - start;
        }

        if (state.range (0) == 3)
        {
            const auto exports = files.folder.getChildFile ("exports");
            exports.createDirectory();
            session->startExport (exports, 1, 0.85f, error);
            std::this_thread::sleep_for (std::chrono::seconds (1));
        }
        else
        {
            session->process (30.0f);
            std::this_thread::sleep_for (std::chrono::seconds (3));
        }
        start = seconds();
        if (state.range (0) == 0 || state.range (0) == 3)
            session->reset();
        else if (state.range (0) == 1)
            session->importFile (files.shortFile(), error);
        else
            session.reset();
        freeze = seconds() - start;
        if (session != nullptr)
            while (session->countRunningWorkers() > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        else
            veldranix::platform::WorkerThread::waitForLetGoThreads (60000);
        cancel = seconds() - start;
        state.SetIterationTime (freeze);
    }

    state.counters["freeze_ms"] = 1000.0 * freeze;
    state.counters["cancel_ms"] = 1000.0 * cancel;
    state.counters["job_s"] = job;
    state.counters["load"] =
        juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    if (freeze > 0.25 || cancel > 0.25)
        state.SkipWithError (("the window waited " + juce::String (juce::roundToInt (1000.0 * freeze))
                              + " ms and the task ended " + juce::String (juce::roundToInt (1000.0 * cancel))
                              + " ms after its cancel (goal: 250 each)")
                                 .toRawUTF8());
}
} // namespace

void BM_AudioLabImportCancel (benchmark::State& state)
{
    static const struct HourOgg
    {
        HourOgg()
        {
            juce::ChildProcess sox;
            made = sox.start (juce::StringArray { "sox", "-n", "-r", "48000", "-c", "2", file.getFullPathName(),
                                                  "synth", "3600", "pinknoise", "gain", "-20" })
                   && sox.waitForProcessToFinish (1200000) && sox.getExitCode() == 0;
        }
        ~HourOgg() { file.deleteFile(); }
        juce::File file = juce::File::createTempFile (".ogg");
        bool made = false;
    } hour;
    if (! hour.made)
    {
        state.SkipWithError ("sox could not make the file");
        return;
    }

    std::vector<double> cancels;
    juce::Random random (78);
    for (auto _ : state)
    {
        for (int i = 0; i < 15; ++i)
        {
            veldranix::audio_lab::test::PostedCalls posted;
            AudioLabSession session (nullptr, posted.poster());
            // The read is the second half of the import's progress.
            const auto at = 0.52f + 0.46f * random.nextFloat();
            session.startImport (hour.file);
            while (session.getImportProgress() < at && session.countRunningWorkers() > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            const auto start = seconds();
            session.cancelImport();
            while (session.countRunningWorkers() > 0)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            cancels.push_back (seconds() - start);
        }
        state.SetIterationTime (cancels.back());
    }
    std::sort (cancels.begin(), cancels.end());
    state.counters["cancel_median_ms"] = 1000.0 * cancels[cancels.size() / 2];
    state.counters["cancel_max_ms"] = 1000.0 * cancels.back();
    state.counters["load"] =
        juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

BENCHMARK (BM_AudioLabImportCancel)->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (BM_AudioLabCancel)
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->Arg (3)
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
