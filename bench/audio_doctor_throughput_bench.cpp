// Job throughput beside the command-line tools a user would otherwise run, on the same files:
// one-file analysis jobs of 10, 60 and 90 minutes of stereo 48 kHz pink noise (made with sox in a
// temporary folder) against `ffmpeg -af ebur128`, with each process's peak memory, and the
// example job and a minimal job (0.1 s impulse, one figure). Run on demand, e.g.
//   build/bench/veldranix_bench --benchmark_filter=Throughput
// The counters give each run's peak resident memory, the decoded audio's size and the threads.
#include "audio_doctor/export/JsonTextWriter.h"

#include "BenchJobPaths.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
    using veldranix::bench::sourceFolder;

    juce::File executable() { return veldranix::bench::veldranixExecutable(); }

    juce::File scratchFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_throughput_bench");
        folder.createDirectory();
        return folder;
    }

    struct ProcessResult
    {
        bool ok = false;
        double seconds = 0.0;
        double peakMegabytes = 0.0;
    };

    /** Runs a command (no shell) with its output discarded; wall time and the command's own peak
        memory. The command runs under GNU time, which reports the peak of the process it forks:
        a process spawned straight from this one would count this process's memory as its own
        (the kernel carries the spawning process's peak over into the child at exec). */
    ProcessResult runProcess (const juce::StringArray& command)
    {
        const juce::File timeTool ("/usr/bin/time");
        const auto peakFile = scratchFolder().getChildFile ("peak_rss.txt");
        peakFile.deleteFile();

        juce::StringArray arguments;
        if (timeTool.existsAsFile())
            arguments.addArray ({ timeTool.getFullPathName(), "-f", "%M", "-o", peakFile.getFullPathName() });
        arguments.addArray (command);

        std::vector<std::string> storage;
        for (const auto& a : arguments)
            storage.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        ProcessResult result;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
            return result;

        int status = 0;
        rusage usage {};
        if (wait4 (pid, &status, 0, &usage) != pid)
            return result;

        result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto peakKilobytes = peakFile.existsAsFile() ? peakFile.loadFileAsString().trim().getLargeIntValue()
                                                           : (juce::int64) usage.ru_maxrss;
        result.peakMegabytes = (double) peakKilobytes / 1024.0;
        result.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        return result;
    }

    /** Stereo 48 kHz 24-bit pink noise of the given minutes, made once per run of the benchmarks. */
    juce::File pinkNoiseFile (int minutes)
    {
        const auto file = scratchFolder().getChildFile ("pink_" + juce::String (minutes) + "min.wav");
        const auto expectedSize = (juce::int64) minutes * 60 * 48000 * 2 * 3;
        if (file.getSize() < expectedSize)
            runProcess ({ "sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.getFullPathName(), "synth",
                          juce::String (minutes * 60), "pinknoise", "gain", "-12" });
        return file;
    }

    juce::File writeJob (const juce::String& name, const juce::var& job)
    {
        const auto folder = scratchFolder().getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        const auto file = folder.getChildFile ("job.json");
        file.replaceWithText (veldranix::audio_doctor::JsonTextWriter::toText (job));
        return file;
    }

    juce::var parse (const juce::String& text) { return juce::JSON::parse (text); }

    void report (benchmark::State& state, const ProcessResult& run, double decodedMegabytes)
    {
        state.SetIterationTime (run.seconds);
        state.counters["peakMB"] = run.peakMegabytes;
        if (decodedMegabytes > 0.0)
        {
            state.counters["decodedMB"] = decodedMegabytes;
            state.counters["peakOverDecoded"] = run.peakMegabytes / decodedMegabytes;
        }
        state.counters["threads"] = (double) std::thread::hardware_concurrency();
    }

    double decodedMegabytes (int minutes)
    {
        return (double) minutes * 60.0 * 48000.0 * 2.0 * sizeof (float) / (1024.0 * 1024.0);
    }

    void runJob (benchmark::State& state, const juce::File& job, double decoded)
    {
        const auto exe = executable();
        if (! exe.existsAsFile() || ! job.existsAsFile())
        {
            state.SkipWithError ("VELDRANIX executable or job not found");
            return;
        }

        for (auto _ : state)
        {
            const auto run = runProcess ({ "env", "-u", "DISPLAY", exe.getFullPathName(), "--audio-doctor-job",
                                           job.getFullPathName() });
            if (! run.ok)
                state.SkipWithError ("job failed");
            report (state, run, decoded);
        }
    }

    /** range(0): minutes of audio. The job analyses one file with the default outputs. */
    void BM_ThroughputAnalysisJob (benchmark::State& state)
    {
        const auto minutes = (int) state.range (0);
        const auto audio = pinkNoiseFile (minutes);
        const auto job = writeJob ("analysis_" + juce::String (minutes),
                                   parse (R"({"schemaVersion": 2, "sessionId": "throughput", "sources": {"dryA": {"path": )"
                                          + juce::JSON::toString (audio.getFullPathName()) + "}}}"));
        runJob (state, job, decodedMegabytes (minutes));
    }

    /** range(0): minutes of audio. ffmpeg's EBU R128 loudness of the same file. */
    void BM_ThroughputFfmpegEbur128 (benchmark::State& state)
    {
        const auto minutes = (int) state.range (0);
        const auto audio = pinkNoiseFile (minutes);
        for (auto _ : state)
        {
            const auto run = runProcess ({ "ffmpeg", "-nostats", "-hide_banner", "-i", audio.getFullPathName(),
                                           "-af", "ebur128", "-f", "null", "-" });
            if (! run.ok)
                state.SkipWithError ("ffmpeg failed (is it installed?)");
            report (state, run, decodedMegabytes (minutes));
        }
    }

    void BM_ThroughputExampleJob (benchmark::State& state)
    {
        runJob (state, writeJob ("example", parse (sourceFolder().getChildFile ("examples/audio_doctor_example_job.json")
                                                        .loadFileAsString())), 0.0);
    }

    void BM_ThroughputMinimalJob (benchmark::State& state)
    {
        runJob (state, writeJob ("minimal", parse (R"({"schemaVersion": 2, "sessionId": "minimal",
            "sources": {"dryA": {"generateSignal": {"type": "impulse", "seconds": 0.1}}}, "views": ["spectrum"]})")), 0.0);
    }
} // namespace

BENCHMARK (BM_ThroughputFfmpegEbur128)->Arg (10)->Arg (60)->Arg (90)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputAnalysisJob)->Arg (10)->Arg (60)->Arg (90)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputExampleJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputMinimalJob)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
