#pragma once

// The framework's own display connection, for window tests that must order what the program hears.

namespace veldranix::test
{

/** Has the program's windows handle, now, every event the display has sent the framework's connection until this
    call: a round trip on that connection reads them all, and the framework's own handler of the connection takes
    them (message thread). */
void handleTheDisplaysEventsNow();

} // namespace veldranix::test
