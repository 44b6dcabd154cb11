#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix
{

/** The program's application object. The standalone wrapper's entry point
    creates it through juce_CreateApplication. */
class VeldranixStandaloneApp : public juce::JUCEApplication
{
public:
    VeldranixStandaloneApp() = default;

    const juce::String getApplicationName() override { return "VELDRANIX"; }
    const juce::String getApplicationVersion() override;

    /** Only a job command line may start a second process. */
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Runs the Audio Doctor job named on the command line, prints its response and, with
        quitWhenDone, sets the exit code (0 ok, 1 failed) and quits. False when the command
        line names no job. */
    bool runJobFromCommandLine (const juce::String& commandLine, bool quitWhenDone);
};

} // namespace veldranix
