// What an open says of a project it cannot take as it is: a source whose relative path leads out
// of the project folder opens with a note naming it, and a manifest past one of the JSON reader's
// limits is named by that limit.

#include "ExportTestSupport.h"

#include "audio_doctor/export/JsonTextReader.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
std::unique_ptr<Asset> makeSource (const juce::String& name)
{
    auto asset = std::make_unique<Asset> (
        export_test::makeAsset (4800, 48000.0, [] (int, int i) { return 0.5f * std::sin (0.05f * (float) i); }));
    asset->name = name;
    asset->sourcePath = "/nowhere/" + name;
    asset->analyse();
    return asset;
}
} // namespace

TEST (ProjectMessages, ASourceReachedByDotDotOpensWithANote)
{
    export_test::TempFolder temp;
    const auto dry = makeSource ("kick.wav");
    const auto wet = makeSource ("verb.wav");
    ProjectSaveInput input;
    input.sources[dryA] = dry.get();
    input.sources[wetA] = wet.get();
    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;

    // DRY A's WAV moved out beside the project, its entry naming it through "..", and no other path.
    const auto outside = temp.folder.getChildFile ("shared/DRYA_kick.wav");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    ASSERT_TRUE (project.getChildFile ("audio files/DRYA_kick.wav").moveFileTo (outside));
    juce::var root;
    ASSERT_TRUE (JsonTextReader::parse (project.getChildFile ("project.json").loadFileAsString(), root).wasOk());
    for (auto& entry : *root.getProperty ("audioFiles", {}).getArray())
        if (entry.getProperty ("slot", {}).toString() == "dryA")
        {
            entry.getDynamicObject()->setProperty ("relativePath", "../shared/DRYA_kick.wav");
            entry.getDynamicObject()->setProperty ("projectAudioPath", "");
        }
    ASSERT_TRUE (project.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root)));

    AudioDoctorProject opened;
    ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
    ASSERT_NE (opened.sources[dryA], nullptr);
    ASSERT_NE (opened.sources[wetA], nullptr);
    EXPECT_EQ (opened.sources[dryA]->sourcePath, outside.getFullPathName());
    EXPECT_EQ (opened.sources[dryA]->buffer.getNumSamples(), 4800);
    ASSERT_EQ (opened.warnings.size(), 1) << opened.warnings.joinIntoString (" | ");
    EXPECT_EQ (opened.warnings[0], "DRY A was read from outside the project folder: " + outside.getFullPathName()
                                       + " (saving the project copies it in)");
}

TEST (ProjectMessages, AManifestPastAReaderLimitIsNamedByTheLimit)
{
    export_test::TempFolder temp;
    const auto project = temp.folder.getChildFile ("Mix.clz");
    const auto manifest = project.getChildFile ("project.json");
    ASSERT_TRUE (project.createDirectory());

    juce::String manyNames ("{");
    for (int i = 0; i < 20000; ++i)
        manyNames << (i > 0 ? ", " : "") << "\"member" << i << "\": " << i;
    manyNames << "}";

    const struct
    {
        juce::String text, error;
    } cases[] = {
        { manyNames,
          "Audio Doctor project manifest has more than 10000 distinct member names, more than a project holds: " },
        { juce::String::repeatedString ("{\"a\": ", 300) + "1" + juce::String::repeatedString ("}", 300),
          "Audio Doctor project manifest nests more than 200 levels deep, deeper than a project goes: " },
        { "{\"audioFiles\": [", "Audio Doctor project manifest is not valid JSON: " },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (manifest.replaceWithText (c.text));
        AudioDoctorProject opened;
        juce::String error;
        EXPECT_FALSE (readAudioDoctorProject (project, opened, error));
        EXPECT_EQ (error, c.error + manifest.getFullPathName());
    }
}
