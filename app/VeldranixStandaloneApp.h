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
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}
};

} // namespace veldranix
