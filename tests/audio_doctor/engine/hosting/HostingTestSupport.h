#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veldranix::audio_doctor::hosting_test
{

inline juce::File testGainBundle() { return juce::File (VELDRANIX_TEST_GAIN_VST3); }
inline juce::File testLatencyBundle() { return juce::File (VELDRANIX_TEST_LATENCY_VST3); }
inline juce::File testEchoBundle() { return juce::File (VELDRANIX_TEST_ECHO_VST3); }

inline juce::File zamBundle (const char* name)
{
    return juce::File ("/usr/lib/vst3").getChildFile (juce::String (name) + ".vst3");
}

/** Lets the message thread (the test's main thread) dispatch for a while. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps messages until the condition holds or the time runs out; true when it held. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (5);
    }
    return true;
}

inline unsigned long long currentThreadId() { return static_cast<unsigned long long> (pthread_self()); }

/** One entry of a test plug-in's call log: which entry point ran on which thread. */
struct PluginCall
{
    std::string event;
    unsigned long long thread = 0;
};

/** Reads (and with clear set, empties) the call log of a test plug-in module that the host
    has loaded. Empty when the module is not loaded. */
inline std::vector<PluginCall> readPluginCalls (const char* modulePath, bool clear)
{
    std::vector<PluginCall> calls;
    auto* handle = dlopen (modulePath, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return calls;

    using LogFunction = int (*) (char*, int, int);
    auto log = reinterpret_cast<LogFunction> (dlsym (handle, "veldranixTestPluginLog"));
    if (log != nullptr)
    {
        std::vector<char> text ((size_t) log (nullptr, 0, 0) + 4096);
        log (text.data(), (int) text.size(), clear ? 1 : 0);

        for (const auto& line : juce::StringArray::fromLines (juce::String (text.data())))
        {
            if (line.isEmpty())
                continue;
            PluginCall call;
            call.event = line.upToFirstOccurrenceOf (" ", false, false).toStdString();
            call.thread = std::stoull (line.fromFirstOccurrenceOf (" ", false, false).toStdString());
            calls.push_back (call);
        }
    }

    dlclose (handle);
    return calls;
}

inline int countCalls (const std::vector<PluginCall>& calls, const std::string& event)
{
    int n = 0;
    for (const auto& c : calls)
        n += c.event == event ? 1 : 0;
    return n;
}

/** A stereo asset of the given length with one sample of value 1 at impulseIndex in both channels. */
inline Asset makeImpulseAsset (int length, double sampleRate, int impulseIndex, const juce::String& name = "impulse")
{
    Asset asset;
    asset.name = name;
    asset.sourcePath = "generated:impulse:test";
    asset.sampleRate = sampleRate;
    asset.buffer.setSize (2, length);
    asset.buffer.clear();
    if (impulseIndex >= 0 && impulseIndex < length)
    {
        asset.buffer.setSample (0, impulseIndex, 1.0f);
        asset.buffer.setSample (1, impulseIndex, 1.0f);
    }
    return asset;
}

/** A stereo sine at the given level (linear amplitude). */
inline Asset makeSineAsset (int length, double sampleRate, double hz, float amplitude,
                            const juce::String& name = "sine")
{
    Asset asset;
    asset.name = name;
    asset.sampleRate = sampleRate;
    asset.buffer.setSize (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
        asset.buffer.setSample (0, i, v);
        asset.buffer.setSample (1, i, v);
    }
    return asset;
}

/** Index of the largest absolute sample of a channel. */
inline int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    float bestValue = -1.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = std::abs (buffer.getSample (channel, i));
        if (v > bestValue)
        {
            bestValue = v;
            best = i;
        }
    }
    return best;
}

/** Energy of a channel over [start, end). */
inline double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double sum = 0.0;
    for (int i = juce::jmax (0, start); i < juce::jmin (end, buffer.getNumSamples()); ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return sum;
}

/** Runs work on a worker thread while the calling (message) thread keeps dispatching. */
template <typename Result>
Result runOnWorkerWhilePumping (std::function<Result()> work, int timeoutMs = 60000)
{
    std::atomic<bool> finished { false };
    Result result {};
    std::thread worker (
        [&]
        {
        result = work();
        finished = true;
    });
    pumpUntil ([&] { return finished.load(); }, timeoutMs);
    worker.join();
    return result;
}

/** A plug-in loaded with its parameters set (normalised values, by name), and the state every render of it starts
    from; error says what failed. */
struct LoadedPlugin
{
    std::unique_ptr<HostedPlugin> slot = std::make_unique<HostedPlugin>();
    juce::MemoryBlock state;
    juce::String error;
};

inline LoadedPlugin loadWithParameters (const juce::File& bundle,
                                        const std::vector<std::pair<juce::String, float>>& parameters)
{
    LoadedPlugin loaded;
    if (! loaded.slot->loadFromFile (bundle, loaded.error))
        return loaded;
    for (const auto& [name, value] : parameters)
        if (! loaded.slot->setParameter (name, value, loaded.error))
            return loaded;
    loaded.slot->captureState (loaded.state, loaded.error);
    return loaded;
}

} // namespace veldranix::audio_doctor::hosting_test
