// Audio Doctor job runner: the bundled example job run by the real executable, from process start
// to exit, as it ships and with ten views; and the same job in-process for comparison.
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include "BenchJobPaths.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>

namespace
{
using namespace veldranix::audio_doctor;

using veldranix::bench::sourceFolder;

juce::File executable() { return veldranix::bench::veldranixExecutable(); }

/** A copy of the example job in a scratch folder, optionally with ten views. */
juce::File prepareJob (bool tenViews)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile (tenViews ? "veldranix_job_bench_10" : "veldranix_job_bench");
    folder.deleteRecursively();
    folder.createDirectory();

    auto job = juce::JSON::parse (sourceFolder().getChildFile ("examples/audio_doctor_example_job.json"));
    if (tenViews)
    {
        juce::Array<juce::var> views;
        for (auto* v : { "reverb_space", "spectrum", "transient_envelope", "group_delay", "spectrogram", "dynamics",
                         "spatial_terrain", "spatial_image", "layer_fit_fusion", "dodecahedron_crystal" })
            views.add (v);
        // The object is null unless the parsed root is a JSON object. Setting the property changes
        // the object that job refers to and replaces a view list already there, so the text
        // written below carries the ten views.
        if (auto* o = job.getDynamicObject())
            o->setProperty ("views", views);
    }

    const auto file = folder.getChildFile ("job.json");
    file.replaceWithText (JsonTextWriter::toText (job));
    return file;
}

// Times whole processes by hand: the job is prepared once outside the loop, and each iteration
// hands its own wall time to the library.
void runProcess (benchmark::State& state, bool tenViews)
{
    const auto job = prepareJob (tenViews);
    const auto exe = executable();
    if (! exe.existsAsFile() || ! job.existsAsFile())
    {
        state.SkipWithError ("VELDRANIX executable or example job not found");
        return;
    }

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::ChildProcess process;
        // env -u takes DISPLAY out of the child's environment, so the job runs without an X
        // display even on a desktop.
        process.start (juce::StringArray { "env", "-u", "DISPLAY", exe.getFullPathName(), "--audio-doctor-job",
                                           job.getFullPathName() },
                       juce::ChildProcess::wantStdOut);
        // Reading to the end of the output comes before the wait, since a child that fills the
        // pipe blocks until someone reads it. The wait then allows up to 600000 ms, or 10 minutes,
        // for the exit.
        process.readAllProcessOutput();
        process.waitForProcessToFinish (600000);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        if (process.getExitCode() != 0)
            state.SkipWithError ("example job failed");
    }
}

void BM_JobExampleProcess (benchmark::State& state) { runProcess (state, false); }
void BM_JobExampleTenViewsProcess (benchmark::State& state) { runProcess (state, true); }

void BM_JobExampleInProcess (benchmark::State& state)
{
    const auto job = prepareJob (false);
    for (auto _ : state)
    {
        // A new runner for each iteration carries no members over from the last, and its
        // construction counts in the time.
        AudioDoctorJobRunner runner;
        juce::String response;
        if (! runner.run (job, response))
            state.SkipWithError ("example job failed");
    }
}
} // namespace

// UseManualTime reports what SetIterationTime was given.
BENCHMARK (BM_JobExampleProcess)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_JobExampleTenViewsProcess)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
// Without UseManualTime the library times the loop itself, which leaves prepareJob out.
BENCHMARK (BM_JobExampleInProcess)->Unit (benchmark::kMillisecond)->Iterations (3);
