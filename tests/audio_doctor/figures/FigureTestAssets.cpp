/*
 * Builds the audio and snapshots that figure tests draw from, and the helpers that inspect the
 * resulting images. One dry signal is generated, and two processed versions are derived from it: a
 * delayed, filtered copy and one with feedback echoes. They are built once and shared by every
 * snapshot, which only points at them. Tests then count pixels of a colour or compare whole
 * images.
 */
#include "FigureTestAssets.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace veldranix::audio_doctor::test
{

// Keeps the source's length, so the last delaySamples samples are dropped. The delay must not be
// negative. The result is not analysed; the caller does that once its samples are final.
Asset delayedCopy (const Asset& source, int delaySamples, float gain)
{
    Asset result;
    result.name = source.name + " delayed";
    result.sampleRate = source.sampleRate;
    const auto n = source.buffer.getNumSamples();
    result.buffer.setSize (source.buffer.getNumChannels(), n);
    // setSize leaves the contents undefined and the loop starts at delaySamples, so the lead-in is
    // silent only because of this.
    result.buffer.clear();

    for (int ch = 0; ch < source.buffer.getNumChannels(); ++ch)
        for (int i = delaySamples; i < n; ++i)
            result.buffer.setSample (ch, i, source.buffer.getSample (ch, i - delaySamples) * gain);

    return result;
}

namespace
{
    Asset makeWetA (const Asset& dry)
    {
        auto wet = delayedCopy (dry, 480, 0.5f); // 10 ms later, -6 dB

        // gentle one-pole low-pass
        for (int ch = 0; ch < wet.buffer.getNumChannels(); ++ch)
        {
            // Starts from zero for each channel, so no channel's tail leaks into the next. A step
            // to 1.0 gives 0.35, then 0.5775, and so on.
            float state = 0.0f;
            auto* d = wet.buffer.getWritePointer (ch);

            for (int i = 0; i < wet.buffer.getNumSamples(); ++i)
                d[i] = state = state + 0.35f * (d[i] - state);
        }

        wet.name = "wet A";
        // Analysis has to follow the filtering, or it would describe the unfiltered copy.
        wet.analyse();
        wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
        return wet;
    }

    Asset makeWetB (const Asset& dry)
    {
        Asset wet;
        wet.name = "wet B";
        wet.sampleRate = dry.sampleRate;
        wet.buffer.makeCopyOf (dry.buffer);
        const auto n = wet.buffer.getNumSamples();
        // Different delays make the two channels differ; further channels alternate between them.
        const int delays[2] = { 1931, 2557 };

        for (int ch = 0; ch < wet.buffer.getNumChannels(); ++ch)
        {
            auto* d = wet.buffer.getWritePointer (ch);
            const auto delay = delays[ch % 2];

            // Working in place and upwards makes this a feedback echo, as d[i - delay] already
            // holds processed output. With a delay of 1931, a lone 1.0 at sample 0 returns as 0.55
            // at 1931 and 0.3025 at 3862. Samples before the first delay stay unscaled.
            for (int i = delay; i < n; ++i)
                d[i] = d[i] * 0.8f + 0.55f * d[i - delay];
        }

        wet.analyse();
        wet.groupDelay = computeGroupDelay (dry.buffer, wet.buffer, dry.sampleRate);
        return wet;
    }
} // namespace

const FigureTestAssets& FigureTestAssets::get()
{
    // Built on the first call and kept until the program ends, so pointers to its assets stay
    // valid for any snapshot.
    static const FigureTestAssets assets = []
    {
        FigureTestAssets a;
        a.sine1k = generateSine (1000.0, 48000.0, 2.0, -6.0, 0.0, false);

        GeneratedSignalSpec spec;
        spec.type = "cst_event";
        spec.seconds = 2.5;
        a.dry = generateSignal (spec);
        a.wetA = makeWetA (a.dry);
        a.wetB = makeWetB (a.dry);
        return a;
    }();

    return assets;
}

FigureSnapshot makeRichSnapshot (int kind)
{
    const auto& assets = FigureTestAssets::get();
    FigureSnapshot s;
    s.kind = kind;
    s.displayAssets = { &assets.dry, &assets.wetA, &assets.wetB };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("WET B") };

    s.pluginInfo[0].loaded = true;
    s.pluginInfo[0].name = "Delay Line";
    s.pluginInfo[0].format = "VST3";
    s.pluginInfo[0].parameters = { { "Time", "10 ms", 0.1f }, { "Tone", "-3.5 dB", 0.4f } };

    s.pluginInfo[1].loaded = true;
    s.pluginInfo[1].name = "Echo";
    s.pluginInfo[1].format = "VST3";

    // Ten parameters, from P1 at "0%" and 0.0 to P10 at "90%" and 0.9, against two for the other
    // plugin.
    for (int i = 0; i < 10; ++i)
        s.pluginInfo[1].parameters.push_back (
            { "P" + juce::String (i + 1), juce::String (i * 10) + "%", (float) i / 10.0f });

    return s;
}

// A pixel counts when red, green and blue each differ by at most the tolerance; alpha is ignored.
// Parts of the area outside the image are clipped off, so an area wholly outside gives 0.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs ((int) c.getRed() - (int) colour.getRed()) <= tolerance
                && std::abs ((int) c.getGreen() - (int) colour.getGreen()) <= tolerance
                && std::abs ((int) c.getBlue() - (int) colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    if (a.getFormat() == b.getFormat())
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        // Compares only the bytes of real pixels, since a line may end in padding with arbitrary
        // contents.
        const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
                return false;

        return true;
    }

    // Different formats lay out their bytes differently, so colours are compared pixel by pixel.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::File figureOutputFolder()
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("audio_doctor_figures");
    folder.createDirectory();
    return folder;
}

} // namespace veldranix::audio_doctor::test
