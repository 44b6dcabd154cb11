/*
 * Converts between the live workspace and a project, in both directions. Saving collects the state
 * into a ProjectSaveInput, with choices stored as texts instead of ids. Opening has two steps:
 * prepareOpenedProject rebuilds the inputs the WETs were rendered from and compares each WET with
 * its reference, working on the project alone, with progress and cancel; restoreProjectIntoState
 * then moves the result into the workspace. The preparation has to come first, because the restore
 * empties the project's sources, and it is run from there if it was not done before.
 */
#include "audio_doctor/workspace/state/WorkspaceProject.h"

#include "audio_doctor/engine/AnalysisViewChoice.h"
#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/engine/WetComparison.h"
#include "audio_doctor/export/ProjectPluginRestore.h"
#include "audio_doctor/workspace/state/AnalysisViewInteraction.h"
#include "audio_doctor/workspace/state/SourceSlotActions.h"
#include "audio_doctor/workspace/state/WorkspaceChoices.h"

namespace veldranix::audio_doctor
{

namespace
{
    /** The loaded DRY sources among slots, in their order, and their labels joined by "+". */
    std::vector<const Asset*> drySources (const AudioDoctorWorkspaceState& state, const std::vector<int>& slots,
                                          juce::String& labels)
    {
        // Slots without a source are left out of both lists, so each label still belongs to the
        // asset at the same position. The result may be empty, with empty labels.
        std::vector<const Asset*> assets;
        juce::StringArray names;
        for (const auto dry : slots)
            if (const auto* asset = state.getSource (dry))
            {
                assets.push_back (asset);
                names.add (sourceSlotLabel (dry));
            }
        labels = names.joinIntoString ("+");
        return assets;
    }

    /** The routed DRY slots of a plug-in slot whose sources make, as they are now, exactly the input its WET was
        rendered from; empty when they do not (a source or the routing changed since). */
    std::vector<int> savedRenderInputs (const AudioDoctorWorkspaceState& state, int pluginSlot)
    {
        // Without a finished render and its kept input there is nothing to compare with, so no
        // inputs are claimed.
        const auto* reference = state.renderReferences[(size_t) pluginSlot].get();
        if (reference == nullptr || ! state.rendered[(size_t) pluginSlot])
            return {};

        std::vector<int> slots;
        for (const auto dry : state.routing.getRoutedInputs (pluginSlot))
            if (state.getSource (dry) != nullptr)
                slots.push_back ((int) dry);

        juce::String labels;
        const auto assets = drySources (state, slots, labels);
        // Compares audio, not slot numbers: a DRY replaced by other audio since the render yields
        // an empty list although the routing is the same. An empty asset list is ruled out before
        // the comparison.
        return ! assets.empty() && isSameRenderInputAudio (assets, *reference) ? slots : std::vector<int>();
    }
} // namespace

ProjectSaveInput projectSaveInputFor (AudioDoctorWorkspaceState& state)
{
    ProjectSaveInput input;
    input.sources = state.getSourceAssets();
    for (size_t i = 0; i < 3; ++i)
        input.displaySlots[i] = (int) state.displaySlots[i];

    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
    {
        auto& plugin = input.plugins[slot];
        // Holds the address of the state's own plug-in, so the returned input must not outlive the
        // state.
        plugin.plugin = &state.hostedPlugins[slot];
        plugin.outputGainDb = state.outputGainDb[slot];
        plugin.rendered = state.rendered[slot];
        plugin.latencySamples = state.renderLatencySamples[slot];
        plugin.tailSeconds = state.renderTailSeconds[slot];
        // Saved so that opening can rebuild the WET's reference; an empty list means that the
        // sources can no longer reproduce it.
        plugin.renderInputs = savedRenderInputs (state, (int) slot);
    }
    input.routing = state.routing;

    auto& view = input.view;
    view.viewToken = state.getViewToken();
    // Texts are saved for the choices, and opening turns them back into ids through the same
    // WorkspaceChoices tables.
    view.themeText = WorkspaceChoices::textFor (WorkspaceChoices::themeTexts(), state.themeId);
    view.bandText = WorkspaceChoices::textFor (WorkspaceChoices::bandTexts(), state.bandId);
    view.terrainCamera = (int) state.terrainCamera;
    view.terrainTimeReversed = state.terrainTimeReversed;
    view.terrainProjectionEnabled = state.terrainProjectionEnabled;
    view.spatialTimePositionSeconds = state.spatialTimePositionSeconds;
    view.crystalYawRadians = state.dodecahedronCrystalYawRadians;
    view.crystalPitchRadians = state.dodecahedronCrystalPitchRadians;

    for (size_t i = 0; i < 3; ++i)
        view.stemTexts[i] = WorkspaceChoices::sourceChoiceText (state.stemIds[i]);
    view.bounceText = WorkspaceChoices::sourceChoiceText (state.bounceId);
    view.figureText = WorkspaceChoices::textFor (WorkspaceChoices::figureTexts(), state.figureId);
    return input;
}

bool prepareOpenedProject (AudioDoctorProject& project, ProgressSpan progress)
{
    // The routing as the workspace takes it (controlled keeps one DRY per slot).
    auto routing = project.routing;
    // Setting the mode to its own value looks idle but applies the one-DRY rule of controlled
    // routing to this copy. The restore does the same, so the comparison made here uses the
    // routing the workspace will have.
    routing.setMixMode (project.routing.mixMode);
    // Indexed directly by DRY slot number below, so the order A, B, C must be kept. The pointers
    // borrow from the project, which still owns the sources at this stage.
    const std::array<const Asset*, 3> drySources { project.sources[dryA].get(), project.sources[dryB].get(),
                                                   project.sources[dryC].get() };

    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        // Each slot gets an equal share of the span, whether or not it has a WET: with three
        // slots, the second covers one third to two thirds.
        const auto slotProgress =
            progress.part ((float) slot / (float) numPluginSlots, (float) (slot + 1) / (float) numPluginSlots);
        auto* wet = project.sources[(size_t) (wetA + slot)].get();
        const auto& record = project.renderRecords[(size_t) slot];
        auto& reference = project.renderReferences[(size_t) slot];
        // Cleared before any test, so that a slot without a WET, or one never marked as rendered,
        // keeps no old reference.
        reference.reset();
        if (wet == nullptr)
            continue;

        if (record.rendered)
        {
            std::vector<const Asset*> assets;
            juce::StringArray names;
            for (const auto dry : record.renderInputs)
                if (isDrySlot (dry) && drySources[(size_t) dry] != nullptr)
                {
                    assets.push_back (drySources[(size_t) dry]);
                    names.add (sourceSlotLabel (dry));
                }

            const auto labels = names.joinIntoString ("+");
            const auto letter = pluginSlotLetter (slot);
            juce::String cause;
            // Every saved input has to be present. If A and B were saved and B is missing, one
            // asset stands against two inputs, so no partial mix is built and a warning is added
            // instead. The count is compared because missing sources were skipped above.
            if (! (record.renderInputsSaved && ! assets.empty() && assets.size() == record.renderInputs.size()
                   && buildRenderInput (assets, "Plugin " + letter + " input " + labels, "mixed:" + labels, {},
                                        reference, cause)))
                project.warnings.add (
                    sourceSlotLabel (wetA + slot) + " is measured against the first DRY routed to Plugin " + letter
                    + (record.renderInputsSaved ? ": the DRY sources it was rendered from could not be restored"
                                                : ": the project does not say what it was rendered from"));
        }
        if (slotProgress.isCancelled())
            return false;

        // A null result means that there is nothing to measure the WET against, and the slot is
        // passed over without an error. A comparison that returns false ends the whole
        // preparation.
        if (const auto* against = wetComparisonReference (reference.get(), routing.getRoutedInputs (slot), drySources))
            if (! compareWetWithReference (*against, *wet, slotProgress))
                return false;
    }

    // Set only once every slot has been handled; the early returns above leave it untouched, so a
    // stopped preparation is not marked as done.
    project.renderReferencesPrepared = true;
    return ! progress.isCancelled();
}

void restoreProjectIntoState (AudioDoctorWorkspaceState& state, AudioDoctorProject& project,
                              juce::StringArray& warnings)
{
    // Must run before the sources are moved out below, since it reads them from the project. It
    // also adds its warnings to the project, which are copied out right after.
    if (! project.renderReferencesPrepared)
        prepareOpenedProject (project);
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
        const auto record =
            restoreProjectPlugin (state.hostedPlugins[(size_t) slot], project.plugins[(size_t) slot], slot, warnings);
        // A slot whose plug-in did not load keeps the render values the state already had; its WET
        // source was moved in above regardless.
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

    const auto& view = project.view;
    // Without a saved selection the state's stems, bounce and figure stay as they are.
    if (project.hasLayerFitSelection)
    {
        state.stemIds = { WorkspaceChoices::sourceChoiceId (view.stemTexts[0], sourceChoiceAutoId),
                          WorkspaceChoices::sourceChoiceId (view.stemTexts[1], sourceChoiceAutoId),
                          WorkspaceChoices::sourceChoiceId (view.stemTexts[2], sourceChoiceOffId) };
        state.bounceId = WorkspaceChoices::sourceChoiceId (view.bounceText, sourceChoiceAutoId);
        state.figureId = WorkspaceChoices::idFor (WorkspaceChoices::figureTexts(), view.figureText, 1);
    }

    // The view token names the view and, for a Layer Fit figure of its own, the figure.
    const auto choice = analysisViewForToken (view.viewToken);
    state.viewId = choice.viewId;
    // Comes after the figure text was applied, so a figure named by the view token wins over it.
    // An id of 0 means that the token names no figure.
    if (choice.figureId > 0)
        state.figureId = choice.figureId;
    state.themeId = WorkspaceChoices::idFor (WorkspaceChoices::themeTexts(), view.themeText, 1);
    state.bandId = WorkspaceChoices::idFor (WorkspaceChoices::bandTexts(), view.bandText, 1);
    // Clamped before the cast so that a number from the file cannot become a value outside the
    // range used here: 7 becomes 4 and -1 becomes 0.
    state.terrainCamera = (TerrainCamera) juce::jlimit (0, 4, view.terrainCamera);
    state.terrainTimeReversed = view.terrainTimeReversed;
    state.terrainProjectionEnabled = view.terrainProjectionEnabled;
    // The playhead within the restored timeline, the crystal's angles as a drag leaves them.
    state.spatialTimePositionSeconds =
        (float) juce::jlimit (0.0, state.getTimelineLengthSeconds(), (double) view.spatialTimePositionSeconds);
    // Each angle is taken only if the project has it, otherwise the workspace's current one stays.
    if (project.hasCrystalYaw)
        state.dodecahedronCrystalYawRadians = AnalysisViewInteraction::wrapAngle (view.crystalYawRadians);
    if (project.hasCrystalPitch)
        state.dodecahedronCrystalPitchRadians = AnalysisViewInteraction::wrapAngle (view.crystalPitchRadians);

    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
        state.renderReferences[slot] = std::move (project.renderReferences[slot]);
    // Kept last: the sources, the routing and the render references it works with must all be in
    // place first.
    state.refreshWetComparisons();
}

} // namespace veldranix::audio_doctor
