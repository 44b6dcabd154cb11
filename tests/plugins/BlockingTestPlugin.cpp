#include "tests/plugins/TestPluginBase.h"

#include <chrono>
#include <thread>

namespace veldranix::testplugins
{

/** Passes audio through, but in an offline render its first audio block after each prepare
    blocks for five seconds, as a plug-in stuck in its processing would: hosts must not hang on
    it when they stop a render. */
class BlockingTestPlugin final : public TestPluginBase
{
public:
    static constexpr int blockMilliseconds = 5000;

    double getTailLengthSeconds() const override { return 0.0; }

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        TestPluginBase::prepareToPlay (sampleRate, blockSize);
        blocked = false;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        logProcess();
        // Only an offline render blocks: a host also runs blocks through its editing (real-time)
        // instance to hand over parameter changes, and calls in with no samples to flush them.
        if (! blocked && isNonRealtime() && buffer.getNumSamples() > 0)
        {
            blocked = true;
            logEvent ("blocking");
            std::this_thread::sleep_for (std::chrono::milliseconds (blockMilliseconds));
            logEvent ("unblocked");
        }
    }

private:
    bool blocked = false;
};

} // namespace veldranix::testplugins

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veldranix::testplugins::BlockingTestPlugin(); }
