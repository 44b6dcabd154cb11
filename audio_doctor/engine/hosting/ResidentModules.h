#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** In the build instrumented for AddressSanitizer, keeps the module of the plug-in bundle at bundlePath loaded until
    the process ends; elsewhere does nothing. A plug-in's module may keep memory through its own globals to the end:
    once the framework has unloaded the module at shutdown those globals are gone, and the leak check that runs
    after it would report the plug-in's memory as lost with frames it can no longer name ("<unknown module>"). A
    module kept loaded keeps its globals where the check looks for them. */
void keepModuleLoadedForTheLeakCheck (const juce::String& bundlePath);

} // namespace veldranix::audio_doctor
