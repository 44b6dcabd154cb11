// The Audio Lab window closes at once while an import checks a long file: the import's check of a long FLAC
// (minutes of 96 kHz noise, made by sox and flac, whose checked opening walks every frame) is not waited for (it is
// let go, or ends at its cancel), it ends on its own, and a window opened again imports as before. The close's time
// is printed; the bound of letting go of a long import is the stall benchmark's (MessageThreadStallLabImport).
#include "audio_lab/AudioLabContent.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/audio_lab/window/LabWindow.h"
#include "tests/common/LongNoiseFlac.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace veldranix::audio_lab;
using veldranix::audio_lab::test::LabWindow;

TEST (AudioLabClose, ClosingDuringAnImportsCheckOfALongFlacReturnsAtOnce)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_close_");
    const auto longFlac = veldranix::test::makeLongNoiseFlac (folder.getChildFile ("long.flac"), 900);
    ASSERT_TRUE (longFlac.existsAsFile()) << "sox and flac make the long FLAC";
    const auto shortFlac = veldranix::test::makeLongNoiseFlac (folder.getChildFile ("short.flac"), 2);
    ASSERT_TRUE (shortFlac.existsAsFile());

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices;
    auto content = std::make_unique<AudioLabContent> (folder.getChildFile ("recordings"), &devices);
    auto window = std::make_unique<LabWindow> (*content, lookAndFeel);
    ASSERT_TRUE (content->importFileInBackground (longFlac));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // into the check of the file
    ASSERT_TRUE (content->getSession().isImporting());
    const auto progress = content->getSession().getImportProgress();

    // the message thread's own time: what it waited for a core on a busy machine is the machine's
    const auto windowGoneMs = veldranix::test::ownMillisecondsOf ([&] { window.reset(); });
    const auto contentGoneMs = veldranix::test::ownMillisecondsOf ([&] { content.reset(); });

    // The window opens again and imports while the let-go import ends on its own.
    content = std::make_unique<AudioLabContent> (folder.getChildFile ("recordings"), &devices);
    window = std::make_unique<LabWindow> (*content, lookAndFeel);
    ASSERT_TRUE (content->importFileInBackground (shortFlac));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! content->getSession().isImporting(); }, 120000));
    EXPECT_EQ (juce::File (content->getSession().getLoadedPath()), shortFlac);
    EXPECT_EQ (content->getSession().getLengthInSamples(), 2 * 96000);
    EXPECT_TRUE (content->getStatusMessage().isEmpty()) << content->getStatusMessage();
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (juce::File (content->getSession().getLoadedPath()), shortFlac);
    window.reset();
    content.reset();
    folder.deleteRecursively();
    std::cout << "the Audio Lab closed in " << windowGoneMs + contentGoneMs
              << " ms during the import's check (its progress then " << progress << ")" << std::endl;
}
