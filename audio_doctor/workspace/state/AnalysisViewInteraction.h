#pragma once

#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/workspace/state/AnalysisViewZoom.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace veldranix::audio_doctor
{

class AudioDoctorWorkspaceState;

/** What the mouse, the wheel and the zoom keys do to the analysis views, without a window: wheel zoom and
    pan of the frequency view, wheel zoom of the time window, double-click resets, camera drags between the
    presets of the 2.5D views and free rotation of the dodecahedron crystal. The workspace forwards its
    events here with the pointer already mapped onto the plot that is drawn, and repaints when told to. */
class AnalysisViewInteraction
{
public:
    AnalysisViewInteraction (AudioDoctorWorkspaceState& state, AnalysisViewZoom& zoom);

    //==============================================================================
    /** The yaw and pitch (radians) a camera preset sets. */
    static juce::Point<float> cameraRotation (int camera) noexcept;

    /** Sets the state's yaw and pitch from its camera preset (which also resets the crystal's rotation). */
    static void applyCameraPreset (AudioDoctorWorkspaceState& state) noexcept;

    /** The angle brought into [-pi, pi]. */
    static float wrapAngle (float radians) noexcept;

    /** The camera a drag by (dx, dy) pixels picks, or nothing while it is shorter than 22 px: mostly sideways
        a side view (low from a low camera), mostly downwards front low, upwards front high, else diagonal. */
    static std::optional<TerrainCamera> cameraForDrag (float dx, float dy, TerrainCamera atStart) noexcept;

    //==============================================================================
    /** The views whose wheel zooms the time window rather than the frequency view. */
    static bool zoomsTime (int viewId) noexcept;

    /** The wheel's step: the vertical delta, or minus the horizontal one when there is no vertical one. */
    static float wheelDelta (float deltaX, float deltaY) noexcept;

    /** A wheel step: with Shift a pan of a zoomed frequency view, else a zoom about the place under the
        pointer (anchorFraction of the zoomed axis, 0..1) of the time window of a chart of length timeExtent
        or of the frequency view. Returns true when the view changed. */
    bool wheel (float deltaX, float deltaY, bool shift, float anchorFraction, float timeExtent);

    /** Inside the analysis panel: the 2.5D views get their camera's rotation back, the others the whole
        frequency range and length. */
    void doubleClick();

    /** "R" widens the frequency view, "T" narrows it; true when the key was one of them. */
    bool zoomKey (juce::juce_wchar key);

    //==============================================================================
    /** A press inside the analysis panel starts a camera drag in the 2.5D views and, for the dodecahedron
        crystal, a rotation drag too. */
    void press (juce::Point<float> position);

    enum class DragResult
    {
        none,         // nothing changed
        rotated,      // the crystal turned
        cameraChanged // another camera preset (the angle selector follows)
    };

    DragResult drag (juce::Point<float> position);

    /** Ends every gesture. */
    void release() noexcept;

    bool isCameraDragActive() const noexcept { return cameraDragActive; }
    bool isCrystalDragActive() const noexcept { return crystalDragActive; }

private:
    AudioDoctorWorkspaceState& state;
    AnalysisViewZoom& zoom;

    bool cameraDragActive = false, crystalDragActive = false;
    juce::Point<float> cameraDragStart, crystalDragStart;
    TerrainCamera cameraAtDragStart = diagonal;
    float yawAtDragStart = -0.68f, pitchAtDragStart = 0.54f;
};

} // namespace veldranix::audio_doctor
