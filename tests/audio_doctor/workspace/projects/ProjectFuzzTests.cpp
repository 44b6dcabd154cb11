// A thousand mutated manifests of one saved project, opened through the workspace: each either
// opens or fails with a message, the workspace is always in a state its controls can show, and
// nothing is written anywhere (the project folder, its neighbours, the workspace's base folder).

#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "ProjectTestSupport.h"

#include "audio_doctor/export/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::project_test;

namespace
{
// Damages the manifest of a small saved project over and over and opens each result in one
// long-lived workspace. Structural runs parse the manifest, let mutateStructure place values from
// randomValue in it and write it out again; text runs pass the raw characters through mutateText.
// After each open, expectShowableState checks the ranges of the state, whether the open succeeded
// or not. The draws share one seeded generator, so adding or moving a draw changes the cases that
// follow.
juce::var randomValue (juce::Random& random, int depth = 0)
{
    switch (random.nextInt (24))
    {
        case 0:
            return {};
        case 1:
            return true;
        case 2:
            return false;
        case 3:
            return 0;
        case 4:
            return -1;
        case 5:
            // Finite as a double but far beyond the range of a float.
            return 1.0e308;
        case 6:
            return -1.0e308;
        case 7:
            return (juce::int64) 9223372036854775807LL;
        case 8:
            return "";
        case 9:
            return "../../../../../../tmp/escape.wav";
        case 10:
            return "/";
        case 11:
            return "C:\\Users\\me\\Mix.clz\\audio files\\DRYA_kick.wav";
        case 12:
            return "\\\\server\\share\\..\\..\\x.vst3";
        case 13:
            // Five bytes repeated 2000 times make a 10,000-byte string of non-ASCII text.
            return juce::String::repeatedString ("\xc3\xa9\xe4\xb8\xad", 2000);
        case 14:
            // JUCE's own base64 text puts the byte count before the dot, so this claims 4294967295
            // bytes with eight characters of data behind it; the next case claims a negative
            // count.
            return "4294967295.AAAAAAAA";
        case 15:
            return "-5.ABCD";
        case 16:
            return "mix";
        case 17:
            return "dryA";
        case 18:
            return " wet_c ";
        case 19:
            return "nan";
        case 20:
            return "audio files/DRYA_kick.wav";
        case 21:
        {
            juce::Array<juce::var> array;
            // Containers at depth 0 to 5 get zero to three children and those at depth 6 stay
            // empty, which bounds the recursion.
            if (depth < 6)
                for (int i = random.nextInt (4); --i >= 0;)
                    array.add (randomValue (random, depth + 1));
            return array;
        }
        case 22:
        {
            auto* object = new juce::DynamicObject();
            // Keys come from k0 to k4, so a repeated draw overwrites a member and the object can
            // end up smaller than the count drawn.
            if (depth < 6)
                for (int i = random.nextInt (4); --i >= 0;)
                    object->setProperty ("k" + juce::String (random.nextInt (5)), randomValue (random, depth + 1));
            return juce::var (object);
        }
        default:
            return random.nextDouble() * 1000.0 - 500.0;
    }
}

/** Every container (object or array) in the value, the value itself first. */
void collectContainers (const juce::var& value, juce::Array<juce::var>& containers)
{
    if (auto* array = value.getArray())
    {
        // Copying a juce::var that holds an array or object shares it, so the list holds handles
        // into the tree, and a change made through one changes the manifest itself.
        containers.add (value);
        for (const auto& element : *array)
            collectContainers (element, containers);
    }
    else if (auto* object = value.getDynamicObject())
    {
        containers.add (value);
        for (const auto& property : object->getProperties())
            collectContainers (property.value, containers);
    }
}

/** Replaces, removes or adds one member or element somewhere in the manifest. */
void mutateStructure (juce::var& root, juce::Random& random)
{
    juce::Array<juce::var> containers;
    collectContainers (root, containers);
    // The root is an object and is listed too, so there is at least one container to draw from.
    auto target = containers[random.nextInt (containers.size())];

    if (auto* array = target.getArray())
    {
        const auto action = random.nextInt (3);
        // An empty array can only grow, because the other two actions need an element to pick. A
        // non-empty one gets a copy of one of its own elements about half the time, which produces
        // duplicate entries.
        if (array->isEmpty() || action == 0)
            array->add (random.nextBool() && ! array->isEmpty() ? (*array)[random.nextInt (array->size())]
                                                                : randomValue (random));
        else if (action == 1)
            array->remove (random.nextInt (array->size()));
        else
            array->set (random.nextInt (array->size()), randomValue (random));
        return;
    }

    auto* object = target.getDynamicObject();
    auto& properties = object->getProperties();
    // About one change in five adds a key. The remaining four fifths split 1 to 3 below, giving
    // roughly 20% removals and 60% replacements.
    if (properties.size() == 0 || random.nextInt (5) == 0)
    {
        object->setProperty ("extra" + juce::String (random.nextInt (3)), randomValue (random));
        return;
    }
    const auto name = properties.getName (random.nextInt (properties.size()));
    if (random.nextInt (4) == 0)
        object->removeProperty (name);
    else
        object->setProperty (name, randomValue (random));
}

/** Deletes, inserts, repeats or cuts characters of the text. */
juce::String mutateText (juce::String text, juce::Random& random)
{
    // Mostly JSON punctuation and fragments of tokens; 1e999 is valid JSON syntax but too large
    // for a double.
    static const char* const pieces[] = { "{", "}", "[", "]",     ",",       ":",    "\"",   "\\", "0",
                                          "-", "e", "n", "1e999", "\\u0000", "\xff", "null", "/*" };
    // The lower bound of 1 keeps the draw legal once an earlier cut has left the text empty.
    const auto at = random.nextInt (juce::jmax (1, text.length()));
    switch (random.nextInt (4))
    {
        case 0:
            // Drops one to eight characters: "abcdef" with at = 2 and a draw of 1 becomes "abef".
            return text.substring (0, at) + text.substring (at + 1 + random.nextInt (8));
        case 1:
            return text.substring (0, at) + pieces[random.nextInt ((int) std::size (pieces))] + text.substring (at);
        case 2:
            return text.substring (0, at) + text.substring (at, at + random.nextInt (40)) + text.substring (at);
        default:
            // Keeps only the part before the position, which is nothing at all when that is 0.
            return text.substring (0, at);
    }
}

// Uses non-fatal checks, so one bad state reports each field that is out of range, along with the
// manifest that caused it.
void expectShowableState (const AudioDoctorWorkspaceState& state, const juce::String& context)
{
    for (const auto slot : state.displaySlots)
        EXPECT_TRUE (juce::isPositiveAndBelow ((int) slot, numSourceSlots)) << context;
    // Each route must keep at least one of its three flags set.
    for (const auto& route : state.routing.routes)
        EXPECT_TRUE (route[0] || route[1] || route[2]) << context;
    EXPECT_TRUE (state.viewId >= 1 && state.viewId <= 8) << context;
    EXPECT_TRUE (state.figureId >= 1 && state.figureId <= 5) << context;
    EXPECT_TRUE (state.themeId == 1 || state.themeId == 2) << context;
    EXPECT_TRUE (state.bandId >= 1 && state.bandId <= 5) << context;
    EXPECT_TRUE ((int) state.terrainCamera >= 0 && (int) state.terrainCamera <= 4) << context;
    EXPECT_TRUE (std::isfinite (state.spatialTimePositionSeconds) && state.spatialTimePositionSeconds >= 0.0f)
        << context;
    EXPECT_TRUE (std::isfinite (state.dodecahedronCrystalYawRadians)) << context;
    EXPECT_TRUE (std::isfinite (state.dodecahedronCrystalPitchRadians)) << context;
    // NaN fails both comparisons, so the gains need no separate finiteness check.
    for (const auto gain : state.outputGainDb)
        EXPECT_TRUE (gain >= -24.0 && gain <= 24.0) << context;
}
} // namespace

TEST (WorkspaceProjectFuzz, MutatedManifestsOpenOrSayWhyAndWriteNothing)
{
    TempFolder temp;
    const auto base = temp.folder.getChildFile ("base");
    base.createDirectory();
    // A file beside the project gives the final comparison something to notice if an open touches
    // a neighbouring folder.
    temp.folder.getChildFile ("neighbour/keep.txt").create();

    // The project: two short sources and a plug-in slot that names a bundle this machine lacks.
    const auto folder = temp.folder.getChildFile ("Fuzz.clz");
    {
        AudioDoctorContent writer (base);
        auto& state = writer.getState();
        // 0.05 s at 8000 Hz is 400 samples, which keeps a thousand opens short.
        state.sources[dryA] = makeSine ("kick.wav", 440.0, 0.05, 8000.0);
        state.sources[wetB] = makeSine ("kick.wav -> Verb", 880.0, 0.05, 8000.0);
        state.routing.routes[1] = { true, false, true };
        // View 8 and figure 5 are the upper ends of the ranges checked in expectShowableState.
        state.viewId = 8;
        state.figureId = 5;
        juce::String error;
        ASSERT_TRUE (veldranix::audio_doctor::test::saveProjectAndWait (writer, folder, error)) << error;
    }

    auto manifest = juce::JSON::parse (folder.getChildFile ("project.json"));
    auto* plugin = new juce::DynamicObject();
    plugin->setProperty ("fileOrIdentifier", "/nonexistent/Missing.vst3");
    plugin->setProperty ("outputGainDb", 4.0);
    // Marked as rendered although the project holds no WET A, so even the unmutated manifest has a
    // record without its audio.
    plugin->setProperty ("rendered", true);
    plugin->setProperty ("pluginStateBase64", "3.ABCD");
    plugin->setProperty ("parameters", juce::JSON::parse (R"([{"index": 0, "id": "gain", "normalizedValue": 0.5}])"));
    manifest.getDynamicObject()->setProperty ("pluginA", juce::var (plugin));
    const auto original = JsonTextWriter::toText (manifest);

    const auto manifestFile = folder.getChildFile ("project.json");
    manifestFile.replaceWithText (original);
    auto before = treeHashes (temp.folder);
    // The manifest is rewritten in each run, so it is left out of the comparison; the other hashes
    // must stay equal.
    before.erase ("Fuzz.clz/project.json");

    // One workspace serves all runs, so each open starts from whatever the previous one left
    // behind.
    AudioDoctorContent content (base);
    content.revealFile = [] (const juce::File&) { ADD_FAILURE() << "an open revealed a file"; };
    juce::Random random (20261214);
    int opened = 0, refused = 0;

    for (int run = 0; run < 1000; ++run)
    {
        juce::String text;
        // Three runs in five change the structure and two damage the text: 600 and 400 of the
        // thousand.
        if (run % 5 < 3)
        {
            // Parsed anew each time because the mutations change the tree in place and would
            // otherwise pile up from run to run.
            auto mutated = juce::JSON::parse (original);
            for (int n = 1 + random.nextInt (3); --n >= 0;)
                mutateStructure (mutated, random);
            text = JsonTextWriter::toText (mutated);
        }
        else
        {
            text = original;
            for (int n = 1 + random.nextInt (3); --n >= 0;)
                text = mutateText (text, random);
        }
        manifestFile.replaceWithText (text);

        const auto context = "run " + juce::String (run) + ": " + text.substring (0, 400);
        juce::String error;
        if (veldranix::audio_doctor::test::openProjectAndWait (content, folder, error))
        {
            ++opened;
            EXPECT_TRUE (error.isEmpty()) << context;
            EXPECT_TRUE (content.getStatusText().startsWith ("Opened Audio Doctor project: Fuzz.clz")) << context;
            EXPECT_TRUE (content.getState().anySourceLoaded()) << context;
        }
        else
        {
            ++refused;
            EXPECT_TRUE (error.isNotEmpty()) << context;
        }

        expectShowableState (content.getState(), context);
        // These results are not compared; the calls check that names and a figure snapshot can be
        // built from the state.
        content.getState().getViewToken();
        content.getState().getExportBaseName ("x");
        const auto snapshot = content.getState().buildFigureSnapshot();
        juce::ignoreUnused (snapshot);
    }

    auto after = treeHashes (temp.folder);
    after.erase ("Fuzz.clz/project.json");
    EXPECT_EQ (after, before);
    // Both outcomes must occur often enough, or the checks in one branch above would hardly have
    // been exercised.
    EXPECT_GT (opened, 100);
    EXPECT_GT (refused, 100);
}
