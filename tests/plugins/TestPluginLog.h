#pragma once

// A record of which thread called which plug-in entry point, kept inside each
// test plug-in module. The host side reads it through the exported C function
// veldranixTestPluginLog (see TestPluginLog.cpp) after opening the same module.

namespace veldranix::testplugins
{

/** Appends "<event> <thread id>" to the module's log. Thread-safe. */
void logEvent (const char* event);

} // namespace veldranix::testplugins
