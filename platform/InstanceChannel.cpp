/*
 * Passes one path per connection over a Unix stream socket; a path that is taken is answered with
 * the byte 'Y'. On the listening side, listen prepares the folder, replaces a stale socket file
 * and starts a thread, which runs serve and handles one connection at a time through
 * serveConnection. On the sending side, sendPath writes the path, closes its writing half to mark
 * the end and waits for the answer. Both sides apply isAcceptableMessage. The destructor stops the
 * thread before closing the descriptors it uses.
 */
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veldranix::platform
{

namespace
{
    constexpr char accepted = 'Y';
    constexpr char declined = 'N';
    constexpr int connectionTimeoutMs = 1000;

    bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
    {
        const auto path = socketFile.getFullPathName().toStdString();
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;

        // The path must be strictly shorter than sun_path, so the zeroed structure still leaves a
        // terminating NUL after the copy.
        if (path.empty() || path.size() >= sizeof (address.sun_path))
            return false;

        std::memcpy (address.sun_path, path.c_str(), path.size());
        return true;
    }

    /** A folder only this user can enter: made with mode 0700 when missing; refused when it is a
        link, not a folder, owned by someone else, or open to others. */
    bool preparePrivateFolder (const juce::File& folder, juce::String& error)
    {
        const auto path = folder.getFullPathName().toStdString();
        struct stat info
        {
        };

        if (::lstat (path.c_str(), &info) != 0)
        {
            // Only a missing folder is created, and only its last level, so the parent must exist.
            // The second lstat lets a new folder pass through the same checks as an old one.
            if (errno != ENOENT || ::mkdir (path.c_str(), 0700) != 0 || ::lstat (path.c_str(), &info) != 0)
            {
                error = "Could not create the instance folder: " + folder.getFullPathName();
                return false;
            }
        }

        // lstat does not follow links, so a link fails the folder test. Any group or other
        // permission bit refuses it: 0755 & 077 leaves 055, while 0700 leaves 0.
        if (! S_ISDIR (info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        {
            error = "The instance folder is not private to this user: " + folder.getFullPathName();
            return false;
        }

        return true;
    }

    int connectTo (const juce::File& socketFile)
    {
        sockaddr_un address;

        if (! makeAddress (socketFile, address))
            return -1;

        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return -1;

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (fd);
            return -1;
        }

        return fd;
    }

    bool waitFor (int fd, short events, int timeoutMs)
    {
        pollfd entry { fd, events, 0 };
        return ::poll (&entry, 1, timeoutMs) > 0 && (entry.revents & (events | POLLHUP)) != 0;
    }
} // namespace

juce::File InstanceChannel::defaultSocketFile()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto text = juce::String::fromUTF8 (runtime);

        // A relative or missing runtime folder falls through to the /tmp path, whose user id keeps
        // the folders of different users apart.
        if (juce::File::isAbsolutePath (text) && juce::File (text).isDirectory())
            return juce::File (text).getChildFile ("veldranix").getChildFile ("instance.sock");
    }

    return juce::File ("/tmp/veldranix-" + juce::String (::getuid())).getChildFile ("instance.sock");
}

InstanceChannel::InstanceChannel (juce::File file, std::function<void (const juce::String&)> onPath)
    : socketFile (std::move (file)), handler (std::move (onPath)), expectedUid (::getuid())
{
}

InstanceChannel::~InstanceChannel()
{
    // The flag is set before the byte is written, so the thread finds it set once poll returns.
    // The join comes before the closes because serve still polls these descriptors.
    stopRequested = true;

    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
    }

    if (thread.joinable())
        thread.join();

    // Only a channel that did listen removes the socket file; one whose listen failed leaves the
    // file of the running instance in place.
    if (listeningSocket >= 0)
    {
        ::close (listeningSocket);
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    for (auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
}

bool InstanceChannel::isAcceptableMessage (const juce::String& text)
{
    const auto bytes = text.getNumBytesAsUTF8();

    if (bytes == 0 || bytes > maxMessageBytes || ! text.startsWithChar ('/'))
        return false;

    // Works on decoded characters, so tab, newline and DEL are refused while any character beyond
    // ASCII passes.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c < 0x20 || c == 0x7f)
            return false;

    return true;
}

bool InstanceChannel::listen (juce::String& error)
{
    if (listeningSocket >= 0)
        return true;

    sockaddr_un address;

    if (! makeAddress (socketFile, address))
    {
        error = "The instance socket path is too long: " + socketFile.getFullPathName();
        return false;
    }

    if (! preparePrivateFolder (socketFile.getParentDirectory(), error))
        return false;

    const auto path = socketFile.getFullPathName().toStdString();
    struct stat info
    {
    };

    // An existing file is first probed with a connection, since a socket file outlives its
    // process: an answer means a live instance, and a refused connection lets the file be
    // replaced.
    if (::lstat (path.c_str(), &info) == 0)
    {
        if (isRunning (socketFile))
        {
            error = "Another instance is already running.";
            return false;
        }

        // Left behind by an instance that ended: only a socket is ever removed.
        if (! S_ISSOCK (info.st_mode) || ::unlink (path.c_str()) != 0)
        {
            error = "The instance socket is in the way: " + socketFile.getFullPathName();
            return false;
        }
    }

    // The pipe is kept when a later step fails, so another call to listen reuses it.
    if (wakePipe[0] < 0 && ::pipe2 (wakePipe, O_CLOEXEC) != 0)
    {
        wakePipe[0] = wakePipe[1] = -1;
        error = "Could not listen on the instance socket: " + socketFile.getFullPathName();
        return false;
    }

    // Non-blocking, so accept4 returns at once if the caller has gone between poll and accept, and
    // the thread can still be stopped.
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    // bind creates the file and chmod narrows it before listen, so no connection can be made while
    // wider permissions apply.
    if (fd < 0 || ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (path.c_str(), 0600) != 0 || ::listen (fd, 4) != 0)
    {
        if (fd >= 0)
            ::close (fd);

        error = "Could not listen on the instance socket: " + socketFile.getFullPathName();
        return false;
    }

    listeningSocket = fd;
    stopRequested = false;
    thread = std::thread ([this] { serve(); });
    return true;
}

void InstanceChannel::serve()
{
    // Sleeps until a later start connects or the destructor wakes it: no wake-ups while nobody calls.
    pollfd fds[2] = { { listeningSocket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

    while (! stopRequested)
    {
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }

        // Stopping is checked before accepting, so a waiting connection does not delay the
        // destructor.
        if (stopRequested || (fds[1].revents & POLLIN) != 0)
            return;

        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const int connection = ::accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            serveConnection (connection);
            ::close (connection);
        }
    }
}

void InstanceChannel::serveConnection (int connection)
{
    ucred peer {};
    socklen_t length = sizeof (peer);

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != expectedUid)
    {
        ++refused;
        return;
    }

    // One message, read until the sender closes its side, never more than the limit allows.
    std::string message;
    char buffer[1024];
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectionTimeoutMs;

    // Each pass adds at most 1024 bytes, so the message can reach 5120 bytes at most. Going past
    // the limit is what shows that it is too long; one of exactly 4096 bytes needs a further pass
    // to see the end.
    while (message.size() <= maxMessageBytes)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // The deadline covers the whole message, not each read, so a sender that trickles bytes
        // cannot hold the thread longer.
        if (now >= deadline || ! waitFor (connection, POLLIN, (int) (deadline - now)))
            break;

        const auto got = ::recv (connection, buffer, sizeof (buffer), 0);

        if (got <= 0)
            break;

        message.append (buffer, (size_t) got);
    }

    const bool validText = message.size() <= maxMessageBytes
                           && juce::CharPointer_UTF8::isValidString (message.data(), (int) message.size());
    const auto text = validText ? juce::String::fromUTF8 (message.data(), (int) message.size()) : juce::String();

    // A NUL byte ends the converted text early, so comparing sizes catches it: "/a", NUL, "b" is 4
    // bytes received but only 2 in text.
    if (! validText || text.getNumBytesAsUTF8() != message.size() || ! isAcceptableMessage (text))
    {
        ++refused;
        ::send (connection, &declined, 1, MSG_NOSIGNAL);
        return;
    }

    // The handler returns before the answer is sent, so its running time counts against the
    // sender's timeout and holds up later connections.
    if (handler)
        handler (text);

    ::send (connection, &accepted, 1, MSG_NOSIGNAL);
}

bool InstanceChannel::isRunning (const juce::File& socketFile)
{
    // Sends nothing, so the listening side reads an empty message and counts this probe among the
    // refused connections.
    const int fd = connectTo (socketFile);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

bool InstanceChannel::sendPath (const juce::File& socketFile, const juce::String& path, int timeoutMs)
{
    if (! isAcceptableMessage (path))
        return false;

    const int fd = connectTo (socketFile);

    if (fd < 0)
        return false;

    const auto bytes = path.toStdString();
    // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE that would end
    // the process. The shutdown then ends the message; without it the receiver would keep reading
    // until its deadline.
    bool sent = ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size();
    ::shutdown (fd, SHUT_WR);

    char reply = 0;
    sent = sent && waitFor (fd, POLLIN, timeoutMs) && ::recv (fd, &reply, 1, 0) == 1 && reply == accepted;
    ::close (fd);
    return sent;
}

} // namespace veldranix::platform
