#pragma once

#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobFigureQueue.h"
#include "audio_doctor/jobs/JobFigureSources.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** What the thesis step reads and fills: the session's id (its file names start with it), what the
    figures are drawn from, the figure queue it sizes and queues its figures in, the folder they are
    written to and the export's preset and style. */
struct JobThesisContext
{
    juce::String sessionId;
    JobFigureSources sources;
    JobFigureQueue& figureQueue;
    juce::File figuresFolder;
    juce::String preset;
    FigureStyle style = FigureStyle::dark;
};

/** The thesis step of a job: each thesis request, in each of its camera, time and window variants,
    becomes a figure sized and queued in the export's figure queue (drawn later with the view figures)
    and an entry of the response's and manifest's "thesisFigures". Runs on the job's thread; queueing
    cannot fail (a figure that cannot be written is noted when the queue is drawn). */
class JobThesisStep
{
public:
    JobThesisStep (const AudioDoctorJob& job, JobThesisContext context);

    /** Queues every thesis figure, listing its file with the figures and its entry with the thesis entries. */
    void run (juce::Array<juce::var>& figures, juce::Array<juce::var>& thesisEntries);

    /** The snapshot of a request drawn with a template, before any variant is applied. */
    static FigureSnapshot snapshotFor (const AudioDoctorJob& job, const JobFigureSources& sources,
                                       const JobThesisRequest& request, const juce::String& templateKey);

private:
    /** The keys of a thesis entry that follow its figure: sources, scale, band highlight, the Layer Fit
        section or the spatial keys, the notes. */
    void addEntryFigureKeys (juce::DynamicObject& entry, const JobThesisRequest& request,
                             const ThesisWindowVariant& window, const FigureSnapshot& snapshot,
                             const juce::String& templateKey) const;

    const AudioDoctorJob& job;
    JobThesisContext context;
};

} // namespace veldranix::audio_doctor
