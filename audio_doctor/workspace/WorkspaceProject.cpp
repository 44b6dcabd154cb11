/*
 * Carries the workspace state into the input of a project save, and a loaded project back into the
 * state. Several selector ids are saved as their texts and looked up again on restore, with a
 * default id for a text that is not found. The restore follows an order: sources come first,
 * because the playhead is later limited to the timeline, then display slots, routing, plug-ins and
 * view choices. The wet comparisons are refreshed at the end, from the restored state.
 */
#include "audio_doctor/workspace/WorkspaceProject.h"

#include "audio_doctor/export/ProjectPluginRestore.h"
#include "audio_doctor/workspace/AnalysisViewInteraction.h"
#include "audio_doctor/workspace/SourceSlotActions.h"
#include "audio_doctor/workspace/WorkspaceChoices.h"

namespace veldranix::audio_doctor
{

// Gathers a snapshot without writing anything to disk. It takes the state by non-const reference
// because the input keeps pointers into it.
ProjectSaveInput projectSaveInputFor (AudioDoctorWorkspaceState& state)
{
    ProjectSaveInput input;
    input.sources = state.getSourceAssets();
    for (size_t i = 0; i < 3; ++i)
        input.displaySlots[i] = (int) state.displaySlots[i];

    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
    {
        auto& plugin = input.plugins[slot];
        // Points at the state's own plug-in instead of copying it, so the input may be used only
        // while the state is alive.
        plugin.plugin = &state.hostedPlugins[slot];
        plugin.outputGainDb = state.outputGainDb[slot];
        plugin.rendered = state.rendered[slot];
        plugin.latencySamples = state.renderLatencySamples[slot];
        plugin.tailSeconds = state.renderTailSeconds[slot];
    }
    input.routing = state.routing;

    input.viewToken = state.getViewToken();
    input.themeText = WorkspaceChoices::textFor (WorkspaceChoices::themeTexts(), state.themeId);
    input.bandText = WorkspaceChoices::textFor (WorkspaceChoices::bandTexts(), state.bandId);
    input.terrainCamera = (int) state.terrainCamera;
    input.terrainTimeReversed = state.terrainTimeReversed;
    input.terrainProjectionEnabled = state.terrainProjectionEnabled;
    input.spatialTimePositionSeconds = state.spatialTimePositionSeconds;
    input.crystalYawRadians = state.dodecahedronCrystalYawRadians;
    input.crystalPitchRadians = state.dodecahedronCrystalPitchRadians;

    for (size_t i = 0; i < 3; ++i)
        input.stemTexts[i] = WorkspaceChoices::sourceChoiceText (state.stemIds[i]);
    input.bounceText = WorkspaceChoices::sourceChoiceText (state.bounceId);
    input.figureText = WorkspaceChoices::textFor (WorkspaceChoices::figureTexts(), state.figureId);
    return input;
}

// Consumes the project: its sources are moved out, so the same project object cannot be restored
// twice. The caller's warnings are added to, not replaced, with those from loading ahead of those
// from restoring plug-ins.
void restoreProjectIntoState (AudioDoctorWorkspaceState& state, AudioDoctorProject& project,
                              juce::StringArray& warnings)
{
    warnings.addArray (project.warnings);
    for (size_t slot = 0; slot < (size_t) numSourceSlots; ++slot)
        state.sources[slot] = std::move (project.sources[slot]);

    if (project.displaySlotsGiven)
        for (size_t i = 0; i < 3; ++i)
            state.displaySlots[i] = (SourceSlot) project.displaySlots[i];
    else
        SourceSlotActions::resetDisplaySlots (state, dryA);

    // Controlled routing keeps one DRY per slot, also for a project that lists several.
    state.routing = project.routing;
    state.routing.setMixMode (project.routing.mixMode);

    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        // Called for every slot; the render record is applied only where a plug-in really loaded,
        // so that gain, latency and tail never describe a plug-in that is absent.
        const auto record = restoreProjectPlugin (state.hostedPlugins[(size_t) slot], project.plugins[(size_t) slot],
                                                  slot, warnings);
        if (! record.loaded)
            continue;

        const auto& render = project.renderRecords[(size_t) slot];
        state.renderedDescriptions[(size_t) slot] = record.description;
        state.outputGainDb[(size_t) slot] = render.outputGainDb;
        state.rendered[(size_t) slot] = render.rendered;
        state.renderLatencySamples[(size_t) slot] = render.latencySamples;
        state.renderTailSeconds[(size_t) slot] = render.tailSeconds;
    }

    // As after any load, at most one plug-in keeps a live instance: the restored ones are parked
    // with their state and come back when they are opened or rendered.
    state.parkOtherPluginInstances (-1);

    if (project.hasLayerFitSelection)
    {
        // The fallbacks differ: the first two stems return to Auto, the third to Off.
        state.stemIds = { WorkspaceChoices::sourceChoiceId (project.stemTexts[0], sourceChoiceAutoId),
                          WorkspaceChoices::sourceChoiceId (project.stemTexts[1], sourceChoiceAutoId),
                          WorkspaceChoices::sourceChoiceId (project.stemTexts[2], sourceChoiceOffId) };
        state.bounceId = WorkspaceChoices::sourceChoiceId (project.bounceText, sourceChoiceAutoId);
        state.figureId = WorkspaceChoices::idFor (WorkspaceChoices::figureTexts(), project.figureText, 1);
    }

    state.viewId = project.viewId;
    // Must follow the layer-fit block, since a figure id above zero overrides the one found from
    // the text there. If the text gave 2 and the project's id is 3, the result is 3; with an id of
    // 0 the 2 stays.
    if (project.figureId > 0)
        state.figureId = project.figureId;
    state.themeId = WorkspaceChoices::idFor (WorkspaceChoices::themeTexts(), project.themeText, 1);
    state.bandId = WorkspaceChoices::idFor (WorkspaceChoices::bandTexts(), project.bandText, 1);
    // Limits the stored number before the cast, so 7 becomes 4 and -1 becomes 0.
    state.terrainCamera = (TerrainCamera) juce::jlimit (0, 4, project.terrainCamera);
    state.terrainTimeReversed = project.terrainTimeReversed;
    state.terrainProjectionEnabled = project.terrainProjectionEnabled;
    // The playhead within the restored timeline, the crystal's angles as a drag leaves them.
    state.spatialTimePositionSeconds = (float) juce::jlimit (0.0, state.getTimelineLengthSeconds(),
                                                             (double) project.spatialTimePositionSeconds);
    // An angle the project does not hold leaves the state's current one in place; yaw and pitch
    // are checked separately.
    if (project.hasCrystalYaw)
        state.dodecahedronCrystalYawRadians = AnalysisViewInteraction::wrapAngle (project.crystalYawRadians);
    if (project.hasCrystalPitch)
        state.dodecahedronCrystalPitchRadians = AnalysisViewInteraction::wrapAngle (project.crystalPitchRadians);

    // Stays last so that it sees the restored sources, routing, render records and selections
    // together.
    state.refreshWetComparisons();
}

} // namespace veldranix::audio_doctor
