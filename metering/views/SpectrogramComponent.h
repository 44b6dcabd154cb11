#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "metering/views/ScaledImageCache.h"

#include <atomic>

class VELDRANIXAudioProcessor;

/** The "SPECTROGRAM" meter: a scrolling time-frequency picture of the analysed left channel, newest time at the
    right edge, 20 kHz at the top and 30 Hz at the bottom on a logarithmic axis.

    A data thread of its own ("SpectroDataThread") drains the processor's spectrogramFrames queue, smooths each
    frame and writes it as one pixel column into a fixed 2048 x 512 history image under imageLock, then asks the
    message thread for a repaint; paint only blits that image (at most two blits) and a cached frequency scale.

    The destructor cancels a pending repaint and stops the thread, waiting for its end (a stop request is honoured
    after every frame, within microseconds), so nothing of the component runs after it is gone and the thread is
    never killed.
*/
class SpectrogramComponent : public juce::Component, private juce::Thread, private juce::AsyncUpdater
{
public:
    static constexpr int historyColumns = 2048;
    static constexpr int historyRows = 512;
    static constexpr int frameSize = 2048;
    static constexpr int maxFramesPerPass = 2048;
    static constexpr int passIntervalMs = 16;
    /** Without frames for passesBeforeRest passes, one pass every restPassIntervalMs. */
    static constexpr int passesBeforeRest = 60, restPassIntervalMs = 200;

    /** startDataThread false leaves the thread stopped, so that a test can run the passes itself with
        drainPendingFrames; the component then behaves exactly as with its own thread. */
    explicit SpectrogramComponent (VELDRANIXAudioProcessor& processorToShow, bool startDataThread = true);
    ~SpectrogramComponent() override;

    void paint (juce::Graphics& g) override;

    /** One pass of the data thread: under imageLock, creates the history image when needed and paints up to
        2048 queued frames as new columns; triggers an asynchronous repaint when at least one was drawn and the
        component has painted since the last one it asked for (a component that is not painted, such as one hidden,
        asks the message thread once, not on every pass: it shows the newest columns whenever it is painted again).
        Returns the number of frames drawn. Only one thread may run passes (the queue has one consumer). */
    int drainPendingFrames();

    /** Frequency shown by history row r (0 at the top): 30 x (20000 / 30)^(1 - r / 512). */
    static float frequencyOfRow (int row) noexcept;
    /** Colour of a level: white up to -80 dB, 0xFFE6335F at -45 dB, 0xFF6E0F28 from -10 dB. */
    static juce::Colour colourForLevel (float levelDb) noexcept;
    /** Level of row r for a frame of 2048 FFT magnitudes at sample rate fs (bins interpolated linearly). */
    static float levelOfRow (const float* frame, int row, float sampleRate) noexcept;

    bool isDataThreadRunning() const { return isThreadRunning(); }
    int getWriteColumn() const;
    /** A copy of the history image (null until the first pass). */
    juce::Image getHistoryImageCopy() const;
    /** Number of repaints asked for by the data thread and delivered on the message thread. */
    int getDeliveredUpdateCount() const noexcept { return deliveredUpdates; }

private:
    void run() override;
    void handleAsyncUpdate() override;

    void drawColumn (const float* frame, int column);
    void drawFrequencyOverlay (juce::Graphics& g, juce::Rectangle<int> plot);
    void renderFrequencyLabels (juce::Graphics& g, int width, int height);

    VELDRANIXAudioProcessor& processor;
    juce::CriticalSection imageLock;
    juce::Image historyImage;
    int writeColumn = 0;
    float latestFrame[frameSize];
    float smoothedFrame[frameSize];
    bool firstFrame = true;
    ScaledImageCache labelOverlay;
    int deliveredUpdates = 0;
    std::atomic<bool> repaintAwaited { false }; // a repaint asked for and not yet painted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramComponent)
};
