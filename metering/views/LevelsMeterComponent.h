#pragma once

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VELDRANIXAudioProcessor;

/** The "LEVELS" meter: two peak bars (left and right) with a peak-hold marker, a dashed marker at the chosen
    loudness target and a glow that pulses as the level nears full scale, and a panel of six readouts: momentary,
    short-term and integrated loudness, loudness range, and the left and right true peak.

    Heights below 140 px put vertical bars beside the readouts, taller meters horizontal bars above them.
    The bars show the (fast-smoothed) sample peaks; the "True Peak" readouts show the processor's true peaks
    (4x oversampled) as it holds them: the largest since its last reset, unsmoothed, turning red once that
    maximum lies above -1 dBTP.

    No timer of its own: the owner's 16 ms timer calls updateLevels (or updateFromProcessor), which smooths the
    values, keeps the peak hold, renders the readouts into a cached image and repaints. `targetBox` (the loudness
    target presets) is not a child of the meter: the owner shows it in the LEVELS card's header.
    Message thread only.
*/
class LevelsMeterComponent : public juce::Component
{
public:
    explicit LevelsMeterComponent (VELDRANIXAudioProcessor& processor);
    ~LevelsMeterComponent() override;

    /** Fills and styles targetBox (seven delivery targets, "EBU R128" selected). Call once after construction. */
    void setupTargetPresets();

    /** One update: sample peaks (bars), loudness values, loudness range and the largest true peaks since the
        processor's reset (readouts, shown as given), dB. Values that are not finite count as silence (-90 dB
        peaks, -70 LUFS, 0 LU). */
    void updateLevels (float peakLeft, float peakRight, float momentary, float shortTerm, float integrated,
                       float loudnessRange, float truePeakLeft, float truePeakRight);

    /** updateLevels with the processor's published values (its held maximum true peaks for the readouts). */
    void updateFromProcessor();

    /** The onChange handler of targetBox: takes the target of the selected preset (nothing selected keeps it). */
    void targetChanged();

    void paint (juce::Graphics&) override;

    /** The millisecond clock of the peak hold and the glow pulse (juce::Time::getMillisecondCounterHiRes unless
        replaced, e.g. by a test). */
    std::function<double()> clock;

    juce::ComboBox targetBox;

    //==============================================================================
    struct Preset
    {
        int id;
        const char* name;
        float targetLufs;
    };
    static const std::vector<Preset>& getTargetPresets();

    static constexpr int sideLayoutBelowHeight = 140;
    static bool usesSideLayout (int height) noexcept { return height < sideLayoutBelowHeight; }

    /** Position along a horizontal bar: sqrt ((clamp (v, -60, 0) + 60) / 60). */
    static float horizontalFraction (float db) noexcept;
    /** Position along a vertical bar: clamp ((v + 60) / 60, 0, 1). */
    static float verticalFraction (float db) noexcept;

    /** Readout text: "–∞" at -60 and below, else one fixed decimal; with the unit after a blank when asked. */
    static juce::String formatReadout (float value, const juce::String& unit, bool withUnit);

    /** One readout cell as drawn by the readout grid. */
    struct ReadoutCell
    {
        juce::String label, valueText;
        juce::Colour valueColour;
        int column = 0, row = 0;
        juce::Rectangle<int> labelBounds, valueBounds;
        float valueFontHeight = 0, labelFontHeight = 0;
    };

    /** The six cells for a readout area of w x h (logical), with the current values. */
    std::vector<ReadoutCell> layoutReadoutCells (int w, int h) const;

    /** The readout area for the current component size (where the readout image is drawn). */
    juce::Rectangle<int> getReadoutPanelBounds() const;

    //==============================================================================
    float getTargetLufs() const noexcept { return targetLufs; }
    float getFastPeak (int channel) const noexcept { return channel == 0 ? fastPeakLeft : fastPeakRight; }
    float getShownPeak (int channel) const noexcept { return channel == 0 ? shownPeakLeft : shownPeakRight; }
    float getClip (int channel) const noexcept { return channel == 0 ? clipLeft : clipRight; }
    float getPeakHold (int channel) const noexcept { return channel == 0 ? peakHoldLeft : peakHoldRight; }
    float getSlowMomentary() const noexcept { return slowMomentary; }
    float getSlowShortTerm() const noexcept { return slowShortTerm; }
    float getSlowIntegrated() const noexcept { return slowIntegrated; }
    float getSlowRange() const noexcept { return slowRange; }
    const juce::Image& getReadoutImage() const noexcept { return readoutCache.getImage(); }
    const juce::Image& getScaleImage() const noexcept { return scaleCache.getImage(); }
    int getScaleRenderCount() const noexcept { return scaleCache.getRenderCount(); }

private:
    double now() const;
    float glowStrength (float level) const;

    void drawHorizontalBars (juce::Graphics&, juce::Rectangle<int> area);
    void drawHorizontalBar (juce::Graphics&, juce::Rectangle<float> bar, float level, float hold);
    void drawVerticalBars (juce::Graphics&, juce::Rectangle<int> area);
    void drawVerticalBar (juce::Graphics&, juce::Rectangle<float> bar, float level, float hold);
    void drawReadoutPanel (juce::Graphics&, juce::Rectangle<int> area);
    void renderReadoutImage (int w, int h);
    void drawReadoutGrid (juce::Graphics&, int w, int h);
    void renderScaleImage (int w);

    VELDRANIXAudioProcessor& processor;

    float targetLufs = -23.0f;
    float lastPeakLeft = -90.0f, lastPeakRight = -90.0f;
    float lastTruePeakLeft = -90.0f, lastTruePeakRight = -90.0f;
    float lastMomentary = -70.0f, lastShortTerm = -70.0f, lastIntegrated = -70.0f;
    float fastPeakLeft = -90.0f, fastPeakRight = -90.0f;
    float slowMomentary = -70.0f, slowShortTerm = -70.0f, slowIntegrated = -70.0f;
    float slowRange = 0.0f;
    float shownPeakLeft = -90.0f, shownPeakRight = -90.0f; // the true peaks of the readouts
    float clipLeft = 0.0f, clipRight = 0.0f;
    float peakHoldLeft = -60.0f, peakHoldRight = -60.0f;
    double peakHoldTimeLeft = 0.0, peakHoldTimeRight = 0.0;
    PaintedValues paintedValues; ///< what the caches and the last frame asked for were drawn from

    ScaledImageCache readoutCache; // drawn again on every update
    ScaledImageCache scaleCache;   // the tick labels under horizontal bars, 14 px high

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelsMeterComponent)
};
