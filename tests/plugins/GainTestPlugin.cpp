/*
 * Scales each block by a decibel parameter, read once per block, so a change takes effect at a
 * block boundary, without a ramp.
 */
#include "tests/plugins/TestPluginBase.h"

namespace veldranix::testplugins
{

/** Multiplies both channels by one "Gain" parameter (-24..+24 dB, default 0 dB). */
class GainTestPlugin final : public TestPluginBase
{
public:
    GainTestPlugin()
    {
        // The processor owns the added parameter; the raw pointer kept here stays valid for the
        // processor's lifetime.
        addParameter (gainDb = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain",
                                                              juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f,
                                                              juce::AudioParameterFloatAttributes().withLabel ("dB")));
    }

    double getTailLengthSeconds() const override { return 0.0; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        logProcess();
        // 0 dB gives a factor of 1.0 and leaves the samples unchanged; -24 dB gives about 0.063
        // and +24 dB about 15.8.
        buffer.applyGain (juce::Decibels::decibelsToGain (gainDb->get()));
    }

private:
    juce::AudioParameterFloat* gainDb = nullptr;
};

} // namespace veldranix::testplugins

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veldranix::testplugins::GainTestPlugin(); }
