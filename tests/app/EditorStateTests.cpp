// The editor's state machines without a window: intro and layout states with their window sizes, the skill ring,
// Stow's plans and its bursts, the file names of recordings and extracts, the recording folder's fallbacks and the
// Audio Doctor window's bounds.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindowBounds.h"
#include "app/state/CardStowState.h"
#include "app/state/EditorLayoutState.h"
#include "app/state/RecordingFiles.h"
#include "app/state/SkillRingState.h"
#include "app/state/StowBursts.h"
#include "tests/app/AppTestFolders.h"

namespace
{
std::array<juce::uint32, 8> accents()
{
    std::array<juce::uint32, 8> a {};
    for (int i = 0; i < 8; ++i)
        a[(size_t) i] = 0xFF000000u + (juce::uint32) i;
    return a;
}

int ticksUntil (EditorLayoutState& s, int state, int limit = 1000)
{
    for (int n = 1; n <= limit; ++n)
    {
        s.tick();
        if (s.layoutState == state)
            return n;
    }
    return -1;
}
} // namespace

TEST (IntroLayout, TickArithmetic)
{
    EditorLayoutState s;
    ASSERT_TRUE (s.startIntro (accents()));
    EXPECT_FALSE (s.startIntro (accents())); // the intro runs once
    EXPECT_EQ (s.layoutState, EditorLayoutState::introLaunch);

    // Orbs start on ticks 2, 4, ... 16; the last arrives on tick 33.
    s.tick();
    EXPECT_EQ (s.orbsLaunched, 0);
    s.tick();
    EXPECT_EQ (s.orbsLaunched, 1);
    EXPECT_NEAR (s.orbProgress[0], 1.0f / 18.0f, 1e-6f); // an orb moves on the tick it starts
    EXPECT_EQ (ticksUntil (s, EditorLayoutState::introOrbit), 31);
    EXPECT_EQ (s.orbsLaunched, 8);

    // Orb 0 rests straight below the centre, at radius 320.
    EXPECT_NEAR (s.orbs[0].x, 500.0f, 1e-3f);
    EXPECT_NEAR (s.orbs[0].y, 820.0f, 1e-3f);
    EXPECT_EQ (s.orbs[3].colour, 0xFF000003u);

    EXPECT_EQ (ticksUntil (s, EditorLayoutState::introGather), 20);
    EXPECT_EQ (s.columnOrigin, juce::Point<float> (150.0f, 277.0f));

    // 65 ticks of gathering; the last one places the cards.
    bool placed = false;
    int n = 0;
    while (s.layoutState == EditorLayoutState::introGather)
    {
        placed = s.tick().placeCardsInColumn;
        ++n;
    }
    EXPECT_EQ (n, 65);
    EXPECT_TRUE (placed);
    EXPECT_EQ (s.introColumnCardBounds (7), juce::Rectangle<int> (150, 277 + 420, 220, 56));
    // Orb i has landed 27 px inside card i's place, halfway down.
    EXPECT_NEAR (s.orbs[5].x, 177.0f, 1e-2f);
    EXPECT_NEAR (s.orbs[5].y, 277.0f + 28.0f + 300.0f, 1e-2f);

    // 20 reveal ticks apply 0, 0.05 ... 0.95; the cards end at 242 of 255.
    std::vector<float> alphas;
    while (s.layoutState == EditorLayoutState::introReveal)
        alphas.push_back (s.tick().revealAlpha);
    ASSERT_EQ (alphas.size(), 20u);
    EXPECT_EQ (alphas.front(), 0.0f);
    EXPECT_EQ ((int) juce::roundToInt (alphas.back() * 255.0f), 242);

    EXPECT_EQ (s.layoutState, EditorLayoutState::introFinish);
    EXPECT_TRUE (s.tick().finishIntro);
}

TEST (IntroLayout, WindowSizesAndPlaces)
{
    const juce::Rectangle<int> area { 0, 0, 1920, 1050 };

    // The grown window keeps the mascot's screen place...
    EXPECT_EQ (EditorLayoutState::introWindowBounds ({ 800, 400 }, area),
               juce::Rectangle<int> (410, 65, 1100, 1100).withY (0));
    EXPECT_EQ (EditorLayoutState::introWindowBounds ({ 800, 500 }, { 0, 0, 1920, 1800 }),
               juce::Rectangle<int> (410, 165, 1100, 1100));
    // ... and is clamped at the right edge; an area smaller than the window aligns at its top-left.
    EXPECT_EQ (EditorLayoutState::introWindowBounds ({ 1610, 690 }, area).getRight(), 1920);
    EXPECT_EQ (EditorLayoutState::introWindowBounds ({ 500, 500 }, { 10, 20, 800, 600 }).getTopLeft(),
               juce::Point<int> (10, 20));

    struct Case
    {
        int cards;
        int w, h;
    };
    for (const auto& c :
         std::vector<Case> { { 8, 540, 496 }, { 1, 540, 380 }, { 0, 300, 380 }, { 6, 540, 380 }, { 7, 540, 436 } })
    {
        const auto bounds = EditorLayoutState::finishWindowBounds ({ 800, 300 }, c.cards, area);
        EXPECT_EQ (bounds.getWidth(), c.w) << c.cards;
        EXPECT_EQ (bounds.getHeight(), c.h) << c.cards;
    }
    // The mascot keeps its screen place: at x 250 in the window with cards, 10 without.
    EXPECT_EQ (EditorLayoutState::finishWindowBounds ({ 800, 300 }, 8, area).getTopLeft(), juce::Point<int> (550, 232));
    EXPECT_EQ (EditorLayoutState::finishWindowBounds ({ 800, 300 }, 0, area).getTopLeft(), juce::Point<int> (790, 290));

    // Eight cards around the mascot land where the intro showed them (window moved by the difference).
    std::array<bool, 8> none {};
    const auto layout = EditorLayoutState::layoutAroundMascot (540, 496, none);
    EXPECT_EQ (layout.mascot, juce::Rectangle<int> (250, 68, 280, 360));
    EXPECT_EQ (layout.cards[0], juce::Rectangle<int> (10, 10, 220, 56));
    EXPECT_EQ (layout.cards[7], juce::Rectangle<int> (10, 430, 220, 56));
    // Intro window (mascot at 390, 335) minus finished window (mascot at 250, 68): card 0 at (150, 277) both times.
    EXPECT_EQ (layout.cards[0].getTopLeft() + juce::Point<int> (390 - 250, 335 - 68), juce::Point<int> (150, 277));

    // A stowed card is left out and the column closes up; with none left the mascot is centred.
    std::array<bool, 8> stowed {};
    stowed.fill (true);
    stowed[3] = false;
    const auto one = EditorLayoutState::layoutAroundMascot (540, 380, stowed);
    EXPECT_EQ (one.cards[3], juce::Rectangle<int> (10, 162, 220, 56));
    EXPECT_TRUE (one.cards[0].isEmpty());
    stowed.fill (true);
    EXPECT_EQ (EditorLayoutState::layoutAroundMascot (300, 380, stowed).mascot,
               juce::Rectangle<int> (10, 10, 280, 360));

    EXPECT_EQ (EditorLayoutState::easeInOutCubic (0.25f), 0.0625f);
    EXPECT_EQ (EditorLayoutState::easeInOutCubic (0.5f), 0.5f);
    EXPECT_EQ (EditorLayoutState::easeInOutCubic (1.0f), 1.0f);
}

TEST (SkillRing, OpensInThirteenTicksAndClosesInTen)
{
    const juce::Rectangle<float> mascot { 0, 0, 280, 360 };
    const auto head = SkillRingState::headCircle (mascot);
    EXPECT_NEAR (head.r, 50.4f, 1e-4f);
    const juce::Point<float> onHead { head.cx, head.cy };
    const juce::Point<float> outside { 5.0f, 5.0f };

    SkillRingState ring;
    ring.open();
    int ticks = 0;
    while (ring.ringState == SkillRingState::ringOpening)
    {
        ring.tick (mascot, outside, false); // leaving while opening does not close it
        ++ticks;
    }
    EXPECT_EQ (ticks, 13);
    EXPECT_EQ (ring.ringState, SkillRingState::ringOpen);
    for (auto p : ring.slotProgress)
        EXPECT_EQ (p, 1.0f);

    // Pointer on slot 4: hovered; outside with a button held: stays open; released outside: closes.
    ring.tick (mascot, SkillRingState::slotBounds (mascot, 4).getCentre(), false);
    EXPECT_EQ (ring.hoverSlot, 4);
    ring.tick (mascot, outside, true);
    EXPECT_EQ (ring.ringState, SkillRingState::ringOpen);
    ring.tick (mascot, outside, false);
    EXPECT_EQ (ring.ringState, SkillRingState::ringClosing);
    EXPECT_EQ (ring.hoverSlot, -1);

    ticks = 0;
    while (ring.ringState == SkillRingState::ringClosing)
    {
        ring.tick (mascot, onHead, false);
        ++ticks;
    }
    EXPECT_EQ (ticks, 10);

    // Reopening from closing starts from zero; a double-click closes at once.
    ring.open();
    ring.tick (mascot, onHead, false);
    ring.closeAnimated();
    ring.open();
    EXPECT_EQ (ring.ringState, SkillRingState::ringOpening);
    EXPECT_EQ (ring.ringProgress, 0.0f);
    ring.closeNow();
    EXPECT_EQ (ring.ringState, SkillRingState::ringClosed);
}

TEST (SkillRing, SlotGeometry)
{
    const juce::Rectangle<float> mascot { 390, 335, 280, 360 };
    const auto head = SkillRingState::headCircle (mascot);
    EXPECT_NEAR (head.cx, 500.0f + 30.0f - 30.24f, 1e-3f);

    const auto s0 = SkillRingState::slotBounds (mascot, 0);
    const auto s3 = SkillRingState::slotBounds (mascot, 3);
    EXPECT_NEAR (s0.getY(), head.cy + 1.5f * 50.4f + 8.0f, 1e-3f);
    EXPECT_NEAR (s3.getY() - s0.getY(), 41.4f, 1e-3f);
    EXPECT_NEAR (s3.getX() - s0.getX(), 31.0f, 1e-3f);

    // The overlap of slots 0 and 3 belongs to slot 0; right and bottom edges are outside.
    EXPECT_EQ (SkillRingState::slotAt (mascot, { s3.getX() + 2.0f, s3.getY() + 2.0f }), 0);
    EXPECT_EQ (SkillRingState::slotAt (mascot, { s3.getX() + 2.0f, s0.getBottom() }), 3);
    EXPECT_EQ (SkillRingState::slotAt (mascot, { s0.getX(), s0.getY() }), 0);

    // With the mascot at 280 x 360 the slots lie inside its bounds.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (mascot.contains (SkillRingState::slotBounds (mascot, i))) << i;
    EXPECT_TRUE (SkillRingState::ringArea (mascot).contains (SkillRingState::slotBounds (mascot, 4)));

    EXPECT_NEAR (SkillRingState::recordPulse (0.0), 0.6f, 1e-6f);
}

TEST (Stow, Cases)
{
    using Card = veldranix::app::LayoutCard;
    using Group = veldranix::app::DockGroup;
    using Case = CardStowState::Case;

    // Cards in the column, none shown yet.
    auto hiddenCards = []
    {
        std::array<Card, 8> cards {};
        for (auto& c : cards)
            c.visible = false;
        return cards;
    };

    // Before the intro: nothing happens.
    {
        CardStowState s;
        auto cards = hiddenCards();
        std::vector<Group> groups;
        EXPECT_EQ (s.toggle (true, cards, groups).action, Case::ignored);
    }

    // Around the mascot, every card visible in the column (two expanded): all eight stowed, two collapsed.
    {
        CardStowState s;
        auto cards = hiddenCards();
        for (auto& c : cards)
            c.visible = true;
        cards[1].expanded = cards[6].expanded = true;
        std::vector<Group> groups;
        const auto plan = s.toggle (false, cards, groups);
        EXPECT_EQ (plan.action, Case::stowCards);
        EXPECT_EQ (plan.stow, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        EXPECT_EQ (plan.collapse, (std::vector<int> { 1, 6 }));
        EXPECT_EQ (s.countStowed(), 8);
        EXPECT_TRUE (cards[3].stowed);

        // Nothing left visible: a second Stow only dissolves groups.
        EXPECT_EQ (s.toggle (false, cards, groups).action, Case::nothingVisible);
        EXPECT_EQ (s.restore(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
        EXPECT_FALSE (s.anyStowed());
    }

    // Free layout: two expanded free cards docked together with a collapsed free card; the collapsed one is stowed
    // and leaves the group with its link, the others keep their group and its key. A pair reduced to one dissolves.
    {
        CardStowState s;
        auto cards = hiddenCards();
        auto freeCard = [&cards] (int i, bool expanded, int key)
        {
            auto& c = cards[(size_t) i];
            c.visible = c.isFree = c.docked = true;
            c.stacked = false;
            c.expanded = expanded;
            c.groupIndex = key;
        };
        for (int i : { 0, 1, 2 })
            freeCard (i, i != 2, 3);
        for (int i : { 4, 5 })
            freeCard (i, i == 4, 7);
        std::vector<Group> groups (2);
        groups[0].key = 3;
        groups[0].members = { 0, 1, 2 };
        groups[0].links = { { 0, 1, false }, { 1, 2, true } };
        groups[1].key = 7;
        groups[1].members = { 4, 5 };
        groups[1].links = { { 4, 5, false } };

        const auto plan = s.toggle (false, cards, groups);
        EXPECT_EQ (plan.action, Case::stowCards);
        EXPECT_EQ (plan.stow, (std::vector<int> { 2, 5 }));
        EXPECT_TRUE (plan.collapse.empty());
        ASSERT_EQ (groups.size(), 1u);
        EXPECT_EQ (groups[0].key, 3);
        EXPECT_EQ (groups[0].members, (std::vector<int> { 0, 1 }));
        ASSERT_EQ (groups[0].links.size(), 1u);
        EXPECT_EQ (groups[0].links[0].second, 1);
        EXPECT_EQ (cards[0].groupIndex, 3);
        EXPECT_TRUE (cards[1].docked);
        EXPECT_EQ (cards[2].groupIndex, -1);
        EXPECT_EQ (cards[4].groupIndex, -1); // its pair dissolved
        EXPECT_FALSE (cards[4].docked);

        // Only expanded free cards are left: they return to the column, collapsed, without bursts.
        const auto back = s.toggle (false, cards, groups);
        EXPECT_EQ (back.action, Case::returnToColumn);
        EXPECT_EQ (back.returnToColumn, (std::vector<int> { 0, 1, 4 }));
        EXPECT_EQ (back.collapse, (std::vector<int> { 0, 1, 4 }));
        EXPECT_TRUE (back.stow.empty());
        EXPECT_TRUE (groups.empty());
        EXPECT_FALSE (cards[0].isFree);
        EXPECT_TRUE (cards[0].stacked);
    }
}

TEST (Stow, BurstsLiveAbout72Ticks)
{
    StowBursts bursts;
    juce::Random random (7);
    bursts.start (2, { 100.0f, 50.0f }, juce::Colour (0xFF8C52FF), random);
    EXPECT_TRUE (bursts.burstsActive);
    const auto& b = bursts.bursts[2];
    for (const auto& p : b.particles)
    {
        EXPECT_GE (p.size, 5.0f);
        EXPECT_LT (p.size, 13.0f);
        EXPECT_EQ (juce::Colour (p.colour).getAlpha(), 255);
    }

    int ticks = 0;
    while (bursts.tick())
        ++ticks;
    EXPECT_EQ (ticks + 1, 72); // life + 0.014 per tick reaches 1 on the 72nd tick
    EXPECT_FALSE (bursts.burstsActive);

    // Painting a live burst draws something; a stopped one nothing.
    bursts.start (0, { 40.0f, 40.0f }, juce::Colours::red, random);
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        std::array<juce::Colour, 8> accentColours;
        accentColours.fill (juce::Colours::red);
        bursts.paint (g, accentColours);
    }
    EXPECT_GT (image.getPixelAt (40, 40).getAlpha(), 0);
    bursts.stopAll();
    EXPECT_FALSE (bursts.burstsActive);
}

TEST (RecordingFiles, Names)
{
    const juce::Time t (2026, 11, 14, 15, 30, 12); // 14 December 2026, local time (months count from 0)
    EXPECT_EQ (RecordingFiles::recordingFileName (t), "VELDRANIX_20261214_153012.wav");

    apptest::ScopedUserFolders folders;
    const auto video = folders.root.getChildFile ("clip.final.mp4");
    EXPECT_EQ (RecordingFiles::videoExtractTarget (folders.root, video, t).getFileName(), "Extract_clip.final.wav");
    ASSERT_TRUE (folders.root.getChildFile ("Extract_clip.final.wav").create());
    EXPECT_EQ (RecordingFiles::videoExtractTarget (folders.root, video, t).getFileName(),
               "Extract_clip.final_153012.wav");
}

TEST (RecordingFiles, FolderFallbacks)
{
    apptest::ScopedUserFolders folders;
    const auto desktop = folders.home.getChildFile ("Desktop");
    const auto music = folders.home.getChildFile ("Music");

    // No desktop yet (common on Linux): it is made.
    auto r = RecordingFiles::resolveFolder ({}, desktop, music);
    EXPECT_EQ (r.folder, desktop);
    EXPECT_TRUE (desktop.isDirectory());
    EXPECT_FALSE (r.fallback);

    // A chosen folder that exists is used as it is.
    const auto drive = folders.root.getChildFile ("drive");
    const auto chosen = drive.getChildFile ("takes");
    ASSERT_TRUE (chosen.createDirectory());
    r = RecordingFiles::resolveFolder (chosen.getFullPathName(), desktop, music);
    EXPECT_EQ (r.folder, chosen);
    EXPECT_FALSE (r.fallback);

    // A chosen folder that is gone (its drive unplugged, or deleted) is never made again: the desktop, and the
    // caller says where the file went.
    for (const auto& gone : { chosen, drive })
    {
        ASSERT_TRUE (gone.deleteRecursively());
        r = RecordingFiles::resolveFolder (chosen.getFullPathName(), desktop, music);
        EXPECT_EQ (r.folder, desktop);
        EXPECT_TRUE (r.fallback);
        EXPECT_FALSE (chosen.exists());
    }
    EXPECT_FALSE (drive.exists());

    // A file by the chosen folder's name is no folder either.
    ASSERT_TRUE (chosen.create());
    r = RecordingFiles::resolveFolder (chosen.getFullPathName(), desktop, music);
    EXPECT_EQ (r.folder, desktop);
    EXPECT_TRUE (r.fallback);
    ASSERT_TRUE (drive.deleteRecursively());

    // A chosen folder below a file: the desktop, reported as a fallback.
    const auto blocked = folders.root.getChildFile ("file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    r = RecordingFiles::resolveFolder (blocked.getChildFile ("sub").getFullPathName(), desktop, music);
    EXPECT_EQ (r.folder, desktop);
    EXPECT_TRUE (r.fallback);

    // Neither chosen folder nor desktop can be made: the music folder.
    r = RecordingFiles::resolveFolder (blocked.getChildFile ("a").getFullPathName(), blocked.getChildFile ("b"), music);
    EXPECT_EQ (r.folder, music);
    EXPECT_TRUE (r.fallback);

    // Nothing can be made: an error that names what was tried.
    r = RecordingFiles::resolveFolder ({}, blocked.getChildFile ("b"), blocked.getChildFile ("c"));
    EXPECT_EQ (r.folder, juce::File());
    EXPECT_TRUE (r.error.contains (blocked.getChildFile ("c").getFullPathName())) << r.error;

    // With the settings file and the user's folders: the desktop under the test's home.
    EXPECT_EQ (RecordingFiles::intendedDesktop(), desktop);
}

TEST (AudioDoctorWindow, BoundsRule)
{
    struct Case
    {
        juce::Rectangle<int> area, expected;
    };
    const std::vector<Case> cases {
        { { 0, 0, 1366, 728 }, { 143, 12, 1080, 704 } },
        { { 0, 0, 1920, 1040 }, { 420, 110, 1080, 820 } },
        { { 0, 0, 800, 600 }, { 12, 12, 776, 576 } },
        { { 0, 0, 600, 500 }, { 0, 0, 640, 520 } },            // smaller than the minimum: starts at the area's corner
        { { 1920, 30, 1280, 994 }, { 2020, 117, 1080, 820 } }, // a second display
    };
    for (const auto& c : cases)
        EXPECT_EQ (audioDoctorWindowBoundsInArea (c.area), c.expected) << c.area.toString();
}
