// Pointer and key gestures of the Audio Doctor workspace: the window drag, and the zoom, camera and
// crystal gestures of the analysis views.

#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"

namespace veldranix::audio_doctor
{

// Pointer and key input is routed here to three receivers: the window dragger, the interaction
// object behind the analysis views, and playback. A press picks the receiver, and windowDragActive
// keeps the following drag events with it until release. The wheel and keys act at once, without
// that state. While exporting is set, each handler except mouseUp does nothing, because the
// export's worker reads the same workspace state.
juce::Rectangle<float> AudioDoctorContent::getChartPlotArea() const
{
    const auto area = layout.analysisArea.toFloat();
    if (state.drawsFigureInAnalysisArea() || ! state.anySourceLoaded())
        return area;
    // Uses the metrics height stored by the last chart paint, so the pointer is measured against
    // the plot rectangle as it was drawn.
    return AnalysisAreaLayout::compute (area, state.getView(), metricsNeededHeight).plot;
}

void AudioDoctorContent::beginWindowDrag (const juce::MouseEvent& e)
{
    if (auto* top = getTopLevelComponent())
    {
        windowDragActive = true;
        windowDragger.startDraggingComponent (top, e.getEventRelativeTo (top));
    }
}

void AudioDoctorContent::mouseDown (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    grabKeyboardFocus();
    interaction.release();
    windowDragActive = false;

    const auto position = e.position;
    const bool inPanel = layout.analysisPanel.toFloat().contains (position);
    const auto workHeight = (float) getHeight() - 28.0f;
    // The drag band is at most 112 high: a window of 800 x 600 gives x 14 to 786 and y 14 to 126,
    // while one only 100 high leaves 72.
    const juce::Rectangle<float> topBand (14.0f, 14.0f, (float) getWidth() - 28.0f,
                                          juce::jmin (juce::jmax (0.0f, workHeight), 112.0f));

    if (! e.mods.isShiftDown() && ! e.mods.isCtrlDown() && ! e.mods.isAltDown() && ! e.mods.isRightButtonDown()
        && ! inPanel && topBand.contains (position))
    {
        beginWindowDrag (e);
        return;
    }

    if (inPanel)
        interaction.press (position);
}

void AudioDoctorContent::mouseDrag (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    // Returns even if the top-level component has gone, so a window drag can't turn into a view
    // gesture halfway.
    if (windowDragActive)
    {
        if (auto* top = getTopLevelComponent())
            windowDragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
        return;
    }

    switch (interaction.drag (e.position))
    {
        case AnalysisViewInteraction::DragResult::rotated:
            repaint (getFigureRepaintArea());
            break;
        case AnalysisViewInteraction::DragResult::cameraChanged:
            refreshControls();
            repaint();
            break;
        case AnalysisViewInteraction::DragResult::none:
        default:
            break;
    }
}

void AudioDoctorContent::mouseUp (const juce::MouseEvent&)
{
    // Not held back by exporting: an export may begin during a drag, and the gesture must still
    // end.
    interaction.release();
    windowDragActive = false;
}

void AudioDoctorContent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (exporting)
        return;
    if (! layout.analysisPanel.toFloat().contains (e.position))
        return;

    interaction.doubleClick();
    repaint();
}

void AudioDoctorContent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (exporting)
        return;
    const auto view = state.getView();
    const auto inputs = AnalysisChartInputs::fromState (state, viewZoom);
    const auto anchor = AnalysisCharts (inputs).zoomAnchor (view, getChartPlotArea(), e.position);
    const auto extent = view == AnalysisView::reverbSpace ? AnalysisCharts::getReverbTimeExtent (inputs.assets)
                                                          : AnalysisCharts::getEnvelopeTimeExtent (inputs.assets);

    if (interaction.wheel (wheel.deltaX, wheel.deltaY, e.mods.isShiftDown(), anchor, extent))
        repaint();
}

bool AudioDoctorContent::keyPressed (const juce::KeyPress& key)
{
    if (exporting)
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey || key.getTextCharacter() == ' ')
    {
        if (playback.isPlaying())
            stopPlayback();
        else if (state.isPlayableView())
            startPlayback (playback.isReverse());
        else
            return false;
        return true;
    }

    // Keys that carry no text character fall back to their key code.
    const auto character = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    if (interaction.zoomKey (character))
    {
        repaint();
        return true;
    }
    return false;
}

} // namespace veldranix::audio_doctor
