#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"
#include "style/PaintedValues.h"

#include <vector>

class VELDRANIXAudioProcessor;

/** The "SPECTRUM" meter: the magnitude spectrum of the analysed left channel as a red curve with a translucent
    fill, on a logarithmic 20 Hz to 20 kHz axis and a dBFS axis whose bottom edge is -100 dBFS, under a cached grid.
    The levels are calibrated for tones: a sine of a given level in dBFS peaks at that level on the grid, wherever
    it falls between the transform's bins.

    Its own 16 ms timer drains the processor's spectrumFrames queue, keeps only the newest frame and eases the
    displayed spectrum 35 % of the way toward it per tick.
*/
class SpectrumAnalyzerComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int frameSize = 2048;
    static constexpr float fftSize = 4096.0f;

    explicit SpectrumAnalyzerComponent (VELDRANIXAudioProcessor& processorToShow);
    ~SpectrumAnalyzerComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One 16 ms tick: drains the frame queue, smooths and repaints. Public so that tests drive it tick by tick. */
    void timerCallback() override;

    /** x of a frequency in a plot (x, w): 20 Hz at the left edge, 20 kHz at the right edge, logarithmic. */
    static float xOf (float frequencyHz, float plotX, float plotWidth) noexcept;
    /** y of a level in a plot (y, h): -100 dB at the bottom edge, 0 dB 0.2453 h below the top edge. */
    static float yOf (float levelDb, float plotY, float plotHeight) noexcept;
    /** dBFS of one raw magnitude of the processor's frames: a sine of amplitude A has the magnitude A * 2048 in
        its bin (the window sums to the transform size), which reads 20 log10 A. At least -100 dB. */
    static float levelOfMagnitude (float magnitude) noexcept;

    /** A bin's magnitude, or for a bin that is a peak of the spectrum the magnitude of the sine that would give it
        and its neighbours (the Hann window's response), with the sine's offset from the bin (-1/2 to 1/2 bins). */
    struct BinPeak
    {
        float magnitude = 0.0f;
        float offsetBins = 0.0f;
    };
    static BinPeak peakOfBin (const float* magnitudes, int numBins, int bin) noexcept;

    bool hasFrameData() const noexcept { return hasData; }
    const float* getDisplayFrame() const noexcept { return displayFrame; }
    const std::vector<float>& getBinPositions() const noexcept { return binX; }
    int getGridRenderCount() const noexcept { return gridImage.getRenderCount(); }

private:
    void drawCurve (juce::Graphics& g, juce::Rectangle<float> plot);
    void drawGridOverlay (juce::Graphics& g, juce::Rectangle<float> plot);
    void renderGridOverlay (juce::Graphics& g, int width, int height);
    /** The decibel and frequency lines, the highlighted bands wider and in their colours. */
    void renderGridLines (juce::Graphics& g, int width, int height);
    /** The frequency and level labels, each on a plate; a label that would overprint one already placed is left out. */
    void renderGridLabels (juce::Graphics& g, int width, int height);
    float currentSampleRate() const noexcept;

    VELDRANIXAudioProcessor& processor;
    float poppedFrame[frameSize];
    float newestFrame[frameSize];
    float displayFrame[frameSize];
    bool hasData = false;
    PaintedValues paintedFrame, paintedData; ///< what the last frame asked for showed
    std::vector<float> binX;
    ScaledImageCache gridImage;

    static unsigned int mouseHeldTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzerComponent)
};
