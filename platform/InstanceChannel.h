#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace veldranix::platform
{

/** Hands a path from a later start of the program to the instance that is already running.

    The running instance listens on a local socket in a folder only its user can enter
    ($XDG_RUNTIME_DIR/veldranix, else /tmp/veldranix-<uid>, created with mode 0700 and refused when
    another user owns it or others may enter it). A connection is served only when the peer's user
    id (the kernel's SO_PEERCRED) is the expected one, and only one message is read: an absolute
    path of at most maxMessageBytes bytes of UTF-8 with no control characters. Anything else is
    dropped unanswered. The accepted path reaches the handler on the channel's own thread; the
    caller posts it to its message thread. The thread sleeps until a later start connects: it
    does not wake while nobody calls.

    A later start calls sendPath: true when a running instance took the path (the later start can
    then end), false when none listens (the later start becomes the running instance). */
class InstanceChannel
{
public:
    static constexpr size_t maxMessageBytes = 4096;

    /** The socket of this user's running instance. */
    static juce::File defaultSocketFile();

    /** handler receives each accepted path, on the channel's thread. */
    InstanceChannel (juce::File socketFile, std::function<void (const juce::String&)> handler);

    /** Stops listening, wakes and joins the thread (at once unless it serves a connection, which takes at most a
        second) and removes the socket. */
    ~InstanceChannel();

    /** Starts listening. False with a reason when the folder is unsafe, another instance already
        listens on the socket, or the socket cannot be made. A socket file left by an instance that
        ended is replaced. */
    bool listen (juce::String& error);

    /** Sends a path to the instance listening on the socket. False when none listens, the path is
        not an acceptable message, or the instance does not take it within timeoutMs. */
    static bool sendPath (const juce::File& socketFile, const juce::String& path, int timeoutMs = 2000);

    /** True when an instance listens on the socket (a connection is made and closed again). */
    static bool isRunning (const juce::File& socketFile);

    /** True for a message the channel accepts: an absolute path of 1 to maxMessageBytes bytes
        without control characters. */
    static bool isAcceptableMessage (const juce::String& text);

    /** The user id whose connections are served (this process's own by default; tests change it
        to show that other users are refused). */
    void setExpectedPeerUid (unsigned int uid) noexcept { expectedUid = uid; }

    /** Connections refused so far (wrong user, over-long or malformed message). */
    int getRefusedCount() const noexcept { return refused.load(); }

private:
    void serve();
    void serveConnection (int connection);

    juce::File socketFile;
    std::function<void (const juce::String&)> handler;
    unsigned int expectedUid;
    int listeningSocket = -1;
    int wakePipe[2] = { -1, -1 }; // the destructor's byte wakes the thread, which sleeps until a start connects
    std::atomic<bool> stopRequested { false };
    std::atomic<int> refused { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (InstanceChannel)
};

} // namespace veldranix::platform
