#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

#include <vector>

class VELDRANIXAudioProcessor;

/** The "PSR" meter: the peak-to-short-term loudness ratio (the higher channel sample peak minus the short-term
    loudness), as a large value in a header and as a mirrored band of the last 400 values around a centre line.
    Stretches recorded while the recorder ran are drawn in orange, and a pulsing "REC" mark shows while recording.

    Reads peakLeftDb, peakRightDb, shortTermLufs and the recorder's flag on a 16 ms timer of its own.
*/
class PsrMeterComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int historyLength = 400;
    static constexpr float maximumPsr = 30.0f;
    static constexpr float plotRangeDb = 20.0f;
    static constexpr float dangerThresholdDb = 8.0f;

    explicit PsrMeterComponent (VELDRANIXAudioProcessor& processorToShow);
    ~PsrMeterComponent() override;

    void paint (juce::Graphics& g) override;

    /** One 16 ms tick: computes the PSR, records it in the history, updates the header and repaints.
        Public so that tests can drive the meter tick by tick. */
    void timerCallback() override;

    /** PSR of one tick: 0 unless peak > -60, shortTerm > -60 and peak - shortTerm >= 0; at most 30. */
    static float computePsr (float peakDb, float shortTermLufs) noexcept;

    /** Text and colour of the header value for a shown PSR ("---" at 0.1 and below, else "12.4 dB"). */
    static juce::String formatValue (float shownPsr);
    static juce::Colour valueColour (float shownPsr) noexcept;

    float getSlowPsr() const noexcept { return slowPsr; }
    float getDisplayPsr() const noexcept { return displayPsr; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    int getHistoryIndex() const noexcept { return historyIndex; }
    /** History entry by display position: 0 is the oldest, 399 the newest. */
    float getHistoryValue (int position) const noexcept;
    bool getRecordingMark (int position) const noexcept;
    const juce::Image& getHeaderImage() const noexcept { return headerCache.getImage(); }

private:
    void drawGrid (juce::Graphics& g, juce::Rectangle<float> plot);
    void renderGrid (juce::Graphics& g, int width, int height);
    void drawGridLabels (juce::Graphics& g, juce::Rectangle<float> plot);
    void renderGridLabels (juce::Graphics& g, int width, int height);
    void drawDangerZone (juce::Graphics& g, juce::Rectangle<float> plot);
    void drawHistory (juce::Graphics& g, juce::Rectangle<float> plot);
    void drawRecordingIndicator (juce::Graphics& g, juce::Rectangle<float> plot);
    void updateHeader (int width, int headerHeight);
    void renderHeader (juce::Graphics& g, int width, int headerHeight);
    bool isRecorderRunning() const noexcept;

    VELDRANIXAudioProcessor& processor;
    std::vector<float> psrHistory;
    std::vector<bool> recordingMarks;
    int historyIndex = 0;
    float slowPsr = 0.0f;
    float displayPsr = -1.0f;
    ScaledImageCache gridCache;
    ScaledImageCache gridLabelCache; // the scale's labels, drawn over the history
    ScaledImageCache headerCache;    // drawn again on every tick
    float pulsePhase = 0.0f;
    int ticksWithSameValue = 0;  ///< ticks since the history last took a value (or mark) unlike the one before
    PaintedValues paintedHeader; ///< what the header image was last drawn for

    static unsigned int mouseHeldTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PsrMeterComponent)
};
