// Audio Doctor job text: reading and validating a 12 MB job file (an embedded plug-in state
// of 9 MB as text and 20000 thesis-figure requests), reported in MB/s of job text. The job
// names no source, so the run ends right after validation, at the source step.
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

namespace
{
using namespace veldranix::audio_doctor;

juce::File writeBigJob()
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veldranix_job_text_bench");
    folder.deleteRecursively();
    folder.createDirectory();

    juce::MemoryBlock state (6750000);
    juce::Random random (12);
    for (size_t i = 0; i < state.getSize(); ++i)
        state[i] = (char) random.nextInt (256);

    juce::MemoryOutputStream text;
    text << R"({"sessionId": "bench", "schemaVersion": 2, "export": {"width": 640, "height": 420},)"
         << "\n"
         << R"("pluginA": {"path": "missing.vst3", "pluginStateBase64": ")" << state.toBase64Encoding() << "\"},\n"
         << R"("thesisFigures": [)";
    for (int i = 0; i < 20000; ++i)
        text << (i > 0 ? ",\n" : "") << R"({"template": "spectrum_compare", "startSeconds": )" << (i % 7) * 0.25
             << R"(, "endSeconds": 12345678901234567890, "yaw": -0.5, "windows": [{"start": 0.1, "end": 0.2}]})";
    text << "]}";

    const auto file = folder.getChildFile ("job.json");
    file.replaceWithData (text.getData(), text.getDataSize());
    return file;
}
} // namespace

static void BM_JobTextReadAndValidate12MB (benchmark::State& state)
{
    const auto job = writeBigJob();
    const auto bytes = job.getSize();

    for (auto _ : state)
    {
        AudioDoctorJobRunner runner;
        juce::String response;
        benchmark::DoNotOptimize (runner.run (job, response));
        if (! response.contains ("Job needs dry.path or generateSignal."))
            state.SkipWithError (response.substring (0, 200).toRawUTF8());
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * bytes);
    state.counters["MB"] = (double) bytes / 1.0e6;
    job.getParentDirectory().deleteRecursively();
}
BENCHMARK (BM_JobTextReadAndValidate12MB)->Unit (benchmark::kMillisecond)->Iterations (5);
