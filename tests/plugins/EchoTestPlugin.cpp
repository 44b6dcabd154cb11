/*
 * Adds a decaying echo to the first two channels and reports a tail length that a parameter picks,
 * independently of how long the echo really rings. Preparing sizes and clears one ring buffer per
 * channel; each block then reads and rewrites those rings from a shared position that carries over
 * to the next block.
 */
#include "tests/plugins/TestPluginBase.h"

#include <cmath>
#include <limits>
#include <vector>

namespace veldranix::testplugins
{

/** A decaying echo: 100 ms delay with feedback 0.5 added to the dry signal.
    The tail it reports is chosen by the "Reported Tail" parameter so that the
    host's tail rule can be exercised: 3.5 s (default), 20 s, 0 s, infinite, NaN. */
class EchoTestPlugin final : public TestPluginBase
{
public:
    EchoTestPlugin()
    {
        addParameter (reportedTail = new juce::AudioParameterChoice (
                          juce::ParameterID { "reportedTail", 1 }, "Reported Tail",
                          juce::StringArray { "3.5 s", "20 s", "0 s", "infinite", "NaN" }, 0));
    }

    double getTailLengthSeconds() const override
    {
        switch (reportedTail->getIndex())
        {
            case 1:
                return 20.0;
            case 2:
                return 0.0;
            case 3:
                return std::numeric_limits<double>::infinity();
            case 4:
                return std::numeric_limits<double>::quiet_NaN();
            default:
                return 3.5;
        }
    }

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        TestPluginBase::prepareToPlay (sampleRate, blockSize);
        // At 48000 Hz this gives 4800 samples; the minimum of 1 keeps the modulo in processBlock
        // valid at tiny rates.
        const auto length = juce::jmax (1, (int) std::lround (0.1 * sampleRate));
        for (auto& line : lines)
            line.assign ((size_t) length, 0.0f);
        position = 0;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        logProcess();
        // Until prepareToPlay has run the rings are empty, so the block passes through unchanged
        // instead of indexing nothing.
        if (lines[0].empty())
            return;

        const auto length = (int) lines[0].size();
        const auto channels = juce::jmin (buffer.getNumChannels(), 2);
        int pos = position;
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = lines[(size_t) ch];
            auto* data = buffer.getWritePointer (ch);
            // Each channel starts from the same slot, which keeps left and right in step.
            pos = position;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto echo = line[(size_t) pos];
                // The old sample must be read before this overwrites it. An input of 1.0 returns
                // as 1.0, then 0.5, then 0.25, one ring length apart.
                line[(size_t) pos] = data[i] + 0.5f * echo;
                data[i] += echo;
                pos = (pos + 1) % length;
            }
        }
        position = pos;
    }

private:
    juce::AudioParameterChoice* reportedTail = nullptr;
    std::vector<float> lines[2];
    int position = 0;
};

} // namespace veldranix::testplugins

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veldranix::testplugins::EchoTestPlugin(); }
