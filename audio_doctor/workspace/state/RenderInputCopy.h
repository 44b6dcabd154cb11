#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace veldranix::audio_doctor
{

/** The render input of a background render, taken without holding up the window.

    Copying a long source costs little for the copying itself and much for the fresh memory that
    the copy touches for the first time (seconds for ten minutes of audio on a busy machine), and
    the sources belong to the message thread. So the work is split:
    - when Render is pressed, the message thread notes the routed sources (slots, channels,
      lengths, rates), a hash of each channel's audio (one read, no new memory) and, for a single
      source, a copy of everything but its audio;
    - the render thread makes room for the audio and touches all of it (makeRoom);
    - the message thread copies the audio into that room piece by piece, its loop running between
      the pieces (copyOnMessageThread posts them and waits), each piece reading the sources as
      they are at that moment;
    - the render thread hashes the copy (finish): audio that is not what the sources held when
      Render was pressed, or sources whose slots or shapes changed meanwhile, make the input
      "changed" and the render ends as one whose DRY sources changed. Several sources are then
      mixed and analysed there, by the builder the job runner shares.

    The result is the input the message thread would have built at the press: the one source's
    copy, or the mix of the routed sources. */
class RenderInputCopy : public std::enable_shared_from_this<RenderInputCopy>
{
public:
    /** Reads the routed loaded DRY sources of the render (slots and assets in DRY order) as they
        are now; message thread. */
    using SourceReader = std::function<void (std::vector<SourceSlot>&, std::vector<const Asset*>&)>;

    /** The samples of one source that one piece copies (all its channels). */
    static constexpr int pieceSamples = 1 << 19;

    /** Message thread, when Render is pressed: the sources (at least one, all loaded, in DRY
        order; several share a rate within 1 Hz) and the name and source path of their mix. A
        single source's audio is moved aside while its other members are copied and moved back
        before this returns (on the message thread, which alone touches the sources). */
    RenderInputCopy (const std::vector<SourceSlot>& slots, const std::vector<Asset*>& sources,
                     const juce::String& mixName, const juce::String& mixSourcePath);

    /** Render thread: allocates the room for the audio and touches every page of it. */
    void makeRoom();

    /** Render thread (the copy is owned by a std::shared_ptr): has the message thread copy the audio, one posted piece after the other,
        each waited for at most timeoutMs. readSources and everything it reaches are used only
        while aliveToken is true. False when the copy did not complete: cancelled, a piece not
        served in time, or the sources changed (hasChanged()). */
    bool copyOnMessageThread (SourceReader readSources, std::shared_ptr<std::atomic<bool>> aliveToken, int timeoutMs,
                              ProgressSpan progress);

    /** Render thread, after a complete copy: the render input, or null when the copy is not the
        audio the sources held at the press (hasChanged() then says true) or was cancelled. */
    std::unique_ptr<Asset> finish (ProgressSpan progress);

    /** True when the sources changed between the press and the copy. */
    bool hasChanged() const;

    /** A hash of one channel's samples (their bits); equal audio gives equal values. */
    static std::uint64_t hashSamples (const float* samples, int count) noexcept;

private:
    struct Source
    {
        SourceSlot slot;
        int channels = 0;
        int samples = 0;
        double sampleRate = 0.0;
        bool cleared = false;                     // the buffer's own "cleared" mark, kept by the copy
        std::vector<std::uint64_t> channelHashes; // of the audio at the press
        juce::AudioBuffer<float> copy;            // filled piece by piece
    };

    /** One piece on the message thread; false when nothing is left to copy. */
    bool copyPiece (const std::vector<SourceSlot>& slots, const std::vector<const Asset*>& sources);

    std::vector<Source> sources;
    juce::String mixName, mixSourcePath;
    Asset single; // one source: its members except the audio

    mutable std::mutex mutex;
    std::condition_variable served;
    std::uint64_t piecesDone = 0;
    bool abandoned = false;
    bool changed = false;
    bool more = true;
    size_t nextSource = 0;
    int nextSample = 0;
};

} // namespace veldranix::audio_doctor
