#pragma once

#include "metering/VELDRANIXAudioProcessor.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace metering_test
{
/** The folder metering/<name> of the test output folder, emptied (or made) for one test. */
inline juce::File testFolder (const juce::String& name)
{
    auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("metering").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** One part of a test signal: a 1 kHz sine of the given peak level (dBFS) in both channels, in phase. */
struct ToneSegment
{
    double levelDbfs; // below -200: silence
    double seconds;
};

/** A stereo signal as two sample vectors. */
struct StereoSignal
{
    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

/** Segments of a 1 kHz stereo sine with continuous phase across level changes. */
inline StereoSignal makeTones (const std::vector<ToneSegment>& segments, double rate, double frequency = 1000.0)
{
    StereoSignal s;
    double phase = 0.0;
    const auto step = 2.0 * M_PI * frequency / rate;

    for (const auto& seg : segments)
    {
        const auto count = (int) std::llround (seg.seconds * rate);
        const auto amplitude = seg.levelDbfs < -200.0 ? 0.0 : std::pow (10.0, seg.levelDbfs / 20.0);

        for (int i = 0; i < count; ++i)
        {
            const auto v = (float) (amplitude * std::sin (phase));
            s.left.push_back (v);
            s.right.push_back (v);
            phase += step;
            if (phase > 2.0 * M_PI)
                phase -= 2.0 * M_PI;
        }
    }

    return s;
}

/** A processor prepared at a rate and fed in fixed device blocks. Like the editor, it appends the short-term
        loudness to the loudness history every 96 ms of audio and then recomputes the loudness range. */
class MeterRig
{
public:
    explicit MeterRig (double rate = 48000.0, int blockSize = 512, bool reuse = false)
        : sampleRate (rate), block (blockSize)
    {
        // Building a processor and sizing its 305 s rewind ring for the first time takes most of a second, a
        // second prepare almost nothing: cases of one test may share a processor (prepareToPlay restarts every
        // analysis; the published values are overwritten by the next blocks).
        if (reuse)
        {
            static std::unique_ptr<VELDRANIXAudioProcessor> shared;
            if (shared == nullptr)
                shared = std::make_unique<VELDRANIXAudioProcessor>();
            processor = shared.get();
        }
        else
        {
            owned = std::make_unique<VELDRANIXAudioProcessor>();
            processor = owned.get();
        }

        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        buffer.setSize (2, blockSize);
        historyInterval = (int) std::llround (0.096 * rate);
    }

    /** Feeds the signal; afterBlock (when given) sees the time in seconds at the end of each block. */
    void run (const StereoSignal& signal, const std::function<void (double)>& afterBlock = {})
    {
        for (int offset = 0; offset < signal.size(); offset += block)
        {
            const auto n = std::min (block, signal.size() - offset);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, signal.left.data() + offset, n);
            buffer.copyFrom (1, 0, signal.right.data() + offset, n);
            processor->processBlock (buffer, midi);
            samplesDone += n;

            if (emulateEditor)
            {
                sinceHistory += n;
                while (sinceHistory >= historyInterval)
                {
                    sinceHistory -= historyInterval;
                    processor->appendLoudnessHistory (processor->shortTermLufs.load());
                    processor->updateLoudnessRange();
                }
            }

            if (afterBlock)
                afterBlock ((double) samplesDone / sampleRate);
        }
    }

    double sampleRate;
    int block;
    std::unique_ptr<VELDRANIXAudioProcessor> owned;
    VELDRANIXAudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool emulateEditor = true;
    int historyInterval = 4608;
    int sinceHistory = 0;
    std::int64_t samplesDone = 0;
};
} // namespace metering_test
