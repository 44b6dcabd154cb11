#pragma once

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "PHASE" meter: a stylised cable, a sine-shaped wave running through a rounded housing across its track,
    with a glowing window that slides along it to the current phase correlation (-1 at the left end of the track,
    +1 at the right end). The window glows green for a positive correlation and red otherwise; a dashed line marks
    0, and the value is printed with two decimals between the labels "-1.0" and "+1.0".

    No timer of its own: the owner's 16 ms timer calls setCorrelation, which smooths the value, renders the value
    text into a cached image and repaints. Message thread only.
*/
class PhaseCorrelationComponent : public juce::Component
{
public:
    PhaseCorrelationComponent();
    ~PhaseCorrelationComponent() override = default;

    /** displayed += (correlation - displayed) * 0.1 (a non-finite correlation counts as 0), then the value image is
        rendered again and the meter repaints. */
    void setCorrelation (float correlation);

    void paint (juce::Graphics&) override;

    float getDisplayedCorrelation() const noexcept { return displayedCorrelation; }
    float getDrawScale() const noexcept { return drawScale; }
    int getWaveCycles() const noexcept { return waveCycles; }
    const juce::Image& getValueImage() const noexcept { return valueCache.getImage(); }
    const juce::Image& getLabelsImage() const noexcept { return labelsCache.getImage(); }
    int getLabelsRenderCount() const noexcept { return labelsCache.getRenderCount(); }
    int getCableRenderCount() const noexcept { return cableCache.getRenderCount(); }

    /** The printed text: two fixed decimals ("0.87", "-0.25"). */
    static juce::String formatValue (float correlation);

    /** Geometry of the meter drawing inside its area (everything the layers need). */
    struct Geometry
    {
        float cx = 0, cy = 0, size = 0, scale = 1;
        float trackW = 0, left = 0, right = 0, amp = 0;
        int waveCycles = 8;
        juce::Rectangle<float> box;
        float corner = 0, postLen = 0;
        float x1 = 0, x2 = 0, x3 = 0, x4 = 0;

        /** x of the indicator window's centre for a correlation. */
        float indicatorX (float correlation) const noexcept { return left + (correlation + 1.0f) / 2.0f * trackW; }
    };

    static Geometry computeGeometry (juce::Rectangle<float> meterArea) noexcept;

    /** Height of the value strip under the drawing for a component height. */
    static int valueStripHeight (int componentHeight) noexcept;

private:
    void drawMeter (juce::Graphics&, juce::Rectangle<float> area);
    void drawHousing (juce::Graphics&, const Geometry&) const;
    /** The wave (tails included); with a range, only the part whose segments reach into [fromX, toX]. */
    juce::Path makeWavePath (const Geometry&, float fromX = -1.0e9f, float toX = 1.0e9f) const;
    void drawCable (juce::Graphics&, const juce::Path& wave) const;
    void drawIndicator (juce::Graphics&, const Geometry&, float meterHeight) const;
    void drawCentreLine (juce::Graphics&, const Geometry&) const;
    void drawValueArea (juce::Graphics&, juce::Rectangle<int> area);

    float displayedCorrelation = 0.0f;
    PaintedValues paintedValues; ///< what the value's picture and the last frame asked for were drawn from
    float drawScale = 1.0f;
    int waveCycles = 8;
    ScaledImageCache labelsCache;
    ScaledImageCache valueCache; // drawn again with every new value

    // The housing and the cable only change with the size: kept in an image of the meter area.
    ScaledImageCache cableCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhaseCorrelationComponent)
};
