#pragma once

// Shared helpers of the levels, phase and VU meter and meter card tests: a real processor fed with real signals,
// headless painting into images, pixel probes and PNG output for reviewers.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MeterCardComponent.h"
#include "metering/views/MeterLayerImages.h"

#include "MeterTextRecorder.h"

#include <functional>
#include <memory>
#include <random>

namespace viewsa
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A stereo signal: fills left and right for n frames starting at absolute frame index start. */
using StereoSignal = std::function<void (float* left, float* right, int n, std::int64_t start)>;

/** One processor for the whole test run: its rewind ring alone is about 117 MB, far too much to make per test.
    Deleted by a global test environment, before the framework shuts down. */
class SharedProcessorEnvironment : public ::testing::Environment
{
public:
    static VELDRANIXAudioProcessor& get()
    {
        static SharedProcessorEnvironment* environment = []
        {
            auto* e = new SharedProcessorEnvironment();
            ::testing::AddGlobalTestEnvironment (e); // the framework owns and deletes it
            return e;
        }();

        if (environment->processor == nullptr)
        {
            environment->processor = std::make_unique<VELDRANIXAudioProcessor>();
            environment->processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        }

        return *environment->processor;
    }

    void TearDown() override { processor.reset(); }

private:
    std::unique_ptr<VELDRANIXAudioProcessor> processor;
};

/** The shared processor, prepared anew (analysis state cleared) at 48 kHz. */
inline VELDRANIXAudioProcessor& freshProcessor()
{
    auto& p = SharedProcessorEnvironment::get();
    p.prepareToPlay (sampleRate, blockSize);
    return p;
}

inline float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

/** The same sine on both channels (correlation +1). */
inline StereoSignal monoSine (double frequency, float peakDb, double phase = 0.0)
{
    const float a = dbToGain (peakDb);
    return [=] (float* l, float* r, int n, std::int64_t start)
    {
        for (int i = 0; i < n; ++i)
            l[i] = r[i] =
                a
                * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / sampleRate
                                    + phase);
        };
}

/** The right channel is the inverted left (correlation -1). */
inline StereoSignal antiPhaseSine (double frequency, float peakDb)
{
    const float a = dbToGain (peakDb);
    return [=] (float* l, float* r, int n, std::int64_t start)
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] =
                a
                * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) (start + i) / sampleRate);
            r[i] = -l[i];
        }
        };
}

/** Independent white noise on each channel (correlation near 0), uniform in +-peak. */
inline StereoSignal stereoNoise (float peakDb, unsigned seed = 1234)
{
    auto rng = std::make_shared<std::mt19937> (seed);
    const float a = dbToGain (peakDb);
    return [=] (float* l, float* r, int n, std::int64_t)
    {
        std::uniform_real_distribution<float> d (-a, a);

        for (int i = 0; i < n; ++i)
        {
            l[i] = d (*rng);
            r[i] = d (*rng);
        }
        };
}

inline StereoSignal silence()
{
    return [] (float* l, float* r, int n, std::int64_t)
    {
        std::fill (l, l + n, 0.0f);
        std::fill (r, r + n, 0.0f);
        };
}

/** Feeds the signal through processBlock in 512-frame blocks; calls perBlock after each block (for example the
    owner's 16 ms tick, which at 48 kHz falls about every 1.5 blocks; tests call it once per block). */
inline void feed (VELDRANIXAudioProcessor& p, const StereoSignal& signal, double seconds,
                  const std::function<void()>& perBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (std::int64_t) (seconds * sampleRate);
    static std::int64_t clock = 0; // keeps phases continuous between calls

    for (std::int64_t done = 0; done < total; done += blockSize)
    {
        const int n = (int) std::min<std::int64_t> (blockSize, total - done);
        buffer.setSize (2, n, false, false, true);
        signal (buffer.getWritePointer (0), buffer.getWritePointer (1), n, clock);
        clock += n;
        p.processBlock (buffer, midi);

        if (perBlock)
            perBlock();
    }
}

/** The glyphs of the last paintToImage or paintComponent of this thread, in image pixels. */
inline std::vector<veldranix::test::PaintedGlyph>& lastPaintedGlyphs()
{
    thread_local std::vector<veldranix::test::PaintedGlyph> glyphs;
    return glyphs;
}

/** Makes the meter views' cached layers record the text drawn into them from now on (for every later paint). */
inline void recordTextOfCachedLayers()
{
    static const veldranix::test::RecordingImageType recordingType;
    MeterLayerImages::setType (&recordingType);
}

/** Paints the component (and its children) into an ARGB image of its size, transparent background. */
inline juce::Image paintToImage (juce::Component& c)
{
    recordTextOfCachedLayers();

    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    {
        veldranix::test::RecordingRenderer renderer (image);
        juce::Graphics g (renderer);
        c.paintEntireComponent (g, false);
        lastPaintedGlyphs() = renderer.glyphs;
    }
    return image;
}

/** Expects the card image just painted (on its final background) to print every text legibly: complete,
    apart, at least 9 px tall and at a contrast of at least 3:1 to what is behind it. */
inline void expectLegibleCard (const juce::Image& image, const juce::String& name)
{
    const auto faults = veldranix::test::paintedTextFaults (image, lastPaintedGlyphs(), 9.0f, 3.0f);
    juce::String text;

    for (const auto& f : faults)
        text << "\n  " << f;

    EXPECT_TRUE (faults.empty()) << name << text;
}

/** Expects one painted line to read exactly `expected` (blanks aside, which draw no glyph): a title or label that a
    layout cut short without an ellipsis ("SPECTROG") fails here. */
inline void expectPaintedText (const juce::String& expected, const juce::String& name)
{
    const auto wanted = expected.removeCharacters (" ");
    juce::StringArray seen;

    for (const auto& [run, text] : veldranix::test::paintedRunTexts (lastPaintedGlyphs()))
    {
        if (text == wanted)
            return;

        seen.add (text);
    }

    ADD_FAILURE() << name << ": \"" << expected << "\" is not painted whole; lines: " << seen.joinIntoString (", ");
}

/** The image composited over white, as a reviewer would see it. */
inline juce::Image onWhite (const juce::Image& image)
{
    juce::Image out (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xFFF1EEE8u));
    g.drawImageAt (image, 0, 0);
    return out;
}

inline bool writePng (const juce::Image& image, const juce::String& fileName)
{
    const juce::File dir (juce::String (VELDRANIX_TEST_OUTPUT_DIR));
    dir.createDirectory();
    const auto file = dir.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

/** Squared RGB distance between two colours (alpha ignored). */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    const int dr = (int) a.getRed() - (int) b.getRed();
    const int dg = (int) a.getGreen() - (int) b.getGreen();
    const int db = (int) a.getBlue() - (int) b.getBlue();
    return dr * dr + dg * dg + db * db;
}

inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return a.getAlpha() > 200 && colourDistance (a, b) <= tolerance * tolerance;
}

/** Counts pixels of the region whose colour is near the given one. */
inline int countNear (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour, int tolerance = 24)
{
    int count = 0;
    region = region.getIntersection (image.getBounds());

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

inline bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** A card at (0, 0) holding the meter, expanded, sized width x (contentHeight + 88). */
inline std::unique_ptr<MeterCardComponent> makeCard (const juce::String& title, juce::Colour accent,
                                                     std::unique_ptr<juce::Component> meter, int contentHeight,
                                                     int width)
{
    auto card = std::make_unique<MeterCardComponent> (title, accent, true);
    card->defaultContentHeight = contentHeight;
    card->setSize (width, 48);
    card->setContent (std::move (meter));
    return card;
}

/** The card sizes of the reviewer PNGs: the editor's card width, the narrowest resize and the constructed width. */
struct CardSize
{
    const char* suffix;
    int width;
};
constexpr CardSize cardSizes[] = { { "default", 220 }, { "narrow", 180 }, { "wide", 500 } };

/** A mouse event on the component at a local position (screen position follows the component's position). */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, pos, now, 1, dragged);
}
} // namespace viewsa
