// The display server going away under the running program (a logout, a remote display lost): the real executable
// on an X server of the test's own, which the test then kills. The program takes the menu's Quit way out: it
// stores its settings, ends by itself with code 0, and never aborts.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "tests/app/shell/ProgramFolders.h"
#include "tests/app/shell/RunningProgram.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifdef VELDRANIX_EXECUTABLE

namespace
{
/** An X server of the test's own, ended by a signal. It takes a display number far above the ones xvfb-run
    hands out and never :0, which a program started without DISPLAY falls back to: the tests that run beside this
    one without a display must never find this server, which the test kills under them. */
struct OwnServer
{
    OwnServer()
    {
        for (int number = 640; number < 740 && name.empty(); ++number)
            if (::access (("/tmp/.X" + std::to_string (number) + "-lock").c_str(), F_OK) != 0)
                tryNumber (number);
    }

    void tryNumber (int number)
    {
        int ready[2];
        if (::pipe (ready) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ready[1], 3);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto display = ":" + std::to_string (number);
        const char* argv[] = { "Xvfb", display.c_str(), "-displayfd", "3",   "-screen",
                               "0",    "1280x1024x24",  "-nolisten",  "tcp", nullptr };
        started = posix_spawnp (&pid, "Xvfb", &actions, nullptr, const_cast<char**> (argv), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (ready[1]);

        // The server writes its display number once it takes connections; one that finds the number taken
        // (another server started meanwhile) ends without writing it.
        std::string written;
        char c = 0;
        while (started && ::read (ready[0], &c, 1) == 1 && c != '\n')
            written += c;
        ::close (ready[0]);
        if (! written.empty())
        {
            name = ":" + written;
            return;
        }
        if (started)
        {
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        started = false;
    }

    ~OwnServer() { end (SIGKILL); }

    void end (int signalNumber)
    {
        if (! started || ended)
            return;
        ::kill (pid, signalNumber);
        int status = 0;
        ::waitpid (pid, &status, 0);
        ended = true;
    }

    bool started = false, ended = false;
    pid_t pid = 0;
    std::string name;
};

/** A compositing manager on the given server, ended with it. */
struct Compositor
{
    explicit Compositor (const std::string& server)
    {
        const auto displayArgument = server;
        const char* argv[] = { "xcompmgr", "-d", displayArgument.c_str(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        started = posix_spawnp (&pid, "xcompmgr", &actions, nullptr, const_cast<char**> (argv), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }
    ~Compositor()
    {
        if (! started)
            return;
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }
    bool started = false;
    pid_t pid = 0;
};

/** DISPLAY names the given server for the life of the object (what a program started meanwhile inherits). */
struct DisplayNamed
{
    explicit DisplayNamed (const std::string& name)
        : previous (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}))
    {
        ::setenv ("DISPLAY", name.c_str(), 1);
    }
    ~DisplayNamed() { ::setenv ("DISPLAY", previous.toRawUTF8(), 1); }
    juce::String previous;
};

/** True once a mapped top-level window of that name is on the server (asked on a connection closed again). */
bool windowShown (const std::string& server, const char* name, int timeoutMs)
{
    auto* display = XOpenDisplay (server.c_str());
    if (display == nullptr)
        return false;

    bool shown = false;
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! shown && juce::Time::getMillisecondCounterHiRes() < end)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && ! shown; ++i)
            {
                XWindowAttributes attributes;
                XTextProperty text {};
                if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                    && XGetWMName (display, children[i], &text) != 0 && text.value != nullptr)
                    shown = std::string (reinterpret_cast<const char*> (text.value), text.nitems) == name;
                if (text.value != nullptr)
                    XFree (text.value);
            }
            if (children != nullptr)
                XFree (children);
        }
        if (! shown)
            juce::Thread::sleep (50);
    }
    // Closed before the server goes: this process's own connection must not see it go.
    XCloseDisplay (display);
    return shown;
}

/** Watches a server for the first top-level window any client makes on it: the framework makes its own (unseen) one
    as soon as it has opened its display connection, the first thing a program's start does on the server. */
/** Settings of an earlier session in the program's folders, which an end at any moment of the start keeps. */
juce::File earlierSessionSettings (const shelltest::ProgramFolders& folders)
{
    const auto properties = folders.config.getChildFile ("VELDRANIX/VELDRANIX.settings");
    if (properties.getParentDirectory().createDirectory())
        properties.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                    "  <VALUE name=\"earlierSession\" val=\"kept\"/>\n"
                                    "</PROPERTIES>\n");
    return properties;
}

/** The settings are whole and hold the earlier session's, and none was set aside as unsafe. */
void expectEarlierSessionKept (const juce::File& properties, const juce::String& where)
{
    const auto stored = juce::parseXML (properties);
    ASSERT_NE (stored, nullptr) << where << ": " << properties.loadFileAsString();
    EXPECT_TRUE (properties.loadFileAsString().contains ("name=\"earlierSession\" val=\"kept\""))
        << where << ": " << properties.loadFileAsString();
    EXPECT_EQ (properties.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << where << ": a settings file was set aside or left half written";
}

struct FirstWindowWatch
{
    explicit FirstWindowWatch (const std::string& server) : display (XOpenDisplay (server.c_str()))
    {
        if (display == nullptr)
            return;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSync (display, False);
    }

    /** True once a window was made within the time. */
    bool wait (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (display != nullptr && juce::Time::getMillisecondCounterHiRes() < end)
        {
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                if (event.type == CreateNotify)
                    return true;
            }
            juce::Thread::sleep (1);
        }
        return false;
    }

    /** Closed before the server goes: this process's own connection must not see it go. */
    void close()
    {
        if (display != nullptr)
            XCloseDisplay (display);
        display = nullptr;
    }

    ~FirstWindowWatch() { close(); }

    Display* display = nullptr;
};

/** A display of the test's own in front of a server, which hands on every connection's bytes both ways and hangs up
    every connection at once, as a server that ends does, at a chosen request of the program's: its lookUp-th look-up
    of the X generic event extension (counted over all its connections as they come, from 1) or the requestsAfter-th
    request after it on the same connection; or, given a connection (its place among the program's connections, from
    1), that connection's requestsAfter-th request (from 1), whatever it asks. The display number is reserved by its
    lock file, as a server's is. */
class CuttingDisplay
{
public:
    CuttingDisplay (const std::string& serverName, int lookUp, int requestsAfter, int connection = 0)
        : serverSocket ("/tmp/.X11-unix/X" + serverName.substr (1)), cutLookUp (lookUp), cutAfter (requestsAfter),
          cutConnection (connection)
    {
        for (int number = 740; number < 840 && name.empty(); ++number)
        {
            const auto lock = "/tmp/.X" + std::to_string (number) + "-lock";
            const auto fd = ::open (lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                continue;
            // (The holder's process id, as a server writes it: a server started meanwhile sees the number taken.)
            char holder[16];
            const auto written = std::snprintf (holder, sizeof (holder), "%10d\n", (int) ::getpid());
            const auto wroteAll = ::write (fd, holder, (std::size_t) written) == written;
            ::close (fd);
            if (! wroteAll)
            {
                ::unlink (lock.c_str());
                continue;
            }
            const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
            ::unlink (path.c_str());
            listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (listener >= 0 && attach (listener, path, true) && ::listen (listener, 16) == 0)
            {
                lockFile = lock;
                socketFile = path;
                name = ":" + std::to_string (number);
                break;
            }
            if (listener >= 0)
                ::close (listener);
            listener = -1;
            ::unlink (lock.c_str());
        }
        if (! name.empty())
            acceptor = std::thread ([this] { acceptConnections(); });
    }

    ~CuttingDisplay()
    {
        hangUp();
        if (acceptor.joinable())
            acceptor.join();
        for (auto& thread : forwarders)
            thread.join();
        for (auto fd : connections)
            ::close (fd);
        if (listener >= 0)
            ::close (listener);
        if (! name.empty())
        {
            ::unlink (socketFile.c_str());
            ::unlink (lockFile.c_str());
        }
    }

    /** True once the chosen request came and every connection was hung up. */
    bool waitForCut (int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! cut && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep (5);
        return cut;
    }

    std::string name;

private:
    /** Connects (or binds) a socket to a path. */
    static bool attach (int fd, const std::string& path, bool bind)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        const auto* generic = reinterpret_cast<const sockaddr*> (&address);
        return (bind ? ::bind (fd, generic, sizeof (address)) : ::connect (fd, generic, sizeof (address))) == 0;
    }

    static bool readExactly (int fd, std::vector<unsigned char>& bytes, std::size_t total)
    {
        while (bytes.size() < total)
        {
            unsigned char buffer[65536];
            const auto got = ::read (fd, buffer, std::min (sizeof (buffer), total - bytes.size()));
            if (got <= 0)
                return false;
            bytes.insert (bytes.end(), buffer, buffer + got);
        }
        return true;
    }

    static bool writeAll (int fd, const unsigned char* bytes, std::size_t size)
    {
        while (size > 0)
        {
            const auto written = ::send (fd, bytes, size, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            bytes += written;
            size -= (std::size_t) written;
        }
        return true;
    }

    void hangUp()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        cut = true;
        for (auto fd : connections)
            ::shutdown (fd, SHUT_RDWR);
        if (listener >= 0)
            ::shutdown (listener, SHUT_RDWR);
    }

    void acceptConnections()
    {
        for (;;)
        {
            const auto client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const auto server = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::lock_guard<std::mutex> lock (mutex);
            connections.push_back (client);
            if (server >= 0)
                connections.push_back (server);
            if (cut || server < 0 || ! attach (server, serverSocket, false))
            {
                ::shutdown (client, SHUT_RDWR);
                continue;
            }
            const auto place = ++accepted;
            forwarders.emplace_back ([this, client, server, place] { forwardRequests (client, server, place); });
            forwarders.emplace_back (
                [client, server]
                {
                unsigned char buffer[65536];
                for (;;)
                {
                    const auto got = ::read (server, buffer, sizeof (buffer));
                    if (got <= 0 || ! writeAll (client, buffer, (std::size_t) got))
                        break;
                }
                ::shutdown (client, SHUT_RDWR);
            });
        }
    }

    /** The program's requests, one by one, each handed on unless it is the one to cut at. */
    void forwardRequests (int client, int server, int place)
    {
        std::vector<unsigned char> bytes;
        if (! readExactly (client, bytes, 12))
            return;
        const auto littleEndian = bytes[0] == 'l';
        const auto number16 = [littleEndian] (const unsigned char* p)
        { return (std::size_t) (littleEndian ? p[0] | p[1] << 8 : p[0] << 8 | p[1]); };
        const auto number32 = [littleEndian] (const unsigned char* p)
        {
            return (std::size_t) (littleEndian ? p[0] | p[1] << 8 | p[2] << 16 | (std::uint32_t) p[3] << 24
                                               : (std::uint32_t) p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        };
        // The connection's set-up: the client's header, then the authorisation's name and data, each padded to 4.
        const auto setUpSize = 12 + (number16 (&bytes[6]) + 3) / 4 * 4 + (number16 (&bytes[8]) + 3) / 4 * 4;
        if (! readExactly (client, bytes, setUpSize) || ! writeAll (server, bytes.data(), bytes.size()))
            return;

        int lookUp = 0, after = 0, requests = 0;
        for (;;)
        {
            bytes.clear();
            if (! readExactly (client, bytes, 4))
                break;
            auto size = number16 (&bytes[2]) * 4;
            if (size == 0) // a big request: its length follows the header
            {
                if (! readExactly (client, bytes, 8))
                    break;
                size = number32 (&bytes[4]) * 4;
            }
            if (size < bytes.size() || ! readExactly (client, bytes, size))
                break;

            static constexpr char generic[] = "Generic Event Extension";
            if (bytes[0] == 98 /* QueryExtension */ && size >= 8 + sizeof (generic) - 1
                && number16 (&bytes[4]) == sizeof (generic) - 1
                && std::memcmp (&bytes[8], generic, sizeof (generic) - 1) == 0)
            {
                lookUp = ++lookUps;
                after = 0;
            }
            else if (lookUp > 0)
            {
                ++after;
            }
            ++requests;
            if (cutConnection > 0 ? place == cutConnection && requests == cutAfter
                                  : lookUp == cutLookUp && after == cutAfter)
            {
                hangUp();
                break;
            }
            if (! writeAll (server, bytes.data(), bytes.size()))
                break;
        }
        ::shutdown (server, SHUT_RDWR);
    }

    const std::string serverSocket;
    const int cutLookUp, cutAfter, cutConnection;
    int accepted = 0;
    std::string socketFile, lockFile;
    int listener = -1;
    std::atomic<int> lookUps { 0 };
    std::atomic<bool> cut { false };
    std::mutex mutex;
    std::vector<int> connections;
    std::vector<std::thread> forwarders;
    std::thread acceptor;
};

/** How many runnable tasks each core has (the load average over the cores), printed beside the times. */
double loadPerCore()
{
    return juce::File ("/proc/loadavg").loadFileAsString().getDoubleValue() / juce::SystemStats::getNumCpus();
}
} // namespace

TEST (DisplayLoss, TheProgramQuitsAndStoresItsSettingsWhenTheDisplayGoesAway)
{
    // The server killed outright, with and without a compositing manager (whose comings and goings the program
    // watches on a connection of its own), and a server that ends as at a logout.
    struct Case
    {
        int signalNumber;
        bool compositor;
    };
    for (const auto& c : { Case { SIGKILL, false }, Case { SIGKILL, true }, Case { SIGTERM, false } })
    {
        const auto how =
            juce::String (c.signalNumber == SIGKILL ? "killed" : "ended") + (c.compositor ? " with a compositor" : "");
        shelltest::ProgramFolders folders;
        OwnServer server;
        ASSERT_TRUE (server.started && ! server.name.empty()) << "Xvfb did not start";
        std::optional<Compositor> compositor;
        if (c.compositor)
        {
            compositor.emplace (server.name);
            ASSERT_TRUE (compositor->started) << "xcompmgr did not start";
        }

        std::optional<shelltest::RunningProgram> program;
        {
            const DisplayNamed display (server.name);
            program.emplace (juce::StringArray(), folders.work, "lost_display_" + how.replace (" ", "_"));
        }
        ASSERT_TRUE (program->started);
        ASSERT_TRUE (windowShown (server.name, "VELDRANIX", 30000)) << how << ": " << program->errors();
        ASSERT_TRUE (program->isRunning()) << program->errors();

        const auto gone = juce::Time::getMillisecondCounterHiRes();
        server.end (c.signalNumber);
        ASSERT_TRUE (program->waitForExit (30000)) << how << ": still running 30 s after the display went away";
        std::cout << "Display " << how
                  << " to process end: " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - gone) << " ms"
                  << std::endl;
        EXPECT_EQ (program->exitCode, 0) << how << ": " << program->errors();
        EXPECT_FALSE (program->errors().contains ("terminate called")) << program->errors();
        EXPECT_TRUE (program->errors().contains ("connection to the display was lost")) << program->errors();
        EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0) << how;

        const auto properties = folders.config.getChildFile ("VELDRANIX/VELDRANIX.settings");
        ASSERT_TRUE (properties.existsAsFile()) << how << ": the quit stored no settings";
        EXPECT_TRUE (properties.loadFileAsString().contains ("filterState"))
            << how << ": the quit stored the processor's state";
    }
}

TEST (DisplayLoss, ADisplayLostDuringTheStartEndsTheProgramAtOnce)
{
    // The server killed at several moments of the start, counted from the moment the program has opened its display
    // connection (before its window is made, while its window's pictures are prepared, around the time it shows):
    // the program ends by itself as after a later loss, with code 0, never by a signal, and what it holds stored
    // whole. It ends without running out its end's bound: nothing it started waits past it (once the window shows,
    // the audio device's open may have begun, and is waited for within that bound). How long the end took is
    // printed, not bound (a busy machine stretches every step); 20 s only tells a hang.
    for (const auto afterMs : { 100, 300, 600 })
    {
        shelltest::ProgramFolders folders;
        // Settings of an earlier session, which the end keeps whatever moment of the start it comes at.
        const auto properties = earlierSessionSettings (folders);
        ASSERT_TRUE (properties.existsAsFile());
        OwnServer server;
        ASSERT_TRUE (server.started && ! server.name.empty()) << "Xvfb did not start";
        FirstWindowWatch watch (server.name);
        ASSERT_NE (watch.display, nullptr);

        std::optional<shelltest::RunningProgram> program;
        {
            const DisplayNamed display (server.name);
            program.emplace (juce::StringArray(), folders.work, "lost_display_at_start_" + juce::String (afterMs));
        }
        ASSERT_TRUE (program->started);
        ASSERT_TRUE (watch.wait (30000)) << "the program opened no display connection: " << program->errors();
        watch.close();
        juce::Thread::sleep (afterMs);
        ASSERT_TRUE (program->isRunning()) << afterMs << " ms: " << program->errors();
        const auto windowUp = windowShown (server.name, "VELDRANIX", 1);

        const auto gone = juce::Time::getMillisecondCounterHiRes();
        server.end (SIGKILL);
        ASSERT_TRUE (program->waitForExit (20000)) << afterMs << " ms: still running 20 s after the display went away";
        std::cout << "Display killed " << afterMs << " ms into the start to process end: "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - gone) << " ms"
                  << (windowUp ? " (window shown)" : "") << " (load per core " << juce::String (loadPerCore(), 2) << ")"
                  << std::endl;

        const auto errors = program->errors();
        EXPECT_EQ (program->exitCode, 0) << afterMs << " ms (128 and more: a signal): " << errors;
        EXPECT_TRUE (errors.contains ("connection to the display was lost")) << afterMs << " ms: " << errors;
        EXPECT_FALSE (errors.contains ("terminate called")) << errors;
        EXPECT_FALSE (errors.contains ("end's bound")) << afterMs << " ms: the end waited out its bound: " << errors;
        EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0) << afterMs << " ms";

        // A loss before the program's state was made leaves nothing more to store.
        expectEarlierSessionKept (properties, juce::String (afterMs) + " ms");
    }
}

TEST (DisplayLoss, ADisplayLostWhileTheProgramSetsUpItsConnectionsNeverCrashesIt)
{
    // The X extension library sets up its generic event extension on each display connection at the connection's
    // first extension look-up; a connection that breaks in that set-up (or that is broken already when it begins)
    // leaves the library with a freed record that the next look-up or close reads. The server hangs up exactly there,
    // on each connection the program opens (the framework's, its own, the compositor watch's: each connection's
    // look-up and the request after it, the set-up's version query), and at the first requests of the platform's own
    // connections, which the X library makes inside its open (big requests, the keyboard extension, the resources):
    // the program ends by itself as after any loss, never by a signal, never through the X library's silent exit
    // (code 1): code 0, the loss told, the earlier session's settings whole.
    struct Cut
    {
        int lookUp, after, connection;
        juce::String where;
    };
    std::vector<Cut> cuts;
    for (const auto lookUp : { 1, 2, 3 })
        for (const auto after : { 0, 1 })
            cuts.push_back (
                { lookUp, after, 0, "look-up " + juce::String (lookUp) + (after > 0 ? " and a request" : "") });
    for (const auto connection : { 2, 3 })
        for (const auto request : { 1, 2, 3, 4 })
            cuts.push_back ({ 0, request, connection,
                              "connection " + juce::String (connection) + ", request " + juce::String (request) });

    for (const auto& cut : cuts)
    {
        const auto& where = cut.where;
        shelltest::ProgramFolders folders;
        const auto properties = earlierSessionSettings (folders);
        ASSERT_TRUE (properties.existsAsFile());
        OwnServer server;
        ASSERT_TRUE (server.started && ! server.name.empty()) << "Xvfb did not start";
        CuttingDisplay display (server.name, cut.lookUp, cut.after, cut.connection);
        ASSERT_FALSE (display.name.empty()) << "no display number was free";

        std::optional<shelltest::RunningProgram> program;
        {
            const DisplayNamed named (display.name);
            program.emplace (juce::StringArray(), folders.work,
                             "lost_display_in_set_up_" + where.replaceCharacters (" ,", "__"));
        }
        ASSERT_TRUE (program->started);
        ASSERT_TRUE (display.waitForCut (60000)) << where << ": the program never made that request\n"
                                                 << program->errors();
        ASSERT_TRUE (program->waitForExit (30000)) << where << ": still running 30 s after the display went away";
        std::cout << "Display hung up at " << where << ": exit code " << program->exitCode << std::endl;

        EXPECT_EQ (program->exitCode, 0) << where << " (128 and more: a signal): " << program->errors();
        EXPECT_TRUE (program->errors().contains ("connection to the display was lost"))
            << where << ": " << program->errors();
        EXPECT_FALSE (program->errors().contains ("Sanitizer") || program->errors().contains ("runtime error"))
            << where << ": " << program->errors();
        EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0) << where;
        expectEarlierSessionKept (properties, where);
    }
}

TEST (DisplayLoss, ADisplayLostInTheFrameworksOwnSetUpIsToldAsALoss)
{
    // Once the framework's connection has opened and the extension library's set-up is made on it (its first
    // look-up, and the version query after it), the framework's own set-up talks to the server (its message window,
    // atoms, input maps, visuals): a good part of a second on a busy machine, within the first moment the start test
    // kills the server at. A server gone there ends the program as any later loss does: code 0, the loss told, the
    // earlier session's settings whole. (The X library's exit ended it silently with code 1.)
    for (const auto after : { 3, 5, 8, 12 })
    {
        const auto where = juce::String (after) + " requests after the connection's look-up";
        shelltest::ProgramFolders folders;
        const auto properties = earlierSessionSettings (folders);
        ASSERT_TRUE (properties.existsAsFile());
        OwnServer server;
        ASSERT_TRUE (server.started && ! server.name.empty()) << "Xvfb did not start";
        CuttingDisplay display (server.name, 1, after);
        ASSERT_FALSE (display.name.empty()) << "no display number was free";

        std::optional<shelltest::RunningProgram> program;
        {
            const DisplayNamed named (display.name);
            program.emplace (juce::StringArray(), folders.work, "lost_display_in_framework_" + juce::String (after));
        }
        ASSERT_TRUE (program->started);
        ASSERT_TRUE (display.waitForCut (60000)) << where << ": the program never made that request\n"
                                                 << program->errors();
        ASSERT_TRUE (program->waitForExit (30000)) << where << ": still running 30 s after the display went away";

        EXPECT_EQ (program->exitCode, 0) << where << " (128 and more: a signal): " << program->errors();
        EXPECT_TRUE (program->errors().contains ("connection to the display was lost"))
            << where << ": " << program->errors();
        EXPECT_FALSE (program->errors().contains ("end's bound")) << where << ": " << program->errors();
        EXPECT_EQ (shelltest::programsLeftIn (folders.work), 0) << where;
        expectEarlierSessionKept (properties, where);
    }
}
#endif
