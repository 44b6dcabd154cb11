/*
 * Delays the first two channels through fixed rings and tells the host the same length, so that
 * its latency compensation can be checked against a known delay. Preparing clears the rings and
 * rewinds the position, which otherwise runs on from block to block, so the delay doesn't depend
 * on the block size.
 */
#include "tests/plugins/TestPluginBase.h"

#include <vector>

namespace veldranix::testplugins
{

/** Delays both channels by exactly 64 samples and reports that latency. */
class LatencyTestPlugin final : public TestPluginBase
{
public:
    static constexpr int delaySamples = 64;

    LatencyTestPlugin() { setLatencySamples (delaySamples); }

    double getTailLengthSeconds() const override { return 0.0; }

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        TestPluginBase::prepareToPlay (sampleRate, blockSize);
        for (auto& line : lines)
            line.assign (delaySamples, 0.0f);
        position = 0;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        logProcess();
        const auto channels = juce::jmin (buffer.getNumChannels(), 2);
        int writePos = position;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = lines[(size_t) ch];
            auto* data = buffer.getWritePointer (ch);
            writePos = position;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Reading before writing makes the delay the full ring length: a sample stored in
                // slot 5 comes out when the position reaches slot 5 again, 64 samples later.
                const auto delayed = line[(size_t) writePos];
                line[(size_t) writePos] = data[i];
                data[i] = delayed;
                writePos = (writePos + 1) % delaySamples;
            }
        }
        position = writePos;
    }

private:
    // Sized here already, so processBlock has valid slots even before the first prepareToPlay.
    std::vector<float> lines[2] { std::vector<float> (delaySamples), std::vector<float> (delaySamples) };
    int position = 0;
};

} // namespace veldranix::testplugins

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veldranix::testplugins::LatencyTestPlugin(); }
