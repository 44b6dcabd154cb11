// The preview source pulled block by block with no device: channel folding, solo, blend, end of audio, playhead.
#include "audio_lab/PreviewAudioSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace veldranix::audio_lab;

namespace
{
/** channels x length where channel c holds the constant c + 1 (so every output names its sources). */
PreviewAudioSource::SharedBuffer numberedChannels (int channels, int length, float scale = 1.0f)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, length);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer->getWritePointer (c), scale * (float) (c + 1), length);
    return buffer;
}

/** One block of outputs x block samples; the block is filled with garbage first to see that it is cleared. */
juce::AudioBuffer<float> pull (PreviewAudioSource& source, int outputs, int block)
{
    juce::AudioBuffer<float> out (outputs, block);
    for (int c = 0; c < outputs; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 99.0f, block);
    juce::AudioSourceChannelInfo info (&out, 0, block);
    source.getNextAudioBlock (info);
    return out;
}
} // namespace

TEST (PreviewAudioSource, ChannelFoldingTable)
{
    struct Case
    {
        int sources;
        int outputs;
        int solo;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 1, 2, -1, { 1.0f, 1.0f } }, // mono on both sides
        { 2, 2, -1, { 1.0f, 2.0f } },
        { 2, 6, -1, { 1.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f } }, // outputs past the last channel repeat it
        { 6, 2, -1, { (1 + 3 + 5) / 3.0f, (2 + 4 + 6) / 3.0f } },
        { 3, 2, -1, { (1 + 3) / 2.0f, 2 / 2.0f } },
        { 2, 1, -1, { (1 + 2) / 2.0f } },
        { 3, 2, 1, { 2.0f, 2.0f } }, // channel 2 soloed on every output
        { 6, 2, 5, { 6.0f, 6.0f } },
        { 2, 2, 7, { 1.0f, 2.0f } }, // a solo outside the file plays everything
    };

    for (const auto& c : cases)
    {
        PreviewAudioSource source;
        source.setBuffers (numberedChannels (c.sources, 100), nullptr, 48000.0);
        source.setSoloChannel (c.solo);
        const auto out = pull (source, c.outputs, 64);

        for (int o = 0; o < c.outputs; ++o)
            for (int i = 0; i < 64; i += 21)
                EXPECT_FLOAT_EQ (out.getSample (o, i), c.expected[(size_t) o])
                    << c.sources << " channels on " << c.outputs << " outputs, solo " << c.solo << ", output " << o;
    }
}

TEST (PreviewAudioSource, PlaysToTheEndOnceAndKeepsThePlayhead)
{
    PreviewAudioSource source;

    // Nothing to play: silence and the end flag.
    auto out = pull (source, 2, 32);
    EXPECT_EQ (out.getMagnitude (0, 32), 0.0f);
    EXPECT_TRUE (source.hasReachedEnd());

    source.setBuffers (numberedChannels (2, 1000), nullptr, 44100.0);
    EXPECT_EQ (source.getFileSampleRate(), 44100.0);
    source.prepareToPlay (512, 48000.0);
    EXPECT_FALSE (source.hasReachedEnd());

    out = pull (source, 2, 512);
    EXPECT_EQ (source.getPosition(), 512);
    EXPECT_FALSE (source.hasReachedEnd());
    EXPECT_EQ (out.getSample (1, 511), 2.0f);

    out = pull (source, 2, 512);
    EXPECT_EQ (source.getPosition(), 1000);
    EXPECT_TRUE (source.hasReachedEnd());
    EXPECT_EQ (out.getSample (0, 487), 1.0f);
    EXPECT_EQ (out.getMagnitude (488, 24), 0.0f) << "past the end the block is silent";

    source.clearReachedEnd();
    out = pull (source, 2, 512);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f) << "at the end Play plays nothing";
    EXPECT_TRUE (source.hasReachedEnd());
    EXPECT_EQ (source.getPosition(), 1000);

    // The playhead moved back plays again from there; blocks write at the block's start sample.
    source.setPosition (900);
    source.clearReachedEnd();
    juce::AudioBuffer<float> wide (2, 300);
    wide.clear();
    juce::AudioSourceChannelInfo info (&wide, 100, 200);
    source.getNextAudioBlock (info);
    EXPECT_EQ (wide.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_EQ (wide.getSample (0, 199), 1.0f);
    EXPECT_EQ (wide.getMagnitude (0, 200, 100), 0.0f);
    EXPECT_EQ (source.getPosition(), 1000);

    // Letting go of the buffers: silence.
    source.setPosition (0);
    source.clearBuffers();
    out = pull (source, 2, 64);
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
    EXPECT_TRUE (source.hasReachedEnd());
}

TEST (PreviewAudioSource, BlendsProcessedAudioOnlyWhenAskedAndPresent)
{
    PreviewAudioSource source;
    source.setBuffers (numberedChannels (2, 100), numberedChannels (1, 50, 10.0f), 48000.0);
    source.setMix (0.25f);

    auto out = pull (source, 2, 100);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 1.0f) << "Processed is off";

    source.setPosition (0);
    source.setPlayProcessed (true);
    out = pull (source, 2, 100);
    // Output 1 plays channel 2 blended with processed channel min (0, 1) = 0 (value 10); past 50 samples the
    // processed audio counts as silence.
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.75f * 1.0f + 0.25f * 10.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), 0.75f * 2.0f + 0.25f * 10.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 60), 0.75f * 2.0f);

    // A soloed channel that the processed audio lacks plays dry.
    source.setPosition (0);
    source.setSoloChannel (1);
    out = pull (source, 2, 100);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 2.0f);

    source.setMix (7.0f);
    EXPECT_EQ (source.getMix(), 1.0f);
}
