#pragma once

#include "metering/views/ScaledImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "VU METER" dial: a scale from -30 to +3 with a red zone above 0, the caption "VU", a red needle and a
    coloured motion trail behind the needle while it moves.

    The owner does the ballistics: it writes `needle` (0 = the left end, -30; 1 = the right end, +3) on its timer
    and repaints. The dial reads RMS + 18 dB, so 0 on the dial is -18 dBFS RMS (see targetForRms). The component
    only draws; the static scale is cached in an image at the display's pixel density.
    Message thread only.
*/
class VUMeterComponent : public juce::Component
{
public:
    VUMeterComponent();
    ~VUMeterComponent() override = default;

    void paint (juce::Graphics&) override;

    /** Needle position 0 (-30) to 1 (+3); written by the owner, read by paint. Non-finite values draw as 0. */
    float needle = 0.0f;

    /** The needle target for the louder channel's RMS: clamp ((max (left, right) + 18 + 30) / 33, 0, 1). */
    static float targetForRms (float rmsLeftDb, float rmsRightDb) noexcept;

    /** One step of the owner's 16 ms needle ballistics: needle += (target - needle) * 0.054. */
    static float stepNeedle (float needle, float target) noexcept;

    /** True when the last paint drew no motion trail (the needle had not moved over its last frames): another
        paint of the same needle would draw the same picture. */
    bool isTrailAtRest() const noexcept;

    /** Dial geometry for a component of this size (angles in radians, clockwise from straight up). */
    struct Geometry
    {
        float width = 0, height = 0;
        float labelH = 0, padBottom = 0, padTop = 0;
        float cx = 0, pivotY = 0;
        float availH = 0, halfW = 0;
        float halfAngle = 0, radius = 0;
        float start = 0, end = 0;

        float angleForValue (float v) const noexcept { return start + (v + 30.0f) / 33.0f * (end - start); }
        float angleForPosition (float p) const noexcept { return start + p * (end - start); }
        juce::Point<float> pointAt (float r, float angle) const noexcept;
    };

    static Geometry computeGeometry (float width, float height) noexcept;

    /** The needle angle drawn for a needle position (non-finite -> 0, clamped to 0..1). */
    static float sanitiseNeedle (float p) noexcept;

    /** Trail colour for a scale value at a segment's middle. */
    static juce::Colour trailColourForValue (float v) noexcept;

    int getDialRenderCount() const noexcept { return dialCache.getRenderCount(); }

private:
    void drawArc (juce::Graphics&, const Geometry&, float from, float to, juce::Colour colour) const;
    void drawScale (juce::Graphics&, const Geometry&) const;
    void drawNeedle (juce::Graphics&, const Geometry&);

    float trailAngles[12] = {};
    int trailWriteIndex = 0;
    bool trailFilled = false;

    ScaledImageCache dialCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeterComponent)
};
