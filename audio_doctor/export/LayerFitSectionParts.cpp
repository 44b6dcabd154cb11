/*
 * Builds juce::var objects that describe a Layer Fit figure. The overlay object is a fixed set of
 * labels, while the crystal object starts from the band layout and gains the view's time, window
 * and camera as further properties.
 */
#include "audio_doctor/export/LayerFitSectionParts.h"

#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/figures/TerrainCamera.h"

namespace veldranix::audio_doctor
{

namespace
{
    juce::var number (float value) { return juce::var ((double) value); }
} // namespace

juce::var layerFitOverlayToVar()
{
    auto* overlay = new juce::DynamicObject();
    overlay->setProperty ("selectedStemDisplay", "same_coordinate_overlay");
    overlay->setProperty ("timeFrequencyTerrain", "shared_2_5d_time_frequency_energy_renderer");
    overlay->setProperty ("spatialImage", "same_lcr_frequency_space_overlay");
    overlay->setProperty ("criticalBandRiskOverlay", "contour_ribbons_no_point_markers");
    overlay->setProperty ("bandSoloGhostMode", "LayerFitBandSoloGhostMode");
    return juce::var (overlay);
}

juce::var layerFitCrystalToVar (const LayerFitSettings& settings, const LayerFitCrystalView& view)
{
    auto crystal = bandLayoutToVar (view.sampleRate, settings);
    // The properties below need an object to go into, so an empty one is used when the layout does
    // not give one.
    if (crystal.getDynamicObject() == nullptr)
        crystal = juce::var (new juce::DynamicObject());
    // object is borrowed from crystal, which keeps it alive; whatever is set through it appears in
    // the returned value.
    auto* object = crystal.getDynamicObject();

    object->setProperty ("timeSeconds", number (view.timeSeconds));
    if (view.hasWindow)
    {
        object->setProperty ("windowStartSeconds", number (view.windowStartSeconds));
        object->setProperty ("windowEndSeconds", number (view.windowEndSeconds));
    }

    const auto cameraToken = terrainCameraToken (view.terrainCamera);
    // The camera property has two shapes: an object with preset and angles for a dodecahedron, the
    // plain token otherwise. Code that reads it has to tell them apart.
    if (view.dodecahedron)
    {
        auto* camera = new juce::DynamicObject();
        camera->setProperty ("preset", cameraToken);
        camera->setProperty ("yaw", number (view.yaw));
        camera->setProperty ("pitch", number (view.pitch));
        camera->setProperty ("roll", 0);
        object->setProperty ("camera", juce::var (camera));
        object->setProperty ("selectedStems", view.selectedStems);
        object->setProperty ("bounce", view.bounce);
    }
    else
    {
        object->setProperty ("camera", cameraToken);
    }
    return crystal;
}

} // namespace veldranix::audio_doctor
