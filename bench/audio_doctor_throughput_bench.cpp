// Job throughput beside the command-line tools a user would otherwise run, on the same files, each
// pair of processes run one after the other inside one repetition (interleaved), so that both see
// the same load on a shared machine:
//   - one-file analysis jobs of 10, 60 and 90 minutes of stereo 48 kHz pink noise (made with sox in
//     a temporary folder) against `ffmpeg -af ebur128`;
//   - a job that renders 10 or 60 s of it through ZamVerb (VST3) against lv2file rendering the same
//     file through the LV2 build of ZamVerb, and against the same job without the plug-in (what the
//     render adds to a job);
//   - the example job and a minimal job (0.1 s impulse, one figure).
// Run on demand, e.g.
//   build/bench/veldranix_bench --benchmark_filter=Throughput
// The time is the job's wall time. The counters give each process's wall and CPU time (user +
// system), peak resident memory, minor page faults, the threads the job ran on (read from /proc
// while it runs: "threads" is the most it had, "busyThreads" those that used the processor) and
// the machine's one-minute load average when the repetition began; the ZamVerb job also counts how
// often ZamVerb resampled its impulse response ("impulseResponseResamples", from its standard error).
#include "audio_doctor/export/JsonTextWriter.h"

#include "BenchJobPaths.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <set>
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
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_throughput_bench");
    folder.createDirectory();
    return folder;
}

struct ProcessResult
{
    bool ok = false;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double peakMegabytes = 0.0;
    double minorFaults = 0.0;
    int threads = 0;
    int busyThreads = 0;
};

/** The first child of a process, from /proc (0 while it has none). */
pid_t firstChildOf (pid_t pid)
{
    const auto text = juce::File ("/proc/" + juce::String (pid) + "/task/" + juce::String (pid) + "/children")
                          .loadFileAsString()
                          .trim();
    return (pid_t) text.upToFirstOccurrenceOf (" ", false, false).getIntValue();
}

/** Follows a running process's threads through /proc: the most it had at once, and the
        threads that have used the processor (user + system ticks above zero) when last seen. */
struct ThreadWatch
{
    int most = 0;
    std::set<juce::String> busy;

    void sample (pid_t pid)
    {
        const juce::File tasks ("/proc/" + juce::String (pid) + "/task");
        int count = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
        {
            ++count;
            // Fields 14 and 15 of stat, after the name in parentheses (which may hold spaces).
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (fields.size() > 13 && fields[12].getLargeIntValue() + fields[13].getLargeIntValue() > 0)
                busy.insert (entry.getFile().getFileName());
        }
        most = juce::jmax (most, count);
    }
};

/** Runs a command (no shell) with its output discarded (its standard error goes to errorOutput
        when one is given); wall time, and from GNU time the
        command's own CPU time, peak memory and minor page faults. GNU time reports the process it
        forks: a process spawned straight from this one would count this process's memory as its
        own (the kernel carries the spawning process's peak over into the child at exec). The
        command's threads are read from /proc every few milliseconds while it runs. */
ProcessResult runProcess (const juce::StringArray& command, const juce::File& errorOutput = {})
{
    const juce::File timeTool ("/usr/bin/time");
    const auto reportFile = scratchFolder().getChildFile ("time_report.txt");
    reportFile.deleteFile();

    juce::StringArray arguments;
    const bool timed = timeTool.existsAsFile();
    if (timed)
        arguments.addArray ({ timeTool.getFullPathName(), "-f", "%M %U %S %R", "-o", reportFile.getFullPathName() });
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
    const auto errorPath =
        errorOutput == juce::File() ? std::string ("/dev/null") : errorOutput.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    ProcessResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return result;

    int status = 0;
    rusage usage {};
    ThreadWatch watch;
    pid_t commandPid = timed ? 0 : pid;
    for (;;)
    {
        const auto ended = wait4 (pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (ended < 0)
            return result;
        if (commandPid == 0)
            commandPid = firstChildOf (pid);
        if (commandPid != 0)
            watch.sample (commandPid);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    result.threads = watch.most;
    result.busyThreads = (int) watch.busy.size();

    const auto report = juce::StringArray::fromTokens (reportFile.loadFileAsString().trim(), " ", "");
    if (report.size() >= 4)
    {
        result.peakMegabytes = (double) report[0].getLargeIntValue() / 1024.0;
        result.cpuSeconds = report[1].getDoubleValue() + report[2].getDoubleValue();
        result.minorFaults = report[3].getDoubleValue();
    }
    else
    {
        result.peakMegabytes = (double) usage.ru_maxrss / 1024.0;
        result.cpuSeconds = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6
                            + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
        result.minorFaults = (double) usage.ru_minflt;
    }
    result.ok = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return result;
}

/** Stereo 48 kHz 24-bit pink noise of the given seconds, made once per run of the benchmarks. */
juce::File pinkNoiseFile (int seconds)
{
    const auto name = seconds % 60 == 0 ? "pink_" + juce::String (seconds / 60) + "min.wav"
                                        : "pink_" + juce::String (seconds) + "s.wav";
    const auto file = scratchFolder().getChildFile (name);
    const auto expectedSize = (juce::int64) seconds * 48000 * 2 * 3;
    if (file.getSize() < expectedSize)
        runProcess ({ "sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.getFullPathName(), "synth",
                      juce::String (seconds), "pinknoise", "gain", "-12" });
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

juce::String quoted (const juce::File& file) { return juce::JSON::toString (file.getFullPathName()); }

double loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}

double decodedMegabytes (int seconds) { return (double) seconds * 48000.0 * 2.0 * sizeof (float) / (1024.0 * 1024.0); }

ProcessResult runJobProcess (const juce::File& job, const juce::File& errorOutput = {})
{
    return runProcess (
        { "env", "-u", "DISPLAY", executable().getFullPathName(), "--audio-doctor-job", job.getFullPathName() },
        errorOutput);
}

/** The job's own counters; the benchmark's time is its wall time. */
void reportJob (benchmark::State& state, const ProcessResult& run, double load)
{
    state.SetIterationTime (run.seconds);
    state.counters["cpuSeconds"] = run.cpuSeconds;
    state.counters["peakMB"] = run.peakMegabytes;
    state.counters["minorFaults"] = run.minorFaults;
    state.counters["threads"] = run.threads;
    state.counters["busyThreads"] = run.busyThreads;
    state.counters["load"] = load;
}

bool haveExecutable (benchmark::State& state, const juce::File& job)
{
    if (executable().existsAsFile() && job.existsAsFile())
        return true;
    state.SkipWithError ("VELDRANIX executable or job not found");
    return false;
}

/** range(0): minutes of audio. The job analyses one file with the default outputs; ffmpeg
        measures the same file's EBU R128 loudness right after it. */
void BM_ThroughputAnalysisJobBesideFfmpeg (benchmark::State& state)
{
    const auto seconds = (int) state.range (0) * 60;
    const auto audio = pinkNoiseFile (seconds);
    const auto job = writeJob ("analysis_" + juce::String (state.range (0)),
                               parse (R"({"schemaVersion": 2, "sessionId": "throughput", "sources": {"dryA": {"path": )"
                                      + quoted (audio) + "}}}"));
    if (! haveExecutable (state, job))
        return;

    for (auto _ : state)
    {
        const auto load = loadAverage();
        const auto run = runJobProcess (job);
        const auto ffmpeg = runProcess ({ "ffmpeg", "-nostats", "-hide_banner", "-i", audio.getFullPathName(), "-af",
                                          "ebur128", "-f", "null", "-" });
        if (! run.ok || ! ffmpeg.ok)
            state.SkipWithError (! run.ok ? "job failed" : "ffmpeg failed (is it installed?)");

        reportJob (state, run, load);
        const auto decoded = decodedMegabytes (seconds);
        state.counters["decodedMB"] = decoded;
        state.counters["peakOverDecoded"] = run.peakMegabytes / decoded;
        state.counters["ffmpegSeconds"] = ffmpeg.seconds;
        state.counters["ffmpegCpuSeconds"] = ffmpeg.cpuSeconds;
        state.counters["ffmpegMinorFaults"] = ffmpeg.minorFaults;
        state.counters["wallOverFfmpeg"] = run.seconds / juce::jmax (1.0e-9, ffmpeg.seconds);
        state.counters["cpuOverFfmpeg"] = run.cpuSeconds / juce::jmax (1.0e-9, ffmpeg.cpuSeconds);
    }
}

/** The lines of a text file that contain the text. */
int countLinesContaining (const juce::File& file, const juce::String& text)
{
    int count = 0;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.contains (text))
            ++count;
    return count;
}

/** range(0): seconds of audio. A job renders the file through ZamVerb (VST3) and analyses DRY
        and WET; beside it the same job without the plug-in, and lv2file rendering the file through
        the LV2 build of ZamVerb (its whole run, reading and writing the files included). */
void BM_ThroughputZamVerbJobBesideLv2file (benchmark::State& state)
{
    const auto seconds = (int) state.range (0);
    const auto audio = pinkNoiseFile (seconds);
    const juce::File bundle ("/usr/lib/vst3/ZamVerb.vst3");
    const juce::File lv2file ("/usr/bin/lv2file");
    if (! bundle.exists() || ! lv2file.existsAsFile())
    {
        state.SkipWithError ("ZamVerb.vst3 or lv2file not installed (scripts/setup installs both)");
        return;
    }

    const auto name = "zamverb_" + juce::String (seconds);
    const auto plainJob = writeJob (
        name + "_plain", parse (R"({"schemaVersion": 2, "sessionId": "zamverb", "sources": {"dryA": {"path": )"
                                + quoted (audio) + "}}}"));
    const auto job =
        writeJob (name, parse (R"({"schemaVersion": 2, "sessionId": "zamverb", "sources": {"dryA": {"path": )"
                               + quoted (audio) + R"(}}, "pluginA": {"path": )" + quoted (bundle) + "}}"));
    if (! haveExecutable (state, job))
        return;

    const auto rendered = scratchFolder().getChildFile (name + "_lv2file.wav");
    const auto jobErrors = scratchFolder().getChildFile (name + "_job_stderr.txt");
    for (auto _ : state)
    {
        const auto load = loadAverage();
        const auto run = runJobProcess (job, jobErrors);
        const auto plain = runJobProcess (plainJob);
        rendered.deleteFile();
        const auto lv2 = runProcess ({ lv2file.getFullPathName(), "-i", audio.getFullPathName(), "-o",
                                       rendered.getFullPathName(), "--ignore-clipping", "urn:zamaudio:ZamVerb" });
        if (! run.ok || ! plain.ok || ! lv2.ok)
            state.SkipWithError (! lv2.ok ? "lv2file failed" : "job failed");

        reportJob (state, run, load);
        state.counters["jobWithoutPluginSeconds"] = plain.seconds;
        state.counters["lv2fileSeconds"] = lv2.seconds;
        state.counters["lv2fileCpuSeconds"] = lv2.cpuSeconds;
        state.counters["jobOverLv2file"] = run.seconds / juce::jmax (1.0e-9, lv2.seconds);
        state.counters["renderAddsOverLv2file"] = (run.seconds - plain.seconds) / juce::jmax (1.0e-9, lv2.seconds);
        // ZamVerb resamples its 48 kHz impulse response (about 45 ms each) whenever an instance
        // (re)builds its convolution at another rate, and says so on standard error; the job's
        // count includes its test-loading process. The count does not depend on the load.
        state.counters["impulseResponseResamples"] = countLinesContaining (jobErrors, "samplerate mismatch");
    }
}

void runSmallJob (benchmark::State& state, const juce::File& job)
{
    if (! haveExecutable (state, job))
        return;

    for (auto _ : state)
    {
        const auto load = loadAverage();
        const auto run = runJobProcess (job);
        if (! run.ok)
            state.SkipWithError ("job failed");
        reportJob (state, run, load);
    }
}

void BM_ThroughputExampleJob (benchmark::State& state)
{
    runSmallJob (
        state,
        writeJob ("example",
                  parse (sourceFolder().getChildFile ("examples/audio_doctor_example_job.json").loadFileAsString())));
}

void BM_ThroughputMinimalJob (benchmark::State& state)
{
    runSmallJob (state, writeJob ("minimal", parse (R"({"schemaVersion": 2, "sessionId": "minimal",
            "sources": {"dryA": {"generateSignal": {"type": "impulse", "seconds": 0.1}}}, "views": ["spectrum"]})")));
}
} // namespace

BENCHMARK (BM_ThroughputAnalysisJobBesideFfmpeg)
    ->Arg (10)
    ->Arg (60)
    ->Arg (90)
    ->UseManualTime()
    ->Unit (benchmark::kSecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputZamVerbJobBesideLv2file)
    ->Arg (10)
    ->Arg (60)
    ->UseManualTime()
    ->Unit (benchmark::kSecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputExampleJob)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_ThroughputMinimalJob)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
