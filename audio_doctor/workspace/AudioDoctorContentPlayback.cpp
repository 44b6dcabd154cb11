// Playback along the time axis of the Audio Doctor's time figures: the time slider and label, the
// playhead timer and the figure repaints it asks for.

#include "audio_doctor/workspace/AudioDoctorContent.h"

#include <cmath>

namespace veldranix::audio_doctor
{

// Keeps the slider, time label and figure in step with one shared position,
// state.spatialTimePositionSeconds. The slider writes it directly, while startPlayback and the
// timer write what playback returns. Each of them then calls updateTimeLabel, which clamps the
// position, before requestFigureRepaint. Playback decides whether an update that isn't forced is
// due.
void AudioDoctorContent::onTimeSliderMoved()
{
    state.spatialTimePositionSeconds = (float) timeSlider.getValue();
    updateTimeLabel (false, true);
    requestFigureRepaint (! playback.isPlaying());
}

void AudioDoctorContent::updateTimeLabel (bool syncSlider, bool force)
{
    const auto timeline = state.getTimelineLengthSeconds();
    // The timeline may have become shorter since the position was set: 3.5 s on a timeline of 2 s
    // becomes 2 s.
    state.spatialTimePositionSeconds = (float) juce::jlimit (0.0, timeline, (double) state.spatialTimePositionSeconds);
    const auto seconds = (double) state.spatialTimePositionSeconds;

    if (syncSlider)
    {
        timeSlider.setRange (0.0, timeline, 0.001);
        // The tolerance is half the slider's step of 0.001. Setting the value without notification
        // keeps a playback tick from counting as a user's move.
        if (std::abs (timeSlider.getValue() - seconds) > 0.0005)
            timeSlider.setValue (seconds, juce::dontSendNotification);
    }

    if (playback.takeTimeLabelUpdate (seconds, force))
        timeLabel.setText (PlaybackClock::timeLabelText (seconds), juce::dontSendNotification);
}

void AudioDoctorContent::requestFigureRepaint (bool force)
{
    if (! playback.takeFigureRepaint (force))
        return;

    const auto area = getFigureRepaintArea();
    if (area.isEmpty())
        repaint();
    else
        repaint (area);
}

juce::Rectangle<int> AudioDoctorContent::getFigureRepaintArea() const
{
    if (layout.analysisPanel.isEmpty())
        return {};
    return layout.analysisArea.expanded (2);
}

void AudioDoctorContent::startPlayback (bool reverse)
{
    if (! state.isPlayableView())
        return;

    const auto timeline = state.getTimelineLengthSeconds();
    state.spatialTimePositionSeconds = (float) playback.start (state.spatialTimePositionSeconds, timeline, reverse);
    grabKeyboardFocus();
    pyramidButton.setPlaying (true, reverse);
    updateTimeLabel (true, true);
    refreshControls();
    startTimer (16);
    requestFigureRepaint (true);
}

void AudioDoctorContent::stopPlayback()
{
    pyramidButton.setPlaying (false, playback.isReverse());
    playback.stop();
    stopTimer();
}

void AudioDoctorContent::timerCallback()
{
    if (! playback.isPlaying())
        return;

    // The view can change while the timer runs, so this is checked on each tick.
    if (! state.isPlayableView())
    {
        stopPlayback();
        return;
    }

    const auto step = playback.tick (state.spatialTimePositionSeconds, state.getTimelineLengthSeconds());
    state.spatialTimePositionSeconds = (float) step.position;
    // The last step is forced through, so the label and figure end on the final position.
    updateTimeLabel (true, step.reachedEnd);
    requestFigureRepaint (step.reachedEnd);
    if (step.reachedEnd)
        stopPlayback();
}

} // namespace veldranix::audio_doctor
