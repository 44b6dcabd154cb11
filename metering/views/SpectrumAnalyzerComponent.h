#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"

#include <vector>

class VELDRANIXAudioProcessor;

/** The "SPECTRUM" meter: the magnitude spectrum of the analysed left channel as a red curve with a translucent
    fill, on a logarithmic 20 Hz to 20 kHz axis and a dB axis whose bottom edge is -100 dB, under a cached grid.

    Its own 16 ms timer drains the processor's spectrumFrames queue, keeps only the newest frame and eases the
    displayed spectrum 35 % of the way toward it per tick.
*/
class SpectrumAnalyzerComponent : public juce::Component,
                                  public juce::Timer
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
    /** Level of one raw magnitude after the division by the transform size: at least -100 dB. */
    static float levelOfMagnitude (float magnitude) noexcept;

    bool hasFrameData() const noexcept { return hasData; }
    const float* getDisplayFrame() const noexcept { return displayFrame; }
    const std::vector<float>& getBinPositions() const noexcept { return binX; }
    int getGridRenderCount() const noexcept { return gridImage.getRenderCount(); }

private:
    void drawCurve (juce::Graphics& g, juce::Rectangle<float> plot);
    void drawGridOverlay (juce::Graphics& g, juce::Rectangle<float> plot);
    void renderGridOverlay (juce::Graphics& g, int width, int height);
    float currentSampleRate() const noexcept;

    VELDRANIXAudioProcessor& processor;
    float poppedFrame[frameSize];
    float newestFrame[frameSize];
    float displayFrame[frameSize];
    bool hasData = false;
    std::vector<float> binX;
    ScaledImageCache gridImage;

    static unsigned int mouseHeldTicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzerComponent)
};
