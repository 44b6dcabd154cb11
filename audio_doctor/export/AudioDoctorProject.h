#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/ProjectRenderRecord.h"
#include "audio_doctor/export/ProjectViewSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace veldranix::audio_doctor
{

/** A project as read from its folder, before anything of the workspace changes: the decoded
    sources and the plain values of every other section. Reading fills it completely or fails,
    so the workspace is reset only for a project whose audio is all there. */
struct AudioDoctorProject
{
    /** The folder that holds the manifest (not the one the manifest names). */
    juce::File folder;

    /** The sources, decoded and analysed as file sources, with their saved names. */
    std::array<std::unique_ptr<Asset>, numSourceSlots> sources;

    /** The display positions (SourceSlot each). Unnamed entries keep dryA, wetA, wetB; without a
        "displaySlots" array displaySlotsGiven is false and the workspace fills them itself. */
    std::array<int, 3> displaySlots { dryA, wetA, wetB };
    bool displaySlotsGiven = false;

    /** The render routing as saved, under the routing rule: each slot has at least one DRY, and
        exactly one in controlled mode. */
    RenderRouting routing;

    /** "pluginA" to "pluginC" as they stand in the manifest (restoreProjectPlugin reads them); void for an
        empty slot and for an entry left out because it is no plug-in object (a warning says so). */
    std::array<juce::var, numPluginSlots> plugins;

    /** Each plug-in slot's output gain and render record, bounded: a slot whose recorded render
        does not hold (a value out of its range, no WET to go with it) comes back not rendered,
        and its WET is not restored. */
    std::array<ProjectRenderRecord, numPluginSlots> renderRecords;

    /** The render references of the restored WETs, made again from the DRY sources each render record names (as a
        render makes its input), and whether that was done (prepareOpenedProject in the workspace does it, on the
        thread that read the project): empty for a WET whose inputs the project does not name or that cannot be
        made again. */
    std::array<std::unique_ptr<Asset>, numPluginSlots> renderReferences;
    bool renderReferencesPrepared = false;

    /** What the open has to tell besides plug-in problems: a project put back from where a save
        that did not finish had moved it, sources read from outside the project folder, render
        records that did not hold, entries left out because they name no slot or are no object. */
    juce::StringArray warnings;

    /** The view settings as saved. The view token is kept as the manifest has it (the workspace
        reads it with analysisViewForToken); 2.5D defaults to the token's own form. */
    ProjectViewSettings view;

    /** Whether the manifest has a "layerFitFusion" object (else the Layer Fit selection texts are
        not restored), and the crystal angles (else they are left as they are). */
    bool hasLayerFitSelection = false;
    bool hasCrystalYaw = false, hasCrystalPitch = false;
};

} // namespace veldranix::audio_doctor
