/*
 * Holds a plug-in's module in the process for the leak check, in AddressSanitizer builds only; in
 * other builds the function is empty.
 */
#include "audio_doctor/engine/hosting/ResidentModules.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature.
#define VELDRANIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELDRANIX_ADDRESS_SANITIZER 1
#endif
#endif

#if VELDRANIX_ADDRESS_SANITIZER
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

namespace veldranix::audio_doctor
{

#if VELDRANIX_ADDRESS_SANITIZER
void keepModuleLoadedForTheLeakCheck (const juce::String& bundlePath)
{
    // The module as the framework finds it in the bundle: Contents/<machine>-linux/<name>.so.
    struct utsname machine = {};
    // The machine name is part of the module's folder, such as "x86_64-linux", so without it there
    // is nothing to open.
    if (bundlePath.isEmpty() || ::uname (&machine) != 0)
        return;
    const juce::File bundle (bundlePath);
    const auto module = bundle.getChildFile ("Contents")
                            .getChildFile (juce::String (machine.machine) + "-linux")
                            .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NODELETE keeps the module mapped even when its other handles are closed.
    if (module.existsAsFile())
        ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NODELETE); // never closed, by design
}
#else
void keepModuleLoadedForTheLeakCheck (const juce::String&) {}
#endif

} // namespace veldranix::audio_doctor
