/*
 * Queues every figure that a job's thesis requests ask for and writes a matching entry for each.
 * The run loop takes each combination of a request's camera, time and window variants, builds a
 * snapshot for it, picks an unused file name, queues the drawing and describes the result in the
 * entry. File name, queued figure and entry read the same snapshot, so a change to it has to be
 * made before the name is chosen. The figure index and the list of used names run on across all
 * requests of one run.
 */
#include "audio_doctor/jobs/JobThesisStep.h"

#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobLayerFitSection.h"
#include "audio_doctor/jobs/JobThesisFigures.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/jobs/JobViewOptions.h"

namespace veldranix::audio_doctor
{

namespace
{
    // The order of the arguments is the order of preference: null assets and rates of zero or
    // below are passed over, and the first usable rate wins. A result of 0.0 means that none was
    // found, which the caller tests for before it tries the next group.
    double firstSampleRate (std::initializer_list<const Asset*> assets)
    {
        for (const auto* asset : assets)
            if (asset != nullptr && asset->sampleRate > 0.0)
                return asset->sampleRate;
        return 0.0;
    }
} // namespace

// The job is kept as a reference and the context holds a reference to the figure queue, so both
// must outlive this step.
JobThesisStep::JobThesisStep (const AudioDoctorJob& jobToRun, JobThesisContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

// The steps build on each other: the kind decides whether the request's name is consulted for the
// Layer Fit view, and layerFitFigure is copied only after the view calls have had the settings. A
// caller that wants a variant applies it to the returned snapshot.
FigureSnapshot JobThesisStep::snapshotFor (const AudioDoctorJob& job, const JobFigureSources& sources,
                                           const JobThesisRequest& request, const juce::String& templateKey)
{
    // Only the plug-in rows of the view snapshot are kept; everything a figure reads is set here.
    auto snapshot = sources.viewSnapshot (job, templateKey);

    snapshot.kind = thesisTemplateFigureKind (templateKey);
    // A title that was given but is empty still counts as given and replaces the template's title;
    // the template's title is used only when the request has none at all.
    snapshot.title = request.title.has_value() ? *request.title : thesisTemplateTitle (templateKey);
    snapshot.processingNote = request.processingNote;
    applyFigureOptions (snapshot, request);
    // Assigned after applyFigureOptions, so the request's own bounds are the ones that stand.
    snapshot.windowStartSeconds = request.windowStart;
    snapshot.windowEndSeconds = request.windowEnd;

    // This replaces the whole settings object, so it has to come before the view calls below;
    // after them it would undo their choice.
    snapshot.layerFit = request.layerFit.settings;
    applyLayerFitViewFigure (snapshot.layerFit, templateKey);

    // several Layer Fit views share one template key; the request's own name says which one it draws
    if (snapshot.kind == layerFitFusion)
        applyLayerFitViewFigure (snapshot.layerFit, request.name);

    // The positions may hold a slot twice, for example X, X, Y. With no source named by the
    // request, thesisDrawnSlots turns that into X, empty, Y. The Layer Fit stems are combined with
    // the job's display slots, not with these positions.
    const auto positions = thesisDisplaySlotsOver (request.displaySlots, sources.displaySlots);
    sources.fillSnapshotSources (snapshot, thesisDrawnSlots (positions, request.displaySlots),
                                 request.layerFit.stems.over (sources.displaySlots), request.layerFit.bounce);
    snapshot.layerFitFigure = snapshot.layerFit.figureType;
    snapshot.layerFitCache = sources.layerFits;
    return snapshot;
}

namespace
{
    /** Sets a thesis snapshot to one camera, time direction and time window variant of its
        request; an unset variant keeps what the request chose. */
    void applyThesisVariant (FigureSnapshot& snapshot, const juce::String& camera, const ThesisTimeVariant& time,
                             const ThesisWindowVariant& window)
    {
        // Empty text is the placeholder of a request without camera variants: it lets the camera
        // loop run once and leaves the request's own camera in place.
        if (camera.isNotEmpty())
            snapshot.terrainCamera = parseJobTerrainCamera (camera);
        if (time.isSet)
            snapshot.terrainTimeReversed = time.isReversed;
        // The four window fields are replaced together, so the request's bounds or time position
        // cannot linger beside the variant's window and change which one is in force.
        if (window.isSet)
        {
            snapshot.timeWindow = window.timeWindow;
            snapshot.timePositionSeconds = window.timePositionSeconds;
            snapshot.windowStartSeconds = window.windowStartSeconds;
            snapshot.windowEndSeconds = window.windowEndSeconds;
        }
    }

    /** The camera and time keys of a spatial terrain or spatial impression entry. */
    void addThesisSpatialKeys (juce::DynamicObject& entry, const FigureSnapshot& snapshot,
                               const ThesisWindowVariant& window)
    {
        // Other figure kinds get no keys here. For a spatial impression one description of the
        // time range is written, in this order: bounds with the start before the end, then a time
        // position of zero or more, then the named window. Bounds of 0.5 to 1.5 s therefore win
        // over a time position of 1 s, and a negative position counts as unset.
        if (snapshot.kind == spatialEnergyTerrain)
        {
            entry.setProperty ("terrainCamera", terrainCameraToken (snapshot.terrainCamera));
            entry.setProperty ("terrainTimeReversed", snapshot.terrainTimeReversed);
        }
        else if (snapshot.kind == spatialImpression)
        {
            entry.setProperty ("terrainCamera", terrainCameraToken (snapshot.terrainCamera));
            if (isCustomThesisWindow (snapshot))
            {
                // Only a window variant can bring a name; bounds without one are listed as
                // "custom".
                entry.setProperty ("spatialWindow",
                                   window.variantName.isNotEmpty() ? window.variantName : juce::String ("custom"));
                entry.setProperty ("spatialWindowStartSeconds", (double) snapshot.windowStartSeconds);
                entry.setProperty ("spatialWindowEndSeconds", (double) snapshot.windowEndSeconds);
            }
            else if (snapshot.timePositionSeconds >= 0.0f)
            {
                entry.setProperty ("spatialTimePositionSeconds", (double) snapshot.timePositionSeconds);
            }
            else
            {
                entry.setProperty ("spatialWindow", timeWindowToken (snapshot.timeWindow));
            }
        }
    }
} // namespace

// Windows vary fastest, then times, cameras and requests, which fixes the order of both output
// arrays. With no requests the arrays stay untouched.
void JobThesisStep::run (juce::Array<juce::var>& figures, juce::Array<juce::var>& thesisEntries)
{
    const auto& requests = job.thesisRequests;
    if (requests.empty())
        return;

    const auto& preset = context.preset;
    const auto style = context.style;
    // These are lower limits: a job width of 1200 becomes 1800, while 2400 is kept. The entry
    // records the size that the queue's sizeFor returns, which is also the size queued.
    const int width = juce::jmax (job.figures.width, 1800);
    const int height = juce::jmax (job.figures.height, 1050);

    // Both live outside the request loop, so two requests cannot end up with the same file name in
    // this folder.
    juce::StringArray usedNames;
    int figureIndex = 1;

    for (const auto& request : requests)
    {
        const auto templateKey = thesisTemplateForName (request.name);

        for (const auto& camera : request.cameras)
        {
            for (const auto& time : request.times)
            {
                for (const auto& window : request.windows)
                {
                    // Built anew for each combination, since a variant overwrites fields and an
                    // unset one must find the request's values, not those of the previous variant.
                    auto snapshot = snapshotFor (job, context.sources, request, templateKey);
                    snapshot.forPrint = true; // thesis figures are printed, whatever their palette
                    applyThesisVariant (snapshot, camera, time, window);

                    // The index is passed by reference and may be raised. If 3 gives a used name
                    // and 4 a new one, the entry holds 4 and the next figure starts from 5, so the
                    // indices can have gaps.
                    const auto name =
                        uniqueThesisFigureName (context.sessionId, figureIndex, request.title.value_or (juce::String()),
                                                templateKey, snapshot, preset, usedNames);
                    usedNames.add (name);

                    const auto file = context.figuresFolder.getChildFile (name + ".png");
                    const auto size = context.figureQueue.sizeFor (snapshot, name, width, height);
                    context.figureQueue.add (file, snapshot, style, size.x, size.y);
                    figures.add (file.getFullPathName());

                    // The object is reference counted: the var added to the list takes its own
                    // reference, which keeps the entry alive after this pointer goes out of scope.
                    juce::DynamicObject::Ptr entry (new juce::DynamicObject());
                    entry->setProperty ("index", figureIndex);
                    entry->setProperty ("template", templateKey);
                    entry->setProperty ("viewToken", snapshot.title);
                    entry->setProperty ("path", file.getFullPathName());
                    entry->setProperty ("preset", preset);
                    entry->setProperty ("palette", exportPaletteName (style));
                    entry->setProperty ("width", size.x);
                    entry->setProperty ("height", size.y);
                    addEntryFigureKeys (*entry, request, window, snapshot, templateKey);
                    thesisEntries.add (juce::var (entry.get()));

                    ++figureIndex;
                }
            }
        }
    }
}

// Values are taken from the finished snapshot, variants included; the window variant is passed
// along only because the snapshot does not carry its name.
void JobThesisStep::addEntryFigureKeys (juce::DynamicObject& entry, const JobThesisRequest& request,
                                        const ThesisWindowVariant& window, const FigureSnapshot& snapshot,
                                        const juce::String& templateKey) const
{
    // every position names its slot and what the slot holds, also where the figure leaves a repeat out (the notes
    // say so)
    const auto positions = thesisDisplaySlotsOver (request.displaySlots, context.sources.displaySlots);
    const auto& sources = context.sources;
    entry.setProperty ("sources", thesisSourcesToVar (positions, { sources.assetForSlot (positions[0]),
                                                                   sources.assetForSlot (positions[1]),
                                                                   sources.assetForSlot (positions[2]) }));
    entry.setProperty ("sharedScale", snapshot.sharedScale);
    // The scale range grows from the assets the figure draws. Two sources spanning -80 to -10 dB
    // and -95 to -20 dB give -95 to -10 dB when the scale is shared.
    for (const auto* asset : snapshot.displayAssets)
        addThesisScaleRange (snapshot, entry, asset);
    bandHighlightToVar (entry, snapshot.bandHighlight);

    if (snapshot.kind == layerFitFusion)
    {
        const auto stems = request.layerFit.stems.over (context.sources.displaySlots);
        const auto& bounce = request.layerFit.bounce;
        // The rate is searched for in the stems, then the display sources, then the bounce, and
        // falls back to 48000. If no stem has a rate, a display source at 44100 is taken before a
        // bounce at 96000.
        auto sampleRate = firstSampleRate ({ snapshot.stemAssets[0], snapshot.stemAssets[1], snapshot.stemAssets[2] });
        if (sampleRate <= 0.0)
            sampleRate = firstSampleRate ({ snapshot.displayAssets[0], snapshot.displayAssets[1],
                                            snapshot.displayAssets[2], context.sources.assetForSlot (bounce) });
        if (sampleRate <= 0.0)
            sampleRate = 48000.0;

        layerFitFusionToVar (entry, snapshot.layerFit, stems, bounce, context.sources.autoBounceNote (stems, bounce),
                             sampleRate, snapshot.timePositionSeconds, snapshot.terrainCamera, snapshot.yaw,
                             snapshot.pitch);
    }
    else
    {
        addThesisSpatialKeys (entry, snapshot, window);
    }

    if (snapshot.processingNote.isNotEmpty())
        entry.setProperty ("processingNote", snapshot.processingNote);
    // The template's note always comes first; remarks on sources follow after one space, and only
    // when there are some.
    const auto sourceNotes = thesisSourceNotes (request.displaySlots, positions, request, snapshot);
    entry.setProperty ("notes", sourceNotes.isEmpty() ? thesisTemplateNote (templateKey)
                                                      : thesisTemplateNote (templateKey) + " " + sourceNotes);
}

} // namespace veldranix::audio_doctor
