#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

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
    /** The screen's columns of blocks, the newest on the right, standing on the baseline b. */
    void drawScreenBars (juce::Graphics&, bool video, const std::vector<HoloPiboState::WaveformBar>& bars, float right,
                         float b, int capacity, int columns, juce::Colour q, juce::Colour sc,
                         juce::uint8 plainAlpha) const;
    /** The blinking sign in the screen's top left corner: three bars on a line for the video, two arrows back for a rewind. */
    static void drawScreenIcon (juce::Graphics&, bool video, float left, float top, juce::Colour q, float t);

    // The eyes of the reactions that have eyes of their own, and Tobik's plain look.
    void drawDizzyEyes (juce::Graphics&, const std::array<float, 2>& eyeX, float y0, float u, juce::Colour primary,
                        float t) const;
    void drawPanelClosedEyes (juce::Graphics&, const std::array<float, 2>& eyeX, float y0, float spacing,
                              float eyeH) const;
    void drawTobikEyesAndNose (juce::Graphics&, const std::array<float, 2>& eyeX, float cx, float y0, float u, float k,
                               float spacing) const;

    /** Where the vial stands: its centre (vx, vy), width e and height hv, top yt, bottom yb, the top of its body
        ys, its sides xl and xr, and where its round bottom begins (yc). */
    struct VialShape
    {
        float vx, vy, e, hv, yt, yb, ys, xl, xr, yc;
    };
    /** The vial whole, tilted and swaying, with its liquid and cap. */
    void drawWholeVial (juce::Graphics&, const VialShape& shape, float u) const;
    /** The shards and sparks of a burst vial, and the flash of its first moments. */
    void drawVialPieces (juce::Graphics&, float vx, float vy, float u, float p, juce::Colour skin) const;

    // The result card's steps: the card and its pointer (answers the body), the card of a file that could not be
    // read, the channel badge (answers how far the values move down under it) and the cells of the values.
    juce::Rectangle<float> drawResultCardFrame (juce::Graphics&, juce::Rectangle<float> area, float pointerX,
                                                juce::Colour skin, juce::uint8 fillAlpha, float opacity) const;
    void drawUnreadableResult (juce::Graphics&, juce::Rectangle<float> inner, const juce::String& note,
                               float alpha) const;
    float drawChannelBadge (juce::Graphics&, const juce::String& badge, juce::Rectangle<float> body, float top,
                            float innerHeight, juce::Colour skin, juce::Colour ink, float alpha) const;
    void drawResultCells (juce::Graphics&, juce::Rectangle<float> inner, juce::Colour ink, float alpha) const;

    /** The type sizes of the cells' labels and values, and the labels' widest width per pixel of type size. */
    struct CellFontSizes
    {
        float label, value, labelPerPx;
    };
    static CellFontSizes cellFontSizes (const juce::StringArray& labels, const juce::StringArray& values, float fs,
                                        float cellW, float gap);

    const HoloPiboState& state;
    const juce::Image& spriteImage;
    const juce::Image& noseImage;
    const bool recording;
    const bool cardLabelsInChinese;
};
