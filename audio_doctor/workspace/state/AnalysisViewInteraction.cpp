/*
 * Turns wheel, key, double-click and drag input into changes of the workspace state and the view
 * zoom, both held by reference, so they must outlive this object. A drag runs through press, drag
 * and release: press records the starting point and values, and each drag call works from those
 * and tells the caller what changed. The camera presets and the freely turned crystal write the
 * same yaw and pitch, so choosing a camera replaces a rotation made by hand.
 */
#include "audio_doctor/workspace/state/AnalysisViewInteraction.h"

#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <cmath>

namespace veldranix::audio_doctor
{

AnalysisViewInteraction::AnalysisViewInteraction (AudioDoctorWorkspaceState& s, AnalysisViewZoom& z)
    : state (s), zoom (z)
{
}

juce::Point<float> AnalysisViewInteraction::cameraRotation (int camera) noexcept
{
    switch (camera)
    {
        case frontHigh:
            return { 0.0f, 0.70f };
        case frontLow:
            return { 0.0f, 0.42f };
        case sideLow:
            return { juce::MathConstants<float>::halfPi, 0.42f };
        case sideHigh:
            return { juce::MathConstants<float>::halfPi, 0.72f };
        case diagonal:
        default:
            return { -0.68f, 0.54f };
    }
}

void AnalysisViewInteraction::applyCameraPreset (AudioDoctorWorkspaceState& s) noexcept
{
    const auto rotation = cameraRotation (s.terrainCamera);
    s.dodecahedronCrystalYawRadians = rotation.x;
    s.dodecahedronCrystalPitchRadians = rotation.y;
}

float AnalysisViewInteraction::wrapAngle (float x) noexcept
{
    // Without this check an infinite angle would never leave the loops below, since subtracting a
    // turn does not change it.
    if (! std::isfinite (x))
        return 0.0f;

    constexpr auto pi = juce::MathConstants<float>::pi;
    // Brings the angle within half a turn either way: 4.0 becomes about -2.28.
    while (x > pi)
        x -= 2.0f * pi;
    while (x < -pi)
        x += 2.0f * pi;
    return x;
}

std::optional<TerrainCamera> AnalysisViewInteraction::cameraForDrag (float dx, float dy, TerrainCamera atStart) noexcept
{
    // Shorter drags pick nothing, so a slight movement during a click does not switch the camera.
    if (std::hypot (dx, dy) < 22.0f)
        return std::nullopt;

    // One direction has to exceed the other by a quarter to count as sideways or vertical: 30
    // across and 10 down is a side view, 30 across and 28 down is diagonal. A sideways drag keeps
    // the low or high position it started from.
    if (std::abs (dx) > 1.25f * std::abs (dy))
        return (atStart == frontLow || atStart == sideLow) ? sideLow : sideHigh;
    if (std::abs (dy) > 1.25f * std::abs (dx))
        return dy >= 0.0f ? frontLow : frontHigh;
    return diagonal;
}

//==============================================================================
bool AnalysisViewInteraction::zoomsTime (int viewId) noexcept
{
    return viewId == (int) AnalysisView::envelope || viewId == (int) AnalysisView::reverbSpace
           || viewId == (int) AnalysisView::dynamics;
}

float AnalysisViewInteraction::wheelDelta (float deltaX, float deltaY) noexcept
{
    // Vertical movement wins; horizontal movement is used only without it, with its sign turned.
    return std::abs (deltaY) > 0.0001f ? deltaY : -deltaX;
}

bool AnalysisViewInteraction::wheel (float deltaX, float deltaY, bool shift, float anchorFraction, float timeExtent)
{
    const auto delta = wheelDelta (deltaX, deltaY);
    if (! std::isfinite (delta) || std::abs (delta) <= 0.0001f)
        return false;

    if (shift)
    {
        // With the full range in view there is nothing to pan to, and false tells the caller that
        // nothing changed.
        if (zoom.showsFullFrequencyRange())
            return false;
        zoom.panFrequencyView (delta > 0.0f);
        return true;
    }

    const auto factor = delta > 0.0f ? AnalysisViewZoom::wheelZoomIn : AnalysisViewZoom::wheelZoomOut;
    if (zoomsTime (state.viewId))
        zoom.zoomTimeAt (anchorFraction, factor, timeExtent);
    else
        zoom.zoomFrequencyViewAt (anchorFraction, factor);
    return true;
}

void AnalysisViewInteraction::doubleClick()
{
    // With a spatial figure the zoom is left alone; only the rotation returns to the preset of the
    // current camera.
    if (state.hasSpatialFigureContent())
    {
        applyCameraPreset (state);
        return;
    }

    zoom.reset();
}

bool AnalysisViewInteraction::zoomKey (juce::juce_wchar key)
{
    if (key == 'R' || key == 'r')
    {
        // Both keys act on the frequency view, even in views where the wheel zooms time; T applies
        // the inverse of R's factor.
        zoom.zoomFrequencyView (AnalysisViewZoom::keyZoomFactor);
        return true;
    }
    if (key == 'T' || key == 't')
    {
        zoom.zoomFrequencyView (1.0f / AnalysisViewZoom::keyZoomFactor);
        return true;
    }
    return false;
}

//==============================================================================
void AnalysisViewInteraction::press (juce::Point<float> position)
{
    // Clears what an earlier press armed, in case its release never arrived or the view has
    // changed since.
    release();

    if (state.hasSpatialFigureContent())
    {
        cameraDragActive = true;
        cameraDragStart = position;
        cameraAtDragStart = state.terrainCamera;
    }

    if (state.isDodecahedronCrystal())
    {
        crystalDragActive = true;
        crystalDragStart = position;
        yawAtDragStart = state.dodecahedronCrystalYawRadians;
        pitchAtDragStart = state.dodecahedronCrystalPitchRadians;
    }
}

AnalysisViewInteraction::DragResult AnalysisViewInteraction::drag (juce::Point<float> position)
{
    // The state is asked again because the view may have changed since the press. The crystal
    // comes first, so when both drags are armed it turns freely and no camera is picked.
    if (crystalDragActive && state.isDodecahedronCrystal())
    {
        const auto d = position - crystalDragStart;
        // Measured from the press and not from the last call, so the angle follows the pointer
        // back. Moving 100 to the right adds 0.8 radians of yaw, and 100 upwards adds 0.6 of
        // pitch.
        state.dodecahedronCrystalYawRadians = wrapAngle (yawAtDragStart + d.x * 0.008f);
        state.dodecahedronCrystalPitchRadians = wrapAngle (pitchAtDragStart - d.y * 0.006f);
        return DragResult::rotated;
    }

    if (cameraDragActive && state.hasSpatialFigureContent())
    {
        const auto d = position - cameraDragStart;
        // Uses the camera at the press, not the current one: a drag from frontHigh that passes
        // through frontLow and then turns sideways still ends at sideHigh.
        const auto pick = cameraForDrag (d.x, d.y, cameraAtDragStart);
        if (! pick.has_value() || *pick == state.terrainCamera)
            return DragResult::none;

        state.terrainCamera = *pick;
        applyCameraPreset (state);
        return DragResult::cameraChanged;
    }

    return DragResult::none;
}

void AnalysisViewInteraction::release() noexcept
{
    cameraDragActive = false;
    crystalDragActive = false;
}

} // namespace veldranix::audio_doctor
