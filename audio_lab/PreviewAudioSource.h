#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace veldranix::audio_lab
{

/** Plays the Audio Lab's imported audio from the playhead on the device, optionally one channel alone, blended
    with processed audio when there is some.

    Hand-over: the audio is handed over whole as shared, immutable buffers. setBuffers and clearBuffers swap the
    source's references under `lock`, which getNextAudioBlock holds for the whole block, so a block never sees a
    buffer being replaced; the buffers that are let go are released by the message thread after the swap, never
    on the audio thread. The audio thread takes no reference, allocates nothing and frees nothing.
    `position` (the playhead), `mix`, `playProcessed`, `soloChannel` and `reachedEnd` are atomics: the message
    thread writes them at any time and the next block uses them.

    Samples are played at the device's rate without conversion. With no solo channel and at least as many outputs
    as channels, output i plays channel min (i, channels - 1); with fewer outputs the channels are folded: output
    i is the mean of channels i, i + outputs, i + 2 outputs, ... scaled by 1 / ceil (channels / outputs).
    With a solo channel every output plays that channel.
*/
class PreviewAudioSource : public juce::AudioSource
{
public:
    using SharedBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;

    PreviewAudioSource() = default;
    ~PreviewAudioSource() override = default;

    /** Clears the end flag (the framework calls it when the player joins a running device or the device starts). */
    void prepareToPlay (int samplesPerBlockExpected, double deviceSampleRate) override;
    void releaseResources() override {}
    /** Audio thread: fills the block from the playhead and advances it. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    /** Message thread: the audio to play (processed may be null) and the file's rate. Waits for a block in
        progress; the previous buffers are released by the caller's thread. */
    void setBuffers (SharedBuffer loaded, SharedBuffer processed, double fileSampleRate);
    /** Message thread: lets go of both buffers; following blocks are silent and set the end flag. */
    void clearBuffers();

    juce::int64 getPosition() const noexcept { return position.load(); }
    void setPosition (juce::int64 newPosition) noexcept { position.store (std::max ((juce::int64) 0, newPosition)); }

    void setMix (float amount) noexcept { mix.store (juce::jlimit (0.0f, 1.0f, amount)); }
    float getMix() const noexcept { return mix.load(); }
    void setPlayProcessed (bool shouldPlay) noexcept { playProcessed.store (shouldPlay); }
    bool getPlayProcessed() const noexcept { return playProcessed.load(); }
    void setSoloChannel (int channel) noexcept { soloChannel.store (channel); }
    int getSoloChannel() const noexcept { return soloChannel.load(); }

    /** True once a block reached the end of the audio or found nothing to play. */
    bool hasReachedEnd() const noexcept { return reachedEnd.load(); }
    void clearReachedEnd() noexcept { reachedEnd.store (false); }

    /** The file rate stored with the last setBuffers (48000 before). */
    double getFileSampleRate() const;

private:
    juce::SpinLock lock;
    SharedBuffer loadedBuffer;    // replaced only under lock; read by the audio thread only under lock
    SharedBuffer processedBuffer; // likewise
    double sampleRate = 48000.0;  // likewise

    std::atomic<juce::int64> position { 0 };
    std::atomic<float> mix { 1.0f };
    std::atomic<bool> playProcessed { false };
    std::atomic<int> soloChannel { -1 };
    std::atomic<bool> reachedEnd { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewAudioSource)
};

} // namespace veldranix::audio_lab
