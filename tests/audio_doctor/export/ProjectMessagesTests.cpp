// What an open says of a project it cannot take as it is: a source whose relative path leads out
// of the project folder opens with a note naming it, entries of the wrong type are named as left
// out, and a manifest past one of the JSON reader's limits is named by that limit.

#include "ExportTestSupport.h"

#include "audio_doctor/export/JsonTextReader.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/ProjectReader.h"
#include "audio_doctor/export/ProjectWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace veldranix::audio_doctor;

namespace
{
// Builds a small project with the real writer, parses its project.json, changes single entries,
// writes the text back and opens the folder again. The open must then give exactly the expected
// sources, warnings or error. The save has to come first, because the edits look for entries the
// writer made. The reader-limit test needs no audio, so it writes its manifests by hand into a
// bare folder. makeSource gives the sources, each a short sine that is analysed before it is
// saved.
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
    // The target folder must exist before the move. Moving rather than copying leaves no file
    // under "audio files", so the open cannot fall back on a copy inside the project.
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    ASSERT_TRUE (project.getChildFile ("audio files/DRYA_kick.wav").moveFileTo (outside));
    juce::var root;
    ASSERT_TRUE (JsonTextReader::parse (project.getChildFile ("project.json").loadFileAsString(), root).wasOk());
    // getProperty returns a var by value, but it shares the reference-counted array that root
    // holds. The array therefore outlives the temporary, and a change to an entry reaches root.
    for (auto& entry : *root.getProperty ("audioFiles", {}).getArray())
        if (entry.getProperty ("slot", {}).toString() == "dryA")
        {
            // Taken from the project folder Mix.clz, this path climbs to the temporary folder and
            // down into shared, which is the file moved above.
            entry.getDynamicObject()->setProperty ("relativePath", "../shared/DRYA_kick.wav");
            entry.getDynamicObject()->setProperty ("projectAudioPath", "");
        }
    ASSERT_TRUE (project.getChildFile ("project.json").replaceWithText (JsonTextWriter::toText (root)));

    AudioDoctorProject opened;
    ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
    ASSERT_NE (opened.sources[dryA], nullptr);
    ASSERT_NE (opened.sources[wetA], nullptr);
    // The path comes back as a plain full path, without the ".." that the manifest used to reach
    // it.
    EXPECT_EQ (opened.sources[dryA]->sourcePath, outside.getFullPathName());
    EXPECT_EQ (opened.sources[dryA]->buffer.getNumSamples(), 4800);
    // Exactly one note: WET A, still inside the project, must add none.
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

    // Valid JSON with 20000 different names, twice the limit in the expected message, so only the
    // count of names can be the reason for the refusal.
    juce::String manyNames ("{");
    for (int i = 0; i < 20000; ++i)
        manyNames << (i > 0 ? ", " : "") << "\"member" << i << "\": " << i;
    manyNames << "}";

    // The nesting case wraps the number 1 in 300 balanced objects, past the limit of 200 but
    // otherwise valid. The last case is cut off inside its array and shows that a plain syntax
    // error keeps its own message. Each error stops before the manifest's path, which the check in
    // the loop appends.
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

// Values of the wrong type (a slot that is a number, a plug-in entry that is text) leave out what they stand for,
// and the open says what it left out: nothing is shown as restored that was not. A WET whose plug-in entry the open
// could not read stays, as for a plug-in whose bundle is missing (a null entry keeps it too), so that no later save
// leaves its audio out.
TEST (ProjectMessages, EntriesOfTheWrongTypeAreLeftOutAndNamed)
{
    export_test::TempFolder temp;
    const auto dry = makeSource ("kick.wav");
    // DRY B is changed by no case. It must open in each one, which shows that a bad entry costs
    // only its own source.
    const auto other = makeSource ("snare.wav");
    const auto wet = makeSource ("kick.wav -> ZamVerb");
    ProjectSaveInput input;
    input.sources[dryA] = dry.get();
    input.sources[dryB] = other.get();
    input.sources[wetA] = wet.get();
    const auto project = temp.folder.getChildFile ("Mix.clz");
    juce::String error;
    ASSERT_TRUE (writeAudioDoctorProject (project, input, error)) << error;
    const auto manifest = project.getChildFile ("project.json");
    juce::var saved;
    ASSERT_TRUE (JsonTextReader::parse (manifest.loadFileAsString(), saved).wasOk());
    // No plug-in was given to the save, so a well-formed entry is put in by hand. The "as saved"
    // case shows that it is accepted before other cases replace it.
    saved.getDynamicObject()->setProperty (
        "pluginA", juce::JSON::parse (R"({"fileOrIdentifier": "/usr/lib/vst3/ZamVerb.vst3", "rendered": false})"));
    // Kept as text because copies of a var share their objects: a change made to a copied tree for
    // one case would carry over into the next.
    const auto original = JsonTextWriter::toText (saved);

    // The warning counts entries from one, so the position is looked up rather than assumed: an
    // entry at index 0 gives 1, and 0 means that no entry names dryA.
    const auto dryEntryNumber = [&saved]
    {
        const auto* entries = saved["audioFiles"].getArray();
        for (int i = 0; i < entries->size(); ++i)
            if ((*entries)[i]["slot"].toString() == "dryA")
                return i + 1;
        return 0;
    }();
    ASSERT_GT (dryEntryNumber, 0);
    // The name in brackets comes from the entry itself. When the whole entry is replaced by a text
    // there is no name to read, so that case expects the message without it.
    const auto dryLeftOut =
        "Audio file entry " + juce::String (dryEntryNumber) + " (kick.wav) names no source slot: left out";
    const juce::String pluginLeftOut = "Plugin A entry is not an object: left out; WET A is kept";

    using Change = std::function<void (juce::var&)>;
    // The return type must be spelled as a reference. Otherwise the lambda would return a copy,
    // and assigning a text to the entry would leave root unchanged.
    const auto dryEntry = [dryEntryNumber] (juce::var& root) -> juce::var&
    { return root["audioFiles"].getArray()->getReference (dryEntryNumber - 1); };
    // The inner lambda captures by copy, since it is stored in a Change and runs long after value
    // has gone out of scope.
    const auto setDrySlot = [dryEntry] (juce::var value)
    { return Change ([=] (juce::var& root) { dryEntry (root).getDynamicObject()->setProperty ("slot", value); }); };
    const auto setPlugin = [] (juce::var value)
    { return Change ([=] (juce::var& root) { root.getDynamicObject()->setProperty ("pluginA", value); }); };

    // The three flags say what must be present after the open. dryA and wetA hide the slot
    // constants only inside this struct, so opened.sources[dryA] below still uses the constant. A
    // null plug-in expects no warning, unlike a text, a number or an array.
    const struct
    {
        const char* what;
        std::vector<Change> changes;
        bool dryA, wetA, pluginA;
        juce::StringArray warnings;
    } cases[] = {
        { "as saved", {}, true, true, true, {} },
        { "DRY A's slot a number", { setDrySlot (0) }, false, true, true, { dryLeftOut } },
        { "DRY A's slot a text naming no slot", { setDrySlot ("dry") }, false, true, true, { dryLeftOut } },
        { "DRY A's entry a text",
          { [dryEntry] (juce::var& root) { dryEntry (root) = "kick.wav"; } },
          false,
          true,
          true,
          { "Audio file entry " + juce::String (dryEntryNumber) + " names no source slot: left out" } },
        { "plug-in A a text", { setPlugin ("ZamVerb") }, true, true, false, { pluginLeftOut } },
        { "plug-in A a number", { setPlugin (42) }, true, true, false, { pluginLeftOut } },
        { "plug-in A an array", { setPlugin (juce::Array<juce::var>()) }, true, true, false, { pluginLeftOut } },
        { "plug-in A's bundle a number",
          { setPlugin (juce::JSON::parse (R"({"fileOrIdentifier": 5})")) },
          true,
          true,
          false,
          { "Plugin A entry's fileOrIdentifier is not text: left out; WET A is kept" } },
        { "plug-in A null: an empty slot", { setPlugin (juce::var()) }, true, true, false, {} },
        { "DRY A's slot a number and plug-in A a text",
          { setDrySlot (1), setPlugin ("ZamVerb") },
          false,
          true,
          false,
          { dryLeftOut, pluginLeftOut } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto root = juce::JSON::parse (original);
        for (const auto& change : c.changes)
            change (root);
        ASSERT_TRUE (manifest.replaceWithText (JsonTextWriter::toText (root)));

        AudioDoctorProject opened;
        // The open must succeed in each case: a wrong entry leads to a warning and never to a
        // refusal.
        ASSERT_TRUE (readAudioDoctorProject (project, opened, error)) << error;
        EXPECT_EQ (opened.sources[dryA] != nullptr, c.dryA);
        EXPECT_NE (opened.sources[dryB], nullptr);
        EXPECT_EQ (opened.sources[wetA] != nullptr, c.wetA);
        EXPECT_EQ (opened.plugins[0].isObject(), c.pluginA);
        // The whole list is compared in order, so with two bad entries the audio file's warning
        // comes before the plug-in's.
        EXPECT_EQ (opened.warnings, c.warnings) << opened.warnings.joinIntoString (" | ");
    }
}
