// M4A and CAF are read nowhere here (there is no platform media decoder): loading a real one, made
// by ffmpeg or sox, says that this format is not supported on this platform rather than that the
// file is unreadable; a file of that name that holds a readable format still loads.
#include "audio_doctor/engine/AudioFileIO.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (UnsupportedAudioFormat, M4aAndCafSayThatThePlatformDoesNotReadThem)
{
    veldranix::test::ScopedTempFolder temp;
    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { veldranix::test::makeM4aTone (temp.folder.getChildFile ("tone.m4a")),
          "M4A (AAC/ALAC) audio is not supported on this platform: there is no decoder for it here." },
        { veldranix::test::makeCafTone (temp.folder.getChildFile ("tone.CAF")),
          "CAF audio is not supported on this platform: there is no decoder for it here." },
    };

    for (const auto& c : cases)
    {
        if (c.file == juce::File())
        {
            ADD_FAILURE() << "ffmpeg or sox could not make the file for: " << c.message;
            continue;
        }
        Asset asset;
        asset.name = "kept";
        juce::String error;
        EXPECT_FALSE (loadAudioFileAsset (c.file, asset, error)) << c.file.getFileName();
        EXPECT_EQ (error, c.message);
        EXPECT_EQ (asset.name, "kept");
    }

    // Any other file that cannot be read keeps the plain message.
    const auto text = temp.folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    Asset asset;
    juce::String error;
    EXPECT_FALSE (loadAudioFileAsset (text, asset, error));
    EXPECT_EQ (error, "Unsupported or unreadable audio file.");
}
