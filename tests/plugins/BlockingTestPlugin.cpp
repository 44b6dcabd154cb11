#include "tests/plugins/TestPluginBase.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace veldranix::testplugins
{
namespace
{
    /** Blocks under way in this module (any instance). */
    std::atomic<int> blocksUnderWay { 0 };

    /** Appends a line to the file that VELDRANIX_TEST_BLOCK_NOTES names, when it names one: how a test in another
        process (the program's) sees the block begin and end. Plain system calls, usable while the module's and the
        process's statics go. */
    void note (const char* line)
    {
        const char* path = std::getenv ("VELDRANIX_TEST_BLOCK_NOTES");
        if (path == nullptr || *path == '\0')
            return;
        const int fd = ::open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        [[maybe_unused]] const auto written = ::write (fd, line, std::strlen (line));
        ::close (fd);
    }

    /** The module's statics going (the module unloaded, or the process torn down) while a block is under way is
        what a host must never do: the block would come back into code and data that are gone. Noted. */
    struct ModuleEnd
    {
        ~ModuleEnd()
        {
            if (blocksUnderWay.load() > 0)
                note ("module ended during a block\n");
        }
    } moduleEnd;
} // namespace

/** Passes audio through, but in an offline render its first audio block after each prepare
    blocks for five seconds, as a plug-in stuck in its processing would: hosts must not hang on
    it when they stop a render, nor unload it under the block (see ModuleEnd). */
class BlockingTestPlugin final : public TestPluginBase
{
public:
    static constexpr int blockMilliseconds = 5000;

    BlockingTestPlugin() { note ("construct\n"); }

    double getTailLengthSeconds() const override { return 0.0; }

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        TestPluginBase::prepareToPlay (sampleRate, blockSize);
        blocked = false;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        logProcess();
        // Only an offline render blocks: a host also runs blocks through its editing (real-time)
        // instance to hand over parameter changes, and calls in with no samples to flush them.
        if (! blocked && isNonRealtime() && buffer.getNumSamples() > 0)
        {
            blocked = true;
            logEvent ("blocking");
            ++blocksUnderWay;
            note ("blocking\n");
            std::this_thread::sleep_for (std::chrono::milliseconds (blockMilliseconds));
            note ("unblocked\n");
            --blocksUnderWay;
            logEvent ("unblocked");
        }
    }

private:
    bool blocked = false;
};

} // namespace veldranix::testplugins

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new veldranix::testplugins::BlockingTestPlugin(); }
