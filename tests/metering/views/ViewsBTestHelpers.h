#pragma once

// Shared helpers of the spectrum, spectrogram, stereo image, three-band and PSR meter tests: a real processor fed
// with real signals, painting components headless and writing the pictures a reviewer looks at.

#include <gtest/gtest.h>
#include "tests/common/ScopedTempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MeterCardComponent.h"
#include "tests/metering/views/ViewsATestHelpers.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace viewsb
{
using viewsa::blockSize;
using viewsa::sampleRate;

/** A processor as the standalone player sets it up: rate and block size known, prepared. */
inline std::unique_ptr<VELDRANIXAudioProcessor> makePreparedProcessor (double rate = sampleRate)
{
    auto processor = std::make_unique<VELDRANIXAudioProcessor>();
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

/** The test process's one processor (shared with the other meter view tests: preparing a new one allocates and
    clears its 305 s rewind ring, about half a second each time), handed out as after prepareToPlay at 48 kHz with
    every queue drained, no recording running, no half-filled stereo block and the block values at their floors. */
inline VELDRANIXAudioProcessor* reusedProcessor()
{
    auto& p = viewsa::SharedProcessorEnvironment::get();
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);

    if (p.recorder.isRecording.load())
        p.recorder.stopRecording();

    juce::MidiBuffer midi;

    // The stereo blocks are never reset: push a half-filled one out with silence (drained below).
    juce::AudioBuffer<float> quiet (2, 1024);
    quiet.clear();
    p.processBlock (quiet, midi);

    p.prepareToPlay (sampleRate, blockSize);

    static float sink[2048];
    for (auto* queue : { &p.spectrumFrames, &p.spectrogramFrames, &p.stereoLeftFrames, &p.stereoRightFrames })
        while (queue->pop (sink))
        {
        }

    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    return &p;
}

/** A stereo signal: sample index -> (left, right). */
using StereoSignal = std::function<std::pair<float, float> (juce::int64)>;

/** Feeds numSamples samples of the signal through processBlock in 512-sample blocks, starting at sample start. */
inline void feed (VELDRANIXAudioProcessor& processor, const StereoSignal& signal, int numSamples, juce::int64 start = 0)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (blockSize, numSamples - done);
        buffer.setSize (2, n, false, false, true);

        for (int i = 0; i < n; ++i)
        {
            const auto lr = signal (start + done + i);
            buffer.setSample (0, i, lr.first);
            buffer.setSample (1, i, lr.second);
        }

        processor.processBlock (buffer, midi);
        done += n;
    }
}

inline StereoSignal sine (double frequency, float leftAmplitude, float rightAmplitude, double rate = sampleRate)
{
    return [=] (juce::int64 n)
    {
        const auto s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / rate);
        return std::make_pair (leftAmplitude * s, rightAmplitude * s);
        };
}

/** Uncorrelated white noise on both channels (fixed seeds, so runs repeat). */
inline StereoSignal noise (float amplitude)
{
    auto left = std::make_shared<juce::Random> (1234);
    auto right = std::make_shared<juce::Random> (98765);
    return [=] (juce::int64)
    {
        return std::make_pair (amplitude * (2.0f * left->nextFloat() - 1.0f),
                               amplitude * (2.0f * right->nextFloat() - 1.0f));
        };
}

inline StereoSignal silence()
{
    return [] (juce::int64) { return std::make_pair (0.0f, 0.0f); };
}

/** Paints the component (and its children) into an opaque image on the given background. */
inline juce::Image paintComponent (juce::Component& component, juce::Colour background = juce::Colours::white)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    viewsa::recordTextOfCachedLayers();
    veldranix::test::RecordingRenderer renderer (image);
    {
        juce::Graphics g (renderer);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
    }
    viewsa::lastPaintedGlyphs() = renderer.glyphs;
    return image;
}

using viewsa::writePng;

using veldranix::test::ScopedTempFolder;

using viewsa::CardSize;
using viewsa::cardSizes;

/** Puts the meter into an expanded card of the given width (content height = the card's default), calls tick
    before painting, and writes "<baseName>_card_<suffix>.png". Returns the painted card. */
inline juce::Image saveMeterCard (std::unique_ptr<juce::Component> meter, const juce::String& title,
                                  juce::Colour accent, int defaultContentHeight, int cardWidth,
                                  const juce::String& fileName,
                                  const std::function<void (juce::Component&)>& beforePaint)
{
    MeterCardComponent card (title, accent, true);
    card.defaultContentHeight = defaultContentHeight;
    auto* content = meter.get();
    card.setContent (std::move (meter));
    card.setBounds (0, 0, cardWidth, card.computeCardHeight());

    if (beforePaint)
        beforePaint (*content);

    auto image = paintComponent (card, juce::Colour (ThemeColours::cream));
    writePng (image, fileName);
    viewsa::expectLegibleCard (image, fileName);
    viewsa::expectPaintedText (title, fileName);
    return image;
}

/** A pixel counts as "red trace" when red clearly dominates green and blue. */
inline bool isReddish (juce::Colour c, int margin = 40)
{
    return (int) c.getRed() > (int) c.getGreen() + margin && (int) c.getRed() > (int) c.getBlue() + margin / 2;
}

/** Counts pixels of an image region that satisfy the predicate. */
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (data.getPixelColour (x, y)))
                ++count;

    return count;
}

/** Restores juce::ModifierKeys::currentModifiers when it goes out of scope. */
struct ScopedMouseButtonHeld
{
    ScopedMouseButtonHeld() : previous (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    }

    ~ScopedMouseButtonHeld() { juce::ModifierKeys::currentModifiers = previous; }

    juce::ModifierKeys previous;
};
} // namespace viewsb
