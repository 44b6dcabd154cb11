// The Audio Lab's import of an M4A file (made by ffmpeg) says that the format is not supported on
// this platform, and its chooser does not offer M4A or CAF.
#include "audio_lab/AudioLabSession.h"
#include "audio_files/AudioFileFormats.h"
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_lab;

TEST (LabUnsupportedFormat, AnM4aImportSaysThePlatformDoesNotReadIt)
{
    veldranix::test::ScopedTempFolder temp;
    const auto m4a = veldranix::test::makeM4aTone (temp.folder.getChildFile ("tone.m4a"));
    ASSERT_NE (m4a, juce::File()) << "ffmpeg could not make an M4A file";

    test::PostedCalls calls;
    AudioLabSession session (nullptr, calls.poster());
    juce::String error;
    EXPECT_FALSE (session.importFile (m4a, error));
    EXPECT_EQ (error, "M4A (AAC/ALAC) audio is not supported on this platform: there is no decoder for it here.");
    EXPECT_FALSE (session.hasFile());

    const auto wildcards = veldranix::audio_files::AudioFileFormats::readableWildcards();
    for (const auto* readable : { "*.wav", "*.WAV", "*.aiff", "*.flac", "*.ogg", "*.mp3", "*.MP3" })
        EXPECT_TRUE (wildcards.contains (readable)) << readable << " in " << wildcards;
    for (const auto* unread : { "m4a", "M4A", "caf", "CAF" })
        EXPECT_FALSE (wildcards.contains (unread)) << unread << " in " << wildcards;
}
