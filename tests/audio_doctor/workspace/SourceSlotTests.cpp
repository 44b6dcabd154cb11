// The workspace's DRY sources without a window: files of every format this platform reads loaded
// into each DRY slot, the display and routing rules, what a load, a generated signal or an edit
// takes away (every WET result), failed loads and edits that change nothing, and the import
// dialog driven through the workspace's chooser hook.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/jobs/JobSources.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/SourceSlotMenus.h"
#include "platform/SpecialFolders.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/common/UniqueTempFolder.h"

#include "WorkspaceTestAssets.h"
#include "WorkspaceWork.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
using Routes = std::array<std::array<bool, 3>, numPluginSlots>;

Routes routedFrom (int dry)
{
    Routes routes {};
    for (auto& row : routes)
        row[(size_t) dry] = true;
    return routes;
}

/** A scratch folder with one short sox-made file per readable format. */
struct Fixtures
{
    juce::File folder = veldranix::test::createUniqueTempFolder ("veldranix_slots_");

    Fixtures()
    {
        for (const auto* name : { "kick.wav", "snare.aiff", "hat.flac", "pad.ogg", "vox.mp3" })
            EXPECT_TRUE (engine_test::soxCreate (folder.getChildFile (name), { "-r", "48000", "-c", "2" },
                                                 { "synth", "0.25", "sine", "440", "vol", "0.5" }))
                << name;
    }
    ~Fixtures() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

const Fixtures& fixtures()
{
    static Fixtures shared;
    return shared;
}

/** A workspace without a window, its base folder a fresh scratch folder, its status line recorded. */
struct Workspace : private juce::Label::Listener
{
    juce::File base = veldranix::test::createUniqueTempFolder ("veldranix_workspace_");
    std::unique_ptr<AudioDoctorContent> content = std::make_unique<AudioDoctorContent> (base);
    juce::StringArray statusTexts;

    Workspace()
    {
        for (auto* child : content->getChildren())
            if (child->getComponentID() == "statusLabel")
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    label->addListener (this);
    }

    ~Workspace() override
    {
        content.reset();
        base.deleteRecursively();
    }

    AudioDoctorWorkspaceState& state() { return content->getState(); }

    /** Loads through the worker and waits for the end; true when the slot was loaded. */
    bool load (const juce::File& file, SourceSlot slot) { return test::loadAndWait (*content, file, slot); }

    /** Puts a rendered WET A with its render reference in place, as a render leaves them. */
    void fakeRender()
    {
        state().sources[wetA] = test::makePlainAsset ("kick.wav (Verb)");
        state().renderReferences[pluginA] = test::makePlainAsset ("kick.wav");
        state().rendered[pluginA] = true;
    }

    void expectNoRenderResults()
    {
        for (auto slot : { wetA, wetB, wetC })
            EXPECT_EQ (state().getSource (slot), nullptr) << sourceSlotLabel (slot);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (state().renderReferences[i], nullptr);
            EXPECT_FALSE (state().rendered[i]);
        }
    }

private:
    void labelTextChanged (juce::Label* label) override { statusTexts.add (label->getText()); }
};

std::array<SourceSlot, 3> displayOf (Workspace& w) { return w.state().displaySlots; }
} // namespace

TEST (WorkspaceSourceSlots, EveryReadableFormatLoadsIntoEveryDrySlot)
{
    for (auto slot : { dryA, dryB, dryC })
        for (const auto* name : { "kick.wav", "snare.aiff", "hat.flac", "pad.ogg", "vox.mp3" })
        {
            SCOPED_TRACE (sourceSlotLabel (slot) + " " + name);
            Workspace w;
            ASSERT_TRUE (w.load (fixtures().file (name), slot));

            const auto* asset = w.state().getSource (slot);
            ASSERT_NE (asset, nullptr);
            EXPECT_EQ (asset->name, name);
            EXPECT_EQ (asset->sourcePath, fixtures().file (name).getFullPathName());
            EXPECT_NEAR ((double) asset->buffer.getNumSamples() / asset->sampleRate, 0.25, 0.06);
            EXPECT_GT (asset->stats.peakDb, -7.0f);
            EXPECT_EQ (w.content->getStatusText(), sourceSlotLabel (slot) + " loaded: " + name);
            EXPECT_EQ (w.content->getLastImportFolder(), fixtures().folder);

            // The reader was busy: the status line said so before the read started.
            ASSERT_EQ (w.statusTexts.size(), 2);
            EXPECT_EQ (w.statusTexts[0], juce::String ("Loading ") + name + " into " + sourceSlotLabel (slot) + " ...");
        }
}

TEST (WorkspaceSourceSlots, DisplayPositionsAndRoutingFollowTheLoadedDrySlots)
{
    struct Case
    {
        const char* name;
        std::vector<SourceSlot> loads;
        std::array<SourceSlot, 3> display;
        int routedFromDry;
    };
    const Case cases[] = {
        { "DRY B alone", { dryB }, { dryB, wetA, wetB }, dryB },
        { "DRY C alone", { dryC }, { dryC, wetA, wetB }, dryC },
        { "DRY A and DRY C", { dryA, dryC }, { dryA, dryC, wetA }, dryA },
        { "DRY C, then DRY A", { dryC, dryA }, { dryA, dryC, wetA }, dryA },
        { "DRY B, then DRY C: DRY A still empty", { dryB, dryC }, { dryB, dryC, wetA }, dryC },
        { "all three", { dryA, dryB, dryC }, { dryA, dryB, dryC }, dryA },
        { "a WET slot means DRY A", { wetB }, { dryA, wetA, wetB }, dryA },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Workspace w;
        for (auto slot : c.loads)
            ASSERT_TRUE (w.load (fixtures().file ("kick.wav"), slot));
        EXPECT_EQ (displayOf (w), c.display);
        EXPECT_EQ (w.state().routing.routes, routedFrom (c.routedFromDry));
    }
}

TEST (WorkspaceSourceSlots, LoadingBesideALoadedDryAKeepsTheRouting)
{
    Workspace w;
    ASSERT_TRUE (w.load (fixtures().file ("kick.wav"), dryA));

    Routes custom {};
    custom[0] = { true, false, false };
    custom[1] = { false, true, false };
    custom[2] = { true, false, true };
    w.state().routing.routes = custom;

    ASSERT_TRUE (w.load (fixtures().file ("snare.aiff"), dryB));
    EXPECT_EQ (w.state().routing.routes, custom);

    // Loading DRY A itself routes every plug-in slot from it again.
    ASSERT_TRUE (w.load (fixtures().file ("hat.flac"), dryA));
    EXPECT_EQ (w.state().routing.routes, routedFrom (dryA));
}

TEST (WorkspaceSourceSlots, EveryDryChangeTakesTheRenderResultsWithIt)
{
    Workspace w;
    ASSERT_TRUE (w.load (fixtures().file ("kick.wav"), dryA));

    // Without WETs a load says nothing more.
    EXPECT_EQ (w.content->getStatusText(), "DRY A loaded: kick.wav");

    // The status says what went with the new DRY audio.
    w.fakeRender();
    ASSERT_TRUE (w.load (fixtures().file ("snare.aiff"), dryB));
    w.expectNoRenderResults();
    EXPECT_EQ (w.content->getStatusText(),
               "DRY B loaded: snare.aiff | Discarded WET A: render again for the new DRY audio.");

    w.fakeRender();
    w.state().sources[wetC] = test::makePlainAsset ("kick.wav (Gain)");
    w.content->generateIntoSlot (dryC, {});
    w.expectNoRenderResults();
    EXPECT_TRUE (w.content->getStatusText().startsWith ("Generated DRY C: ")) << w.content->getStatusText();
    EXPECT_TRUE (
        w.content->getStatusText().endsWith (" | Discarded WET A and WET C: render again for the new DRY audio."))
        << w.content->getStatusText();

    w.fakeRender();
    auto edit = std::make_unique<juce::DynamicObject>();
    edit->setProperty ("trimEndS", 0.1);
    ASSERT_TRUE (test::editAndWait (*w.content, dryA, juce::var (edit.release())));
    w.expectNoRenderResults();
}

TEST (WorkspaceSourceSlots, AFailedLoadChangesNoSlot)
{
    const auto scratch = veldranix::test::createUniqueTempFolder ("veldranix_badfiles_");
    const auto text = scratch.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("this is not audio"));
    const auto huge = engine_test::writeWavHeader (scratch.getChildFile ("huge.wav"), 2, 16, 0xFFFFFFF0u);

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { text, "Unsupported or unreadable audio file." },
        { scratch.getChildFile ("missing.flac"), "The audio file does not exist." },
        // 108 bytes that claim 4 GB: a false header, not a long file.
        { huge,
          "The audio file's header is damaged or false: it declares 1073741820 frames of 4 bytes, more than the file's "
          "108 bytes hold." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        Workspace w;
        ASSERT_TRUE (w.load (fixtures().file ("kick.wav"), dryB));
        w.fakeRender();
        const auto* before = w.state().getSource (dryB);
        const auto routes = w.state().routing.routes;
        const auto display = displayOf (w);

        for (auto slot : { dryA, dryB, dryC })
        {
            EXPECT_FALSE (w.load (c.file, slot));
            EXPECT_EQ (w.content->getStatusText(), c.message);
            EXPECT_EQ (w.state().getSource (dryB), before);
            EXPECT_EQ (w.state().getSource (dryA), nullptr);
            EXPECT_EQ (w.state().getSource (dryC), nullptr);
            EXPECT_NE (w.state().getSource (wetA), nullptr);
            EXPECT_NE (w.state().renderReferences[pluginA], nullptr);
            EXPECT_TRUE (w.state().rendered[pluginA]);
            EXPECT_EQ (w.state().routing.routes, routes);
            EXPECT_EQ (displayOf (w), display);
            // The next import starts where this file was, even though it did not load.
            EXPECT_EQ (w.content->getLastImportFolder(), scratch);
        }
    }
    scratch.deleteRecursively();
}

TEST (WorkspaceSourceSlots, TheImportDialogOffersTheReadableFormatsAndACancelChangesNothing)
{
    Workspace w;
    struct Request
    {
        juce::String title, wildcards;
        juce::File startFolder;
        std::function<void (const juce::File&)> onChosen;
    };
    std::vector<Request> requests;
    w.content->setImportChooser (
        [&requests] (const juce::String& title, const juce::File& start, const juce::String& wildcards,
                     std::function<void (const juce::File&)> onChosen) {
        requests.push_back ({ title, wildcards, start, std::move (onChosen) });
    });

    // The Load DRY menu's choices open the dialog for their slot; a dismissed menu does nothing.
    w.content->handleLoadDryMenuChoice (0);
    w.content->handleLoadDryMenuChoice (104);
    EXPECT_TRUE (requests.empty());
    w.content->handleLoadDryMenuChoice (102);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Import DRY B");
    EXPECT_EQ (requests[0].startFolder, veldranix::platform::SpecialFolders::music());

    juce::StringArray patterns;
    patterns.addTokens (requests[0].wildcards, ";", {});
    for (const auto* pattern :
         { "*.wav", "*.aiff", "*.aif", "*.flac", "*.ogg", "*.mp3", "*.WAV", "*.FLAC", "*.MP3", "*.OGG" })
        EXPECT_TRUE (patterns.contains (pattern)) << pattern;
    // No decoder here for these: offering them would only lead to a failed load.
    for (const auto* pattern : { "*.m4a", "*.caf", "*.M4A" })
        EXPECT_FALSE (patterns.contains (pattern)) << pattern;

    // Cancelled: no slot, no status, not even the import folder changes.
    const auto status = w.content->getStatusText();
    requests[0].onChosen (juce::File());
    EXPECT_FALSE (w.state().anySourceLoaded());
    EXPECT_EQ (w.content->getStatusText(), status);
    EXPECT_EQ (w.content->getLastImportFolder(), veldranix::platform::SpecialFolders::music());

    // Chosen: the file lands in the slot the menu named, and the next dialog starts in its folder.
    w.content->handleLoadDryMenuChoice (102);
    ASSERT_EQ (requests.size(), 2u);
    requests[1].onChosen (fixtures().file ("vox.mp3"));
    ASSERT_TRUE (test::pumpWorkUntil ([&w] { return ! w.content->getTask().isRunning(); }));
    ASSERT_NE (w.state().getSource (dryB), nullptr);
    EXPECT_EQ (w.content->getStatusText(), "DRY B loaded: vox.mp3");

    w.content->importIntoSlot (dryC);
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[2].title, "Import DRY C");
    EXPECT_EQ (requests[2].startFolder, fixtures().folder);

    // A dialog that answers after its workspace is gone does nothing.
    auto late = requests[2].onChosen;
    w.content.reset();
    late (fixtures().file ("kick.wav"));
}

TEST (WorkspaceSourceSlots, MenusListTheSlots)
{
    Workspace w;
    ASSERT_TRUE (w.load (fixtures().file ("snare.aiff"), dryB));

    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
        bool separator;
    };
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isSeparator });
        }
        return items;
    };

    const auto load = itemsOf (SourceSlotMenus::loadDryMenu());
    ASSERT_EQ (load.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (load[(size_t) i].id, 101 + i);
        EXPECT_EQ (load[(size_t) i].text, "Load " + sourceSlotLabel (i));
        EXPECT_TRUE (load[(size_t) i].enabled);
    }

    const auto edit = itemsOf (SourceSlotMenus::editMenu (w.state()));
    ASSERT_EQ (edit.size(), 7u);
    EXPECT_EQ (edit[0].id, 201);
    EXPECT_EQ (edit[0].text, "DRY A  empty");
    EXPECT_FALSE (edit[0].enabled);
    EXPECT_EQ (edit[1].id, 202);
    EXPECT_EQ (edit[1].text, "DRY B  snare.aiff");
    EXPECT_TRUE (edit[1].enabled);
    EXPECT_EQ (edit[2].text, "DRY C  empty");
    EXPECT_TRUE (edit[3].separator);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (edit[(size_t) i + 4].id, 211 + i);
        EXPECT_EQ (edit[(size_t) i + 4].text, sourceSlotLabel (wetA + i) + " editing disabled in MVP");
        EXPECT_FALSE (edit[(size_t) i + 4].enabled);
    }
}

TEST (WorkspaceSourceSlots, GeneratedSignalsLandInTheirSlotAndTakeTheRouting)
{
    Workspace w;
    ASSERT_TRUE (w.load (fixtures().file ("kick.wav"), dryA));

    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 0.5;
    w.content->generateIntoSlot (dryC, spec);

    const auto* asset = w.state().getSource (dryC);
    ASSERT_NE (asset, nullptr);
    EXPECT_TRUE (asset->generated);
    EXPECT_EQ (w.content->getStatusText(), "Generated DRY C: " + asset->name);
    // Every plug-in slot now renders the generated signal, although DRY A is loaded.
    EXPECT_EQ (w.state().routing.routes, routedFrom (dryC));
    EXPECT_EQ (displayOf (w), (std::array<SourceSlot, 3> { dryA, dryC, wetA }));

    // Any slot that is no DRY slot means DRY A.
    w.content->generateIntoSlot (wetC, spec);
    EXPECT_TRUE (w.state().getSource (dryA)->generated);
    EXPECT_EQ (w.state().routing.routes, routedFrom (dryA));
}

TEST (WorkspaceSourceSlots, EditsWriteADerivedFileOrChangeNothing)
{
    Workspace w;
    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 5.0;
    w.content->generateIntoSlot (dryA, spec);
    const auto generatedName = w.state().getSource (dryA)->name;

    auto makeEdit = [] (double start, double end, bool snap = true)
    {
        auto edit = std::make_unique<juce::DynamicObject>();
        edit->setProperty ("trimStartS", start);
        edit->setProperty ("trimEndS", end);
        edit->setProperty ("fadeInMs", 8.0);
        edit->setProperty ("fadeOutMs", 35.0);
        edit->setProperty ("snapToZeroCrossing", snap);
        return juce::var (edit.release());
    };

    // An empty range: the engine's message, nothing changed.
    w.fakeRender();
    EXPECT_FALSE (test::editAndWait (*w.content, dryA, makeEdit (2.0, 2.0, false)));
    EXPECT_EQ (w.content->getStatusText(), "Edit produced empty asset for DRY A");
    EXPECT_EQ (w.state().getSource (dryA)->name, generatedName);
    EXPECT_NE (w.state().getSource (wetA), nullptr);

    // The derived folder cannot be made (a file holds its name): the write fails, nothing changes.
    const auto derived = w.base.getChildFile ("AudioDoctor_Editor_Derived");
    ASSERT_TRUE (derived.replaceWithText ("in the way"));
    EXPECT_FALSE (test::editAndWait (*w.content, dryA, makeEdit (1.0, 4.0)));
    EXPECT_TRUE (w.content->getStatusText().startsWith ("Could not create derived audio file: "))
        << w.content->getStatusText();
    EXPECT_EQ (w.state().getSource (dryA)->name, generatedName);
    EXPECT_EQ (w.state().getSource (dryA)->buffer.getNumSamples(), 5 * 48000);
    EXPECT_NE (w.state().getSource (wetA), nullptr);
    EXPECT_TRUE (w.state().rendered[pluginA]);

    // With the folder free the edit lands: a 3 s asset written beside the workspace.
    ASSERT_TRUE (derived.deleteFile());
    ASSERT_TRUE (test::editAndWait (*w.content, dryA, makeEdit (1.0, 4.0)));
    const auto* edited = w.state().getSource (dryA);
    EXPECT_EQ (edited->name, generatedName + " edit");
    EXPECT_NEAR ((double) edited->buffer.getNumSamples() / edited->sampleRate, 3.0, 0.001);
    EXPECT_EQ (w.content->getStatusText(),
               "DRY A edited and sent back. Render Plugin A/B/C again for fresh WET analysis.");
    EXPECT_TRUE (juce::File (edited->sourcePath).isAChildOf (derived));
    EXPECT_TRUE (juce::File (edited->sourcePath).getFileName().startsWith ("dry_a_derived_"));
    w.expectNoRenderResults();

    // An empty slot does nothing at all.
    const auto status = w.content->getStatusText();
    EXPECT_FALSE (test::editAndWait (*w.content, dryB, makeEdit (0.0, 1.0)));
    EXPECT_EQ (w.content->getStatusText(), status);
}
