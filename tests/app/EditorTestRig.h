#pragma once

#include <gtest/gtest.h>

#include "app/StandalonePiboEditor.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/EditorTestAccess.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/common/PumpUntil.h"

#include <cmath>
#include <memory>

namespace apptest
{
/** A prepared processor and an editor on it, with the editor's outside world replaced: notices and reveals are
    collected (warnings and information apart), the clock and the pointer are the test's. The user's folders are the test's own. */
struct EditorRig
{
    explicit EditorRig (double rate = 48000.0)
    {
        processor = std::make_unique<VELDRANIXAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
    }

    ~EditorRig()
    {
        editor.reset();
        processor->recorder.stopRecording();
        processor->rewindHistory.waitForExport();
    }

    StandalonePiboEditor& makeEditor()
    {
        editor = std::make_unique<StandalonePiboEditor> (*processor);
        editor->stopTimer();                  // ticks are driven by the test
        inside (*editor).mascot->stopTimer(); // so are the mascot's reactions
        inside (*editor).hiResMilliseconds = [this] { return now; };
        inside (*editor).pointerPosition = [this] { return pointer; };
        inside (*editor).showNotice = [this] (const juce::String& title, const juce::String& message)
        { notices.add (title + ": " + message); };
        inside (*editor).showInfo = [this] (const juce::String& title, const juce::String& message)
        { infos.add (title + ": " + message); };
        inside (*editor).revealFile = [this] (const juce::File& f) { revealed.add (f); };
        return *editor;
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 16.0;
            editor->timerCallback();
        }
    }

    /** Feeds a stereo test signal in blocks of 512, as the audio thread would. */
    void feed (const std::vector<float>& left, const std::vector<float>& right)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < left.size(); start += 512)
        {
            const auto n = (int) std::min<size_t> (512, left.size() - start);
            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, left.data() + start, n);
            block.copyFrom (1, 0, right.data() + start, n);
            processor->processBlock (block, midi);
        }
    }

    /** Gives the processor a device manager of the rig's own with an open input ("Rack In 1-2" of a fake device
        at 48000 Hz), as the program's start gives it the system's: without one nothing can be recorded. */
    void openFakeInput()
    {
        inputDevices = std::make_unique<juce::AudioDeviceManager>();
        useTwoFakeDeviceTypes (*inputDevices);
        processor->deviceManager = inputDevices.get();
    }

    /** Runs the message loop until done() or the time-out; true when done. */
    template <typename Done>
    static bool pumpUntil (Done done, int timeoutMs)
    {
        return veldranix::test::pumpUntil (done, timeoutMs);
    }

    ScopedUserFolders folders;
    std::unique_ptr<juce::AudioDeviceManager> inputDevices; // outlives the processor that points at it
    std::unique_ptr<VELDRANIXAudioProcessor> processor;
    std::unique_ptr<StandalonePiboEditor> editor;
    double now = 1000.0;
    juce::Point<float> pointer { -100.0f, -100.0f };
    juce::StringArray notices, infos;
    juce::Array<juce::File> revealed;
};

/** A test signal that is different in each channel and each sample: two sines of unrelated frequencies under a
    slow level ramp, so that a lost, doubled or swapped block shows. */
inline void makeTestSignal (int frames, double rate, std::vector<float>& left, std::vector<float>& right)
{
    left.resize ((size_t) frames);
    right.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = (double) i / rate;
        const auto ramp = 0.2 + 0.6 * (double) i / (double) frames;
        left[(size_t) i] = (float) (ramp * std::sin (2.0 * M_PI * 441.0 * t));
        right[(size_t) i] = (float) (ramp * 0.7 * std::sin (2.0 * M_PI * 1237.0 * t + 0.3));
    }
}
} // namespace apptest
