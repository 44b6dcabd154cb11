#pragma once

#include <juce_graphics/juce_graphics.h>

#include "mascot/FileLoudnessResult.h"
#include "mascot/HoloPiboState.h"

/** Paints the mascot from its state: the shadow, Pibo's ears, the head (Tobik's picture or Pibo's drawn sphere),
    the face plate and what shows on it (eyes, reactions, the rewind and video screens, the recording figure, the
    prompt panel), the vial (whole or shattered), the result card and the nose burst.

    It reads the state it is given and changes nothing: HoloPiboComponent computes the frame, then paints through
    one of these made for that paint. The two pictures are Tobik's (the figure and its nose); their filtered copies
    are made once per program by preparePictures. Message thread only. */
class HoloPiboPainter
{
public:
    /** A painter of state, with Tobik's pictures, the recorder's state and the card's language. */
    HoloPiboPainter (const HoloPiboState& state, const juce::Image& spriteImage, const juce::Image& noseImage,
                     bool recording, bool cardLabelsInChinese);

    /** Makes the filtered copies of the two pictures that drawing at small sizes uses (once; later calls keep the
        first ones). */
    static void preparePictures (const juce::Image& spriteImage, const juce::Image& noseImage);

    /** Paints everything for frame f, in order from the shadow under the figure to the nose burst on top. */
    void paint (juce::Graphics&, const HoloPiboState::Frame& f) const;

    //==============================================================================
    void drawHead (juce::Graphics&, float cx, float cy, float s, float m) const;
    void drawPiboEars (juce::Graphics&, float cx, float cy, float s, float m) const;
    void drawFacePlate (juce::Graphics&, float cx, float cy, float s, float m) const;
    void drawRecordingFigure (juce::Graphics&, float cx, float cy, float s, float m) const;
    void drawFaceFeatures (juce::Graphics&, float cx, float cy, float u, float k) const;
    void drawTobikRewindScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k) const;
    void drawPiboRewindScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k) const;
    void drawVideoScreen (juce::Graphics&, float cx, float eyeLineY, float u, float k) const;
    void drawPanelFace (juce::Graphics&, float cx, float cy, float u, float k) const;
    void drawVial (juce::Graphics&, float cx, float cy, float u) const;
    void drawResultCard (juce::Graphics&, juce::Rectangle<float> cardArea, float pointerX) const;
    void drawNoseBurst (juce::Graphics&) const;

    //==============================================================================
    /** The value text of one card cell: "–∞ <unit>" at -99 or below, else one decimal and the unit. */
    static juce::String formatCardValue (float value, const juce::String& unit);

    /** The note the card shows under its values, or an empty text: the file could not be read, or only its
        first ten minutes were measured. chinese picks the language. */
    static juce::String cardNote (const FileLoudnessResult& r, bool chinese);

    /** True when the card draws the fifth cell (centre channel). */
    static bool cardShowsCentre (const FileLoudnessResult& r) noexcept;

    /** The text of the channel badge ("6ch"), empty for two channels or fewer. */
    static juce::String channelBadgeText (const FileLoudnessResult& r);

private:
    enum class ScreenKind
    {
        tobikRewind,
        piboRewind,
        video
    };
    void drawScreen (juce::Graphics&, ScreenKind kind, float cx, float y0, float u, float k) const;

    const HoloPiboState& state;
    const juce::Image& spriteImage;
    const juce::Image& noseImage;
    const bool recording;
    const bool cardLabelsInChinese;
};
