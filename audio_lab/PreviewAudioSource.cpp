/*
 * Plays the loaded recording, optionally blended with its processed version, into whatever channel
 * layout the output has. Buffers and file rate change together under a spin lock that the audio
 * callback also holds, while playhead, mix, solo and the processed switch are read once per block.
 * Samples are passed one for one with no rate conversion; the file rate is only stored and handed
 * out. Each block starts silent, has the source channels added to it and then advances the
 * playhead.
 */
#include "audio_lab/PreviewAudioSource.h"

#include <utility>

namespace veldranix::audio_lab
{

void PreviewAudioSource::prepareToPlay (int, double) { reachedEnd.store (false); }

void PreviewAudioSource::setBuffers (SharedBuffer loaded, SharedBuffer processed, double fileSampleRate)
{
    {
        // Only pointers and a number change under the lock, so the audio callback waits briefly at
        // most.
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (loadedBuffer, loaded);
        std::swap (processedBuffer, processed);
        sampleRate = fileSampleRate;
    }
    // loaded and processed now hold the previous buffers and are released here, outside the lock.
}

// The rate is read before setBuffers() takes the lock. The two must not nest, because a SpinLock
// is not re-entrant.
void PreviewAudioSource::clearBuffers() { setBuffers (nullptr, nullptr, getFileSampleRate()); }

double PreviewAudioSource::getFileSampleRate() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return sampleRate;
}

void PreviewAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Held for the whole block, so the buffers behind the raw pointers below cannot be replaced
    // and freed while they are read.
    const juce::SpinLock::ScopedLockType sl (lock);
    // Must come first: the channels are added to the output, and every early return or short final
    // block relies on the rest being silent.
    info.clearActiveBufferRegion();

    const auto* loaded = loadedBuffer.get();
    const auto length = loaded != nullptr ? (juce::int64) loaded->getNumSamples() : 0;
    const auto start = position.load();

    if (loaded == nullptr || loaded->getNumChannels() == 0 || length == 0 || start >= length || info.buffer == nullptr)
    {
        reachedEnd.store (true);
        return;
    }

    const auto* processed = processedBuffer.get();
    const bool useProcessed = playProcessed.load() && processed != nullptr && processed->getNumSamples() > 0
                              && processed->getNumChannels() > 0;
    const auto amount = mix.load();

    // With 100 samples left and a block of 512, 100 are played and the other 412 stay silent.
    const auto n = (int) std::min (length - start, (juce::int64) info.numSamples);
    const auto sourceChannels = loaded->getNumChannels();
    const auto outputChannels = info.buffer->getNumChannels();
    const auto processedChannels = useProcessed ? processed->getNumChannels() : 0;
    // Fits an int, because start is below a length that came from one.
    const auto offset = (int) start;

    // Adds source channel c, scaled, to output channel o; blended with processed channel pc when pc >= 0.
    auto addChannel = [&] (int o, int c, int pc, float gain)
    {
        auto* out = info.buffer->getWritePointer (o, info.startSample);
        const auto* in = loaded->getReadPointer (c, offset);

        if (pc < 0)
        {
            juce::FloatVectorOperations::addWithMultiply (out, in, gain, n);
            return;
        }

        // Taken from the channel's beginning and indexed by absolute position, since the processed
        // audio may be shorter than the playhead; beyond its end it counts as 0.
        const auto* wet = processed->getReadPointer (pc);
        const auto wetLength = (juce::int64) processed->getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            const auto p = start + i < wetLength ? wet[start + i] : 0.0f;
            out[i] += gain * ((1.0f - amount) * in[i] + amount * p);
        }
    };

    // A source channel beyond the processed ones uses the last of them, so mono processed audio
    // blends with every channel. -1 selects the unblended path.
    auto processedFor = [&] (int c) { return useProcessed ? std::min (processedChannels - 1, c) : -1; };

    const auto solo = soloChannel.load();
    if (solo >= 0 && solo < sourceChannels)
    {
        // A solo channel is matched exactly: if the processed audio lacks it, it is heard
        // unblended. It goes to every output, and a solo index outside the recording falls through
        // to the normal layout.
        const auto pc = useProcessed && solo < processedChannels ? solo : -1;
        for (int o = 0; o < outputChannels; ++o)
            addChannel (o, solo, pc, 1.0f);
    }
    else if (outputChannels >= sourceChannels)
    {
        for (int o = 0; o < outputChannels; ++o)
        {
            // Outputs beyond the source repeat its last channel, so a mono file is heard on both
            // sides.
            const auto c = std::min (o, sourceChannels - 1);
            addChannel (o, c, processedFor (c), 1.0f);
        }
    }
    else
    {
        // Rounded up, this is the most sources any output receives. Five channels into two outputs
        // give 3 groups and a gain of 1/3: output 0 sums channels 0, 2 and 4, output 1 channels 1
        // and 3. The shared gain keeps each sum within the range of its sources.
        const auto groups = (sourceChannels + outputChannels - 1) / outputChannels;
        const auto gain = 1.0f / (float) groups;
        for (int o = 0; o < outputChannels; ++o)
            for (int c = o; c < sourceChannels; c += outputChannels)
                addChannel (o, c, processedFor (c), gain);
    }

    // A playhead moved by the mouse during this block wins over the block's advance.
    auto expected = start;
    // The advance is stored only if the playhead still equals the start read above; otherwise the
    // exchange fails and the newer position stays.
    position.compare_exchange_strong (expected, start + n);
    if (start + n >= length)
        reachedEnd.store (true);
}

} // namespace veldranix::audio_lab
