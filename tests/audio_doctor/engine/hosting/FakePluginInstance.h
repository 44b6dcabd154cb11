#pragma once

// An in-process stand-in for a hosted plug-in, for the rules that real plug-ins cannot be
// made to show on demand: empty parameter names and texts, exact thresholds, odd channel
// counts, tails and latencies of any value.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace veldranix::audio_doctor::hosting_test
{

/** A parameter whose name, label and texts are whatever the test sets. */
class FakeParameter final : public juce::HostedAudioProcessorParameter
{
public:
    FakeParameter (juce::String n, float defaultNormalised, juce::String textForValue = {}, juce::String unit = {})
        : name (std::move (n)), text (std::move (textForValue)), label (std::move (unit)),
          defaultValue (defaultNormalised), value (defaultNormalised)
    {
    }

    float getValue() const override { return value; }
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return label; }
    juce::String getText (float, int maximumLength) const override { return text.substring (0, maximumLength); }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    juce::String getParameterID() const override { return ownId; }

    juce::String name, text, label, ownId;
    float defaultValue = 0.0f;
    float value = 0.0f;
};

/** A plug-in instance with chosen channel counts, tail and latency. It copies its input to
    its output (channels beyond the inputs get the constant 0.25) and records the blocks. */
class FakePluginInstance final : public juce::AudioPluginInstance
{
public:
    FakePluginInstance (int inputs, int outputs, double tail, int latency)
        : juce::AudioPluginInstance (makeBuses (inputs, outputs)), tailSeconds (tail)
    {
        setLatencySamples (latency);
    }

    /** Mono main input, mono sidechain input and mono output, accepting the layouts the rule
        accepts (all when empty). */
    explicit FakePluginInstance (std::function<bool (const BusesLayout&)> accepts)
        : juce::AudioPluginInstance (BusesProperties()
                                         .withInput ("Main", juce::AudioChannelSet::mono(), true)
                                         .withInput ("Sidechain", juce::AudioChannelSet::mono(), true)
                                         .withOutput ("Main", juce::AudioChannelSet::mono(), true)),
          layoutRule (std::move (accepts))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layoutRule == nullptr || layoutRule (layout);
    }

    static BusesProperties makeBuses (int inputs, int outputs)
    {
        BusesProperties buses;
        if (inputs > 0)
            buses = buses.withInput ("In", juce::AudioChannelSet::discreteChannels (inputs), true);
        if (outputs > 0)
            buses = buses.withOutput ("Out", juce::AudioChannelSet::discreteChannels (outputs), true);
        return buses;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Fake";
        d.pluginFormatName = "Fake";
        d.fileOrIdentifier = "fake";
    }

    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return tailSeconds; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        blockSizes.push_back (buffer.getNumSamples());
        bufferChannels.push_back (buffer.getNumChannels());

        const auto inputs = getTotalNumInputChannels();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            // What arrived on the extra input channels (must be silence).
            if (ch >= 2 && ch < inputs)
                extraInputMagnitude =
                    juce::jmax (extraInputMagnitude, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
            if (ch >= inputs && ch < getTotalNumOutputChannels())
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.25f);
        }

        processedSamples += buffer.getNumSamples();
        if (onBlock)
            onBlock ((int) blockSizes.size());
    }

    std::function<void (int blocksSoFar)> onBlock;
    std::function<bool (const BusesLayout&)> layoutRule;

    double tailSeconds = 0.0;
    std::vector<int> blockSizes;
    std::vector<int> bufferChannels;
    float extraInputMagnitude = 0.0f;
    juce::int64 processedSamples = 0;
};

} // namespace veldranix::audio_doctor::hosting_test
