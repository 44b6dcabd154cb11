// The framework's X11 declarations (its window system and its display) are only seen with this set before its
// header is read for the first time in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/DisplayLoss.h"

#include "platform/OwnDisplay.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <poll.h>

namespace veldranix::platform
{

namespace
{
    std::atomic<bool> lost { false };

    /** Set on the message thread by install, read there by the call that tells the loss: never destroyed, as a
        connection may break while the process ends. */
    std::function<void (std::chrono::steady_clock::time_point)>& lossHandler()
    {
        static auto* handler = new std::function<void (std::chrono::steady_clock::time_point)>();
        return *handler;
    }

    void onBrokenPipe (int) {}

    void tellLoss()
    {
        if (lost.exchange (true))
            return;
        juce::MessageManager::callAsync (
            [foundAt = std::chrono::steady_clock::now()]
            {
            if (auto& handler = lossHandler())
                handler (foundAt);
        });
    }

    /** Called by the library first, for any connection: the framework's own handler would stop the message loop at
        once, before the quit has stored anything; the connection's exit handler below tells the program. */
    int onInputOutputError (::Display*) { return 0; }

    /** Called by the library in place of exit(1) for the program's connections; it returns to the call that found
        the connection broken. */
    void onConnectionLost (::Display* display, void*)
    {
        // The library took the connection's lock for this thread before it called the handlers, so that nothing
        // else would use the connection while the process ends; as the process goes on, it is given back (else
        // every other thread that touches the connection, even to close it, would wait for ever).
        XUnlockDisplay (display);

        tellLoss();
    }

    /** The program's end for a loss the X library ends the process at: one that breaks a connection of the
        program's while it opens (set by install for the whole run). */
    std::atomic<void (*)()> endOfALossWhileOpening { nullptr };

    /** How many of the program's connections this thread is opening (ScopedOpening). */
    thread_local int connectionsOpening = 0;

    /** The X library ends the process with exit(1) where a connection breaks before the program could take over
        its loss: within XOpenDisplay's own round trips and the set-up made as it opens. exit runs this on the
        thread that found the connection broken; on a thread that was opening one of the program's connections,
        the exit is the loss's end instead. */
    void atExitWhileOpening()
    {
        if (connectionsOpening > 0)
            if (auto* end = endOfALossWhileOpening.exchange (nullptr))
                end();
    }
} // namespace

void DisplayLoss::install (std::function<void (std::chrono::steady_clock::time_point foundAt)> onLost,
                           void (*lostWhileOpening)())
{
    // The framework's connection is opened here when it is not yet open, so that no step of the start runs with
    // it open and not yet taken over.
    lossHandler() = std::move (onLost);

    // A write to a connection the server has closed raises SIGPIPE, whose default ends the process before the
    // library can report the broken connection. A handler that does nothing makes the write fail instead (and,
    // unlike ignoring the signal, is not handed on to the programs the program starts).
    struct sigaction action
    {
    };
    action.sa_handler = onBrokenPipe;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGPIPE, &action, nullptr);

    // The framework's own set-up of its connection talks to the server before the loss can be taken over below (a
    // good part of a second on a busy machine), as the platform's own connections do while they open: a server gone
    // then ends the process through the X library's exit, which is the only exit there. That exit is turned into
    // the end a loss has, whenever a connection of the program's opens.
    if (lostWhileOpening != nullptr)
    {
        static const bool registered = std::atexit (atExitWhileOpening) == 0;
        if (registered)
            endOfALossWhileOpening.store (lostWhileOpening);
    }
    juce::XWindowSystem* windowSystem = nullptr;
    {
        const ScopedOpening opening;
        windowSystem = juce::XWindowSystem::getInstance();
    }

    // (The framework sets its own handler before it opens the connection, and back where it fails to.)
    XSetIOErrorHandler (onInputOutputError);

    // (The framework's own start has made the extension library's set-up on its connection already, unless the
    // server lacks the extensions the framework looks up first.)
    auto* frameworkDisplay = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        setUpExtensionLookUps (frameworkDisplay);
    }
    keepOnLoss (frameworkDisplay);
    keepOnLoss (ownDisplay());
}

void DisplayLoss::keepOnLoss (_XDisplay* display)
{
    if (display != nullptr)
        XSetIOErrorExitHandler (display, onConnectionLost, nullptr);
}

bool DisplayLoss::checkForHangUp()
{
    if (lost.load())
        return true;

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    // The socket is only looked at: whatever the server sent stays for the library to read. A server that ended
    // hangs up every connection at once, even while events it sent before are still unread.
    pollfd connection { ConnectionNumber (display), POLLRDHUP, 0 };
    if (::poll (&connection, 1, 0) > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
        tellLoss();
    return lost.load();
}

bool DisplayLoss::isLost() noexcept { return lost.load(); }

DisplayLoss::ScopedOpening::ScopedOpening() noexcept { ++connectionsOpening; }

DisplayLoss::ScopedOpening::~ScopedOpening() { --connectionsOpening; }

} // namespace veldranix::platform
