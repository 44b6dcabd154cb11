/*
 * Copies audio owned by the message thread for a render thread, in pieces, and checks by hashes
 * that the copy matches what was noted at the start. The constructor notes shapes and hashes;
 * makeRoom, copyOnMessageThread and finish then run in that order on the render thread. One posted
 * piece is outstanding at a time, and the mutex guards the counters and flags that both threads
 * use. A difference in shape or hash sets the changed flag, after which finish gives null.
 */
#include "audio_doctor/workspace/state/RenderInputCopy.h"

#include "audio_doctor/engine/RenderInput.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstring>

namespace veldranix::audio_doctor
{

namespace
{
    // Odd, so multiplying by it modulo 2^64 can be undone and no two lane values fall together.
    constexpr std::uint64_t hashMultiplier = 0x9e3779b97f4a7c15ull;

    inline std::uint64_t mixLane (std::uint64_t lane, std::uint32_t word) noexcept
    {
        lane = (lane ^ word) * hashMultiplier;
        // Rotates left by 29 bits (29 + 35 = 64). A multiplication carries only upwards, so this
        // brings the high bits down for the next step to spread again.
        return (lane << 29) | (lane >> 35);
    }

    inline std::uint32_t bitsOf (const float* sample) noexcept
    {
        std::uint32_t word;
        // Compares bits rather than values: 0.0 and -0.0 hash differently, while a NaN with the
        // same bits hashes the same. The memcpy reads them without breaking the aliasing rules.
        std::memcpy (&word, sample, sizeof (word));
        return word;
    }
} // namespace

std::uint64_t RenderInputCopy::hashSamples (const float* samples, int count) noexcept
{
    // Four independent lanes, so that the multiplications overlap; the count closes the hash.
    std::uint64_t lanes[4] = { 0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                               0x082efa98ec4e6c89ull };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = mixLane (lanes[lane], bitsOf (samples + i + lane));
    // The rest goes to the first lane: of 10 samples, 0 to 7 fill the four lanes twice, and 8 and
    // 9 follow here.
    for (; i < count; ++i)
        lanes[0] = mixLane (lanes[0], bitsOf (samples + i));

    auto hash = (std::uint64_t) count;
    // Both halves of a lane enter the result, the high one through the hash and the low one as the
    // word.
    for (const auto lane : lanes)
        hash = mixLane (hash ^ (lane >> 32), (std::uint32_t) lane);
    return hash;
}

RenderInputCopy::RenderInputCopy (const std::vector<SourceSlot>& slots, const std::vector<Asset*>& assets,
                                  const juce::String& mixNameIn, const juce::String& mixSourcePathIn)
    : mixName (mixNameIn), mixSourcePath (mixSourcePathIn)
{
    jassert (slots.size() == assets.size() && ! assets.empty());

    for (size_t index = 0; index < assets.size() && index < slots.size(); ++index)
    {
        const auto& audio = assets[index]->buffer;
        Source source;
        source.slot = slots[index];
        source.channels = audio.getNumChannels();
        source.samples = audio.getNumSamples();
        source.sampleRate = assets[index]->sampleRate;
        source.cleared = audio.hasBeenCleared();
        for (int channel = 0; channel < source.channels; ++channel)
            source.channelHashes.push_back (hashSamples (audio.getReadPointer (channel), source.samples));
        sources.push_back (std::move (source));
    }

    if (assets.size() == 1)
    {
        // Assigning the asset with its buffer in place would copy all the samples; with the buffer
        // moved out, only the other members are copied.
        auto& asset = *assets.front();
        auto audio = std::move (asset.buffer);
        single = asset;
        asset.buffer = std::move (audio);
    }
}

void RenderInputCopy::makeRoom()
{
    for (auto& source : sources)
    {
        source.copy.setSize (source.channels, source.samples);
        // Writing the zeros makes the system supply the memory here, on the render thread, instead
        // of during the pieces on the message thread.
        source.copy.clear();
    }
}

bool RenderInputCopy::copyPiece (const std::vector<SourceSlot>& slots, const std::vector<const Asset*>& assets)
{
    if (nextSource >= sources.size())
        return false;

    // The routed sources must still be the ones noted at the press, with the same shapes.
    bool same = slots.size() == sources.size() && assets.size() == sources.size();
    // Repeated for every piece, because the message loop runs in between and may replace a source.
    // Samples edited in place pass this check; the hashes in finish catch those.
    for (size_t index = 0; same && index < sources.size(); ++index)
    {
        const auto& noted = sources[index];
        const auto* asset = assets[index];
        same = slots[index] == noted.slot && asset != nullptr && asset->buffer.getNumChannels() == noted.channels
               && asset->buffer.getNumSamples() == noted.samples && asset->sampleRate == noted.sampleRate;
    }
    if (! same)
    {
        changed = true;
        return false;
    }

    auto& source = sources[nextSource];
    const auto& audio = assets[nextSource]->buffer;
    // A source of 1200000 samples takes three pieces: 524288, 524288 and 151424. An empty source
    // takes one piece that copies nothing and moves on.
    const auto count = juce::jmin (pieceSamples, source.samples - nextSample);
    for (int channel = 0; channel < source.channels && count > 0; ++channel)
        std::memcpy (source.copy.getWritePointer (channel, nextSample), audio.getReadPointer (channel, nextSample),
                     sizeof (float) * (size_t) count);

    nextSample += juce::jmax (0, count);
    if (nextSample >= source.samples)
    {
        ++nextSource;
        nextSample = 0;
    }
    return nextSource < sources.size();
}

bool RenderInputCopy::copyOnMessageThread (SourceReader readSources, std::shared_ptr<std::atomic<bool>> aliveToken,
                                           int timeoutMs, ProgressSpan progress)
{
    juce::int64 total = 0;
    for (const auto& source : sources)
        total += source.samples;

    for (;;)
    {
        std::uint64_t target = 0;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // The outcome of the last piece is read here, one round after it was served: a source
            // that no longer matched also ends the copying, but with the changed flag set.
            if (! more)
                return ! changed;
            target = piecesDone + 1;
        }

        // The piece owns what it touches through the shared copy; once the render thread has
        // stopped waiting (abandoned), a late piece does nothing.
        const bool posted = juce::MessageManager::callAsync (
            [this, readSources, aliveToken, keep = shared_from_this()]
            {
            juce::ignoreUnused (keep);
            // Held for the whole piece, so the render thread cannot give up halfway through one: a
            // piece either runs to its end or finds abandoned set and does nothing.
            const std::lock_guard<std::mutex> lock (mutex);
            // Returning here leaves piecesDone as it was, so a waiting render thread ends by
            // cancel or timeout. The token must be checked before readSources is called.
            if (abandoned || aliveToken == nullptr || ! aliveToken->load())
                return;

            std::vector<SourceSlot> slots;
            std::vector<const Asset*> assets;
            readSources (slots, assets);
            more = copyPiece (slots, assets);
            ++piecesDone;
            served.notify_all();
        });
        if (! posted)
            return false;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            // Nothing signals the condition when the user cancels, so the wait is cut into slices
            // of 20 ms to look at the progress span in between.
            const auto slice = std::min (deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds (20));
            if (served.wait_until (lock, slice, [&] { return piecesDone >= target; }))
                break;
            if (progress.isCancelled() || std::chrono::steady_clock::now() >= deadline)
            {
                // Set under the lock, so a piece still in the message queue sees it when it runs.
                abandoned = true;
                return false;
            }
        }

        // Counts the finished sources whole plus the part of the current one: with sources of
        // 500000 and 1500000 samples, the first piece gives 0.25. The lock from the wait is still
        // held.
        juce::int64 copied = (juce::int64) nextSample;
        for (size_t index = 0; index < nextSource && index < sources.size(); ++index)
            copied += sources[index].samples;
        progress.set (total > 0 ? (float) ((double) copied / (double) total) : 1.0f);
    }
}

std::unique_ptr<Asset> RenderInputCopy::finish (ProgressSpan progress)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // If the copying stopped early, more is still true, so a partial copy never gets past this
        // point.
        if (changed || more || abandoned)
            return nullptr;
    }

    // From here the copy is the render thread's alone.
    for (auto& source : sources)
    {
        // Finds audio that was edited in place between the press and its piece, which the shape
        // check lets through.
        for (int channel = 0; channel < source.channels; ++channel)
            if (hashSamples (source.copy.getReadPointer (channel), source.samples)
                != source.channelHashes[(size_t) channel])
            {
                const std::lock_guard<std::mutex> lock (mutex);
                changed = true;
                return nullptr;
            }

        if (source.cleared)
            source.copy.clear(); // all zeros already: marked, as a copy of a cleared buffer is
    }

    if (sources.size() == 1)
    {
        // Joins the members copied at the press with the copied audio. Both are moved out, so
        // finish can deliver only once.
        auto input = std::make_unique<Asset> (std::move (single));
        input->buffer = std::move (sources.front().copy);
        progress.set (1.0f);
        return input;
    }

    // Sized up front and not resized later, since pointers holds the addresses of its elements.
    std::vector<Asset> copies (sources.size());
    std::vector<const Asset*> pointers;
    for (size_t index = 0; index < sources.size(); ++index)
    {
        copies[index].sampleRate = sources[index].sampleRate;
        copies[index].buffer = std::move (sources[index].copy);
        pointers.push_back (&copies[index]);
    }

    std::unique_ptr<Asset> input;
    juce::String cause;
    // A failure here gives null while hasChanged() stays false, unlike a source that changed.
    if (! buildRenderInput (pointers, mixName, mixSourcePath, {}, input, cause))
        return nullptr;
    progress.set (1.0f);
    return progress.isCancelled() ? nullptr : std::move (input);
}

bool RenderInputCopy::hasChanged() const
{
    // Either thread may set the flag: the message thread in copyPiece, the render thread in
    // finish.
    const std::lock_guard<std::mutex> lock (mutex);
    return changed;
}

} // namespace veldranix::audio_doctor
