#pragma once

#include "audio_doctor/workspace/state/FrequencyView.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The zoom of the workspace's analysis views: the log-frequency view of the spectral views
    (20 Hz to 20 kHz, never narrower than a factor 1.45) and the visible time window of the
    level-over-time charts. Pure rules, no window: the workspace forwards the wheel, the keys
    and double-clicks to it and the chart painters read it. */
class AnalysisViewZoom
{
public:
    static constexpr float lowestHz = 20.0f;
    static constexpr float highestHz = 20000.0f;
    static constexpr float narrowestSpanFactor = 1.45f;

    /** Wheel factors: a step towards the user zooms in, away zooms out. */
    static constexpr float wheelZoomIn = 0.82f;
    static constexpr float wheelZoomOut = 1.22f;
    /** The "R" key widens the frequency view by this factor, "T" narrows it by its inverse. */
    static constexpr float keyZoomFactor = 1.32f;
    /** Shift+wheel pans by this share of the log span. */
    static constexpr float panShare = 0.18f;

    float minFrequencyHz = lowestHz;
    float maxFrequencyHz = highestHz;
    /** The time window of the time charts; 0, 0 (or any end not past the start) shows the whole length. */
    float timeZoomStart = 0.0f;
    float timeZoomEnd = 0.0f;

    //==============================================================================
    FrequencyView getFrequencyView() const;

    /** Both bounds clamped to 20..20000 Hz and ordered; a span narrower than a factor 1.45 is widened to
        that around its log centre and shifted back inside the range. */
    void setFrequencyView (float loHz, float hiHz);

    /** Scales the log span by the factor around its centre (< 1 zooms in). */
    void zoomFrequencyView (float factor);

    /** Scales the log span by the factor around the frequency at `fraction` (0 = low end, 1 = high end, clamped)
        of the current view, which keeps its place. */
    void zoomFrequencyViewAt (float fraction, float factor);

    /** Moves the view by 0.18 of its log span, towards lower frequencies when `towardsLow`. Does nothing while
        the view shows the whole range. */
    void panFrequencyView (bool towardsLow);

    bool showsFullFrequencyRange() const noexcept;

    //==============================================================================
    /** The visible [start, end] of a time chart whose axis ends at totalSeconds. */
    juce::Range<float> getTimeZoomRange (float totalSeconds) const;

    /** Scales the visible time window of a chart of that length by the factor around the time at `fraction`
        (clamped 0..1) across the current window; never narrower than max(1.5 % of the length, 0.04 s) and
        never outside [0, length]. */
    void zoomTimeAt (float fraction, float factor, float totalSeconds);

    /** The whole frequency range and the whole length. */
    void reset();
};

} // namespace veldranix::audio_doctor
