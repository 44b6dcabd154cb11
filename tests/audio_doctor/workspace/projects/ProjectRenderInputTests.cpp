// A reopened project measures each WET against the input it was rendered from, as the render did: a mix of two
// DRY sources of different lengths rendered through the test gain plug-in, saved and opened again.

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "ProjectTestSupport.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/RenderInput.h"
#include "audio_doctor/engine/hosting/PluginSlotLoading.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;

namespace
{
/** The spectrum's level at the point nearest hz. */
float levelAt (const Asset& asset, float hz)
{
    const CurvePoint* best = nullptr;
    for (const auto& p : asset.spectrum)
        if (best == nullptr || std::abs (p.x - hz) < std::abs (best->x - hz))
            best = &p;
    return best != nullptr ? best->y : -1000.0f;
}

/** DRY A a 1 kHz sine of 2 s, DRY B a quiet 5 kHz sine of 10 s, both routed (Mix) into the test gain plug-in in
        slot A and rendered as the workspace renders: the mix is the render input, kept as the WET's reference, and
        the WET is measured against it. */
void renderMixIntoWetA (AudioDoctorWorkspaceState& state)
{
    state.sources[dryA] = makeSine ("one k.wav", 1000.0, 2.0, 48000.0, 0.25f);
    state.sources[dryB] = makeSine ("five k.wav", 5000.0, 10.0, 48000.0, 0.01f);
    state.routing.routes[0] = { true, true, false };
    state.routing.mixMode = true;

    juce::String error;
    auto& plugin = state.hostedPlugins[0];
    ASSERT_TRUE (loadCheckedPluginBundle (plugin, gainBundle(), gainBundle().getFullPathName(), error)) << error;
    juce::MemoryBlock captured;
    ASSERT_TRUE (plugin.captureState (captured, error)) << error;

    std::unique_ptr<Asset> input;
    ASSERT_TRUE (buildRenderInput ({ state.sources[dryA].get(), state.sources[dryB].get() },
                                   "Plugin A input DRY A+DRY B", "mixed:DRY A+DRY B", {}, input, error))
        << error;
    auto result = plugin.renderOffline (*input, &captured, 0.0);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    state.sources[wetA] = std::make_unique<Asset> (std::move (result.asset));
    state.renderReferences[0] = std::move (input);
    state.rendered[0] = true;
    state.renderedDescriptions[0] = result.description;
    state.displaySlots = { dryA, wetA, dryB };
    state.refreshWetComparisons();
}
} // namespace

TEST (ProjectRenderInputs, AReopenedWetIsMeasuredAsAfterItsRender)
{
    TempFolder temp;
    AudioDoctorContent content (temp.folder);
    content.revealFile = nullptr;
    auto& fresh = content.getState();
    ASSERT_NO_FATAL_FAILURE (renderMixIntoWetA (fresh));
    const auto& wet = *fresh.sources[wetA];
    const auto freshOneK = levelAt (wet, 1000.0f), freshFiveK = levelAt (wet, 5000.0f);

    veldranix::audio_doctor::test::saveProjectAndWait (content, temp.folder.getChildFile ("Mix"));
    const auto folder = temp.folder.getChildFile ("Mix.clz");
    const auto manifest = juce::JSON::parse (folder.getChildFile ("project.json"));
    const auto inputs = manifest["pluginA"]["renderInputs"];
    ASSERT_TRUE (inputs.isArray());
    EXPECT_EQ (inputs.size(), 2);
    EXPECT_EQ (inputs[0].toString(), "dryA");
    EXPECT_EQ (inputs[1].toString(), "dryB");

    TempFolder otherBase;
    AudioDoctorContent reopened (otherBase.folder);
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (reopened, folder, error)) << error;
    EXPECT_EQ (reopened.getStatusText(), "Opened Audio Doctor project: Mix.clz");
    const auto& again = *reopened.getState().sources[wetA];
    ASSERT_NE (reopened.getState().renderReferences[0], nullptr);
    EXPECT_NEAR (levelAt (again, 1000.0f), freshOneK, 0.05) << "fresh " << freshOneK;
    EXPECT_NEAR (levelAt (again, 5000.0f), freshFiveK, 0.05) << "fresh " << freshFiveK;

    // A project written before the render inputs were saved still opens: its WET is measured against its first
    // routed DRY, as before, and the status line says so.
    auto* pluginA = manifest["pluginA"].getDynamicObject();
    ASSERT_NE (pluginA, nullptr);
    pluginA->removeProperty ("renderInputs");
    ASSERT_TRUE (folder.getChildFile ("project.json").replaceWithText (juce::JSON::toString (manifest)));
    AudioDoctorContent old (otherBase.folder);
    ASSERT_TRUE (veldranix::audio_doctor::test::openProjectAndWait (old, folder, error)) << error;
    EXPECT_EQ (old.getStatusText(), "Opened Audio Doctor project: Mix.clz | WET A is measured against the first DRY "
                                    "routed to Plugin A: the project does not say what it was rendered from");
    ASSERT_NE (old.getState().sources[wetA], nullptr);
    std::printf (
        "1 kHz: fresh %.2f, reopened %.2f, old project %.2f | 5 kHz: fresh %.2f, reopened %.2f, old project %.2f\n",
        freshOneK, levelAt (again, 1000.0f), levelAt (*old.getState().sources[wetA], 1000.0f), freshFiveK,
        levelAt (again, 5000.0f), levelAt (*old.getState().sources[wetA], 5000.0f));
}
