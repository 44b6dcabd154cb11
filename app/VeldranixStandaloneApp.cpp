#include "app/VeldranixStandaloneApp.h"

#include <iostream>

namespace veldranix
{

const juce::String VeldranixStandaloneApp::getApplicationVersion()
{
    return "0.1.0";
}

void VeldranixStandaloneApp::initialise (const juce::String&)
{
    // The desktop window and the headless job runner are not part of this build yet.
    std::cout << "VELDRANIX: neither the desktop window nor the Audio Doctor job runner is available in this build yet."
              << std::endl;
    setApplicationReturnValue (1);
    quit();
}

} // namespace veldranix

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new veldranix::VeldranixStandaloneApp();
}
