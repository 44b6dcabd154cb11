#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** What the source step reads and fills: the job's assets (it sets the three DRY slots), the job's
    path rule for source files, the session's output folder (edited sources write their derived files
    there), whether the run is a reference run, the runner's list of hash reads begun ahead, and
    whether a figure of the job shows the sources' spectrogram or heatmap images (without one they
    are analysed without them). */
struct JobSourceContext
{
    std::array<std::shared_ptr<Asset>, 9>& assets;
    std::function<juce::File (const juce::String&)> resolvePath;
    juce::File outputFolder;
    bool referenceRun = false;
    std::vector<std::future<void>>& sourceHashReads;
    bool analysesImages = true;
};

/** The source step of a job: loads or generates the DRY sources, crops and edits them. */
class JobSourceStep
{
public:
    JobSourceStep (const AudioDoctorJob& job, JobSourceContext context);

    /** False with the message of the first source that could not be loaded. */
    bool run (juce::String& error);

private:
    bool loadSources();
    bool loadSource (const juce::String& key, const JobSource& source, int slot, juce::String& cause);
    bool applySourceEdits (const juce::String& key, Asset& asset, const JobSource& source, juce::String& cause);

    /** Starts reading a source file for its hash before it is decoded, when the source will
        keep that file as its own (no edit writes a derived file for it). */
    void readSourceHashAhead (const juce::File& file, const JobSource& source);

    /** Keeps the message as the step's error. Always false. */
    bool failWith (const juce::String& message);

    const AudioDoctorJob& job;
    JobSourceContext context;
    juce::String error;
};

} // namespace veldranix::audio_doctor
