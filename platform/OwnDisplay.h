#pragma once

// For the platform's X11 code only (it brings in the X11 headers and their macros).

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace veldranix::platform
{

/** A display connection of the platform's own, opened once and used from the message thread: what it sets
    (shapes, size hints) belongs to the window, whichever connection sets it, and its requests never mix with the
    framework's. Null without a display. */
Display* ownDisplay();

/** Makes on a display connection of the program's, at once, the X extension library's set-up that a connection must
    never meet broken. The library sets up its generic event extension on a connection at the connection's first
    look-up of any of its extensions (shape among them); when the connection breaks during that set-up, the library
    frees its record of the connection but keeps it listed, and the next look-up on any connection, or the closing
    of one, reads the freed record (the process dies of a segmentation fault). A first look-up on a connection
    already broken reads a reply that never came as if the extension were there ("Xlib: ignoring invalid extension
    event N") and goes the same way. Made as the connection opens, before the program takes over its loss
    (DisplayLoss::keepOnLoss), a loss in these few round trips ends the process as one while the connection opens
    does, and later look-ups on the connection ask the server nothing. Nothing for a null display. */
void setUpExtensionLookUps (Display* display);

/** XOpenDisplay, with setUpExtensionLookUps made on the connection: for every connection of the platform's own. A
    loss while it opens ends the process as DisplayLoss::install says. */
Display* openDisplayConnection();

/** The native window of a component's peer, 0 when it has none. */
::Window nativeWindowOf (const juce::ComponentPeer& peer);

} // namespace veldranix::platform
