// Leftovers of the program before hidden names carried their owner's process (".Mix.clz.saving-1a2b3c4d",
// ".Mix.clz.replaced-7f00aa11"): a save or an open removes those nothing has changed in for an hour,
// keeps younger ones (a save of that program may still be writing them), brings an old project moved
// aside under such a name back, and touches no other name.

#include "ExportTestSupport.h"

#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectSaveLeftovers.h"
#include "audio_doctor/export/ProjectWriter.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using export_test::hiddenNames;

namespace
{
std::unique_ptr<Asset> makeSource()
{
    auto asset = std::make_unique<Asset> (
        export_test::makeAsset (4800, 48000.0, [] (int, int i) { return 0.5f * std::sin (0.05f * (float) i); }));
    asset->name = "kick.wav";
    asset->sourcePath = "/nowhere/kick.wav";
    asset->analyse();
    return asset;
}

/** A folder of a few files, all of them last changed `age` ago. */
void makeLeftover (const juce::File& folder, juce::RelativeTime age)
{
    const auto audio = folder.getChildFile ("audio files");
    ASSERT_TRUE (audio.createDirectory());
    ASSERT_TRUE (audio.getChildFile ("DRYA_kick.wav").replaceWithText (juce::String::repeatedString ("x", 4096)));
    ASSERT_TRUE (folder.getChildFile ("project.json").replaceWithText ("{}"));
    const auto when = juce::Time::getCurrentTime() - age;
    for (const auto& file :
         { audio.getChildFile ("DRYA_kick.wav"), folder.getChildFile ("project.json"), audio, folder })
        ASSERT_TRUE (file.setLastModificationTime (when));
}
} // namespace

TEST (ProjectEarlierLeftovers, IdleOnesGoYoungOnesAndOtherNamesStay)
{
    const auto source = makeSource();
    ProjectSaveInput input;
    input.sources[dryA] = source.get();

    for (const bool byOpen : { false, true })
    {
        SCOPED_TRACE (byOpen ? "open" : "save");
        export_test::TempFolder temp;
        const auto project = temp.folder.getChildFile ("Mix.clz");
        juce::String error;
        ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;

        const auto twoHours = juce::RelativeTime::hours (2.0);
        const juce::StringArray idle { ".Mix.clz.saving-1a2b3c4d", ".Mix.clz.replaced-7f00aa11",
                                       ".Mix.clz.saving-e0f" };
        for (const auto& name : idle)
            makeLeftover (temp.folder.getChildFile (name), twoHours);

        juce::StringArray kept;
        for (const auto& [name, age] : std::initializer_list<std::pair<const char*, juce::RelativeTime>> {
                 { ".Mix.clz.saving-5d3c2b1a", juce::RelativeTime::minutes (5.0) }, // may still be written
                 { ".Mix.clz.replaced-0badf00d", juce::RelativeTime::minutes (50.0) },
                 { ".Other.clz.saving-1a2b3c4d", twoHours }, // another project's
                 { ".Mix.clz.saving-1a2b3c4d9", twoHours },  // nine digits: not such a name
                 { ".Mix.clz.saving-1A2B3C4D", twoHours },   // not lower case
                 { ".Mix.clz.notes-1a2b3c4d", twoHours } })  // not a save's
        {
            makeLeftover (temp.folder.getChildFile (name), age);
            kept.add (name);
        }
        // One of the idle ones changed a minute ago deep inside: it stays.
        makeLeftover (temp.folder.getChildFile (".Mix.clz.saving-77aa"), twoHours);
        ASSERT_TRUE (temp.folder.getChildFile (".Mix.clz.saving-77aa/audio files/DRYA_kick.wav")
                         .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1.0)));
        kept.add (".Mix.clz.saving-77aa");

        if (byOpen)
        {
            AudioDoctorProject opened;
            ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
        }
        else
        {
            ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;
        }

        kept.sort (false);
        EXPECT_EQ (hiddenNames (temp.folder), kept) << hiddenNames (temp.folder).joinIntoString (", ");
        EXPECT_TRUE (project.getChildFile ("project.json").existsAsFile());
    }
}

TEST (ProjectEarlierLeftovers, AnOldProjectMovedAsideByTheEarlierProgramComesBack)
{
    const auto source = makeSource();
    ProjectSaveInput input;
    input.sources[dryA] = source.get();
    export_test::TempFolder temp;
    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;
    const auto manifest = project.getChildFile ("project.json").loadFileAsString();

    // Stopped between its two renames: the old project aside, the new one still being written.
    ASSERT_TRUE (project.moveFileTo (temp.folder.getChildFile (".Mix.clz.replaced-7f00aa11")));
    makeLeftover (temp.folder.getChildFile (".Mix.clz.saving-1a2b3c4d"), juce::RelativeTime::hours (3.0));

    AudioDoctorProject opened;
    ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
    EXPECT_EQ (project.getChildFile ("project.json").loadFileAsString(), manifest);
    EXPECT_TRUE (hiddenNames (temp.folder).isEmpty()) << hiddenNames (temp.folder).joinIntoString (", ");
}
