// A real zam-plugin (DPF) through every way an instance of this program ends: a parked slot, a
// slot brought back and unloaded, a slot destroyed while live, a render on the message thread and
// one posted from a worker. DPF says on standard error when its component goes while an interface
// taken from it is still held; the teardown order (processing off, deactivate, disconnect,
// terminate, release with the component last) leaves nothing to say.
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include "audio_doctor/engine/hosting/OfflineRender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <future>
#include <unistd.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
/** Standard error of this process goes into a file until text() is asked for. */
class CapturedStandardError
{
public:
    explicit CapturedStandardError (const juce::File& f) : file (f)
    {
        std::fflush (stderr);
        saved = ::dup (2);
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }

    ~CapturedStandardError() { restore(); }

    juce::String text()
    {
        restore();
        return file.loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);
        saved = -1;
    }

    juce::File file;
    int saved = -1;
};
} // namespace

TEST (PluginTeardown, EveryWayAnInstanceEndsLeavesAZamPluginWithoutAWarning)
{
    const auto bundle = zamBundle ("ZamComp");
    if (! bundle.isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";

    const auto log = juce::File::createTempFile ("stderr.txt");
    CapturedStandardError captured (log);

    Asset dry;
    dry.sampleRate = 48000.0;
    dry.buffer.setSize (2, 24000);
    for (int i = 0; i < dry.buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            dry.buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));
    dry.analyse();

    juce::String error;
    {
        HostedPlugin slot;
        ASSERT_TRUE (slot.loadFromFile (bundle, error)) << error;
        ASSERT_TRUE (slot.setParameter ("Ratio", 0.4f, error)) << error;
        slot.park();
        ASSERT_TRUE (slot.ensureInstance (error)) << error;

        const auto onMessageThread = slot.renderOffline (dry, &slot.savedState, 0.1);
        EXPECT_TRUE (onMessageThread.error.isEmpty()) << onMessageThread.error;

        auto fromWorker =
            std::async (std::launch::async, [&] { return renderPluginOffline (slot.description, dry, nullptr, 0.1); });
        ASSERT_TRUE (pumpUntil (
            [&] { return fromWorker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000));
        EXPECT_TRUE (fromWorker.get().error.isEmpty());

        slot.unload();
        ASSERT_TRUE (slot.loadFromFile (bundle, error)) << error;
        // ... and the slot goes while its instance is live.
    }

    const auto text = captured.text();
    log.deleteFile();
    EXPECT_FALSE (text.contains ("still active")) << text;
    EXPECT_FALSE (text.contains ("DPF warning")) << text;
}
