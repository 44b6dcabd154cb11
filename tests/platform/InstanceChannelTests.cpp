// A later start hands a path to the running instance through a socket only its user can reach.

#include "platform/InstanceChannel.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using veldranix::platform::InstanceChannel;

namespace
{
struct Scratch
{
    juce::File dir;

    Scratch() : dir (veldranix::test::createUniqueTempFolder ("veldranix_channel_")) {}

    ~Scratch() { dir.deleteRecursively(); }

    juce::File socket() const { return dir.getChildFile ("run").getChildFile ("instance.sock"); }
};

/** Collects what the channel hands over, from its thread. */
struct Received
{
    std::mutex lock;
    juce::StringArray paths;

    std::function<void (const juce::String&)> handler()
    {
        return [this] (const juce::String& path)
        {
            const std::lock_guard<std::mutex> guard (lock);
            paths.add (path);
            };
    }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return paths;
    }
};

/** Sends raw bytes the way a hostile or broken client would; returns the one-byte reply or 0. */
char sendRaw (const juce::File& socketFile, const std::string& bytes)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    std::memcpy (address.sun_path, path.c_str(), path.size());

    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return 0;
    }

    ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown (fd, SHUT_WR);
    char reply = 0;
    ::recv (fd, &reply, 1, 0);
    ::close (fd);
    return reply;
}
} // namespace

TEST (InstanceChannel, APathReachesTheRunningInstance)
{
    Scratch scratch;
    Received received;
    InstanceChannel channel (scratch.socket(), received.handler());
    juce::String error;
    ASSERT_TRUE (channel.listen (error)) << error;

    // The folder is private to this user and the socket is not open to others.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (scratch.socket().getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto project = juce::String::fromUTF8 ("/home/someone/Mixes/Kick \xe7\x9e\xac\xe6\x80\x81 test.clz");
    EXPECT_TRUE (InstanceChannel::sendPath (scratch.socket(), project));
    EXPECT_EQ (received.get(), juce::StringArray (project));

    // A second instance cannot listen while the first does.
    InstanceChannel second (scratch.socket(), {});
    EXPECT_FALSE (second.listen (error));
    EXPECT_EQ (error, "Another instance is already running.");
}

TEST (InstanceChannel, AnythingButOneBoundedAbsolutePathIsRefused)
{
    Scratch scratch;
    Received received;
    InstanceChannel channel (scratch.socket(), received.handler());
    juce::String error;
    ASSERT_TRUE (channel.listen (error)) << error;

    const std::string cases[] = {
        "/" + std::string (InstanceChannel::maxMessageBytes, 'a'), // one byte over the limit
        std::string (1 << 20, '/'),                                // a megabyte
        "relative/project.clz",
        "/a\nb.clz",
        std::string ("/with\0nul.clz", 13),
        "/bad\xff\xfe utf8",
        "",
        "--audio-doctor-job /tmp/job.json",
    };

    int expectedRefusals = 0;
    for (const auto& message : cases)
    {
        EXPECT_NE (sendRaw (scratch.socket(), message), 'Y') << message.substr (0, 40);
        EXPECT_EQ (channel.getRefusedCount(), ++expectedRefusals);
    }

    EXPECT_TRUE (received.get().isEmpty());

    // The longest acceptable message still passes.
    const auto longest = "/" + std::string (InstanceChannel::maxMessageBytes - 1, 'b');
    EXPECT_EQ (sendRaw (scratch.socket(), longest), 'Y');
    EXPECT_EQ (received.get().size(), 1);
    EXPECT_FALSE (InstanceChannel::sendPath (scratch.socket(), "relative.clz"));
}

TEST (InstanceChannel, AnotherUsersConnectionIsRefused)
{
    Scratch scratch;
    Received received;
    InstanceChannel channel (scratch.socket(), received.handler());
    channel.setExpectedPeerUid (::getuid() + 1); // as if the connection came from someone else
    juce::String error;
    ASSERT_TRUE (channel.listen (error)) << error;

    EXPECT_FALSE (InstanceChannel::sendPath (scratch.socket(), "/home/someone/project.clz"));
    EXPECT_TRUE (received.get().isEmpty());
    EXPECT_EQ (channel.getRefusedCount(), 1);
}

TEST (InstanceChannel, UnsafeFoldersAndLeftoverFiles)
{
    juce::String error;

    {
        // A folder others may enter is not used.
        Scratch scratch;
        ASSERT_TRUE (scratch.socket().getParentDirectory().createDirectory());
        ::chmod (scratch.socket().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
        InstanceChannel channel (scratch.socket(), {});
        EXPECT_FALSE (channel.listen (error));
        EXPECT_TRUE (error.startsWith ("The instance folder is not private to this user: ")) << error;
    }
    {
        // Nor a link to a folder.
        Scratch scratch;
        const auto real = scratch.dir.getChildFile ("real");
        ASSERT_TRUE (real.createDirectory());
        ::chmod (real.getFullPathName().toRawUTF8(), 0700);
        ASSERT_TRUE (real.createSymbolicLink (scratch.socket().getParentDirectory(), true));
        InstanceChannel channel (scratch.socket(), {});
        EXPECT_FALSE (channel.listen (error));
    }
    {
        // A socket left by an instance that ended is replaced; a regular file in its place is not.
        Scratch scratch;
        {
            InstanceChannel first (scratch.socket(), {});
            ASSERT_TRUE (first.listen (error)) << error;
        }
        EXPECT_FALSE (scratch.socket().exists()); // removed when the instance ends

        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, scratch.socket().getFullPathName().toRawUTF8());
        ASSERT_EQ (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd); // the file stays, nobody listens

        Received received;
        InstanceChannel channel (scratch.socket(), received.handler());
        ASSERT_TRUE (channel.listen (error)) << error;
        EXPECT_TRUE (InstanceChannel::sendPath (scratch.socket(), "/p.clz"));
    }
    {
        Scratch scratch;
        ASSERT_TRUE (scratch.socket().getParentDirectory().createDirectory());
        ::chmod (scratch.socket().getParentDirectory().getFullPathName().toRawUTF8(), 0700);
        ASSERT_TRUE (scratch.socket().replaceWithText ("not a socket"));
        InstanceChannel channel (scratch.socket(), {});
        EXPECT_FALSE (channel.listen (error));
        EXPECT_TRUE (scratch.socket().existsAsFile());
    }

    // Nobody listening: a later start becomes the running instance.
    Scratch empty;
    EXPECT_FALSE (InstanceChannel::sendPath (empty.socket(), "/p.clz"));
}

namespace
{
/** How often a thread of this process has given up the processor to wait (voluntary context switches). */
long long voluntarySwitches (long threadId)
{
    const auto status = juce::File ("/proc/self/task/" + juce::String (threadId) + "/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("voluntary_ctxt_switches:", false, false)
        .upToFirstOccurrenceOf ("\n", false, false)
        .trim()
        .getLargeIntValue();
}
} // namespace

// The running instance waits on its socket: while nobody calls, its thread sleeps (no polling), and it still takes a
// path at once and ends at once.
TEST (InstanceChannel, WhileNobodyCallsItsThreadSleeps)
{
    Scratch scratch;
    std::atomic<long> channelThread { 0 };
    std::atomic<int> paths { 0 };
    auto channel = std::make_unique<InstanceChannel> (scratch.socket(),
                                                      [&] (const juce::String&)
                                                      {
        channelThread = (long) ::syscall (SYS_gettid);
        ++paths;
    });
    juce::String error;
    ASSERT_TRUE (channel->listen (error)) << error;

    // The first path names the thread that serves the channel.
    ASSERT_TRUE (InstanceChannel::sendPath (scratch.socket(), "/music/first.clz"));
    ASSERT_NE (channelThread.load(), 0);

    // A second and a half of quiet: a thread that looks every so often would have woken many times.
    const auto switchesBefore = voluntarySwitches (channelThread);
    juce::Thread::sleep (1500);
    EXPECT_LE (voluntarySwitches (channelThread) - switchesBefore, 2)
        << "the channel's thread woke while nobody called";

    EXPECT_TRUE (InstanceChannel::sendPath (scratch.socket(), "/music/take.clz"));
    EXPECT_EQ (paths.load(), 2);
    channel.reset();
    EXPECT_FALSE (juce::File ("/proc/self/task/" + juce::String (channelThread.load())).exists());
    EXPECT_FALSE (InstanceChannel::isRunning (scratch.socket()));
}
