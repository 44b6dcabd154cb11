/*
 * Supplies the housekeeping of a JUCE processor and leaves processBlock and getTailLengthSeconds
 * to the derived plug-in. Lifetime calls go to the module's log, from which a host can check their
 * order and threads. The audio callback joins in through logProcess, whose flag prepareToPlay
 * resets. Saving builds a fresh tree from the current parameters; restoring matches them again by
 * ID.
 */
#pragma once

#include "tests/plugins/TestPluginLog.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veldranix::testplugins
{

/** The common part of the test plug-ins: a stereo effect without editor or
    programs whose lifetime calls are logged with the calling thread. The
    parameters live in a ValueTree state that getStateInformation writes. */
class TestPluginBase : public juce::AudioProcessor
{
public:
    TestPluginBase()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        logEvent ("construct");
    }

    ~TestPluginBase() override { logEvent ("destruct"); }

    void prepareToPlay (double, int) override
    {
        logEvent ("prepare");
        // Re-arms logProcess: prepare, process, process, prepare, process logs two process events,
        // not three.
        processLogged = false;
    }
    void releaseResources() override { logEvent ("release"); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& in = layouts.getMainInputChannelSet();
        const auto& out = layouts.getMainOutputChannelSet();
        // Mono to stereo fails the equality; two disabled buses are equal but fail the second
        // test.
        return in == out && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::ValueTree state ("VeldranixTestPluginState");
        // Stores the normalised value (0 to 1) under each parameter's ID; a parameter without an
        // ID is skipped.
        for (auto* p : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                state.setProperty (withId->paramID, p->getValue(), nullptr);

        // Passing false overwrites destData instead of appending to it; the stream's destructor
        // trims the block to the bytes written.
        juce::MemoryOutputStream stream (destData, false);
        state.writeToStream (stream);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        logEvent ("setState");
        const auto state = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
        // Unreadable data gives a tree without properties, so the parameters then keep their
        // values, as does one whose ID is absent.
        for (auto* p : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                if (state.hasProperty (withId->paramID))
                    p->setValueNotifyingHost (static_cast<float> (state[withId->paramID]));
    }

protected:
    /** Logs the first processBlock after each prepare. */
    void logProcess()
    {
        // logEvent locks a mutex and can allocate, so later blocks skip it.
        if (! processLogged)
        {
            processLogged = true;
            logEvent ("process");
        }
    }

private:
    // Starts false, so a block processed before any prepare is logged too.
    bool processLogged = false;
};

} // namespace veldranix::testplugins
