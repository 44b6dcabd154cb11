#pragma once

#include "audio_lab/AudioLabSession.h"
#include "tests/audio_lab/LabTestSignals.h"
#include "tests/common/WavFileWriting.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace veldranix::audio_lab::test
{

/** Stands in for the message queue: workers post here, the test thread runs the calls. */
class PostedCalls
{
public:
    AudioLabSession::Poster poster()
    {
        return [this] (std::function<void()> call)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            calls.push_back (std::move (call));
            };
    }

    /** Runs every call posted so far; returns how many ran. */
    int runPending()
    {
        std::deque<std::function<void()>> taken;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            taken.swap (calls);
        }
        for (auto& call : taken)
            call();
        return (int) taken.size();
    }

    /** Calls posted and not run yet. */
    int pending()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return (int) calls.size();
    }

    /** Runs posted calls until the condition holds (false after the time-out). */
    template <typename Condition>
    bool runUntil (Condition condition, int timeoutMs = 30000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (runPending() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

private:
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
};

using veldranix::test::writeTestWav;

/** A spoken-take stand-in: a loud tone with two noise-only pauses, channels differing in level. */
inline juce::AudioBuffer<float> testTake (int channels, int length)
{
    auto take = toneWithGaps (channels, length, { { length / 8, length / 3 }, { length / 2, (3 * length) / 4 } });
    for (int c = 1; c < channels; ++c)
        take.applyGain (c, 0, length, 1.0f / (float) (c + 1));
    return take;
}

} // namespace veldranix::audio_lab::test
