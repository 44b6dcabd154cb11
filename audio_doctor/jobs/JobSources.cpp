/*
 * Prepares a job's sources: it generates test signals from JSON, crops an asset to a time
 * selection and runs the source step for the job runner. A signal object is first read into a spec
 * and then generated. The runner's loadSources lends its own assets and list of hash reads to a
 * JobSourceStep, so the step fills the runner's state directly. Before that, the job's views and
 * thesis requests are searched for a figure that shows analysis images.
 */
#include "audio_doctor/jobs/JobSources.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/export/OutputFolder.h"
#include "audio_doctor/export/SignalSpecReader.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobSourceStep.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    /** Whether a view or thesis figure of the job shows its sources' spectrogram or heatmap images. */
    bool figuresShowAnalysisImages (const AudioDoctorJob& job)
    {
        for (const auto& view : job.view.views)
            if (figureShowsAnalysisImages (figureKindForName (view)))
                return true;

        // A thesis request only carries a template name, so the name is resolved to its template
        // and then to a figure kind before the same test as above.
        for (const auto& request : job.thesisRequests)
            if (figureShowsAnalysisImages (thesisTemplateFigureKind (thesisTemplateForName (request.name))))
                return true;

        return false;
    }
} // namespace

GeneratedSignalSpec readJobSignalSpec (const juce::var& signal) { return readSignalSpec (signal); }

Asset generateJobSignal (const juce::var& signal) { return generateSignal (readJobSignalSpec (signal)); }

void applySelection (Asset& asset, const JobSourceSelection& selection)
{
    double start = selection.start.value_or (0.0);
    // The negated comparison also catches NaN, so a negative or NaN start becomes 0. A NaN end
    // fails the next check the same way and leaves the asset alone.
    if (! (start >= 0.0))
        start = 0.0;
    const double end = selection.end.value_or (asset.stats.durationSeconds);

    if (! (start < end))
        return;

    const double rate = asset.sampleRate;
    const auto n = static_cast<double> (asset.buffer.getNumSamples());
    // Clamping happens in double, before the casts to int, so a huge end time cannot overflow. At
    // 48000 Hz, 0.5 to 1.25 s of a 2 s asset gives first 24000, last 60000 and 36000 kept samples.
    auto cut = [] (double v, double lo, double hi)
    {
        if (std::isnan (v))
            return lo;
        return std::trunc (juce::jlimit (lo, hi, v));
    };
    const auto first = cut (rate * start, 0.0, n);
    const auto last = cut (rate * end, first, n);

    // Compared in whole samples: a selection shorter than one sample can shrink to nothing here.
    // Returning now leaves name and metadata untouched too.
    if (last - first <= 0.0 || last - first >= n)
        return;

    const int firstSample = static_cast<int> (first);
    const int count = static_cast<int> (last - first);
    juce::AudioBuffer<float> kept (asset.buffer.getNumChannels(), count);
    for (int ch = 0; ch < asset.buffer.getNumChannels(); ++ch)
        kept.copyFrom (ch, 0, asset.buffer, ch, firstSample, count);
    asset.buffer = std::move (kept);

    asset.name << " selection";
    asset.editMetadata.valid = true;
    asset.editMetadata.originalSourcePath = asset.sourcePath;
    asset.editMetadata.derivedSourcePath = asset.sourcePath;
    const double divisor = juce::jmax (rate, 1.0);
    // The times come from the whole samples kept, not from the seconds asked for.
    asset.editMetadata.trimStartSeconds = first / divisor;
    asset.editMetadata.trimEndSeconds = last / divisor;
    asset.editMetadata.createdAt = juce::Time::getCurrentTime().toISO8601 (true);
    // Must follow the buffer swap, because the earlier analysis described the uncropped audio.
    asset.analyse();
}

bool AudioDoctorJobRunner::loadSources()
{
    juce::String error;
    const auto resolve = [this] (const juce::String& text) { return resolveJobPath (text, true); };
    JobSourceStep step (parsedJob, JobSourceContext { assets, resolve, outDir, referenceRun, sourceHashReads,
                                                      figuresShowAnalysisImages (parsedJob) });
    if (! step.run (error))
    {
        setError (error);
        return false;
    }

    // Taken over only after every source has loaded; a failed run leaves the previous display
    // slots in place.
    displaySlots = parsedJob.displaySlots;
    return true;
}

} // namespace veldranix::audio_doctor
