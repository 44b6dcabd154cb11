// veldranix-plugin-probe <bundle.vst3>: test-loads a plug-in bundle in a process of its own
// (scan, instance, release), so that a bundle that crashes or hangs while loading takes only
// this process down. Exit code 0 when it loaded; 1 with the reason on standard output.

#include "audio_doctor/engine/hosting/PluginBundleProbe.h"

#include <juce_events/juce_events.h>

#include <cstdio>

// A crash is this program's answer to its parent: in a sanitizer build it must still end by
// the signal instead of a report.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0";
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs ("usage: veldranix-plugin-probe <bundle.vst3>\n", stderr);
        return 2;
    }

    // The plug-in format needs the message manager, as in the program.
    juce::ScopedJuceInitialiser_GUI juce;
    return veldranix::audio_doctor::runPluginProbe (juce::String::fromUTF8 (argv[1]));
}
