#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

class VELDRANIXAudioProcessor;

/** The "STEREO" meter: a dB scale column, four level tubes (RMS left and right, mid and side) and, when there is
    room, a goniometer in which the newest stereo samples are traced as red lines on a slowly fading black surface
    (mid axis vertical, side axis horizontal).

    A 16 ms timer of its own eases the levels toward the published rmsLeftDb, rmsRightDb, midRmsDb and sideRmsDb
    and drains the stereoLeftFrames / stereoRightFrames queues in pairs, keeping the newest pair of the tick.

    Trace direction: x = centre + 0.8 rad (R - L), y = centre - 0.8 rad (L + R), so a signal only in the left
    channel leans toward the corner labelled "L" and one only in the right channel toward "R".
*/
class StereoImageComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int blockSize = 512;
    static constexpr int scaleWidth = 35;

    explicit StereoImageComponent (VELDRANIXAudioProcessor& processorToShow);
    ~StereoImageComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One 16 ms tick: eases the levels, drains the sample queues, fades and draws the trail, repaints.
        Public so that tests drive the meter tick by tick. */
    void timerCallback() override;

    /** Tube and scale position of a level: sqrt of clamp ((dB + 60) / 60, 0, 1). */
    static float positionOfLevel (float levelDb) noexcept;

    /** Point of one sample pair in a goniometer of radius rad around (0, 0), before rounding: pulled back onto the
        diamond's edge when outside it. */
    static juce::Point<float> tracePoint (float left, float right, float radius) noexcept;

    bool isCompactLayout() const noexcept { return compactLayout; }
    juce::Rectangle<int> getScaleArea() const noexcept { return scaleArea; }
    juce::Rectangle<int> getBarsArea() const noexcept { return barsArea; }
    juce::Rectangle<int> getScopeArea() const noexcept { return scopeArea; }
    int getPointCount() const noexcept { return pointCount; }
    float getDisplayLevel (int index) const noexcept { return displayLevels[juce::jlimit (0, 3, index)]; }
    const juce::Image& getTrailImage() const noexcept { return trailImage; }

private:
    /** Fades the trace and draws the new points into it; true when that changed its picture. */
    bool updateTrail();
    void drawLevelTubes (juce::Graphics& g, juce::Rectangle<int> area);
    void drawScopeOverlay (juce::Graphics& g, float cx, float cy, float r);
    void drawDbScale (juce::Graphics& g, juce::Rectangle<int> scale, juce::Rectangle<int> bars);

    VELDRANIXAudioProcessor& processor;
    int pointCount = 0;
    float leftPoints[blockSize];
    float rightPoints[blockSize];
    float poppedLeft[2048];
    float poppedRight[2048];
    float displayLevels[4] = { -90.0f, -90.0f, -90.0f, -90.0f };
    juce::Image trailImage;
    float trailScale = 0.0f;
    static constexpr int fadedOutTicks = 300; ///< more than the fades that take any channel from 255 to black
    int ticksWithoutPoints = 0;
    PaintedValues paintedLevels; ///< the level tubes of the last frame asked for
    bool compactLayout = false;
    juce::Rectangle<int> scaleArea, barsArea, scopeArea;
    ScaledImageCache barLabelCache, scopeLabelCache, scaleCache;
    int barLabelInnerHeight = 0;

    static unsigned int mouseHeldTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoImageComponent)
};
