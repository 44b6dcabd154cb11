#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

class VELDRANIXAudioProcessor;

/** The "3-BAND" meter: the low, mid and high crossover band levels of the processor as three pieces of laboratory
    glassware (a round-bottomed flask, a graduated beaker and a conical flask) filled with coloured liquid.

    Polls lowBandDb, midBandDb and highBandDb on a 16 ms timer of its own and eases the fills toward them.
*/
class Band3Component : public juce::Component, public juce::Timer
{
public:
    explicit Band3Component (VELDRANIXAudioProcessor& processorToShow);
    ~Band3Component() override;

    void paint (juce::Graphics& g) override;

    /** One 16 ms tick: eases the three fills 25 % of the way toward the published band levels and repaints.
        Public so that tests can drive the meter tick by tick. */
    void timerCallback() override;

    /** Fill of a vessel for a band level: sqrt of clamp ((dB + 60) / 60, 0, 1). */
    static float fillForLevel (float levelDb) noexcept;

    /** Smoothed fill of band 0 (LOW), 1 (MID) or 2 (HIGH), 0 to 1. */
    float getFillLevel (int band) const noexcept { return fillLevels[juce::jlimit (0, 2, band)]; }

    /** How often the label layer has been rendered (tests check that it is cached). */
    int getLabelRenderCount() const noexcept { return labelCache.getRenderCount(); }

private:
    void drawBands (juce::Graphics& g, juce::Rectangle<float> bounds);
    void drawLowVessel (juce::Graphics& g, juce::Rectangle<float> column, float level);
    void drawMidVessel (juce::Graphics& g, juce::Rectangle<float> column, float level);
    void drawHighVessel (juce::Graphics& g, juce::Rectangle<float> column, float level);
    void fillVessel (juce::Graphics& g, const juce::Path& vessel, juce::Rectangle<float> liquid, float level,
                     juce::Colour colour);

    VELDRANIXAudioProcessor& processor;
    float fillLevels[3] = { 0.0f, 0.0f, 0.0f };
    PaintedValues paintedValues; ///< the levels of the last frame asked for
    ScaledImageCache labelCache;
    int labelCacheInnerHeight = 0;

    static unsigned int mouseHeldTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Band3Component)
};
