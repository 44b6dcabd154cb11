/*
 * Turns the job's free-form export options and view names into sizes, styles, figure kinds and
 * Layer Fit figure types, and runs the export for the job runner. Names are brought to one
 * spelling and then mostly matched by the words they contain, so the order of the tests decides
 * when several words fit. exportResults opens the staging, runs the export step, and copies the
 * resulting listing into the response; failures are kept through noteOutputFailure instead of
 * being returned.
 */
#include "audio_doctor/jobs/JobExport.h"

#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobExportStep.h"
#include "audio_doctor/jobs/JobJson.h"
#include "audio_doctor/jobs/JobThesisTemplates.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    // The limits are applied while the value is still a double, since converting one outside the
    // int range is undefined in C++. With lo 640, a width of 200 gives 640, 1800.5 gives 1801 and
    // 9000 gives 6000.
    int exportDimension (const juce::var& job, const char* key, double fallback, int lo)
    {
        const auto value = jobJsonDouble (jobJsonValue (job, "export"), key, fallback);
        // Rounded half away from zero, limited before the integer conversion.
        return clampToInt (std::round (value), lo, 6000, clampToInt (fallback, lo, 6000, lo));
    }
} // namespace

juce::String exportPresetName (const juce::var& job)
{
    // Once "preset" is found, "theme" is not looked at, even when the preset's text is empty; that
    // case ends in "ui_dark" below.
    const auto exportObject = jobJsonValue (job, "export");
    juce::String preset = "ui_dark";
    if (jobJsonHas (exportObject, "preset"))
        preset = jobJsonString (exportObject, "preset", {});
    else if (jobJsonHas (exportObject, "theme"))
        preset = jobJsonString (exportObject, "theme", {});

    // Spellings are unified so that later word tests need one form: "Academic-Light" becomes
    // "academic_light".
    preset = preset.toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');
    return preset.isEmpty() ? juce::String ("ui_dark") : preset;
}

FigureStyle exportFigureStyle (const juce::String& preset)
{
    // Tested before "light", because "academic_light" contains both words and must stay academic.
    if (preset.contains ("academic"))
        return FigureStyle::academic;
    return preset.contains ("light") ? FigureStyle::light : FigureStyle::dark;
}

juce::String exportPaletteName (FigureStyle style)
{
    switch (style)
    {
        case FigureStyle::academic:
            return "academic_light";
        case FigureStyle::light:
            return "ui_light";
        // Both dark styles leave the switch for the shared return, so they get the same palette
        // name.
        case FigureStyle::dark:
        case FigureStyle::uiDark:
            break;
    }
    return "ui_dark";
}

int exportFigureWidth (const juce::var& job) { return exportDimension (job, "width", 1800.0, 640); }

int exportFigureHeight (const juce::var& job) { return exportDimension (job, "height", 900.0, 420); }

// Differs on purpose from the Layer Fit rules below: "spatial_image" draws L-C-R, terrain keys count only exactly.
FigureKind figureKindForName (const juce::String& name)
{
    const auto n = name.toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');

    // Template keys are settled before the word tests, which could otherwise claim a key for a
    // single word in it, such as "masking".
    if (isThesisTemplateKey (n))
        return thesisTemplateFigureKind (n);

    if (n.contains ("dodecahedron") || n.contains ("critical_band_crystal") || n.contains ("masking")
        || n.contains ("layer_fit"))
        return layerFitFusion;
    if (n.contains ("fusion") && (n.contains ("overlap") || n.contains ("fit")))
        return layerFitFusion;
    // Must come before the plain "spatial" test, which would turn "spatial_image" into the energy
    // terrain.
    if ((n.contains ("spatial") && (n.contains ("image") || n.contains ("impression"))) || n.contains ("lcr"))
        return spatialImpression;
    if (n.contains ("spatial") || n.contains ("heatmap") || n.contains ("terrain") || n.contains ("width"))
        return spatialEnergyTerrain;
    if (n.contains ("spectro") || n.contains ("waterfall"))
        return spectrogramABC;
    if (n.contains ("reverb") || n.contains ("space"))
        return reverbSpace;
    if (n.contains ("dynamic") || n.contains ("sidechain"))
        return dynamicsResponse;
    if (n.contains ("group"))
        return groupDelay;
    if (n.contains ("envelope"))
        return transientEnvelope;
    // Unmatched and empty names end here, and so does "spectrum", which does not contain
    // "spectro".
    return spectrumOverlay;
}

// Wider on purpose than the figure rules: any view naming a Layer Fit figure, terrain or spatial image writes its data.
juce::String layerFitFigureTypeForView (const juce::String& view, const juce::String& settingsFigureType)
{
    const auto v = jobOptionForm (view);
    const bool isLayerFitView = v.contains ("dodecahedron") || v.contains ("critical_band_crystal")
                                || v.contains ("critical_band_terrain") || v.contains ("time_frequency_terrain")
                                || v.contains ("spatial_image") || v.contains ("masking") || v.contains ("layer_fit")
                                || (v.contains ("fusion") && v.contains ("fit"));
    // An empty result means the view is not a Layer Fit view. The word "terrain" alone does not
    // pass; it needs "critical_band_terrain", "time_frequency_terrain" or another accepted word,
    // as in "masking_terrain".
    if (! isLayerFitView)
        return {};

    if (v.contains ("dodecahedron"))
        return "dodecahedron_crystal";
    if (v.contains ("critical_band_crystal"))
        return "critical_band_crystal";
    if (v.contains ("spatial_image"))
        return "spatial_image";
    // Any accepted view with "terrain" in it lands here: "masking_terrain" gives "terrain", and
    // only the full "critical_band_terrain" keeps its own type.
    if (v.contains ("time_frequency_terrain") || v.contains ("terrain"))
        return v.contains ("critical_band_terrain") ? "critical_band_terrain" : "terrain";
    // Views such as "masking" or "layer_fit" name no figure themselves, so the type from the
    // settings applies, with the critical band terrain when that is empty.
    return settingsFigureType.isEmpty() ? juce::String ("critical_band_terrain") : settingsFigureType;
}

// Narrower on purpose than the data rule above: only a sub-view's own name changes the figure drawn, first match only.
void applyLayerFitViewFigure (LayerFitSettings& settings, const juce::String& viewName)
{
    const auto v = jobOptionForm (viewName);
    if (v.contains ("dodecahedron"))
    {
        settings.figureType = "dodecahedron_crystal";
        // Both crystal figures force 24 bands over whatever the settings held; the terrain and
        // spatial image branches leave the band count as it was.
        settings.criticalBandCount = 24;
    }
    else if (v.contains ("critical_band_crystal"))
    {
        settings.figureType = "critical_band_crystal";
        settings.criticalBandCount = 24;
    }
    else if (v.contains ("critical_band_terrain"))
        settings.figureType = "critical_band_terrain";
    else if (v.contains ("time_frequency_terrain") || v == "terrain")
        settings.figureType = "terrain";
    else if (v.contains ("layer_fit_spatial_image"))
        settings.figureType = "spatial_image";
}

void applyFigureOptions (FigureSnapshot& snapshot, const JobFigureOptions& options)
{
    snapshot.terrainCamera = options.terrainCamera;
    snapshot.terrainTimeReversed = options.timeReversed;
    snapshot.yaw = options.yaw;
    snapshot.pitch = options.pitch;
    snapshot.timeWindow = options.timeWindow;
    snapshot.timePositionSeconds = options.timePosition;
    snapshot.sharedScale = options.sharedScale;
    snapshot.bandHighlight = options.bandHighlight;
}

JobFigureSources AudioDoctorJobRunner::figureSources() const
{
    return { assets, plugins, pluginRecords, displaySlots, sharedLayerFits() };
}

juce::String unwrittenFileMessage (const juce::File& file, const juce::String& reason)
{
    // The bracketed part is dropped when the reason is empty, so the message then ends with the
    // path.
    return unwrittenFileLead + file.getFullPathName() + (reason.isNotEmpty() ? " (" + reason + ")" : "");
}

void AudioDoctorJobRunner::noteOutputFailure (const juce::String& message)
{
    // Later messages are dropped once one is held, so the error reported is the earliest one and
    // not a follow-up of it.
    if (outputFailure.isEmpty())
        outputFailure = message;
}

juce::StringArray AudioDoctorJobRunner::sourceFilePaths() const
{
    return JobExportStep::sourceFilePaths (assets, referenceRun);
}

void AudioDoctorJobRunner::exportResults()
{
    JobExportListing listing;
    juce::String error;
    // The staging has to be open first, because the context built below dereferences it.
    if (! openStaging (error))
    {
        noteOutputFailure (error);
        return;
    }
    // The context is filled by position, so these values must stay in the order of its members.
    // The three settings objects are built here, before the step runs.
    JobExportStep step (parsedJob,
                        JobExportContext { sessionId, schemaVersion, outDir, *staging, assets, plugins, pluginRecords,
                                           displaySlots, sharedLayerFits(), referenceRun, runStartTime,
                                           exportSettingsToVar(), displaySlotsToVar(), renderRoutingToVar() });
    // A failed step does not return at once: whether the response gets its file keys depends on
    // listing.listed alone, so a step that fails after listing its files still reports them.
    if (! step.run (listing, error))
        noteOutputFailure (error);

    if (! listing.listed)
        return;

    // Response keys.
    setResponse ("figures", listing.figures);
    setResponse ("thesisFigures", listing.thesisEntries);
    setResponse ("data", listing.dataFiles);
    setResponse ("manifest", listing.manifestFile.getFullPathName());
    setResponse ("appendixTable", listing.appendixFile.getFullPathName());
    setResponse ("summary", listing.summaryFile.getFullPathName());

    // The "notes" key is set only when there is something to tell; the texts are first gathered as
    // var values, the form a JSON array needs.
    if (! listing.notes.isEmpty())
    {
        juce::Array<juce::var> notes;

        for (const auto& note : listing.notes)
            notes.add (note);

        setResponse ("notes", notes);
    }
}

} // namespace veldranix::audio_doctor
